// The results files of the built program, run as a child process the way a user runs it: a run
// that is interrupted, whose output is closed, whose disk fills up or that is started twice at
// once leaves an earlier complete pair of results files as it was and never crashes; a sweep
// point that fails never reads as a result.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ChildProcess.h"
#include "simulation/SweepFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// A sweep of many cheap points: it runs for many seconds, long enough to be stopped mid-way.
const std::vector<std::string> kLongSweep = {"Solver.Sweep.Enable=1", "Sweep.NGroups=1",
                                             "Sweep.GroupA(1).Parameter='Thermal.T'",
                                             "Sweep.GroupA(1).Values=[300:0.01:330]"};

// The program started in the background in `dir`, its output going to files.
class BackgroundRun {
 public:
  BackgroundRun(const std::string& dir, const std::vector<std::string>& arguments) : dir_(dir) {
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
  void ExpectEarlierPairOnly() const {
    EXPECT_EQ(ReadWhole(results_), "earlier results");
    EXPECT_EQ(ReadWhole(xls_), "earlier spreadsheet");
    EXPECT_FALSE(std::filesystem::exists(results_ + ".part"));
    EXPECT_FALSE(std::filesystem::exists(xls_ + ".part"));
  }
  std::string NotSavedNote() const {
    return "the results of this run were not saved; the earlier results file " + results_ +
           " and spreadsheet " + xls_ + " are left as they were";
  }

  std::string dir_;
  std::string settingsFile_;
  std::string results_;
  std::string xls_;
};

// Each of the four signals ends the run by that signal, after the run removed its working files
// and said so; PETSc prints no crash report.
TEST_F(ResultsFilesOfARunTest, SignalsEndTheRunWithoutAResult) {
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGPIPE", SIGPIPE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundRun run(dir_, Arguments(kLongSweep));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput("sweep point iA = 3, iB = 1 finished")) << run.Out() << run.Err();
    ASSERT_TRUE(std::filesystem::exists(results_ + ".part"));
    run.Signal(c.signal);
    const int status = run.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status) << "\n" << run.Err();
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_NE(run.Err().find("run ended by " + std::string(c.name) + ": " + NotSavedNote() + "\n"),
              std::string::npos)
        << run.Err();
    EXPECT_EQ(run.Err().find("PETSC ERROR"), std::string::npos) << run.Err();
    ExpectEarlierPairOnly();
  }
}

// A reader that stops after the first line: the run ends quietly by SIGPIPE at its next line.
TEST_F(ResultsFilesOfARunTest, AClosedStandardOutputIsNoCrash) {
  const std::string err = dir_ + "stderr.txt";
  std::string command = ShellQuoted(KELVOR_BIN_DIR "/kelvor3");
  // A run long enough that its output can not all fit into the pipe before the reader goes.
  for (const std::string& argument : Arguments(kLongSweep)) command += " " + ShellQuoted(argument);
  command = "bash -c " +
            ShellQuoted(command + " 2>" + ShellQuoted(err) + " | head -1 >/dev/null; exit ${PIPESTATUS[0]}");
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGPIPE);
  const std::string text = ReadWhole(err);
  EXPECT_EQ(text.find("PETSC ERROR"), std::string::npos) << text;
  EXPECT_NE(text.find("run ended by SIGPIPE"), std::string::npos) << text;
  ExpectEarlierPairOnly();
}

// The file size limit makes every write past it fail as on a full disk. The MPI singleton keeps
// its process data in files too, which the limit would break, unless told to keep them in memory.
TEST_F(ResultsFilesOfARunTest, AFullDiskEndsTheRunWithItsError) {
  const std::string out = dir_ + "stdout.txt";
  const std::string err = dir_ + "stderr.txt";
  std::string program = "exec " + ShellQuoted(KELVOR_BIN_DIR "/kelvor3");
  for (const std::string& argument : Arguments({})) program += " " + ShellQuoted(argument);
  const std::string command =
      "PMIX_MCA_gds=hash bash -c " + ShellQuoted("trap '' XFSZ; ulimit -f 8; " + program + " >" +
                                                 ShellQuoted(out) + " 2>" + ShellQuoted(err));
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << ReadWhole(err);
  EXPECT_EQ(WEXITSTATUS(raw), 255) << ReadWhole(out) << ReadWhole(err);
  const std::string console = ReadWhole(out);
  EXPECT_NE(console.find("Error: error writing results file " + results_ + ": File too large\n" +
                         NotSavedNote() + "\n"),
            std::string::npos)
      << console;
  EXPECT_EQ(ReadWhole(err).find("PETSC ERROR"), std::string::npos) << ReadWhole(err);
  ExpectEarlierPairOnly();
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
  first.Signal(SIGTERM);
  first.Wait();
  ExpectEarlierPairOnly();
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

  const ResultsFileReader file(dir + "LightJV1D_results.h5");
  ASSERT_TRUE(file.Valid());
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

}  // namespace
