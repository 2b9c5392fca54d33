// The maximum power of a cell by the searches built on the maximiser, on sweeps of the shipped
// one-dimensional examples: the light JV curve's fill factor follows the generation smoothly, a
// single MPP point finds the curve's power from any Voc guess, the suns-Voc pFF is never below
// a point of its own pseudo curve, and a cell whose contact resistance limits its current sweeps
// to short circuit with the figures of a resistor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "output/PostProcessingClass.h"
#include "output/ResultsFileReader.h"
#include "simulation/ChildProcess.h"
#include "simulation/ExampleRun.h"

namespace {

// The values of a scalar over the points of a sweep, in sweep order.
std::vector<double> SweptScalar(const ResultsFileReader& file, const std::string& name) {
  return file.Doubles("/Scalars/" + name);
}

// The assignments that sweep `parameter` over `values` (a vector literal) in one run.
std::vector<std::string> SweepOf(const std::string& parameter, const std::string& values) {
  return {"Solver.Sweep.Enable=1", "Sweep.NGroups=1", "Sweep.GroupA(1).Parameter='" + parameter + "'",
          "Sweep.GroupA(1).Values=" + values};
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MaximumPowerRuns, LightJVFillFactorIsSmoothInTheGeneration) {
  // 41 scales from 0.90 to 1.10: the fill factor of this cell rises by some 0.002 % abs per step;
  // a maximisation that ends beside its maximum shows as a point off its neighbours (0.25 % abs
  // at 0.97 once).
  const ExampleRun r = RunExampleWith("LightJV1D", SweepOf("Optical.ScaleGeneration", "[0.9:0.005:1.1]"));
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  const std::vector<double> ff = SweptScalar(file, "FF");
  ASSERT_EQ(ff.size(), 41u);
  for (std::size_t i = 1; i + 1 < ff.size(); ++i) {
    SCOPED_TRACE("scale " + std::to_string(0.9 + 0.005 * static_cast<double>(i)));
    EXPECT_NEAR(ff[i], 0.5 * (ff[i - 1] + ff[i + 1]), 0.01);
  }
}

// Cells of the LightJV1D kind: the example, and thicker and thinner wafers of other skins and
// illumination.
const std::vector<std::vector<std::string>> kCells = {
    {},
    {"Domain.Wz=195.4", "Bulk.Electrical.BackgroundDoping.Resistivity=2.455",
     "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0=1.6e-14",
     "SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0=1.6e-14",
     "SkinFeature(2).Lumped.Electrical.ContactedRecombination.J0=8.81e-14",
     "SkinFeature(2).Lumped.Electrical.NonContactedRecombination.J0=8.81e-14",
     "Optical.FrontIllumination.Scale=1.764"},
    {"Domain.Wz=120", "Bulk.Electrical.BackgroundDoping.Resistivity=0.8",
     "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0=4e-13",
     "SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0=4e-14",
     "ContactFeature(1).OhmicResistivity=1", "Optical.FrontIllumination.Scale=0.6"},
};

TEST(MaximumPowerRuns, SingleMppPointHasTheLightCurvesPowerFromAnyVocGuess) {
  for (std::size_t c = 0; c < kCells.size(); ++c) {
    SCOPED_TRACE("cell " + std::to_string(c));
    const std::string tag = std::to_string(c);
    const ExampleRun curve = RunExampleWith("LightJV1D", kCells[c], "curve" + tag);
    ASSERT_EQ(curve.run.exitStatus, 0) << curve.run.out;
    const double pmpp = ScalarOf(ResultsFileReader(curve.results), "pmpp");
    // Guesses below and above the open circuit; 0.713016 V once ended 1.5 % below the start.
    const ExampleRun points = RunExampleWith(
        "LightJV1D",
        Joined(Joined(kCells[c], {"Solver.SolutionType='single JV-point'", "Solver.SingleJVPoint.Type='MPP'",
                                  "Solver.Illumination.Enable=1"}),
               SweepOf("Solver.Electrical.VocGuess", "[0.6 0.65 0.68 0.713016 0.75]")),
        "points" + tag);
    ASSERT_EQ(points.run.exitStatus, 0) << points.run.out;
    EXPECT_EQ(points.run.out.find("Warning: maximization"), std::string::npos) << points.run.out;
    const std::vector<double> powers = SweptScalar(ResultsFileReader(points.results), "pmpp");
    ASSERT_EQ(powers.size(), 5u);
    for (const double p : powers) EXPECT_NEAR(p, pmpp, 1e-4 * pmpp);
  }
}

// The largest power of the pseudo curve, in mW/cm2: the suns level's open-circuit voltage times
// its pseudo current.
double BestPseudoPower(const ResultsFileReader& file, const std::string& curves) {
  const std::vector<double> voc = file.Doubles(curves + "Voc");
  const std::vector<double> jterm = file.Doubles(curves + "pJterm");
  double best = 0.0;
  for (std::size_t i = 0; i < voc.size() && i < jterm.size(); ++i) best = std::max(best, -voc[i] * jterm[i]);
  return best;
}

TEST(MaximumPowerRuns, SunsVocPseudoFillFactorIsNotBelowItsOwnCurve) {
  struct SunsCase {
    const char* why;
    const char* example;
    std::vector<std::string> extra;
  };
  const std::vector<SunsCase> cases = {
      {"the example", "SunsVoc1D", {}},
      {"a thin wafer of high skin recombination",
       "SunsVoc1D",
       {"Domain.Wz=120", "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0=4e-13",
        "SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0=4e-13"}},
      {"a thick wafer of low skin recombination",
       "SunsVoc1D",
       {"Domain.Wz=250", "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0=1e-14",
        "SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0=1e-14"}},
      // Its pFF was once 83.458 %, below the 84.03 % of one of its own points.
      {"a local rear contact at half a sun",
       "LocalRearContact2D",
       {"Domain.Wz=173.5", "Domain.Wx=484.3", "Bulk.Electrical.BackgroundDoping.Resistivity=1.052",
        "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0=3.81e-13",
        "SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0=5.95e-14",
        "SkinFeature(3).Lumped.Electrical.ContactedRecombination.J0=1.47e-13",
        "Optical.FrontIllumination.Scale=0.48", "Solver.SolutionType='sunsVoc-curve'",
        "Solver.SunsVocCurve.SunsStepSize='standard'"}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const SunsCase& c = cases[k];
    SCOPED_TRACE(c.why);
    const ExampleRun r = RunExampleWith(c.example, c.extra, std::to_string(k));
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
    const ResultsFileReader file(r.results);
    // pFF Voc Jsc is the pseudo maximum power; the curve's levels are samples of the same curve.
    const double pmax = 0.01 * ScalarOf(file, "pFF") * ScalarOf(file, "Voc") * ScalarOf(file, "Jsc");
    const double best = BestPseudoPower(file, "/Curves/");
    ASSERT_GT(best, 0.0);
    EXPECT_GE(pmax, best * (1.0 - 1e-9));
  }
}

TEST(MaximumPowerRuns, ContactResistanceLimitedCellSweepsToShortCircuit) {
  const std::string resistivities = "[1e-3 1e-2 0.1 1 10 100 1e3 1e4]";
  const ExampleRun curves =
      RunExampleWith("LightJV1D", SweepOf("ContactFeature(1).OhmicResistivity", resistivities), "curves");
  ASSERT_EQ(curves.run.exitStatus, 0) << curves.run.out;
  // The current at 0 V of each cell, solved on its own.
  const ExampleRun shorted =
      RunExampleWith("LightJV1D",
                     Joined({"Solver.SolutionType='single JV-point'", "Solver.SingleJVPoint.Type='Vterm'",
                             "Solver.SingleJVPoint.Vterm=0", "Solver.Illumination.Enable=1"},
                            SweepOf("ContactFeature(1).OhmicResistivity", resistivities)),
                     "shorted");
  ASSERT_EQ(shorted.run.exitStatus, 0) << shorted.run.out;
  const ResultsFileReader file(curves.results);
  const std::vector<double> voc = SweptScalar(file, "Voc");
  const std::vector<double> jsc = SweptScalar(file, "Jsc");
  const std::vector<double> ff = SweptScalar(file, "FF");
  const std::vector<double> jAtZero = SweptScalar(ResultsFileReader(shorted.results), "Jterm");
  ASSERT_EQ(voc.size(), 8u);
  ASSERT_EQ(jsc.size(), 8u);
  ASSERT_EQ(ff.size(), 8u);
  ASSERT_EQ(jAtZero.size(), 8u);
  for (std::size_t i = 0; i < voc.size(); ++i) {
    SCOPED_TRACE("resistivity number " + std::to_string(i));
    // No current flows at open circuit: the series resistance does not move it.
    EXPECT_NEAR(voc[i], voc[0], 1e-4);
    EXPECT_NEAR(jsc[i], -jAtZero[i], 3e-3 * std::fabs(jAtZero[i]));
    if (i > 0) {
      EXPECT_LT(ff[i], ff[i - 1] + 1e-3);
    }
  }
  // A resistor's curve J = (V - Voc) / R delivers Voc^2 / 4R at Voc / 2: a fill factor of 25 %.
  EXPECT_NEAR(ff.back(), 25.0, 0.2);
}

// The run's results file stands in place of any earlier one, but as a run that saved no point:
// the point with the impossible figure is not in it, and the file says why the run stopped.
TEST(MaximumPowerRuns, FigureThatIsNotFiniteIsAnErrorAndNoResult) {
  const ExampleRun r = RunExampleWith("LightJV1D", {"ContactFeature(1).OhmicResistivity=1e308"});
  EXPECT_EQ(r.run.exitStatus, 255) << r.run.out;
  const std::string error =
      "the result \"RsLoss\" of /Scalars is inf (not a finite number): a setting of this point lies far "
      "out of range";
  EXPECT_EQ(FirstErrorLine(r.run.out), error);
  const ResultsFileReader file(r.results);
  ASSERT_TRUE(file.Valid());
  EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 0);
  EXPECT_EQ(file.IntAttribute("/", "PointsSaved"), 0);
  EXPECT_EQ(file.TextAttribute("/", "StopError"), error);
}

}  // namespace
