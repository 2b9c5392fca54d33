// The light JV curve with user-defined steps, run by the built program on the two 1-D example
// cells (the quasi-neutral bulk with lumped skins, and the detailed n+/p cell): ascending tables
// (from 0 V, and from a point near it), a descending one that ends at 0 V, and a single step. Each
// must give one point per step, and figures that agree with the automatic sweep of the same cell
// (the searches find them, not the chords between the steps), with a fill factor that no ideal
// diode of that open-circuit voltage exceeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ChildProcess.h"

namespace {

struct Figures {
  ProcessRun run;
  double voc = 0.0;  // V
  double jsc = 0.0;  // mA/cm2
  double ff = 0.0;   // %
  std::vector<double> vterm;
};

// Runs the example `stem` in a scratch directory of its own with the step lines replaced.
Figures RunExample(const std::string& stem, const std::string& tag, const std::string& steps) {
  const std::string dir = ::testing::TempDir() + "kelvor3_usersteps_" + stem + "_" + tag + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string text = ReadWhole(KELVOR_SOURCE_DIR "/examples/" + stem + ".m");
  if (!steps.empty()) {
    const std::string from = "Solver.JVCurve.VtermStepSize = 'standard';";
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) {
      text.replace(
          at, from.size(),
          "Solver.JVCurve.VtermStepSize = 'user';\nSolver.JVCurve.VtermUserSteps = [" + steps + "];");
    }
  }
  std::ofstream(dir + stem + ".m", std::ios::binary) << text;
  Figures f;
  f.run = RunProgramIn(dir, {"settingsfile='" + stem + ".m'"});
  if (f.run.exitStatus != 0) return f;
  const ResultsFileReader file(dir + stem + "_results.h5");
  EXPECT_TRUE(file.Valid());
  if (!file.Valid()) return f;
  const auto scalar = [&file](const char* name) {
    const std::vector<double> values = file.Doubles(std::string("/Scalars/") + name);
    return values.size() == 1 ? values[0] : std::nan("");
  };
  f.voc = scalar("Voc");
  f.jsc = scalar("Jsc");
  f.ff = scalar("FF");
  f.vterm = file.Doubles("/Curves/Vterm");
  return f;
}

// Green's ideal-diode fill factor (%) of an open-circuit voltage at 298.15 K, ideality 1.
double IdealDiodeFF(const double voc) {
  const double vt = 1.38065e-23 * 298.15 / 1.602176e-19;
  const double v = voc / vt;
  return 100.0 * (v - std::log(v + 0.72)) / (v + 1.0);
}

TEST(UserStepJVCurve, EveryTableGivesTheCurveAndTheFiguresOfTheAutomaticSweep) {
  struct Case {
    const char* why;
    const char* stem;
    const char* tag;
    std::vector<double> steps;
  };
  const Case cases[] = {
      {"ascending from 0 V, two coarse steps", "LightJV1D", "a0", {0.0, 0.5}},
      {"ascending from near 0 V", "LightJV1D", "a1", {0.1, 0.2, 0.3}},
      {"descending to 0 V", "LightJV1D", "d0", {0.7, 0.65, 0.6, 0.5, 0.3, 0.1, 0.0}},
      {"a single step", "LightJV1D", "s", {0.5}},
      {"detailed, ascending from near 0 V", "DetailedPn1D", "a1", {0.1, 0.2, 0.3}},
      {"detailed, descending to 0 V", "DetailedPn1D", "d0", {0.7, 0.65, 0.6, 0.5, 0.3, 0.1, 0.0}},
      {"detailed, a single step", "DetailedPn1D", "s", {0.5}},
  };
  for (const char* stem : {"LightJV1D", "DetailedPn1D"}) {
    const Figures automatic = RunExample(stem, "auto", "");
    ASSERT_EQ(automatic.run.exitStatus, 0) << automatic.run.out;
    for (const Case& c : cases) {
      if (std::string(c.stem) != stem) continue;
      SCOPED_TRACE(c.why);
      std::string steps;
      for (const double v : c.steps) steps += std::to_string(v) + " ";
      const Figures f = RunExample(stem, c.tag, steps);
      ASSERT_EQ(f.run.exitStatus, 0) << f.run.out;
      EXPECT_EQ(f.run.out.find("Error"), std::string::npos) << f.run.out;
      // One point per step, at the step's terminal voltage (the curve is sorted by voltage).
      std::vector<double> expected = c.steps;
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(f.vterm.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(f.vterm[i], expected[i], 1e-6) << i;
      // The figures of the automatic sweep, to the tolerances its examples are pinned to.
      EXPECT_NEAR(f.voc, automatic.voc, 0.001);
      EXPECT_NEAR(f.jsc, automatic.jsc, 0.05);
      EXPECT_NEAR(f.ff, automatic.ff, 0.1);
      EXPECT_LT(f.ff, IdealDiodeFF(f.voc));
    }
    EXPECT_LT(automatic.ff, IdealDiodeFF(automatic.voc));
  }
}

}  // namespace
