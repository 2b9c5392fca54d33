// The quantum-efficiency curve against the physics of the cell: the EQE weighted by the
// AM1.5g photon flux adds up to the short-circuit current, a cell that collects everything has
// an IQE of 1 where silicon absorbs everything that enters, and a linear cell responds the same
// with and without bias light.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"
#include "simulation/QECurve.h"

namespace {

// The cell of the example with recombination too weak to matter: a bulk lifetime of 0.1 s and
// skins of 1 fA/cm2, so that all the generated carriers are collected.
std::vector<std::string> IdealCollection() {
  return {"Bulk.Electrical.Recombination.Type='fixed-lifetime'",
          "Bulk.Electrical.Recombination.FixedLifetime=1e5",
          "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0=1e-15",
          "SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0=1e-15",
          "SkinFeature(2).Lumped.Electrical.ContactedRecombination.J0=1e-15",
          "SkinFeature(2).Lumped.Electrical.NonContactedRecombination.J0=1e-15"};
}

// The AM1.5g table shipped with the optics: wavelength (nm) and spectral irradiance (W/cm2/nm).
void ReadSpectrum(std::vector<double>& lambda, std::vector<double>& irradiance) {
  std::ifstream file(KELVOR_SOURCE_DIR "/data/spectrum_am15g_5nm.csv");
  std::string line;
  std::getline(file, line);  // header
  while (std::getline(file, line)) {
    std::istringstream in(line);
    double l = 0.0, e = 0.0;
    char comma = 0;
    if (in >> l >> comma >> e) {
      lambda.push_back(l);
      irradiance.push_back(e);
    }
  }
}

TEST(QECurve, AmWeightedEqeIsTheShortCircuitCurrent) {
  const ExampleRun r = RunExampleWith("QECurve1D", {"Solver.QECurve.WavelengthStepSize='very fine'"});
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  const std::vector<double> wavelengths = file.Doubles("/Curves/QEWavelength");
  const std::vector<double> eqe = file.Doubles("/Curves/EQE");
  ASSERT_EQ(wavelengths.size(), 181u);
  ASSERT_EQ(eqe.size(), 181u);
  std::vector<double> lambda, irradiance;
  ReadSpectrum(lambda, irradiance);
  ASSERT_FALSE(lambda.empty());
  // Jsc = q int EQE(l) E(l) l / (h c) dl over the 5 nm grid of the spectrum, on which the EQE
  // is sampled (mA/cm2); silicon absorbs too little beyond 1200 nm, and AM1.5g holds too little
  // below 300 nm, to count at 1 %.
  constexpr double kHc = 6.62607015e-34 * 2.99792458e8;  // J m
  constexpr double kQ = 1.602176e-19;
  double jsc = 0.0;
  for (std::size_t i = 0; i < wavelengths.size(); ++i) {
    for (std::size_t k = 0; k < lambda.size(); ++k) {
      if (std::fabs(lambda[k] - wavelengths[i]) > 1e-6) continue;
      const double photons = irradiance[k] * lambda[k] * 1e-9 / kHc;  // cm-2 s-1 nm-1
      jsc += 1000.0 * kQ * eqe[i] / 100.0 * photons * 5.0;
    }
  }
  EXPECT_NEAR(jsc, ScalarOf(file, "Jsc"), 0.01 * ScalarOf(file, "Jsc"));
}

TEST(QECurve, FullCollectionGivesAnIqeOfOneWhereSiliconAbsorbsAll) {
  const ExampleRun r = RunExampleWith("QECurve1D", IdealCollection());
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  const std::vector<double> wavelengths = file.Doubles("/Curves/QEWavelength");
  const std::vector<double> iqe = file.Doubles("/Curves/IQE");
  const std::vector<double> eqe = file.Doubles("/Curves/EQE");
  const std::vector<double> teff = file.Doubles("/Curves/Teff");
  // "coarse": 1200 nm down to 300 nm in steps of 50 nm.
  ASSERT_EQ(wavelengths.size(), 19u);
  EXPECT_DOUBLE_EQ(wavelengths.front(), 1200.0);
  EXPECT_DOUBLE_EQ(wavelengths.back(), 300.0);
  ASSERT_EQ(iqe.size(), 19u);
  int checked = 0;
  for (std::size_t i = 0; i < wavelengths.size(); ++i) {
    SCOPED_TRACE(wavelengths[i]);
    EXPECT_NEAR(eqe[i], iqe[i] * teff[i] / 100.0, 1e-9 * std::fabs(eqe[i]) + 1e-12);
    if (wavelengths[i] < 600.0 || wavelengths[i] > 800.0) continue;
    EXPECT_NEAR(iqe[i], 100.0, 1.0);
    ++checked;
  }
  EXPECT_EQ(checked, 5);
}

TEST(QECurve, LinearCellRespondsTheSameWithAndWithoutBiasLight) {
  // A probe of 2 mA/cm2: the biased EQE is the difference of two currents near 40 mA/cm2, each
  // solved to some 1e-7 A/cm2, which a probe of 0.1 mA/cm2 would read as 0.15 % of EQE.
  std::vector<std::string> lines = IdealCollection();
  lines.emplace_back("Solver.QECurve.JgenMonochromatic=2");
  const ExampleRun biased = RunExampleWith("QECurve1D", lines, "biased");
  lines.emplace_back("Solver.QECurve.Type='unbiased'");
  const ExampleRun unbiased = RunExampleWith("QECurve1D", lines, "unbiased");
  ASSERT_EQ(biased.run.exitStatus, 0) << biased.run.out;
  ASSERT_EQ(unbiased.run.exitStatus, 0) << unbiased.run.out;
  const std::vector<double> b = ResultsFileReader(biased.results).Doubles("/Curves/EQE");
  const std::vector<double> u = ResultsFileReader(unbiased.results).Doubles("/Curves/EQE");
  ASSERT_EQ(b.size(), 19u);
  ASSERT_EQ(u.size(), 19u);
  // At short circuit this cell stays in low injection with and without the bias light, where
  // recombination is linear in the excess density: the response to the probe is the same.
  for (std::size_t i = 0; i < b.size(); ++i) EXPECT_NEAR(u[i], b[i], 0.1) << "wavelength " << i;
}

TEST(QECurve, ZeroDenominatorsGiveNaNAndNameThemselves) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double flux, jmono, shaded, transmitted;
    double eqe, ce, teff, iqe;
    const char* missing;
    const char* why;
  };
  // J - Jbias = -1 mA/cm2: an EQE of 1.0016 from the flux, a CE of 0.8 from a monochromatic
  // generation of 1.25 mA/cm2, and Teff = (1 - 0.1) 0.9.
  const double flux = 1e-3 / 1.602176e-19 / 1.0016;
  const double eqe = 1e-3 / (1.602176e-19 * flux);
  const Case cases[] = {
      {flux, 1.25e-3, 0.1, 0.9, eqe, 0.8, 0.81, eqe / 0.81, "", "all finite"},
      {0.0, 1.25e-3, 0.1, 0.9, kNaN, 0.8, 0.81, kNaN, "no photon flux (EQE, IQE)", "no flux"},
      {flux, 0.0, 0.1, 0.9, eqe, kNaN, 0.81, eqe / 0.81, "no monochromatic generation (CE)", "no generation"},
      {flux, 1.25e-3, 1.0, 0.9, eqe, 0.8, 0.0, kNaN, "no transmission into the device (IQE)", "fully shaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string missing;
    const QEPoint p = ComputeQEPoint(-0.041, -0.040, c.flux, c.jmono, c.shaded, c.transmitted, missing);
    EXPECT_EQ(missing, c.missing);
    const auto same = [](double a, double b) {
      return std::isnan(b) ? std::isnan(a) : std::fabs(a - b) <= 1e-9 * std::fabs(b);
    };
    EXPECT_TRUE(same(p.eqe, c.eqe)) << p.eqe;
    EXPECT_TRUE(same(p.ce, c.ce)) << p.ce;
    EXPECT_TRUE(same(p.teff, c.teff)) << p.teff;
    EXPECT_TRUE(same(p.iqe, c.iqe)) << p.iqe;
  }
}

TEST(QECurve, RearSideQeTakesTheRearTransmission) {
  // Both sides lit by AM1.5g, the rear through a skin that lets 90 % in; the probe on the rear.
  const ExampleRun r = RunExampleWith(
      "QECurve1D",
      {"Solver.QECurve.Side='rear'", "Optical.RearIllumination.Enable=1",
       "Optical.RearIllumination.Spectrum.Type='AM1.5g'", "Optical.TextZ.RearText.Type='local-lumped'",
       "Optical.TextZ.RearZ.Type='global-4n2-limit'", "SkinFeature(2).Lumped.Optical.Text.Type='const'",
       "SkinFeature(2).Lumped.Optical.Text.Const=0.9", "SkinFeature(2).Lumped.Optical.FacetAngle=54.7"});
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  EXPECT_TRUE(file.Exists("/Scalars/ShadingRear"));
  EXPECT_FALSE(file.Exists("/Scalars/ShadingFront"));
  // Along one dimension nothing is shaded: Teff is the rear skin's transmission.
  for (const double teff : file.Doubles("/Curves/Teff")) EXPECT_NEAR(teff, 90.0, 1e-9);
}

TEST(QECurve, MultiDomainDeviceIsRefused) {
  const ExampleRun r = RunExampleWith(
      "FullCellHPattern",
      {"Solver.SolutionType='QE-curve'", "Solver.QECurve.Type='biased'", "Solver.QECurve.Side='front'",
       "Solver.QECurve.JgenMonochromatic=0.1", "Solver.QECurve.WavelengthStepSize='coarse'"});
  EXPECT_EQ(r.run.exitStatus, 255);
  EXPECT_EQ(FirstErrorLine(r.run.out), "QE simulation for multi-domain not yet supported");
}

}  // namespace
