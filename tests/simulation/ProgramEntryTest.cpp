// The built program run as a child process: the banner and its version text, where the messages
// of a failed run go in the ordinary and in the streaming mode, the exit status a shell sees
// (the entry function's -1 arrives as 255), the modes that only the command line can switch on,
// and command-line assignments that override the settings file.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simulation/ChildProcess.h"
#include "simulation/SweepFixture.h"

namespace {

// Runs the program in the scratch directory with the given arguments.
ProcessRun RunProgram(const std::vector<std::string>& arguments) {
  return RunProgramIn(::testing::TempDir(), arguments);
}

// A settings file of the given lines in the scratch directory; returns its path.
std::string WriteLines(const std::string& name, const std::vector<std::string>& lines) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream file(path, std::ios::binary);
  for (const std::string& line : lines) file << line << '\n';
  return path;
}

std::string Banner(const std::string& versionText) { return "\nKelvor3-core " + versionText + "\n\n"; }

// The stated version, written out so that a build that defines another one fails here.
const std::string kVersion = "1.2.8";
const std::string kUnreadable =
    "unable to read settings file no_such_settings_file.m, likely wrong file / pathname";
const std::string kMissingFile = "settingsfile='no_such_settings_file.m'";
// Every failed simulation ends with what became of its results; these began none.
const std::string kNotSaved = "the results of this run were not saved\n";

TEST(ProgramEntry, VersionTextOfTheBanner) {
  struct Case {
    const char* why;
    std::vector<std::string> arguments;
    std::string out;  // the whole standard output
  };
  const Case cases[] = {
      {"default", {}, Banner(kVersion + " (local version)")},
      {"the text dev", {"VersionFromWebServer='dev'"}, Banner("dev (" + kVersion + ") (local version)")},
      {"a text holding the version",
       {"VersionFromWebServer='build " + kVersion + "-7'"},
       Banner("build " + kVersion + "-7 (local version)")},
      // Refused before the banner and before the settings file is read.
      {"another version",
       {"VersionFromWebServer='2.0'"},
       "Error: cloud-service: version mismatch, please report bug\n"},
      {"a number",
       {"VersionFromWebServer=2"},
       "Error: parameter VersionFromWebServer requires a string assignment\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(kMissingFile);
    const ProcessRun run = RunProgram(arguments);
    EXPECT_EQ(run.exitStatus, 255);
    const std::string tail = c.out.rfind("Error: ", 0) == 0 ? "" : "Error: " + kUnreadable + "\n";
    EXPECT_EQ(run.out, c.out + tail + kNotSaved);
    EXPECT_EQ(run.err, "");
  }
}

TEST(ProgramEntry, WhereTheMessagesOfAFailedRunGo) {
  // A key given twice warns; the line after it can not be read.
  const std::string broken =
      WriteLines("entry_broken.m", {"Domain.Wz = 180;", "Domain.Wz = 200;", "Domain.Wx = [1:0:2];"});
  const std::string warning = "Warning: Parameter 'Domain.Wz' defined more than once in settingsfile\n";
  const std::string error = "the increment of a vector value can not be 0";
  const std::string marvestaInFile =
      WriteLines("entry_marvesta_in_file.m", {"Marvesta = 1;", "Domain.Wx = [1:0:2];"});
  struct Case {
    const char* why;
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
  };
  const std::string banner = Banner(kVersion + " (local version)");
  const Case cases[] = {
      {"missing settings file", {kMissingFile}, banner + "Error: " + kUnreadable + "\n" + kNotSaved, ""},
      // The line on what became of the results follows the error onto standard error.
      {"streaming mode, missing file",
       {"Marvesta=1", kMissingFile},
       banner,
       "KELVOR_ERROR: " + kUnreadable + "\n" + kNotSaved},
      {"bad line with a warning",
       {"settingsfile='" + broken + "'"},
       banner + warning + "Error: " + error + "\n" + kNotSaved,
       ""},
      // Warnings stay on standard output; the error stands on the marker's line.
      {"streaming mode, bad line",
       {"Marvesta=1", "settingsfile='" + broken + "'"},
       banner + warning,
       "KELVOR_ERROR: " + error + "\n" + kNotSaved},
      // The settings file is read after the mode has been chosen.
      {"Marvesta only in the file",
       {"settingsfile='" + marvestaInFile + "'"},
       banner + "Error: " + error + "\n" + kNotSaved,
       ""},
      // An error before the mode is known is printed in the ordinary form.
      {"bad Marvesta value",
       {"Marvesta=2", kMissingFile},
       "Error: parameter Marvesta must be 1 or 0\n" + kNotSaved,
       ""},
      {"unreadable command line",
       {"Marvesta=1", "Domain.Wx=[1:0:2]"},
       "Error: " + error + "\n" + kNotSaved,
       ""},
      // No fall back to a simulation.
      {"preparation switch as text",
       {"PrepareCloudInput='yes'", kMissingFile},
       "Error: parameter PrepareCloudInput requires a scalar (single numerical value) assignment\n" +
           kNotSaved,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ProcessRun run = RunProgram(c.arguments);
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(ProgramEntry, AnArgumentWithoutAnAssignmentIsIgnored) {
  const ProcessRun run = RunProgram({"just-a-word", kMissingFile, "another"});
  EXPECT_EQ(run.exitStatus, 255);
  EXPECT_EQ(run.out, Banner(kVersion + " (local version)") + "Error: " + kUnreadable + "\n" + kNotSaved);
}

// The command line is applied again after the settings file, so its assignments win in both
// directions: one that breaks a good file, and one that mends a broken file. A complete reading
// goes on to create the results file beside the settings file.
TEST(ProgramEntry, CommandLineAssignmentsOverrideTheSettingsFile) {
  const std::string good = WriteSettingsFile("entry_override_good.m", {});
  const std::string broken = WriteSettingsFile("entry_override_broken.m", {"Domain.Dimensions = 7;"});
  const std::string dimensionsError = "Error: Domain.Dimensions must be at maximum 3";
  struct Case {
    const char* why;
    std::string settingsFile;
    std::vector<std::string> overrides;
    bool readingFails;
  };
  const Case cases[] = {
      {"good file as it is", good, {}, false},
      {"the command line breaks it", good, {"Domain.Dimensions=7"}, true},
      {"broken file as it is", broken, {}, true},
      {"the command line mends it", broken, {"Domain.Dimensions=1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string resultsFile = c.settingsFile.substr(0, c.settingsFile.rfind('.')) + "_results.h5";
    std::filesystem::remove(resultsFile);
    std::vector<std::string> arguments = c.overrides;
    arguments.push_back("settingsfile='" + c.settingsFile + "'");
    const ProcessRun run = RunProgram(arguments);
    EXPECT_EQ(run.out.rfind(Banner(kVersion + " (local version)"), 0), 0u) << run.out;
    EXPECT_EQ(run.out.find(dimensionsError) != std::string::npos, c.readingFails) << run.out;
    EXPECT_EQ(std::filesystem::exists(resultsFile), !c.readingFails);
    if (c.readingFails) {
      EXPECT_EQ(run.exitStatus, 255);
    }
  }
}

// Errors of the start-up's own switches, after a complete reading of the settings.
TEST(ProgramEntry, StartUpSwitchErrors) {
  const std::string good = WriteSettingsFile("entry_switches.m", {});
  struct Case {
    std::string assignment;
    std::string error;
  };
  const Case cases[] = {
      {"SaveSpatial=2", "Error: parameter SaveSpatial must be 1 or 0\n" + kNotSaved},
      {"SaveMaps=2", "Error: parameter SaveMaps must be 1 or 0\n" + kNotSaved},
      {"DisplayPETSCResiduals=2", "Error: parameter DisplayPETSCResiduals must be 1 or 0\n" + kNotSaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    const ProcessRun run = RunProgram({c.assignment, "settingsfile='" + good + "'"});
    EXPECT_EQ(run.exitStatus, 255);
    ASSERT_GE(run.out.size(), c.error.size());
    EXPECT_EQ(run.out.substr(run.out.size() - c.error.size()), c.error);
    EXPECT_EQ(run.out.find("Error: "), run.out.rfind("Error: "));
  }
}

}  // namespace

namespace {

// A warning of the device description is printed once per description: by the start-up without
// a sweep, and with a sweep by every point (the start-up drops it, since every point rebuilds the
// description), and the run then finishes.
TEST(ProgramEntry, StartUpWarningsArePrintedOnce) {
  const std::string file = WriteSettingsFile("entry_warnings.m", {});
  const std::string banner = Banner(kVersion + " (local version)");
  const std::string warning =
      "Warning: Domain.Wz outside recommended value range (1.000000e-02 to 1.000000e+03)\n";
  const std::string finished = "all finished! Total elapsed time: ";
  struct Case {
    const char* why;
    std::vector<std::string> arguments;
    std::string start;         // the output begins with it (the meshing lines carry a time)
    std::size_t descriptions;  // how often the device description is built
  };
  const Case cases[] = {
      {"without a sweep", {"Domain.Wz=0.005"}, banner + warning + "meshing domain ... \n", 1},
      {"with a sweep",
       {"Domain.Wz=0.005", "Solver.Sweep.Enable=1", "Sweep.NGroups=1",
        "Sweep.GroupA(1).Parameter='Thermal.T'", "Sweep.GroupA(1).Values=[300 310]"},
       banner + "started sweeping of 2 variations ...\n" + warning,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("settingsfile='" + file + "'");
    const ProcessRun run = RunProgram(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.out.rfind(c.start, 0), 0u) << run.out;
    EXPECT_NE(run.out.find(finished), std::string::npos) << run.out;
    std::size_t printed = 0;
    for (std::size_t at = run.out.find(warning); at != std::string::npos; at = run.out.find(warning, at + 1))
      ++printed;
    EXPECT_EQ(printed, c.descriptions) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
