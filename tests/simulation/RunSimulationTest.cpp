// The sweep driver with stages that write each call into the console transcript and fail, warn
// or throw where a case asks: the visiting order (group B outer, group A inner), the settings of
// each point applied before its meshing, which failures end the run and which end one point, the
// progress lines and where the warnings of a point are printed.

#include <gtest/gtest.h>

#include <cstddef>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "settings/SettingsClass.h"
#include "simulation/RunContext.h"
#include "simulation/RunSimulation.h"
#include "simulation/SweepFixture.h"
#include "simulation/SweepStages.h"

namespace {

// What a stage does at one point (numbered by meshing calls, from 0) besides its work.
struct Injection {
  std::string error;
  std::string warning;
  bool exception = false;
};

// Stages that print "[stage point]" lines and record the settings each meshing saw.
class ScriptedStages : public SweepStages {
 public:
  // Keyed by stage name and point number.
  std::map<std::pair<std::string, int>, Injection> injections;
  const SettingsClass* settingsSeen = nullptr;

  ErrorClass MeshDomain(SettingsClass& settings) override {
    ++point_;
    settingsSeen = &settings;
    std::ostringstream line;
    // The swept values: the wafer thickness (cm) and the temperature (K).
    line << "mesh " << point_ << " wz=" << settings.wz << " T=" << settings.temperature;
    return Run("mesh", line.str());
  }
  ErrorClass SolveSolutionType() override { return Run("solve", "solve " + std::to_string(point_)); }
  ErrorClass CollectPointResults() override { return Run("collect", "collect " + std::to_string(point_)); }
  ErrorClass SaveSweepPoint(int iA, int iB, int pointIndex) override {
    return Run("save",
               "save " + std::to_string(iA) + "," + std::to_string(iB) + "," + std::to_string(pointIndex));
  }
  void FreeResultData() override { std::cout << "[free " << point_ << "]\n"; }
  void DestroyDomain() override { std::cout << "[destroy " << point_ << "]\n"; }
  ErrorClass StreamResultsToStdout() override { return Run("stream", "stream"); }
  ErrorClass WriteXlsResults(SettingsClass&) override { return Run("xls", "xls"); }

 private:
  ErrorClass Run(const std::string& stage, const std::string& line) {
    std::cout << "[" << line << "]\n";
    ErrorClass status;
    const auto found = injections.find({stage, point_});
    if (found == injections.end()) return status;
    if (found->second.exception) throw std::runtime_error("injected");
    if (!found->second.warning.empty()) status.AddWarning(found->second.warning);
    if (!found->second.error.empty()) status.AddError(found->second.error);
    return status;
  }
  int point_ = -1;
};

struct Outcome {
  std::vector<std::string> lines;  // the console, with the clock readings replaced
  ErrorClass status;
};

// True when `text` begins with `prefix`, ends with `suffix` and the part between is a number that
// `digitsOnly` restricts to decimal digits.
bool IsReading(const std::string& text, const std::string& prefix, const std::string& suffix,
               bool digitsOnly) {
  if (text.size() <= prefix.size() + suffix.size() || text.rfind(prefix, 0) != 0 ||
      text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string number = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  if (digitsOnly) return number.find_first_not_of("0123456789") == std::string::npos;
  std::size_t used = 0;
  try {
    std::stod(number, &used);
  } catch (...) {
    return false;
  }
  return used == number.size();
}

// Runs the driver and returns its console lines; "TIMESTAMP:" must carry whole seconds and the
// elapsed time a number, both replaced by "#" so that transcripts compare exactly.
Outcome Drive(RunContext& context, SettingsClass& settings, ScriptedStages& stages) {
  ::testing::internal::CaptureStdout();
  Outcome outcome{{}, RunSimulation(context, settings, stages)};
  std::istringstream text(::testing::internal::GetCapturedStdout());
  const std::string elapsed = "all finished! Total elapsed time: ";
  for (std::string line; std::getline(text, line);) {
    if (IsReading(line, "TIMESTAMP:", "", true)) line = "TIMESTAMP:#";
    if (IsReading(line, elapsed, " s", false)) line = elapsed + "# s";
    outcome.lines.push_back(line);
  }
  return outcome;
}

std::string FirstError(const ErrorClass& status) {
  return status.errors.empty() ? std::string() : status.errors.front();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The lines of point p (0-based iA, iB) of a sweep that ran through.
std::vector<std::string> PointLines(int point, int iA, int iB, const std::string& mesh, int count) {
  const std::string p = std::to_string(point);
  std::ostringstream percent;
  percent << static_cast<double>(point + 1) / count * 100.0;
  return {"[" + mesh + "]",
          "[solve " + p + "]",
          "[collect " + p + "]",
          "[save " + std::to_string(iA) + "," + std::to_string(iB) + "," + p + "]",
          "[free " + p + "]",
          "[destroy " + p + "]",
          "sweep point iA = " + std::to_string(iA + 1) + ", iB = " + std::to_string(iB + 1) + " finished ",
          "TIMESTAMP:#",
          "sweeping finished: " + percent.str() + " %"};
}

// Group A: the wafer thickness over two values; group B: the temperature over three.
const std::vector<std::string> kSweepLines = {
    "Solver.Sweep.Enable = 1;",
    "Sweep.NGroups = 2;",
    "Sweep.GroupA(1).Parameter = 'Domain.Wz';",
    "Sweep.GroupA(1).Values = [100 150];",
    "Sweep.GroupB(1).Parameter = 'Thermal.T';",
    "Sweep.GroupB(1).Values = [290 300 310];",
};

// The meshing line of each point in visiting order: B outer, A inner.
const char* const kMeshLines[] = {"mesh 0 wz=0.01 T=290",  "mesh 1 wz=0.015 T=290", "mesh 2 wz=0.01 T=300",
                                  "mesh 3 wz=0.015 T=300", "mesh 4 wz=0.01 T=310",  "mesh 5 wz=0.015 T=310"};

class SweepDriverTest : public ::testing::Test {
 protected:
  void ReadSweep() { ASSERT_NO_FATAL_FAILURE(ReadExample(settings_, context_, kSweepLines)); }

  SettingsClass settings_;
  RunContext context_;
  ScriptedStages stages_;
};

TEST_F(SweepDriverTest, VisitsGroupBOuterAndGroupAInnerWithEachPointsSettings) {
  ASSERT_NO_FATAL_FAILURE(ReadSweep());
  ASSERT_EQ(context_.sweepPointCount, 6);
  const Outcome outcome = Drive(context_, settings_, stages_);
  EXPECT_FALSE(outcome.status.hasErrors);
  std::vector<std::string> expected = {"started sweeping of 6 variations ..."};
  const int order[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
  for (int p = 0; p < 6; ++p) {
    const std::vector<std::string> lines = PointLines(p, order[p][0], order[p][1], kMeshLines[p], 6);
    expected.insert(expected.end(), lines.begin(), lines.end());
  }
  expected.insert(expected.end(),
                  {"writing results file ...", "[xls]", "all finished! Total elapsed time: # s"});
  EXPECT_EQ(Joined(outcome.lines), Joined(expected));
  // The percentage after the first of six points, in the default stream format.
  EXPECT_EQ(expected[9], "sweeping finished: 16.6667 %");
  EXPECT_GE(context_.endTime, context_.startTime);
}

// A solution-type error within a sweep ends only its point: printed with the point's one-based
// indices, not collected or saved, the domain torn down, the run going on.
TEST_F(SweepDriverTest, ASolutionErrorWithinASweepEndsOnlyItsPoint) {
  ASSERT_NO_FATAL_FAILURE(ReadSweep());
  stages_.injections[{"solve", 1}] = {"no convergence", "a warning of the failed point", false};
  const Outcome outcome = Drive(context_, settings_, stages_);
  EXPECT_FALSE(outcome.status.hasErrors);
  EXPECT_FALSE(outcome.status.hasWarnings);
  const std::vector<std::string> first = PointLines(0, 0, 0, kMeshLines[0], 6);
  std::vector<std::string> expected = {"started sweeping of 6 variations ..."};
  expected.insert(expected.end(), first.begin(), first.end());
  expected.insert(expected.end(),
                  {"[mesh 1 wz=0.015 T=290]", "[solve 1]", "Warning: a warning of the failed point",
                   "Error: no convergence", "at sweep point iA = 2, iB = 1", "[destroy 1]",
                   "sweep point iA = 2, iB = 1 finished ", "TIMESTAMP:#", "sweeping finished: 33.3333 %"});
  const std::vector<std::string> third = PointLines(2, 0, 1, kMeshLines[2], 6);
  expected.insert(expected.end(), third.begin(), third.end());
  const std::string transcript = Joined(outcome.lines);
  EXPECT_EQ(transcript.substr(0, Joined(expected).size()), Joined(expected));
  // The failed point's record was emptied: its messages appear once.
  EXPECT_EQ(transcript.find("no convergence"), transcript.rfind("no convergence"));
  EXPECT_NE(transcript.find("[save 1,2,5]"), std::string::npos);
  EXPECT_NE(transcript.find("[xls]"), std::string::npos);
}

// Every other failure ends the run at once: no later point, no tear-down of the failed point,
// no spreadsheet.
TEST_F(SweepDriverTest, OtherFailuresEndTheRun) {
  struct Case {
    const char* stage;
    std::vector<std::string> lastLines;  // the end of the transcript
  };
  const Case cases[] = {
      {"mesh", {"[mesh 1 wz=0.015 T=290]"}},
      {"collect", {"[mesh 1 wz=0.015 T=290]", "[solve 1]", "[collect 1]"}},
      {"save", {"[mesh 1 wz=0.015 T=290]", "[solve 1]", "[collect 1]", "[save 1,0,1]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    SettingsClass settings;
    RunContext context;
    ASSERT_NO_FATAL_FAILURE(ReadExample(settings, context, kSweepLines));
    ScriptedStages stages;
    stages.injections[{c.stage, 1}] = {"the stage failed", "", false};
    const Outcome outcome = Drive(context, settings, stages);
    ASSERT_EQ(outcome.status.nErrors, 1);
    EXPECT_EQ(outcome.status.errors[0], "the stage failed");
    ASSERT_GE(outcome.lines.size(), c.lastLines.size());
    const std::vector<std::string> tail(outcome.lines.end() - static_cast<std::ptrdiff_t>(c.lastLines.size()),
                                        outcome.lines.end());
    EXPECT_EQ(Joined(tail), Joined(c.lastLines));
    // The driver prints nothing of the error itself: the entry function reports it.
    EXPECT_EQ(Joined(outcome.lines).find("Error:"), std::string::npos);
  }
}

// A sweep parameter the map does not hold is found when the first point applies its values,
// before anything is meshed.
TEST(SweepDriver, AnErrorApplyingTheSweepPointEndsTheRunBeforeMeshing) {
  SettingsClass settings;
  RunContext context;
  std::vector<std::string> lines = kSweepLines;
  lines.push_back("Sweep.GroupA(2).Parameter = 'Domain.Wy';");
  lines.push_back("Sweep.GroupA(2).Values = [1 2];");
  ASSERT_NO_FATAL_FAILURE(ReadExample(settings, context, lines));
  ScriptedStages stages;
  const Outcome outcome = Drive(context, settings, stages);
  ASSERT_EQ(outcome.status.nErrors, 1);
  EXPECT_EQ(outcome.status.errors[0], "invalid sweep parameter name 'Domain.Wy'");
  EXPECT_EQ(Joined(outcome.lines), "started sweeping of 6 variations ...\n");
}

TEST_F(SweepDriverTest, ASweepWhosePointsAllFailEndsWithAnError) {
  ASSERT_NO_FATAL_FAILURE(ReadSweep());
  for (int p = 0; p < 6; ++p)
    stages_.injections[{"solve", p}] = {"failed at " + std::to_string(p), "", false};
  const Outcome outcome = Drive(context_, settings_, stages_);
  ASSERT_EQ(outcome.status.nErrors, 1);
  EXPECT_EQ(outcome.status.errors[0], "the solution failed at every sweep point, no results were saved");
  const std::string transcript = Joined(outcome.lines);
  EXPECT_NE(transcript.find("at sweep point iA = 2, iB = 3\n"), std::string::npos);
  EXPECT_EQ(transcript.find("[xls]"), std::string::npos);
  EXPECT_EQ(transcript.find("writing results file ..."), std::string::npos);
}

// Warnings of a point's solution are printed after the next point's meshing, before its solution;
// those of the last point after "writing results file ...", and they stay in the record.
TEST_F(SweepDriverTest, WarningsArePrintedAfterTheNextMeshing) {
  ASSERT_NO_FATAL_FAILURE(ReadSweep());
  stages_.injections[{"solve", 0}] = {"", "first point warns", false};
  stages_.injections[{"mesh", 1}] = {"", "second meshing warns", false};
  stages_.injections[{"save", 5}] = {"", "last point warns", false};
  const Outcome outcome = Drive(context_, settings_, stages_);
  EXPECT_FALSE(outcome.status.hasErrors);
  ASSERT_EQ(outcome.status.nWarnings, 1);
  EXPECT_EQ(outcome.status.warnings[0], "last point warns");
  const std::string transcript = Joined(outcome.lines);
  EXPECT_NE(
      transcript.find("[mesh 1 wz=0.015 T=290]\nWarning: first point warns\nWarning: second meshing warns\n"
                      "[solve 1]\n"),
      std::string::npos);
  EXPECT_NE(transcript.find("writing results file ...\nWarning: last point warns\n[xls]\n"),
            std::string::npos);
  EXPECT_EQ(transcript.find("first point warns"), transcript.rfind("first point warns"));
}

// Without a sweep: one point (0, 0), no sweep lines, and a solution error ends the run without
// tearing the domain down.
TEST(SweepDriver, WithoutASweepOnePointRunsAndASolutionErrorEndsTheRun) {
  struct Case {
    const char* why;
    std::string solveError;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"runs through",
       "",
       {"[mesh 0 wz=0 T=0]", "[solve 0]", "[collect 0]", "[save 0,0,0]", "[free 0]", "[destroy 0]",
        "writing results file ...", "[xls]", "all finished! Total elapsed time: # s"}},
      {"solution fails", "no convergence", {"[mesh 0 wz=0 T=0]", "[solve 0]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    RunContext context;
    ScriptedStages stages;
    if (!c.solveError.empty()) stages.injections[{"solve", 0}] = {c.solveError, "", false};
    const Outcome outcome = Drive(context, settings, stages);
    EXPECT_EQ(Joined(outcome.lines), Joined(c.lines));
    EXPECT_EQ(FirstError(outcome.status), c.solveError);
  }
}

// In the streaming mode the elapsed-time line comes before the streamed file, and no spreadsheet
// is written; an error of the streaming or of the spreadsheet ends the run.
TEST(SweepDriver, StreamingModeAndErrorsOfTheFinalOutput) {
  struct Case {
    const char* why;
    bool streaming;
    const char* failingStage;
    std::vector<std::string> tail;
    std::string error;
  };
  const Case cases[] = {
      {"streaming",
       true,
       "",
       {"writing results file ...", "all finished! Total elapsed time: # s", "[stream]"},
       ""},
      {"streaming fails",
       true,
       "stream",
       {"all finished! Total elapsed time: # s", "[stream]"},
       "stream failed"},
      {"spreadsheet fails", false, "xls", {"writing results file ...", "[xls]"}, "xls failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    settings.streamingMode = c.streaming;
    RunContext context;
    ScriptedStages stages;
    if (c.failingStage[0] != '\0') stages.injections[{c.failingStage, 0}] = {c.error, "", false};
    const Outcome outcome = Drive(context, settings, stages);
    ASSERT_GE(outcome.lines.size(), c.tail.size());
    const std::vector<std::string> tail(outcome.lines.end() - static_cast<std::ptrdiff_t>(c.tail.size()),
                                        outcome.lines.end());
    EXPECT_EQ(Joined(tail), Joined(c.tail));
    EXPECT_EQ(Joined(outcome.lines).find("[xls]") != std::string::npos, !c.streaming);
    EXPECT_EQ(FirstError(outcome.status), c.error);
  }
}

// An exception in a point's stages, or in the final output, becomes the driver's error.
TEST(SweepDriver, ExceptionsBecomeErrors) {
  struct Case {
    const char* stage;
    std::string error;
  };
  const Case cases[] = {
      {"mesh", "unknown error during simulation, please report bug"},
      {"save", "unknown error during simulation, please report bug"},
      {"xls", "unknown error during writing results, please report bug"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    SettingsClass settings;
    RunContext context;
    ScriptedStages stages;
    stages.injections[{c.stage, 0}] = {"", "", true};
    const Outcome outcome = Drive(context, settings, stages);
    ASSERT_EQ(outcome.status.nErrors, 1);
    EXPECT_EQ(outcome.status.errors[0], c.error);
  }
}

}  // namespace
