// The results files of the built program, run as a child process the way a user runs it: a run
// that is stopped (once or twice, by a signal or a CPU time limit), whose output is closed or
// whose disk fills up keeps the points it finished in a pair marked as incomplete; one that
// fails after it began its results replaces the earlier pair with its own; one refused before
// (a settings error, a directory at a results name, a second run at once) leaves the earlier
// pair as it was; a sweep point that fails never reads as a result; no run leaves its lock file
// or a working file behind, and none crashes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "output/PostProcessingClass.h"
#include "output/ResultsFileReader.h"
#include "simulation/ChildProcess.h"
#include "simulation/SweepFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// A sweep of many cheap points: it runs for many seconds, long enough to be stopped mid-way.
const std::vector<std::string> kLongSweep = {"Solver.Sweep.Enable=1", "Sweep.NGroups=1",
                                             "Sweep.GroupA(1).Parameter='Thermal.T'",
                                             "Sweep.GroupA(1).Values=[300:0.01:330]"};

// The worksheets of a spreadsheet's text in order, each as its name and its rows, a row as its
// cells' texts. Plain searches, not std::regex, which GCC 12 warns about in the sanitizer build.
std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> Worksheets(
    const std::string& xls) {
  std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> sheets;
  const std::string open = "<Worksheet ss:Name=\"";
  for (std::size_t at = xls.find(open); at != std::string::npos; at = xls.find(open, at + 1)) {
    const std::size_t nameEnd = xls.find('"', at + open.size());
    const std::size_t end = xls.find("</Worksheet>", at);
    const std::string body = xls.substr(at, end - at);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t r = body.find("<Row>"); r != std::string::npos; r = body.find("<Row>", r + 1)) {
      const std::string row = body.substr(r, body.find("</Row>", r) - r);
      std::vector<std::string> cells;
      for (std::size_t c = row.find("<Data "); c != std::string::npos; c = row.find("<Data ", c + 1)) {
        const std::size_t textStart = row.find('>', c) + 1;
        cells.push_back(row.substr(textStart, row.find("</Data>", textStart) - textStart));
      }
      rows.push_back(cells);
    }
    sheets.emplace_back(xls.substr(at + open.size(), nameEnd - at - open.size()), rows);
  }
  return sheets;
}

// The program started in the background in `dir`, its output going to files.
class BackgroundRun {
 public:
  // `resource` >= 0: the run's soft limit of that resource (setrlimit) is `limit`.
  BackgroundRun(const std::string& dir, const std::vector<std::string>& arguments, int resource = -1,
                rlim_t limit = 0)
      : dir_(dir) {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    outPath_ = dir + "kelvor3_" + test + "_bg_stdout.txt";
    errPath_ = dir + "kelvor3_" + test + "_bg_stderr.txt";
    std::vector<std::string> args = {KELVOR_BIN_DIR "/kelvor3"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The output of an earlier run must not be taken for this one's.
    std::filesystem::remove(outPath_);
    std::filesystem::remove(errPath_);
    pid_ = fork();
    if (pid_ == 0) {
      if (resource >= 0) {
        rlimit bound{};
        getrlimit(resource, &bound);
        bound.rlim_cur = limit;
        if (setrlimit(resource, &bound) != 0) _exit(126);
        // The MPI singleton keeps its process data in files, which a file size limit would
        // break, unless told to keep them in memory.
        setenv("PMIX_MCA_gds", "hash", 1);
      }
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (chdir(dir_.c_str()) != 0 || out < 0 || err < 0) _exit(127);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~BackgroundRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  bool Started() const { return pid_ > 0; }
  // Waits until the standard output holds `text` (the run is under way); false after a minute.
  bool WaitForOutput(const std::string& text) const {
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end) {
      if (ReadWhole(outPath_).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void Signal(int signal) const { kill(pid_, signal); }
  // The raw wait status; the child is killed when it has not ended within a minute.
  int Wait() {
    const auto end = Clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        ADD_FAILURE() << "the run did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ended_ = true;
    return status;
  }
  std::string Out() const { return ReadWhole(outPath_); }
  std::string Err() const { return ReadWhole(errPath_); }

 private:
  std::string dir_;
  std::string outPath_;
  std::string errPath_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

class ResultsFilesOfARunTest : public ::testing::Test {
 protected:
  // A directory of this process alone: builds that run these tests side by side share the
  // temporary directory, and their runs would write the same results files.
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = ::testing::TempDir() + "kelvor3-" + test + "-" + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    settingsFile_ = dir_ + "run.m";
    std::ofstream(settingsFile_, std::ios::binary) << ExampleSettingsText() << '\n';
    results_ = dir_ + "run_results.h5";
    xls_ = dir_ + "run_results.xls";
    std::ofstream(results_, std::ios::binary) << "earlier results";
    std::ofstream(xls_, std::ios::binary) << "earlier spreadsheet";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::vector<std::string> Arguments(std::vector<std::string> extra) const {
    extra.push_back("settingsfile='" + settingsFile_ + "'");
    return extra;
  }
  // The earlier pair is untouched and nothing of the failed run is left.
  void ExpectEarlierPair() const {
    EXPECT_EQ(ReadWhole(results_), "earlier results");
    EXPECT_EQ(ReadWhole(xls_), "earlier spreadsheet");
    EXPECT_FALSE(std::filesystem::exists(results_ + ".part"));
    EXPECT_FALSE(std::filesystem::exists(xls_ + ".part"));
  }
  std::string NotSavedNote() const {
    return "the results of this run were not saved; the earlier results file " + results_ +
           " and spreadsheet " + xls_ + " are left as they were";
  }
  // No lock file and no working file is left, whichever way the run ended.
  void ExpectNothingOfTheRunLeft() const {
    EXPECT_FALSE(std::filesystem::exists(results_ + ".lock"));
    EXPECT_FALSE(std::filesystem::exists(results_ + ".part"));
    EXPECT_FALSE(std::filesystem::exists(xls_ + ".part"));
  }
  // The pair of a long sweep that stopped with `stopError`: the points before the stop are
  // saved, the others read as not computed, and both files say where and why the run stopped.
  // Returns the number of saved points.
  int ExpectIncompleteLongSweep(const std::string& stopError) const {
    const ResultsFileReader file(results_);
    EXPECT_TRUE(file.Valid());
    if (!file.Valid()) return 0;
    EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 0);
    const int saved = file.IntAttribute("/", "PointsSaved");
    EXPECT_GE(saved, 3);
    const std::vector<double> status = file.Doubles("/PointStatus");
    const std::vector<double> eg = file.Doubles("/Scalars/BulkEquilibriumEg");
    EXPECT_EQ(status.size(), 3001u);
    EXPECT_EQ(eg.size(), 3001u);
    for (std::size_t i = 0; i < status.size() && i < eg.size(); ++i) {
      const bool before = static_cast<int>(i) < saved;
      EXPECT_EQ(status[i], before ? 1.0 : 0.0) << i;
      EXPECT_EQ(std::isnan(eg[i]), !before) << i;
    }
    EXPECT_EQ(file.TextAttribute("/", "StoppedAt"), "Sweep(" + std::to_string(saved + 1) + ",1)");
    EXPECT_EQ(file.TextAttribute("/", "StopError"), stopError);
    EXPECT_TRUE(file.Exists("/XML"));
    const auto sheets = Worksheets(ReadWhole(xls_));
    EXPECT_GE(sheets.size(), 2u);
    if (sheets.size() < 2) return saved;
    EXPECT_EQ(sheets[0].first, kIncompleteSheet);
    EXPECT_EQ(
        sheets[0].second,
        (std::vector<std::vector<std::string>>{
            {"This run is incomplete: it stopped at sweep point Sweep(" + std::to_string(saved + 1) + ",1)."},
            {"Error: " + stopError},
            {std::to_string(saved) + " of 3001 points were saved; the cells of the points without a "
                                     "result are empty."}}));
    EXPECT_EQ(sheets[1].first, "Scalars");
    return saved;
  }
  std::string KeptNote(int saved, int points) const {
    return "this run is incomplete: " + std::to_string(saved) + " of " + std::to_string(points) +
           " points were saved; they are kept in the results file " + results_ + " and the spreadsheet " +
           xls_ + ", marked as incomplete";
  }

  std::string dir_;
  std::string settingsFile_;
  std::string results_;
  std::string xls_;
};

// Each signal that stops a run ends it by that signal (SIGXCPU, the warning of a CPU time
// limit, as SIGTERM), without a crash report from PETSc, keeping the points it saved in a pair
// marked as incomplete and saying where.
TEST_F(ResultsFilesOfARunTest, SignalsEndTheRunKeepingTheSavedPoints) {
  struct Case {
    const char* name;
    int signal;
    int endedBy;
  };
  const Case cases[] = {{"SIGINT", SIGINT, SIGINT},
                        {"SIGTERM", SIGTERM, SIGTERM},
                        {"SIGHUP", SIGHUP, SIGHUP},
                        {"SIGXCPU", SIGXCPU, SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(results_, std::ios::binary) << "earlier results";
    std::ofstream(xls_, std::ios::binary) << "earlier spreadsheet";
    BackgroundRun run(dir_, Arguments(kLongSweep));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput("sweep point iA = 3, iB = 1 finished")) << run.Out() << run.Err();
    ASSERT_TRUE(std::filesystem::exists(results_ + ".part"));
    ASSERT_TRUE(std::filesystem::exists(results_ + ".lock"));
    run.Signal(c.signal);
    const int status = run.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status) << "\n" << run.Err();
    EXPECT_EQ(WTERMSIG(status), c.endedBy);
    EXPECT_EQ(run.Err().find("PETSC ERROR"), std::string::npos) << run.Err();
    ExpectNothingOfTheRunLeft();
    const int saved = ExpectIncompleteLongSweep("the run was ended by " + std::string(c.name));
    EXPECT_NE(run.Err().find("run ended by " + std::string(c.name) + ": " + KeptNote(saved, 3001) + "\n"),
              std::string::npos)
        << run.Err();
  }
}

// A reader that stops after the first line: the run's next line fails (SIGPIPE is ignored), and
// the run ends by that error on standard error, keeping the points it saved.
TEST_F(ResultsFilesOfARunTest, AClosedStandardOutputEndsTheRunKeepingItsPoints) {
  const std::string err = dir_ + "stderr.txt";
  std::string command = ShellQuoted(KELVOR_BIN_DIR "/kelvor3");
  // A run long enough that its output can not all fit into the pipe before the reader goes.
  for (const std::string& argument : Arguments(kLongSweep)) command += " " + ShellQuoted(argument);
  command = "bash -c " +
            ShellQuoted(command + " 2>" + ShellQuoted(err) + " | head -1 >/dev/null; exit ${PIPESTATUS[0]}");
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 255);
  const std::string text = ReadWhole(err);
  EXPECT_EQ(text.find("PETSC ERROR"), std::string::npos) << text;
  const std::string error =
      "error writing to standard output (Broken pipe): the program that reads it has gone";
  EXPECT_EQ(text.find("Error: " + error + "\nthis run is incomplete: "), 0u) << text;
  const ResultsFileReader file(results_);
  ASSERT_TRUE(file.Valid());
  EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 0);
  EXPECT_GE(file.IntAttribute("/", "PointsSaved"), 1);
  EXPECT_EQ(file.TextAttribute("/", "StopError"), error);
  ExpectNothingOfTheRunLeft();
}

// A second run of the same settings while the first one runs is refused at once, naming the
// results file; the first run is not disturbed.
TEST_F(ResultsFilesOfARunTest, ASecondRunAtOnceIsRefused) {
  BackgroundRun first(dir_, Arguments(kLongSweep));
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(first.WaitForOutput("sweep point iA = 2, iB = 1 finished")) << first.Out() << first.Err();
  const ProcessRun second = RunProgramIn(dir_, Arguments({}));
  EXPECT_EQ(second.exitStatus, 255);
  EXPECT_NE(second.out.find("Error: results file " + results_ + " is in use by another run (its lock file " +
                            results_ + ".lock is held)"),
            std::string::npos)
      << second.out;
  EXPECT_TRUE(std::filesystem::exists(results_ + ".part")) << "the first run's file stays";
  EXPECT_TRUE(std::filesystem::exists(results_ + ".lock")) << "the refused run leaves the lock as it was";
  first.Signal(SIGTERM);
  first.Wait();
  ExpectIncompleteLongSweep("the run was ended by SIGTERM");
  ExpectNothingOfTheRunLeft();
  // Once the first run has ended, the results are free again.
  const ProcessRun third = RunProgramIn(dir_, Arguments({}));
  EXPECT_EQ(third.exitStatus, 0) << third.out;
  EXPECT_EQ(ResultsFileReader(results_).IntAttribute("/", kRunCompleteAttribute), 1);
  ExpectNothingOfTheRunLeft();
}

// A sweep that fails at its third point after two were saved keeps them: the results file and
// the spreadsheet take their names marked as incomplete, with the point and the error, and the
// console says how many points were kept and where. The streaming mode keeps the results file
// on the disk the same way, but streams nothing: a stream is always a complete file.
TEST_F(ResultsFilesOfARunTest, ALateFailureKeepsTheSavedPoints) {
  std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/LightJV1D.m", dir_ + "LightJV1D.m");
  const std::string results = dir_ + "LightJV1D_results.h5";
  const std::string xls = dir_ + "LightJV1D_results.xls";
  const std::string error = "Domain.Wz must be greater than zero";
  const std::string kept =
      "this run is incomplete: 2 of 4 points were saved; they are kept in the results file "
      "LightJV1D_results.h5";
  for (const bool streaming : {false, true}) {
    SCOPED_TRACE(streaming ? "streaming" : "ordinary");
    std::ofstream(results, std::ios::binary) << "earlier results";
    std::ofstream(xls, std::ios::binary) << "earlier spreadsheet";
    std::vector<std::string> arguments = {"settingsfile='LightJV1D.m'", "Solver.Sweep.Enable=1",
                                          "Sweep.NGroups=1", "Sweep.GroupA(1).Parameter='Domain.Wz'",
                                          "Sweep.GroupA(1).Values=[180 160 -5 140]"};
    if (streaming) arguments.push_back("Marvesta=1");
    const ProcessRun run = RunProgramIn(dir_, arguments);
    EXPECT_EQ(run.exitStatus, 255);
    if (streaming) {
      EXPECT_EQ(run.out.find("START_HDF5"), std::string::npos);
      EXPECT_NE(run.err.find("KELVOR_ERROR: " + error + "\n" + kept + ", marked as incomplete\n"),
                std::string::npos)
          << run.err;
    } else {
      EXPECT_NE(run.out.find("Error: " + error + "\n" + kept +
                             " and the spreadsheet LightJV1D_results.xls, " + "marked as incomplete\n"),
                std::string::npos)
          << run.out;
    }
    EXPECT_FALSE(std::filesystem::exists(results + ".lock"));
    EXPECT_FALSE(std::filesystem::exists(results + ".part"));
    EXPECT_FALSE(std::filesystem::exists(xls + ".part"));

    const ResultsFileReader file(results);
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 0);
    EXPECT_EQ(file.IntAttribute("/", "PointsSaved"), 2);
    EXPECT_EQ(file.TextAttribute("/", "StoppedAt"), "Sweep(3,1)");
    EXPECT_EQ(file.TextAttribute("/", "StopError"), error);
    EXPECT_TRUE(SameValues(file.Doubles("/PointStatus"), {1, 1, 0, 0}));
    const std::vector<double> voc = file.Doubles("/Scalars/Voc");
    ASSERT_EQ(voc.size(), 4u);
    EXPECT_GT(voc[0], 0.5);
    EXPECT_GT(voc[1], 0.5);
    EXPECT_NE(voc[0], voc[1]) << "two wafer thicknesses";
    EXPECT_TRUE(std::isnan(voc[2]));
    EXPECT_TRUE(std::isnan(voc[3]));
    EXPECT_TRUE(file.Exists("/Curves/Sweep(2,1)/Jterm"));
    EXPECT_FALSE(file.Exists("/Curves/Sweep(3,1)/Jterm"));
    if (streaming) {
      // No spreadsheet in this mode; the earlier one would not tell these results.
      EXPECT_FALSE(std::filesystem::exists(xls));
      continue;
    }
    const auto sheets = Worksheets(ReadWhole(xls));
    ASSERT_GE(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].first, kIncompleteSheet);
    EXPECT_EQ(sheets[0].second, (std::vector<std::vector<std::string>>{
                                    {"This run is incomplete: it stopped at sweep point Sweep(3,1)."},
                                    {"Error: " + error},
                                    {"2 of 4 points were saved; the cells of the points without a result are "
                                     "empty."}}));
    // The names, the units, then one row per point: the sweep value stands in every row, the
    // results only in those of the saved points.
    ASSERT_EQ(sheets[1].first, "Scalars");
    const std::vector<std::vector<std::string>>& rows = sheets[1].second;
    ASSERT_GE(rows.size(), 6u);
    const std::vector<std::string>& names = rows[0];
    const auto vocColumn =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), "Voc") - names.begin());
    ASSERT_LT(vocColumn, names.size());
    EXPECT_EQ(names[0], "Domain.Wz");
    const char* wz[] = {"180", "160", "-5", "140"};
    for (std::size_t point = 0; point < 4; ++point) {
      const std::vector<std::string>& row = rows[point + 2];
      ASSERT_GT(row.size(), vocColumn);
      EXPECT_EQ(row[0], wz[point]);
      EXPECT_EQ(row[vocColumn].empty(), point >= 2) << row[vocColumn];
    }
    EXPECT_TRUE(file.Exists("/XML"));
  }
}

// A run that fails before its results file was begun (a settings error) leaves the earlier pair
// as it was and says so. One that fails after it, before any point was saved, puts its own file
// in their place, marked as incomplete with the error, so that no other run's results stand under
// its name: a sweep refused at its first point, a sweep whose every point failed, and a rerun
// whose solution fails.
TEST_F(ResultsFilesOfARunTest, ARunThatSavedNoPointReplacesTheEarlierPairOnceBegun) {
  struct Case {
    const char* why;
    const char* example;
    std::vector<std::string> arguments;
    std::string error;
    bool begun;
  };
  const Case cases[] = {
      {"a settings error",
       "BulkDarkJV1D",
       {"Domain.Dimensions=7"},
       "Domain.Dimensions must be at maximum 3",
       false},
      {"a value out of its range",
       "LightJV1D",
       {"Domain.Wz=-5"},
       "Domain.Wz must be greater than zero",
       false},
      {"a sweep refused at its first point",
       "LightJV1D",
       {"Solver.Sweep.Enable=1", "Sweep.NGroups=1", "Sweep.GroupA(1).Parameter='Domain.Wz'",
        "Sweep.GroupA(1).Values=[-5 180]"},
       "Domain.Wz must be greater than zero",
       true},
      {"a sweep whose every point failed",
       "LightJV1D",
       {"Solver.Sweep.Enable=1", "Sweep.NGroups=1", "Sweep.GroupA(1).Parameter='Optical.ScaleGeneration'",
        "Sweep.GroupA(1).Values=[0 0]"},
       "the solution failed at every sweep point, no results were saved",
       true},
      {"a rerun whose solution fails",
       "LightJV1D",
       {"Optical.ScaleGeneration=0"},
       "not possible to solve light JV-curve: optical modeling resulted in zero generation",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::ofstream(settingsFile_, std::ios::binary) << ExampleSettingsText(c.example) << '\n';
    // The earlier pair: a complete run of the same settings, or text files where it can not run.
    std::ofstream(results_, std::ios::binary) << "earlier results";
    std::ofstream(xls_, std::ios::binary) << "earlier spreadsheet";
    const ProcessRun run = RunProgramIn(dir_, Arguments(c.arguments));
    EXPECT_EQ(run.exitStatus, 255);
    const std::string note =
        c.begun ? "this run saved no point; its results file " + results_ + " and spreadsheet " + xls_ +
                      " take the place of the earlier results, marked as incomplete with "
                      "its error"
                : NotSavedNote();
    const std::string tail = "Error: " + c.error + "\n" + note + "\n";
    ASSERT_GE(run.out.size(), tail.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << run.out;
    ExpectNothingOfTheRunLeft();
    if (!c.begun) {
      ExpectEarlierPair();
      continue;
    }
    const ResultsFileReader file(results_);
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 0);
    EXPECT_EQ(file.IntAttribute("/", "PointsSaved"), 0);
    EXPECT_EQ(file.TextAttribute("/", "StopError"), c.error);
    EXPECT_NE(ReadWhole(xls_).find(kIncompleteSheet), std::string::npos);
  }
}

// A sweep whose second point has no generation, so that its light JV curve can not be solved:
// the run goes on, and that point reads as no result in both files.
TEST_F(ResultsFilesOfARunTest, AFailedSweepPointIsNoResult) {
  const std::string dir = dir_;
  std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/LightJV1D.m", dir + "LightJV1D.m");
  const ProcessRun run = RunProgramIn(
      dir, {"settingsfile='LightJV1D.m'", "Solver.Sweep.Enable=1", "Sweep.NGroups=1",
            "Sweep.GroupA(1).Parameter='Optical.ScaleGeneration'", "Sweep.GroupA(1).Values=[1 0 1]"});
  ASSERT_EQ(run.exitStatus, 0) << run.out;
  EXPECT_NE(run.out.find("at sweep point iA = 2, iB = 1"), std::string::npos) << run.out;
  // The run's last line names the failed point and where its status is.
  const std::string warning =
      "Warning: 1 of 3 sweep points failed and have no results (Sweep(2,1)): /PointStatus of the results "
      "file "
      "holds -1 for them, and the attribute Error of their group in /Curves their errors\n";
  ASSERT_GE(run.out.size(), warning.size());
  EXPECT_EQ(run.out.substr(run.out.size() - warning.size()), warning) << run.out;
  // A finished run holds no lock, and its file reads as complete.
  EXPECT_FALSE(std::filesystem::exists(dir + "LightJV1D_results.h5.lock"));

  const ResultsFileReader file(dir + "LightJV1D_results.h5");
  ASSERT_TRUE(file.Valid());
  EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 1);
  EXPECT_FALSE(file.HasAttribute("/", "StopError"));
  EXPECT_TRUE(SameValues(file.Doubles("/PointStatus"), {1, -1, 1}));
  const std::vector<double> voc = file.Doubles("/Scalars/Voc");
  ASSERT_EQ(voc.size(), 3u);
  EXPECT_GT(voc[0], 0.5);
  EXPECT_TRUE(std::isnan(voc[1]));
  EXPECT_EQ(voc[2], voc[0]);
  EXPECT_NE(file.TextAttribute("/Curves/Sweep(2,1)", "Error").find("zero generation"), std::string::npos);

  // In the spreadsheet: the sweep value of the point stands, its Voc cell is empty.
  const std::string xls = ReadWhole(dir + "LightJV1D_results.xls");
  const std::string scalars = xls.substr(0, xls.find("</Worksheet>"));
  std::vector<std::string> rows;
  for (std::size_t at = scalars.find("<Row>"); at != std::string::npos; at = scalars.find("<Row>", at + 1)) {
    rows.push_back(scalars.substr(at, scalars.find("</Row>", at) - at));
  }
  // The names, the units, then one row per point.
  ASSERT_GE(rows.size(), 5u);
  const std::string failed = rows[3];
  const std::string number = "ss:Type=\"Number\"";
  EXPECT_EQ(failed.find("<Data " + number + ">0</Data>"), failed.find("<Data ")) << failed;
  EXPECT_EQ(failed.find(number, failed.find(number) + 1), std::string::npos) << failed;
  EXPECT_EQ(failed.find("#N/A"), std::string::npos) << failed;
  EXPECT_NE(failed.find("<Data ss:Type=\"String\"></Data>"), std::string::npos) << failed;
  EXPECT_NE(rows[2].find("<Data " + number + ">1</Data>"), std::string::npos) << rows[2];
}

// Faults that cut a sweep short, each run as a user's run would meet it: a second signal shortly
// after the first (pressing Ctrl-C twice), a CPU time limit (SIGXCPU, then the run ends as by
// SIGTERM), and a file size limit that the growing results file meets (the write fails with EFBIG;
// SIGXFSZ is ignored). Each keeps the points finished before the fault in the results file under
// its final name, marked as incomplete, every saved point with its values and every other one
// without, and leaves no lock file and no working file.
TEST_F(ResultsFilesOfARunTest, FaultRunsKeepTheFinishedPoints) {
  // 60 cheap points: the file size limit is met part way.
  const std::vector<std::string> shortSweep = {"Solver.Sweep.Enable=1", "Sweep.NGroups=1",
                                               "Sweep.GroupA(1).Parameter='Thermal.T'",
                                               "Sweep.GroupA(1).Values=[300:0.5:329.9]"};
  struct Case {
    const char* why;
    std::vector<std::string> sweep;
    int resource;
    rlim_t limit;
    bool twoSignals;
    int endedBy;            // the ending signal, 0 for an exit with 255
    std::string stopError;  // a prefix of the file's StopError
    std::string lastLine;   // a prefix of the run's last line on standard error, or standard output
  };
  const Case cases[] = {
      {"a second signal", kLongSweep, -1, 0, true, SIGTERM, "the run ", "run ended by SIG"},
      {"a CPU time limit", kLongSweep, RLIMIT_CPU, 3, false, SIGTERM, "the run was ended by SIGXCPU",
       "run ended by SIGXCPU: this run is incomplete: "},
      {"a file size limit", shortSweep, RLIMIT_FSIZE, 150 * 1024, false, 0,
       "error writing results file " + results_ + ": File too large", "this run is incomplete: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::ofstream(results_, std::ios::binary) << "earlier results";
    std::ofstream(xls_, std::ios::binary) << "earlier spreadsheet";
    BackgroundRun run(dir_, Arguments(c.sweep), c.resource, c.limit);
    ASSERT_TRUE(run.Started());
    if (c.twoSignals) {
      ASSERT_TRUE(run.WaitForOutput("sweep point iA = 3, iB = 1 finished")) << run.Out() << run.Err();
      run.Signal(SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      run.Signal(SIGTERM);
    }
    const int status = run.Wait();
    if (c.endedBy != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << run.Out() << run.Err();
      // The finisher of the first signal may end the run before the second arrives.
      if (c.twoSignals) {
        EXPECT_TRUE(WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM) << WTERMSIG(status);
      } else {
        EXPECT_EQ(WTERMSIG(status), c.endedBy);
      }
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << run.Err();
      EXPECT_EQ(WEXITSTATUS(status), 255) << run.Out();
    }
    const std::string console = c.endedBy != 0 ? run.Err() : run.Out();
    const std::string last = console.substr(console.rfind('\n', console.size() - 2) + 1);
    EXPECT_EQ(last.rfind(c.lastLine, 0), 0u) << console;
    EXPECT_NE(last.find("marked as incomplete"), std::string::npos) << console;
    EXPECT_EQ(console.find("PETSC ERROR"), std::string::npos) << console;
    ExpectNothingOfTheRunLeft();

    const ResultsFileReader file(results_);
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 0);
    EXPECT_EQ(file.TextAttribute("/", "StopError").rfind(c.stopError, 0), 0u)
        << file.TextAttribute("/", "StopError");
    const int saved = file.IntAttribute("/", "PointsSaved");
    const std::vector<double> pointStatus = file.Doubles("/PointStatus");
    const std::vector<double> eg = file.Doubles("/Scalars/BulkEquilibriumEg");
    EXPECT_GE(saved, 1);
    EXPECT_LT(saved, static_cast<int>(pointStatus.size()));
    ASSERT_EQ(eg.size(), pointStatus.size());
    for (std::size_t i = 0; i < pointStatus.size(); ++i) {
      const bool before = static_cast<int>(i) < saved;
      EXPECT_EQ(pointStatus[i], before ? 1.0 : 0.0) << i;
      EXPECT_EQ(std::isfinite(eg[i]), before) << i;
    }
    EXPECT_EQ(file.TextAttribute("/", "StoppedAt"), "Sweep(" + std::to_string(saved + 1) + ",1)");
  }
}

// A directory where a results file must go is found before the first point: the run computes
// nothing, says which name is in the way, and the earlier results file stays as it was.
TEST_F(ResultsFilesOfARunTest, ADirectoryAtAResultsNameIsRefusedBeforeTheFirstPoint) {
  for (const bool atSpreadsheet : {true, false}) {
    SCOPED_TRACE(atSpreadsheet ? "at the spreadsheet" : "at the results file");
    const std::string blocked = atSpreadsheet ? xls_ : results_;
    const std::string kept = atSpreadsheet ? results_ : xls_;
    std::filesystem::remove_all(blocked);
    std::filesystem::create_directory(blocked);
    std::ofstream(kept, std::ios::binary) << "earlier file";
    const ProcessRun run = RunProgramIn(
        dir_, Arguments({"Solver.Sweep.Enable=1", "Sweep.NGroups=1", "Sweep.GroupA(1).Parameter='Thermal.T'",
                         "Sweep.GroupA(1).Values=[300 310]"}));
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(FirstErrorLine(run.out), std::string(atSpreadsheet ? "spreadsheet file " : "results file ") +
                                           blocked +
                                           " can not be written: a directory of that name is in the way");
    EXPECT_EQ(run.out.find("sweep point iA = 1"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_EQ(ReadWhole(kept), "earlier file");
    ExpectNothingOfTheRunLeft();
    std::filesystem::remove_all(blocked);
  }
}

// Two preparations of the cloud input started at once in one folder: one writes CloudInput.h5,
// the other is refused naming its lock, and neither meets the other's working file.
TEST_F(ResultsFilesOfARunTest, TwoCloudInputPreparationsAtOnce) {
  for (const char* name : {"a.m", "b.m"}) {
    std::ofstream(dir_ + name, std::ios::binary) << ExampleSettingsText("LightJV1D") << '\n';
  }
  BackgroundRun first(dir_, {"settingsfile='" + dir_ + "a.m'", "PrepareCloudInput=1"});
  ASSERT_TRUE(first.Started());
  const ProcessRun second = RunProgramIn(dir_, {"settingsfile='" + dir_ + "b.m'", "PrepareCloudInput=1"});
  const int status = first.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  const int exits[] = {WEXITSTATUS(status), second.exitStatus};
  EXPECT_TRUE(exits[0] == 0 || exits[1] == 0) << first.Out() << second.out;
  for (const std::string& out : {first.Out(), second.out}) {
    EXPECT_EQ(out.find("internal"), std::string::npos) << out;
    const std::string error = FirstErrorLine(out);
    if (!error.empty()) {
      EXPECT_EQ(error, "cloud input file " + dir_ + "CloudInput.h5 is in use by another run (its lock file " +
                           dir_ +
                           "CloudInput.h5.lock is held); wait until that run has ended, or run the other "
                           "preparation in another folder");
    }
  }
  EXPECT_TRUE(ResultsFileReader(dir_ + "CloudInput.h5").Valid());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "CloudInput.h5.part"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "CloudInput.h5.lock"));
}

}  // namespace
