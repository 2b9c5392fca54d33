// The suns-Voc curve against the physics of a diode: without series resistance the pseudo curve
// is the cell's own diode curve, so its fill factor is the ideal one and Voc rises by n Vt ln 10
// per decade of light; a series resistance lowers the light fill factor but not the pseudo one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"
#include "simulation/SunsVocCurve.h"

namespace {

// The example cell made a textbook diode: uniform generation of 40 mA/cm2, nothing shaded, a
// bulk doped enough (0.2 Ohm cm) to stay in low injection up to 5 suns (ideality 1), a bulk
// lifetime too long to matter and a rear skin that hardly recombines.
std::vector<std::string> TextbookDiode() {
  return {"Optical.GenerationModelType='defined-generation'",
          "Optical.DefinedGeneration.Type='uniform-Jgen'",
          "Optical.DefinedGeneration.UniformJgen=40",
          "MetalFeature(1).Optical.ShadingFraction=0",
          "Bulk.Electrical.Recombination.Type='fixed-lifetime'",
          "Bulk.Electrical.Recombination.FixedLifetime=1e5",
          "Bulk.Electrical.BackgroundDoping.Resistivity=0.2",
          "SkinFeature(2).Lumped.Electrical.ContactedRecombination.J0=1e-16",
          "SkinFeature(2).Lumped.Electrical.NonContactedRecombination.J0=1e-16"};
}

std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

constexpr double kThermalVoltage = 1.38065e-23 * 298.15 / 1.602176e-19;  // V, the examples' 298.15 K

TEST(SunsVocCurve, IdealDiodeGivesTheIdealFillFactorAndNVtLn10PerDecadeOfLight) {
  const ExampleRun r = RunExampleWith("SunsVoc1D", TextbookDiode());
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  ASSERT_TRUE(file.Valid());
  const double voc = ScalarOf(file, "Voc");
  const double jsc = ScalarOf(file, "Jsc");
  const double pff = ScalarOf(file, "pFF");
  // Green's expression of the ideal fill factor, good to 1e-4 at these voltages; the pseudo
  // curve carries no resistance at all, so only the spline's rounding of the maximum remains.
  const double vocN = voc / kThermalVoltage;
  EXPECT_NEAR(pff, 100.0 * (vocN - std::log(vocN + 0.72)) / (vocN + 1.0), 0.3);
  EXPECT_NEAR(jsc, 40.0, 0.2);
  // pFF, pVmpp and pJmpp describe one point: pFF Voc Jsc = pVmpp pJmpp.
  EXPECT_NEAR(pff * voc * jsc, 100.0 * ScalarOf(file, "pVmpp") * ScalarOf(file, "pJmpp"),
              1e-6 * pff * voc * jsc);
  EXPECT_NEAR(ScalarOf(file, "peta"), ScalarOf(file, "pVmpp") * ScalarOf(file, "pJmpp"), 1e-6);

  // Voc over log10(suns): a least-squares line through the levels from 1 sun down, where the
  // bulk stays in low injection (ideality 1).
  const std::vector<double> suns = file.Doubles("/Curves/Suns");
  const std::vector<double> vocs = file.Doubles("/Curves/Voc");
  ASSERT_EQ(suns.size(), 10u);
  ASSERT_EQ(vocs.size(), 10u);
  EXPECT_EQ(file.Doubles("/Curves/pJterm").size(), 10u);
  EXPECT_EQ(file.Doubles("/Curves/taueff").size(), 10u);
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  int n = 0;
  for (std::size_t i = 0; i < suns.size(); ++i) {
    if (suns[i] > 1.0) continue;
    const double x = std::log10(suns[i]);
    sx += x;
    sy += vocs[i];
    sxx += x * x;
    sxy += x * vocs[i];
    ++n;
  }
  ASSERT_GE(n, 5);
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  EXPECT_NEAR(slope, kThermalVoltage * std::log(10.0), 0.02 * kThermalVoltage * std::log(10.0));
}

TEST(SunsVocCurve, SeriesResistanceLowersTheLightFillFactorButNotThePseudoOne) {
  const std::vector<std::string> rs =
      With(TextbookDiode(),
           {"Solver.ExternalCircuit.Enable=1", "ExternalCircuit.Rseries=1", "ExternalCircuit.Rshunt=1e30",
            "ExternalCircuit.DiodeJ0=0", "ExternalCircuit.DiodeIdeality=1"});
  const ExampleRun suns = RunExampleWith("SunsVoc1D", rs, "suns");
  const ExampleRun light =
      RunExampleWith("SunsVoc1D", With(rs, {"Solver.SolutionType='light JV-curve'"}), "light");
  ASSERT_EQ(suns.run.exitStatus, 0) << suns.run.out;
  ASSERT_EQ(light.run.exitStatus, 0) << light.run.out;
  const ResultsFileReader s(suns.results);
  const ResultsFileReader l(light.results);
  // The same cell at one sun: the same open circuit and short circuit (the resistance carries
  // no current at open circuit and costs 40 mV of 690 mV at short circuit, little current).
  EXPECT_NEAR(ScalarOf(s, "Voc"), ScalarOf(l, "Voc"), 0.001);
  EXPECT_NEAR(ScalarOf(s, "Jsc"), ScalarOf(l, "Jsc"), 0.05);
  // 1 Ohm cm2 at 40 mA/cm2 and 0.69 V costs about FF0 Rs Jsc / Voc, some 5 % absolute.
  EXPECT_GT(ScalarOf(s, "pFF"), ScalarOf(l, "FF") + 3.0);
}

TEST(SunsVocCurve, PseudoMppFoundDirectlyAgreesWithTheSweptCurveAndWritesNoCurves) {
  const ExampleRun swept = RunExampleWith("SunsVoc1D", TextbookDiode(), "swept");
  const ExampleRun direct = RunExampleWith(
      "SunsVoc1D", With(TextbookDiode(), {"Solver.SunsVocCurve.SunsStepSize='pFF-only'"}), "direct");
  ASSERT_EQ(swept.run.exitStatus, 0) << swept.run.out;
  ASSERT_EQ(direct.run.exitStatus, 0) << direct.run.out;
  const ResultsFileReader s(swept.results);
  const ResultsFileReader d(direct.results);
  // Both maximise the same pseudo power: the sweep through a spline of 10 samples, the direct
  // search over the level to a tolerance of 3e-3.
  EXPECT_NEAR(ScalarOf(d, "pFF"), ScalarOf(s, "pFF"), 0.2);
  EXPECT_NEAR(ScalarOf(d, "pVmpp"), ScalarOf(s, "pVmpp"), 0.005);
  EXPECT_FALSE(d.Exists("/Curves/Voc"));
  EXPECT_FALSE(d.Exists("/Curves/Suns"));
}

TEST(SunsVocCurve, SampleWithoutContactsReportsImpliedVocAndGeneration) {
  // Without contact features the wafer is a lifetime sample: nothing to short-circuit.
  const ExampleRun r = RunExampleWith("SunsVoc1D", TextbookDiode(), "", {"ContactFeature("});
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  EXPECT_FALSE(file.Exists("/Scalars/Voc"));
  EXPECT_FALSE(file.Exists("/Scalars/Jsc"));
  EXPECT_NEAR(ScalarOf(file, "Jgen"), 40.0, 1e-6);
  EXPECT_GT(ScalarOf(file, "iVoc"), 0.6);
  EXPECT_FALSE(std::isnan(ScalarOf(file, "Igen")));
  EXPECT_EQ(file.Doubles("/Curves/iVoc").size(), 10u);
}

TEST(SunsVocCurve, LevelsOnlyAtOrAboveOneSunHaveNoPseudoMpp) {
  const ExampleRun r =
      RunExampleWith("SunsVoc1D", With(TextbookDiode(), {"Solver.SunsVocCurve.SunsStepSize='user'",
                                                         "Solver.SunsVocCurve.SunsUserSteps=[2 3]"}));
  EXPECT_EQ(r.run.exitStatus, 255);
  EXPECT_EQ(FirstErrorLine(r.run.out),
            "not possible to find the pseudo-MPP of the sunsVoc-curve: no illumination level below 1 sun "
            "(Solver.SunsVocCurve.SunsUserSteps)");
}

TEST(SunsVocCurve, EqualVoltagesMergeIntoOneSampleWithTheLargerPower) {
  struct Case {
    std::vector<double> v, p, x, y;
    int merged;
    const char* why;
  };
  const Case cases[] = {
      {{0.6, 0.5, 0.4}, {1.0, 2.0, 3.0}, {0.6, 0.5, 0.4}, {1.0, 2.0, 3.0}, 0, "distinct voltages pass"},
      {{0.6, 0.5, 0.5}, {1.0, 2.0, 3.0}, {0.6, 0.5}, {1.0, 3.0}, 1, "the later, larger power stands"},
      {{0.5, 0.6, 0.5}, {4.0, 1.0, 3.0}, {0.5, 0.6}, {4.0, 1.0}, 1, "the earlier, larger power stands"},
      {{}, {}, {}, {}, 0, "no levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<double> x, y;
    int merged = -1;
    MergeEqualVoltages(c.v, c.p, x, y, merged);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(merged, c.merged);
  }
}

}  // namespace
