// The Newton iterations of a light JV curve with 130 user steps of 5 mV on the detailed n+/p
// example, from 0.65 V down to 5 mV, counted from PETSc's converged-reason lines: each step after
// the first starts from its neighbour and takes a few iterations, near short circuit as near open
// circuit, and the searches after the curve (open circuit, short circuit at 0 V, maximum power)
// start from the nearest solved step instead of a second initialisation. The counts are
// deterministic: they hold the start of every point, not its speed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "simulation/ExampleRun.h"

namespace {

// The iterations of one run, by phase: every step of the curve, then every search.
struct Iterations {
  std::vector<int> steps;
  std::vector<std::string> stepLines;
  std::map<std::string, int> searches;  // by the search's progress line
  int total = 0;
};

Iterations CountIterations(const std::string& out) {
  Iterations counts;
  std::istringstream lines(out);
  std::string phase;  // empty: a step of the curve
  const std::string solved = "Nonlinear solve ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("solving at Vterm = ", 0) == 0) {
      phase.clear();
      counts.steps.push_back(0);
      counts.stepLines.push_back(line);
    } else if (line.rfind("iterating to find ", 0) == 0) {
      phase = line;
      counts.searches[phase] = 0;
    } else if (line.rfind(solved, 0) == 0) {
      const int n = std::stoi(line.substr(line.rfind(' ') + 1));
      counts.total += n;
      if (!phase.empty()) {
        counts.searches[phase] += n;
      } else if (!counts.steps.empty()) {
        counts.steps.back() += n;
      }
    }
  }
  return counts;
}

TEST(UserStepNewtonIterations, EveryPointAfterTheFirstStartsFromASolvedNeighbour) {
  const ExampleRun r = RunExampleWith(
      "DetailedPn1D", {"Solver.JVCurve.VtermStepSize='user'",
                       "Solver.JVCurve.VtermUserSteps=lin[0.65 0.005 130]", "-snes_converged_reason"});
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out << r.run.err;
  EXPECT_EQ(r.run.out.find("Warning"), std::string::npos) << r.run.out;
  const Iterations counts = CountIterations(r.run.out);
  ASSERT_EQ(counts.steps.size(), 130u) << r.run.out;
  EXPECT_EQ(counts.stepLines.back(), "solving at Vterm = 0.005 V ...");

  // The first step is the initialisation: the physics guess and its continuation.
  const std::vector<int> neighbours(counts.steps.begin() + 1, counts.steps.end());
  const double mean = std::accumulate(neighbours.begin(), neighbours.end(), 0.0) / neighbours.size();
  EXPECT_LE(mean, 5.0);
  for (std::size_t k = 0; k < neighbours.size(); ++k) {
    EXPECT_LE(neighbours[k], 8) << counts.stepLines[k + 1];
  }

  for (const char* search : {"iterating to find open circuit ...", "iterating to find Vterm ...",
                             "iterating to find maximum power point ..."}) {
    SCOPED_TRACE(search);
    const auto found = counts.searches.find(search);
    ASSERT_NE(found, counts.searches.end()) << r.run.out;
    EXPECT_GT(found->second, 0);
    EXPECT_LE(found->second, 30);
  }
  // The initialisation of the first point is about half of the whole run.
  EXPECT_LE(counts.total, 1300);
}

// A cell with mobile ions rebuilds its equation set between points, so the solution kept at a
// step can lose its layout, and a start from steps near open circuit is too far for the solver at
// short circuit: the searches after the curve then start from the physics guess and still find
// the figures of the automatic sweep (tests/ExampleFigures.txt pins its Voc).
TEST(UserStepNewtonIterations, SearchesAfterTheCurveOfAnIonCellFallBackToTheGuess) {
  const ExampleRun r = RunExampleWith("PerovskitePin1D", {"Solver.JVCurve.VtermStepSize='user'",
                                                          "Solver.JVCurve.VtermUserSteps=[0.9:0.05:1.1]"});
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out << r.run.err;
  EXPECT_EQ(r.run.out.find("Error"), std::string::npos) << r.run.out;
  const ResultsFileReader file(r.results);
  ASSERT_TRUE(file.Valid());
  EXPECT_NEAR(ScalarOf(file, "Voc"), 1.0848, 0.001);
  EXPECT_GT(ScalarOf(file, "Jsc"), 20.0);  // mA/cm2
  EXPECT_EQ(file.Doubles("/Curves/Vterm").size(), 5u);
}

}  // namespace
