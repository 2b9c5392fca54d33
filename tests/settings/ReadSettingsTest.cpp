#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "device/GenericSyntaxFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

namespace fs = std::filesystem;

// A complete small device, so that the translation at the end of the reading succeeds; the
// tests add the lines they are about.
std::string DeviceFile(const std::string& lines) {
  std::string text;
  for (const std::string& line : kDevice1D) text += line + "\n";
  return text + lines;
}

// Each test writes its settings files into a directory of its own and runs the reading as the
// entry function does: the command line first, then the whole reading.
class ReadSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("kelvor3-settings-" + std::string(info->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Returns the status of the whole reading; `printed` receives what it wrote on standard output.
  ErrorClass Run(SettingsClass& s, std::vector<std::string> arguments, std::string* printed = nullptr) const {
    arguments.insert(arguments.begin(), "kelvor3");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const int argc = static_cast<int>(argv.size());
    ErrorClass status = s.ReadCommandLine(argc, argv.data());
    if (status.hasErrors) return status;
    ::testing::internal::CaptureStdout();
    status.Merge(s.ReadSettings(argc, argv.data()));
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (printed != nullptr) *printed = out;
    return status;
  }

  static std::string FileArgument(const std::string& path) { return "settingsfile='" + path + "'"; }

  fs::path dir_;
};

TEST_F(ReadSettingsTest, CommandLineOverridesTheFileWithoutWarning) {
  const std::string file = Write("a.m", DeviceFile("a = 1;\nb = 'file';\nsettingsfile = 'other.m';\n"));
  SettingsClass s;
  std::string printed;
  const ErrorClass status = Run(s, {FileArgument(file), "b = 'command line'", "c = 3"}, &printed);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_FALSE(status.hasWarnings);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(s.settings["a"].number, 1);
  EXPECT_EQ(s.settings["b"].text, "command line");
  EXPECT_EQ(s.settings["c"].number, 3);
  // A settingsfile inside the file has no effect.
  EXPECT_EQ(s.settings["settingsfile"].text, file);
  EXPECT_EQ(s.settingsFile, file);
  EXPECT_EQ(s.settingsDir, dir_.string() + "/");
  EXPECT_FALSE(s.h5InputMode);
  EXPECT_TRUE(s.featuresAllocated);
}

TEST_F(ReadSettingsTest, KeySetTwiceInTheFileWarnsOnceAfterReading) {
  const std::string file = Write("a.m", DeviceFile("x = 1;\nx = 2;\ny = 0;\nx = 3;\n"));
  SettingsClass s;
  std::string printed;
  const ErrorClass status = Run(s, {FileArgument(file)}, &printed);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(printed, "Warning: Parameter 'x' defined more than once in settingsfile\n");
  EXPECT_FALSE(status.hasWarnings);  // printed, then removed
  EXPECT_EQ(s.settings["x"].number, 3);

  // Only process 0 prints them.
  SettingsClass other;
  other.processIndex = 1;
  ASSERT_FALSE(Run(other, {FileArgument(file)}, &printed).hasErrors);
  EXPECT_EQ(printed, "");
}

TEST_F(ReadSettingsTest, CrlfFileReadsLikeLfFile) {
  // Lines without ";" keep what precedes the line end, so a carriage return left in them would
  // break the text and the vector.
  const std::string body[] = {"% a study", "name = 'cell'", "v = [1 2]*2", "n = 7;", "last = 'end'"};
  std::string lf;
  std::string crlf;
  for (const std::string& line : Join(kDevice1D, Lines(std::begin(body), std::end(body)))) {
    lf += line + "\n";
    crlf += line + "\r\n";
  }
  SettingsClass fromLf;
  SettingsClass fromCrlf;
  ASSERT_FALSE(Run(fromLf, {FileArgument(Write("lf.m", lf))}).hasErrors);
  const ErrorClass status = Run(fromCrlf, {FileArgument(Write("crlf.m", crlf))});
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  fromLf.settings.erase("settingsfile");
  fromCrlf.settings.erase("settingsfile");
  ASSERT_EQ(fromCrlf.settings.size(), fromLf.settings.size());
  for (const auto& [key, value] : fromLf.settings) {
    SCOPED_TRACE(key);
    const SettingValueClass& other = fromCrlf.settings[key];
    EXPECT_EQ(other.kind, value.kind);
    EXPECT_EQ(other.number, value.number);
    EXPECT_EQ(other.text, value.text);
    EXPECT_EQ(other.values, value.values);
  }
  EXPECT_EQ(fromCrlf.settings["name"].text, "cell");
  EXPECT_EQ(fromCrlf.settings["v"].values, (std::vector<double>{2, 4}));
}

TEST_F(ReadSettingsTest, UnreadableSettingsFile) {
  const std::pair<std::string, std::string> cases[] = {
      {(dir_ / "missing.m").string(),
       "unable to read settings file " + (dir_ / "missing.m").string() + ", likely wrong file / pathname"},
      {dir_.string(), "settings file " + dir_.string() + " is a directory, not a regular file"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    SettingsClass s;
    const ErrorClass status = Run(s, {FileArgument(path), "z = 1"});
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], message);
    EXPECT_FALSE(s.featuresAllocated);
  }
}

TEST_F(ReadSettingsTest, SyntaxErrorStopsTheReadingAtItsLine) {
  // An enabled sweep before the error would fail its own stage, were any later stage to run.
  const std::string file = Write("a.m", "Solver.Sweep.Enable = 1;\n% note\n\na = 1;\nb = ;\nc = 3;\n");
  SettingsClass s;
  const ErrorClass status = Run(s, {FileArgument(file), "z = 1"});
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "mistake detected in assignment of line 3 (quotes / semicolon missing?):\nb =");
  EXPECT_TRUE(s.IsSet("a"));
  EXPECT_FALSE(s.IsSet("c"));
  EXPECT_FALSE(s.IsSet("z"));  // the command line was not applied again
  EXPECT_FALSE(s.featuresAllocated);
}

TEST_F(ReadSettingsTest, WithoutSettingsFileTheCommandLineIsTheSettings) {
  SettingsClass s;
  const ErrorClass status = Run(s, Join(kDevice1D, {"a = 1", "b = 'two'"}));
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(s.settingsFile, "dummy.m");
  EXPECT_EQ(s.settingsDir, "");
  EXPECT_EQ(s.settings["a"].number, 1);
  EXPECT_EQ(s.settings["b"].text, "two");
  EXPECT_FALSE(s.IsSet("settingsfile"));
  EXPECT_TRUE(s.featuresAllocated);
}

TEST_F(ReadSettingsTest, InputFileLiesBesideTheSettingsFile) {
  const std::string file = Write("runs/a.m", DeviceFile("a = 1;\n"));
  SettingsClass s;
  ASSERT_FALSE(Run(s, {FileArgument(file), "H5inputfile='in.h5'"}).hasErrors);
  EXPECT_TRUE(s.h5InputMode);
  EXPECT_EQ(s.settingsDir, (dir_ / "runs").string() + "/");
  EXPECT_EQ(s.h5InputFile, (dir_ / "runs" / "in.h5").string());

  // An absolute path stays as written.
  SettingsClass absolute;
  const std::string elsewhere = (dir_ / "data" / "in.h5").string();
  ASSERT_FALSE(Run(absolute, {FileArgument(file), "H5inputfile='" + elsewhere + "'"}).hasErrors);
  EXPECT_EQ(absolute.h5InputFile, elsewhere);
}

TEST_F(ReadSettingsTest, FileNamesMustBeTexts) {
  const char* const cases[][2] = {
      {"settingsfile = 5", "parameter settingsfile requires a string assignment"},
      {"H5inputfile = 5", "parameter H5inputfile requires a string assignment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    SettingsClass s;
    const ErrorClass status = Run(s, {c[0]});
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], c[1]);
  }
}

// The stages after the settings file read only what the settings ask of them: a sweep or a
// data file is looked for only when the settings enable one.
TEST_F(ReadSettingsTest, StagesReadOnlyWhatTheSettingsAskFor) {
  const char* const cases[][2] = {
      {"Solver.Sweep.Enable = 0;", ""},
      {"Solver.Sweep.Enable = 1;", "setting for required parameter 'Sweep.NGroups' not found"},
      {"Solver.Sweep.Enable = 'yes';",
       "parameter Solver.Sweep.Enable requires a scalar (single numerical value) assignment"},
      {"Optical.FrontIllumination.Spectrum.Type = 'file';",
       "setting for required parameter 'Optical.FrontIllumination.Spectrum.File' not found"},
      {"Bulk.Type = 'File';", ""},
      {"Bulk.Type = 1;", ""},
      {".Type = 'file';", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    SettingsClass s;
    const ErrorClass status = Run(s, {FileArgument(Write("a.m", DeviceFile(std::string(c[0]) + "\n")))});
    const std::string expected = c[1];
    ASSERT_EQ(status.nErrors, expected.empty() ? 0 : 1);
    if (!expected.empty()) {
      EXPECT_EQ(status.errors[0], expected);
    }
    EXPECT_EQ(s.featuresAllocated, expected.empty());
  }
}

// The reading of the file starts the map afresh and applies the command line again: what the
// entry function asked of the command line before (the run modes) stays asked for, while a key
// of either source that nothing asks for stays unread. A sweep switched off leaves its definition
// unread on purpose.
TEST_F(ReadSettingsTest, KeysAskedBeforeTheFileStayAskedFor) {
  const std::string file = Write(
      "a.m", DeviceFile("Thermal.t = 350;\nSweep.NGroups = 1;\nSweep.GroupA(1).Parameter = 'Thermal.T';\n"
                        "Sweep.GroupA(1).Values = [300 310];\n"));
  SettingsClass s;
  const std::vector<std::string> arguments = {"kelvor3", FileArgument(file), "Marvesta=0",
                                              "Typo.OnTheCommandLine=1"};
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const int argc = static_cast<int>(argv.size());
  ASSERT_FALSE(s.ReadCommandLine(argc, argv.data()).hasErrors);
  bool streaming = true;
  ASSERT_FALSE(s.GetBoolOptional("Marvesta", streaming, false).hasErrors);
  ::testing::internal::CaptureStdout();
  const ErrorClass status = s.ReadSettings(argc, argv.data());
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(status.hasErrors) << status.errors[0];

  const std::string unread = AllWarnings(s.UnreadSettingsWarnings());
  const auto reported = [&unread](const std::string& key) {
    return unread.find("setting " + key + " was never read") != std::string::npos;
  };
  EXPECT_TRUE(reported("Thermal.t")) << unread;
  EXPECT_TRUE(reported("Typo.OnTheCommandLine")) << unread;
  EXPECT_FALSE(reported("Marvesta")) << unread;
  EXPECT_FALSE(reported("settingsfile")) << unread;
  EXPECT_FALSE(reported("Sweep.NGroups")) << unread;
  EXPECT_FALSE(reported("Sweep.GroupA(1).Values")) << unread;
}

TEST(ReadCommandLine, ProgramPathIsNotASettingAndTheFirstErrorStops) {
  const char* const argv[] = {"/opt/a=b/kelvor3", "a = 1", "b = ;", "c = 2"};
  SettingsClass s;
  const ErrorClass status = s.ReadCommandLine(4, argv);
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "mistake detected in assignment of line 3 (quotes / semicolon missing?):\nb =");
  EXPECT_TRUE(s.IsSet("a"));
  EXPECT_FALSE(s.IsSet("c"));
  EXPECT_FALSE(s.IsSet("/opt/a"));
}

TEST(ReadCommandLine, ProgramDirectoryIsThatOfTheRunningExecutable) {
  const char* const argv[] = {"not-the-real-path"};
  SettingsClass s;
  ASSERT_FALSE(s.ReadCommandLine(1, argv).hasErrors);
  ASSERT_FALSE(s.programDir.empty());
  EXPECT_EQ(s.programDir.back(), '/');
  // The test binary is built beside the shipped tables.
  EXPECT_TRUE(fs::equivalent(s.programDir, KELVOR_BIN_DIR));
}

TEST(SettingsClass, FreeFeaturesFreesOnlyAllocatedArrays) {
  SettingsClass s;
  s.skinFeatures.resize(2);
  s.metalFeatures.resize(1);
  s.nSkinFeatures = 2;
  s.nMetalFeatures = 1;
  s.featuresAllocated = true;
  s.FreeFeatures();
  EXPECT_TRUE(s.skinFeatures.empty());
  EXPECT_TRUE(s.metalFeatures.empty());
  EXPECT_EQ(s.nSkinFeatures, 0);
  EXPECT_FALSE(s.featuresAllocated);

  // With the flag clear a second call does nothing.
  s.skinFeatures.resize(1);
  s.FreeFeatures();
  EXPECT_EQ(s.skinFeatures.size(), 1u);
}

}  // namespace

namespace {

// A settings file is plain text: a control byte in a line ends the reading at that line, named
// by its number in the file (comment and blank lines count), before anything of it is stored.
// Tabs, form feeds and carriage returns are the white space of a line and stay allowed.
TEST_F(ReadSettingsTest, ControlBytesEndTheReadingAtTheirLine) {
  const std::string tail = ", which has no place in a settings line (plain text only)";
  struct Case {
    const char* why;
    std::string lines;  // put in front of a complete device
    std::string error;  // "{f}" stands for the file's path
  };
  const Case cases[] = {
      {"a NUL byte inside a number", std::string("a = 1") + '\0' + "80;\n",
       "line 1 of settings file {f} holds the control character 0x00 (NUL) at column 6" + tail},
      {"a NUL byte in a comment line", std::string("% note") + '\0' + "\n",
       "line 1 of settings file {f} holds the control character 0x00 (NUL) at column 7" + tail},
      {"an escape after blank and comment lines", "\n% a study\nb = 'x\x1b';\n",
       "line 3 of settings file {f} holds the control character 0x1b at column 7" + tail},
      {"DEL", "c = 2;\x7f\n",
       "line 1 of settings file {f} holds the control character 0x7f at column 7" + tail},
      {"tab, vertical tab, form feed and CRLF", "d\t=\v3;\f\r\n", ""},
      {"a UTF-8 mark before the first line",
       "\xEF\xBB\xBF"
       "e = 4;\n",
       ""},
      {"a UTF-16 mark",
       std::string("\xFF\xFE"
                   "f\0=\0",
                   6) +
           "\n",
       "settings file {f} is not plain text (UTF-16?): save it as plain text (ASCII or UTF-8)"},
      {"UTF-16 after a first plain line", "g = 5;\n" + std::string("h\0=\0001\0;\0", 8) + "\n",
       "settings file {f} is not plain text (UTF-16?): save it as plain text (ASCII or UTF-8)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string file = Write("c.m", c.lines + DeviceFile(""));
    SettingsClass s;
    const ErrorClass status = Run(s, {FileArgument(file)});
    std::string expected = c.error;
    const std::size_t at = expected.find("{f}");
    if (at != std::string::npos) expected.replace(at, 3, file);
    EXPECT_EQ(FirstError(status), expected);
    if (expected.empty()) {
      EXPECT_TRUE(s.featuresAllocated);
    } else {
      // Nothing of the line was stored.
      for (const char* key : {"a", "b", "c", "f", "h"}) EXPECT_FALSE(s.IsSet(key)) << key;
    }
  }
}

TEST_F(ReadSettingsTest, AFileWithAMarkReadsLikeOneWithout) {
  SettingsClass marked;
  ASSERT_FALSE(Run(marked, {FileArgument(Write("m.m",
                                               "\xEF\xBB\xBF"
                                               "e = 4;\n" +
                                                   DeviceFile("")))})
                   .hasErrors);
  EXPECT_EQ(marked.settings["e"].number, 4);
}

TEST_F(ReadSettingsTest, ControlBytesInACommandLineArgument) {
  SettingsClass s;
  const ErrorClass status = Run(s, {"a = 1;", "b = 2\x01;"});
  EXPECT_EQ(FirstError(status),
            "command-line argument 2 holds the control character 0x01 at column 6, which has no place in a "
            "settings line (plain text only)");
  EXPECT_FALSE(s.IsSet("b"));
}

// Without a settings file the command line must describe the device; a start without one, or
// with an argument that is no assignment, says how a run is started.
TEST_F(ReadSettingsTest, WithoutSettingsFileOrDeviceTheRunIsExplained) {
  const std::string usage =
      "no settings file given: a run is started as kelvor3 \"settingsfile='study.m'\" [Key=value ...]";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--help"}, std::vector<std::string>{"a = 1"}}) {
    SettingsClass s;
    EXPECT_EQ(FirstError(Run(s, arguments)), usage);
    EXPECT_FALSE(s.featuresAllocated);
  }
}

}  // namespace
