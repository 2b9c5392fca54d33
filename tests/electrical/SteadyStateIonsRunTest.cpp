// The shipped perovskite p-i-n cell with thick absorbers, whose ions screen most of the built-in
// field: from a solved point of the light sweep, one step in voltage moved the ions too far for
// one steady-state search, and the run ended unsolved although the cell is physical. Each such
// cell must solve with every sweep step size, to figures that hold against the physics, and a
// cell that solved before keeps its figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"

namespace {

constexpr double kBandGap = 1.5;  // eV, of MAPbI3
// The relative scatter of the currents of neighbouring points: the ion search ends within its
// tolerance on the means (1e-4), which near open circuit moves the current of a thick cell by up
// to 2e-3 of itself between points a fraction of a millivolt apart (the maximiser's).
constexpr double kCurrentScatter = 5e-3;

// The generation current the run prints (mA/cm2), NaN when it prints none.
double GenerationCurrent(const std::string& out) {
  const std::string key = "total generation current = ";
  const std::size_t at = out.find(key);
  if (at == std::string::npos) return std::nan("");
  return std::stod(out.substr(at + key.size()));
}

// The light curve, sorted by terminal voltage: (V, mA/cm2).
std::vector<std::pair<double, double>> SortedCurve(const ResultsFileReader& file) {
  const std::vector<double> vterm = file.Doubles("/Curves/Vterm");
  const std::vector<double> jterm = file.Doubles("/Curves/Jterm");
  std::vector<std::pair<double, double>> curve;
  for (std::size_t i = 0; i < vterm.size() && i < jterm.size(); ++i) curve.emplace_back(vterm[i], jterm[i]);
  std::sort(curve.begin(), curve.end());
  return curve;
}

// The current of a sorted curve at `v`, linear between its points.
double CurrentAt(const std::vector<std::pair<double, double>>& curve, double v) {
  for (std::size_t i = 1; i < curve.size(); ++i) {
    const auto& [v0, j0] = curve[i - 1];
    const auto& [v1, j1] = curve[i];
    if (v0 <= v && v <= v1 && v1 > v0) return j0 + (j1 - j0) * (v - v0) / (v1 - v0);
  }
  return std::nan("");
}

// A light run that ended solved, whose figures a solar cell can have: the open-circuit voltage
// below the gap, a short-circuit current no larger than the generation, a current that grows
// with the voltage all along the curve (to the scatter of the ion search), and a maximum power point inside
// the curve that delivers no less than any point of it (to the maximiser's tolerance of 1 mW/cm2) and gives
// the fill factor.
void ExpectPhysicalLightCurve(const ExampleRun& run) {
  ASSERT_EQ(run.run.exitStatus, 0) << run.run.out;
  EXPECT_EQ(run.run.out.find("Error: "), std::string::npos) << run.run.out;
  EXPECT_EQ(run.run.out.find("internal"), std::string::npos) << run.run.out;
  const double jgen = GenerationCurrent(run.run.out);
  ASSERT_TRUE(std::isfinite(jgen)) << run.run.out;
  const ResultsFileReader file(run.results);
  const double voc = ScalarOf(file, "Voc");
  const double jsc = ScalarOf(file, "Jsc");
  const double ff = ScalarOf(file, "FF");
  const double vmpp = ScalarOf(file, "Vmpp");
  const double jmpp = ScalarOf(file, "Jmpp");
  for (const double value : {voc, jsc, ff, vmpp, jmpp}) ASSERT_TRUE(std::isfinite(value));
  EXPECT_GT(voc, 0.0);
  EXPECT_LT(voc, kBandGap);
  EXPECT_GT(jsc, 0.0);
  EXPECT_LE(jsc, jgen);
  EXPECT_GT(vmpp, 0.0);
  EXPECT_LT(vmpp, voc);
  EXPECT_GT(jmpp, 0.0);
  EXPECT_LE(jmpp, jsc);
  EXPECT_GT(ff, 0.0);
  EXPECT_LT(ff, 100.0);
  EXPECT_NEAR(ff / 100.0 * voc * jsc, vmpp * jmpp, 1e-6 * vmpp * jmpp);
  const std::vector<std::pair<double, double>> curve = SortedCurve(file);
  ASSERT_GT(curve.size(), 5u);
  double swept = 0.0;
  for (std::size_t i = 0; i < curve.size(); ++i) {
    swept = std::max(swept, -curve[i].first * curve[i].second);
    if (i > 0) {
      EXPECT_GE(curve[i].second, curve[i - 1].second - kCurrentScatter * std::fabs(curve[i - 1].second))
          << "at " << curve[i].first << " V";
    }
  }
  EXPECT_GE(vmpp * jmpp, swept - 1.0);
}

TEST(SteadyStateIonsRun, ThickAbsorbersSolveWithEveryStepSize) {
  struct Case {
    const char* why;
    const char* wz;  // um
    const char* steps;
  };
  // clang-format off
  const Case cases[] = {
      {"3 um in standard steps: the search 66 mV below 0.315 V failed", "3", "standard"},
      {"3 um in coarse steps", "3", "coarse"},
      {"2.5 um in coarse steps", "2.5", "coarse"},
      {"4 um in standard steps", "4", "standard"},
      {"5 um in standard steps", "5", "standard"},
      {"5 um in coarse steps", "5", "coarse"},
      // This cell solved, but its maximum power point was the state of the sweep's last point,
      // at short circuit: FF 2.6 %.
      {"1.5 um in coarse steps", "1.5", "coarse"},
  };
  // clang-format on
  std::map<double, double> generation;  // mA/cm2 by thickness
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ExampleRun run = RunExampleWith(
        "PerovskitePin1D",
        {std::string("Domain.Wz=") + c.wz, std::string("Solver.JVCurve.VtermStepSize='") + c.steps + "'"},
        std::string(c.wz) + c.steps);
    ExpectPhysicalLightCurve(run);
    generation[std::stod(c.wz)] = GenerationCurrent(run.run.out);
  }
  // A thicker absorber absorbs more of the light.
  for (auto it = std::next(generation.begin()); it != generation.end(); ++it) {
    EXPECT_GT(it->second, std::prev(it)->second) << it->first << " um";
  }
}

TEST(SteadyStateIonsRun, PointsApproachedInSmallerStepsLieOnTheFineCurve) {
  // In standard steps the 3 um cell reaches its points below 0.3 V in smaller steps from the
  // solved point before; the steady state does not depend on the way to it, so they lie on the
  // curve swept in fine steps, to the scatter of the ion search.
  const ExampleRun standard = RunExampleWith("PerovskitePin1D", {"Domain.Wz=3"}, "standard");
  const ExampleRun fine =
      RunExampleWith("PerovskitePin1D", {"Domain.Wz=3", "Solver.JVCurve.VtermStepSize='fine'"}, "fine");
  ASSERT_EQ(standard.run.exitStatus, 0) << standard.run.out;
  ASSERT_EQ(fine.run.exitStatus, 0) << fine.run.out;
  const std::vector<std::pair<double, double>> coarse = SortedCurve(ResultsFileReader(standard.results));
  const std::vector<std::pair<double, double>> reference = SortedCurve(ResultsFileReader(fine.results));
  int compared = 0;
  for (const auto& [v, j] : coarse) {
    if (v > 0.3) continue;
    const double expected = CurrentAt(reference, v);
    if (!std::isfinite(expected)) continue;
    EXPECT_NEAR(j, expected, kCurrentScatter * std::fabs(expected)) << "at " << v << " V";
    ++compared;
  }
  EXPECT_GE(compared, 3);
  EXPECT_NEAR(ScalarOf(ResultsFileReader(standard.results), "Voc"),
              ScalarOf(ResultsFileReader(fine.results), "Voc"), 1e-4);
}

TEST(SteadyStateIonsRun, ACellThatSolvedKeepsItsFigures) {
  // The 1.5 um cell solved in standard steps before smaller steps were taken after a failed
  // search; it needs none, and keeps its figures to the tolerances of the pinned examples. Its
  // current still rises by 1.3 % from 0.042 V to 0 V (the ions' slope): the sweep goes on to
  // short circuit, and Jsc is the current at 0 V.
  const ExampleRun run = RunExampleWith("PerovskitePin1D", {"Domain.Wz=1.5"});
  ExpectPhysicalLightCurve(run);
  ASSERT_EQ(run.run.exitStatus, 0);
  const ResultsFileReader file(run.results);
  EXPECT_NEAR(ScalarOf(file, "Voc"), 1.0483, 0.001);
  EXPECT_NEAR(ScalarOf(file, "Jsc"), 16.990, 0.05);
  EXPECT_NEAR(ScalarOf(file, "FF"), 65.70, 0.1);
  EXPECT_NEAR(ScalarOf(file, "eta"), 11.704, 0.05);
}

}  // namespace
