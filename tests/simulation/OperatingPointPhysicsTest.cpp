// The operating point and the searches over the internal voltage on a real device: a
// one-dimensional quasi-neutral wafer whose recombination is all in the J0 of its collecting
// front skin, under uniform generation. Such a cell is an ideal diode,
//   J(V) = J0 (exp(V / Vt) - 1) - Jgen,
// so its open circuit, short circuit, maximum power point and the points at a given terminal
// voltage or current are known in closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "model/BulkMeshClass.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "simulation/DomainClass.h"
#include "simulation/RunContext.h"
#include "simulation/SearchVintern.h"
#include "simulation/SolveOperatingPoint.h"
#include "simulation/SweepFixture.h"

namespace {

constexpr double kTemperature = 298.15;  // K, of the shipped example
constexpr double kJ0Front = 1e-13;       // A/cm2, the collecting emitter
constexpr double kJ0Rear = 1e-17;        // A/cm2, the back surface field: next to nothing
constexpr double kJgen = 0.04;           // A/cm2
// Ohm cm2: 0.2 Ohm cm over 180 um. In the dark the whole terminal current crosses the base as
// majority current; under light it is collected along the way and the base costs far less.
constexpr double kBaseResistance = 0.2 * 0.018;

double Vt() { return kTemperature * kBoltzmannConstant / kElementaryCharge; }
double J0() { return kJ0Front + kJ0Rear; }
double IdealJ(double v) { return J0() * (std::exp(v / Vt()) - 1.0) - kJgen; }

// The zero of f between a and b by bisection (f(a) < 0 < f(b)).
double Bisect(const std::function<double(double)>& f, double a, double b) {
  for (int i = 0; i < 200; ++i) {
    const double m = 0.5 * (a + b);
    (f(m) < 0.0 ? a : b) = m;
  }
  return 0.5 * (a + b);
}

// The settings lines of an external circuit of series and shunt resistance (Ohm cm2), no diode.
std::vector<std::string> Circuit(double rseries, double rshunt) {
  std::ostringstream series;
  std::ostringstream shunt;
  series << "ExternalCircuit.Rseries = " << rseries << ";";
  shunt << "ExternalCircuit.Rshunt = " << rshunt << ";";
  return {"Solver.ExternalCircuit.Enable = 1;", series.str(), shunt.str(), "ExternalCircuit.DiodeJ0 = 0;",
          "ExternalCircuit.DiodeIdeality = 2;"};
}

// The ideal-diode wafer, meshed with its solver, the generation written onto the mesh by hand
// (uniform over the bulk nodes) in place of the optics.
struct IdealDiodeDevice {
  IdealDiodeDevice() = default;
  IdealDiodeDevice(const IdealDiodeDevice&) = delete;
  IdealDiodeDevice& operator=(const IdealDiodeDevice&) = delete;
  ~IdealDiodeDevice() { domain.Destroy(); }

  // Meshes the wafer under `jgen` with the test's extra lines; false (the test failed) when it
  // cannot be meshed.
  bool Mesh(double jgen, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> lines = {
        "Solver.SolutionType = 'single JV-point';",
        "Solver.SingleJVPoint.Type = 'Vintern';",
        "Solver.SingleJVPoint.Vintern = 0.5;",
        "Solver.Illumination.Enable = 0;",
        // Bulk recombination and series resistance out of the way.
        "Bulk.Electrical.Recombination.Type = 'fixed-lifetime';",
        "Bulk.Electrical.Recombination.FixedLifetime = 1e8;",
        "Bulk.Electrical.BackgroundDoping.Resistivity = 0.2;",
        "ContactFeature(1).OhmicResistivity = 1e-6;",
        "ContactFeature(2).OhmicResistivity = 1e-6;",
        // The J0 values refer to the bulk's own intrinsic density at the device temperature.
        "Solver.Electrical.SkinJ0nieff.Type = 'user-T';",
        "Solver.Electrical.SkinJ0nieff.T = 298.15;",
        "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0 = 1e-13;",
        "SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0 = 1e-13;",
        "SkinFeature(2).Lumped.Electrical.ContactedRecombination.J0 = 1e-17;",
        "SkinFeature(2).Lumped.Electrical.NonContactedRecombination.J0 = 1e-17;",
    };
    lines.insert(lines.end(), extra.begin(), extra.end());
    RunContext context;
    ReadExample(s, context, lines);
    if (::testing::Test::HasFatalFailure()) return false;
    const ErrorClass meshed = domain.MeshDomain(s);
    EXPECT_FALSE(meshed.hasErrors) << FirstError(meshed);
    if (meshed.hasErrors) return false;
    // The stencil reads the generation of a lit device; the domain itself has no optics.
    s.illumination = jgen > 0.0;
    WriteUniformGeneration(jgen);
    domain.optics = false;
    domain.generationStale = false;
    domain.totalGenerationCurrent = jgen;
    domain.initialisation = true;
    return true;
  }

  // Jgen spread over the bulk nodes (not the metal and skin planes) in proportion to their widths.
  void WriteUniformGeneration(double jgen) {
    auto& mesh = static_cast<BulkMeshClass&>(*domain.mainMesh);
    const int first = (mesh.rear.hasMetalNode ? 1 : 0) + (mesh.rear.hasSkinNode ? 1 : 0);
    const int last = mesh.nx - 1 - (mesh.front.hasMetalNode ? 1 : 0) - (mesh.front.hasSkinNode ? 1 : 0);
    double width = 0.0;
    for (int ix = first; ix <= last; ++ix) width += mesh.nodeVolume[0][0][ix];
    for (int ix = 0; ix < mesh.nx; ++ix) {
      const bool bulk = ix >= first && ix <= last;
      mesh.generation[0][0][ix] = bulk ? jgen * mesh.nodeVolume[0][0][ix] / width : 0.0;
    }
    mesh.totalGeneration = jgen;
  }

  // Runs a search; false (the test failed) when it ends with an error.
  bool Run(const std::function<ErrorClass(DomainClass&)>& search, ErrorClass& status) {
    status = search(domain);
    EXPECT_FALSE(status.hasErrors) << FirstError(status);
    for (const std::string& warning : status.warnings) {
      EXPECT_EQ(warning.find("solution inaccuracy"), std::string::npos) << warning;
    }
    return !status.hasErrors;
  }

  SettingsClass s;
  DomainClass domain;
};

TEST(IdealDiodeCell, OpenCircuitVoltageIsVtLnJgenOverJ0) {
  IdealDiodeDevice d;
  ASSERT_TRUE(d.Mesh(kJgen));
  ErrorClass status;
  ASSERT_TRUE(d.Run(FindOpenCircuit, status));
  const double voc = Vt() * std::log(kJgen / J0() + 1.0);
  EXPECT_NEAR(d.domain.voc, voc, 1e-3);
  // The search ends at the point it solved last, within its current tolerance of 0.001 Jgen.
  EXPECT_NEAR(d.domain.jterm, 0.0, 0.001 * kJgen);
  EXPECT_DOUBLE_EQ(d.domain.voc, d.domain.vterm);
  EXPECT_EQ(d.domain.vinternCurve.size(), static_cast<std::size_t>(d.domain.solveCounter));
}

TEST(IdealDiodeCell, VocGuessFarBelowTheOpenCircuitUsesUpTheSearch) {
  // From 0.29 V the open circuit near 0.69 V lies beyond 15 steps of at most 0.07 VocGuess.
  IdealDiodeDevice d;
  ASSERT_TRUE(d.Mesh(kJgen, {"Solver.Electrical.VocGuess = 0.3;"}));
  const ErrorClass status = FindOpenCircuit(d.domain);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(FirstError(status), "OC finding not successfull: try adjusting Solver.Electrical.VocGuess");
  EXPECT_EQ(d.domain.solveCounter, 16);  // the start and 15 iterations
}

TEST(IdealDiodeCell, ShuntLowersAndSeriesResistanceKeepsTheOpenCircuit) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    double rshunt;  // Ohm cm2
  };
  const Case cases[] = {
      {"series resistance", Circuit(2.0, 1e30), 1e30},
      {"shunt", Circuit(0.0, 20.0), 20.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdealDiodeDevice d;
    ASSERT_TRUE(d.Mesh(kJgen, c.lines));
    ErrorClass status;
    ASSERT_TRUE(d.Run(FindOpenCircuit, status));
    // At open circuit no current crosses the series resistance; the shunt takes V / Rsh.
    const double voc = Bisect([&c](double v) { return IdealJ(v) + v / c.rshunt; }, 0.0, 1.0);
    EXPECT_NEAR(d.domain.voc, voc, 1e-3);
    EXPECT_NEAR(d.domain.vterm, d.domain.vintern, 2.0 * 0.001 * kJgen);
  }
}

TEST(IdealDiodeCell, MaximumPowerPointIsTheSingleDiodeMaximum) {
  IdealDiodeDevice d;
  ASSERT_TRUE(d.Mesh(kJgen));
  ErrorClass status;
  ASSERT_TRUE(d.Run(FindMPP, status));
  // The maximum of -V J(V): where d(VJ)/dV = 0, that is J + V J' = 0.
  const double vmpp =
      Bisect([](double v) { return IdealJ(v) + v * J0() * std::exp(v / Vt()) / Vt(); }, 0.3, 0.7);
  const double pmax = -vmpp * IdealJ(vmpp);
  EXPECT_NEAR(d.domain.pmax, pmax, 2e-3 * pmax);
  EXPECT_NEAR(d.domain.vmpp, vmpp, 3e-3);
  EXPECT_NEAR(d.domain.jmpp, -IdealJ(d.domain.vmpp), 2e-3 * kJgen);
  EXPECT_DOUBLE_EQ(d.domain.impp, d.domain.jmpp * d.domain.cellArea);
}

TEST(IdealDiodeCell, ShortCircuitCurrentIsTheGenerationCurrent) {
  IdealDiodeDevice d;
  ASSERT_TRUE(d.Mesh(kJgen));
  ErrorClass status;
  ASSERT_TRUE(d.Run(FindJsc, status));
  EXPECT_NEAR(d.domain.jsc, -IdealJ(0.0), 5e-4 * kJgen);
  EXPECT_DOUBLE_EQ(d.domain.isc, d.domain.jsc * d.domain.cellArea);
  // The sweep went down from 0.8 VocGuess and came back up one step before it ended.
  ASSERT_GE(d.domain.vinternCurve.size(), 3u);
  EXPECT_NEAR(d.domain.vinternCurve.front(), 0.8 * d.s.vocGuess, 1e-12);
  EXPECT_LE(d.domain.vintern, (2.0 / 3.0 + 0.06) * d.s.vocGuess + 1e-12);
}

TEST(IdealDiodeCell, TerminalVoltageAndCurrentTargetsInLightAndDark) {
  struct Case {
    const char* name;
    double jgen;
    bool voltageTarget;
    double target;  // V or A/cm2
  };
  const Case cases[] = {
      {"Vterm under light", kJgen, true, 0.55},
      {"Vterm in the dark", 0.0, true, 0.68},
      {"Jterm under light", kJgen, false, -0.02},
      {"Jterm in the dark", 0.0, false, 0.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdealDiodeDevice d;
    ASSERT_TRUE(d.Mesh(c.jgen));
    // The diode behind the base resistance (which matters in the dark only), J at terminal voltage v.
    const double rs = c.jgen > 0.0 ? 0.0 : kBaseResistance;
    const auto diode = [&c, rs](double v) {
      return Bisect([&](double j) { return j - (J0() * (std::exp((v - j * rs) / Vt()) - 1.0) - c.jgen); },
                    -1.0, 1.0);
    };
    ErrorClass status;
    if (c.voltageTarget) {
      d.domain.vintern = c.target;
      ASSERT_TRUE(d.Run(SolveAtVterm, status));
      EXPECT_NEAR(d.domain.vterm, c.target, 1e-6);
      EXPECT_NEAR(d.domain.jterm, diode(c.target), 2e-3 * std::fabs(diode(c.target)));
    } else {
      d.domain.targetCurrentDensity = c.target;
      ASSERT_TRUE(d.Run(SolveAtJterm, status));
      const double v = Vt() * std::log((c.jgen + c.target) / J0() + 1.0) + c.target * rs;
      EXPECT_NEAR(d.domain.jterm, c.target, 1e-6);
      EXPECT_NEAR(d.domain.vterm, v, 1e-3);
    }
  }
}

TEST(IdealDiodeCell, SeriesResistanceShiftsTheTerminalVoltageOfASolvedPoint) {
  IdealDiodeDevice d;
  ASSERT_TRUE(d.Mesh(kJgen, Circuit(1.5, 1e30)));
  d.domain.vintern = 0.5;
  const ErrorClass status = d.domain.SolveOperatingPoint();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_NEAR(d.domain.jintern, IdealJ(0.5), 2e-3 * kJgen);
  EXPECT_DOUBLE_EQ(d.domain.jterm, d.domain.jintern);
  EXPECT_NEAR(d.domain.vterm, 0.5 + 1.5 * d.domain.jterm, 1e-12);
  ASSERT_EQ(d.domain.vtermCurve.size(), 1u);
  EXPECT_DOUBLE_EQ(d.domain.vtermCurve.back(), d.domain.vterm);
  EXPECT_DOUBLE_EQ(d.domain.jinternCurve.back(), d.domain.jintern);
  EXPECT_DOUBLE_EQ(d.domain.meshGenerationCurve.back(), kJgen);
}

TEST(IdealDiodeCell, StoredSolutionsComeBackWithTheirVoltage) {
  IdealDiodeDevice d;
  ASSERT_TRUE(d.Mesh(kJgen));
  const ErrorClass nothingStored = LoadAllSolutions(d.domain);
  ASSERT_TRUE(nothingStored.hasErrors);
  EXPECT_EQ(FirstError(nothingStored), "internal electrical solver: no stored solution to load");
  d.domain.vintern = 0.5;
  ASSERT_FALSE(d.domain.SolveOperatingPoint().hasErrors);
  ASSERT_FALSE(StoreAllSolutions(d.domain).hasErrors);
  d.domain.initialisation = false;
  d.domain.vintern = 0.6;
  ASSERT_FALSE(d.domain.SolveOperatingPoint().hasErrors);
  const ErrorClass loaded = LoadAllSolutions(d.domain);
  ASSERT_FALSE(loaded.hasErrors) << FirstError(loaded);
  EXPECT_DOUBLE_EQ(d.domain.vintern, 0.5);
}

}  // namespace
