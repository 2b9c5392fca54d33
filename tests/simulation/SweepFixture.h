#pragma once

// A settings object read from the shipped one-dimensional example with lines of the test's own
// appended, exactly as the program reads a settings file, and the run context the start-up would
// give it: what the sweep driver needs of a real run, without the start-up's side effects.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "simulation/RunContext.h"

// The text of a shipped example; by default the smallest complete device description.
inline std::string ExampleSettingsText(const std::string& example = "BulkDarkJV1D") {
  std::ifstream file(KELVOR_SOURCE_DIR "/examples/" + example + ".m");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Writes the example with `extra` lines appended as `name` in the test's scratch directory and
// returns its path.
inline std::string WriteSettingsFile(const std::string& name, const std::vector<std::string>& extra,
                                     const std::string& example = "BulkDarkJV1D") {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream file(path, std::ios::binary);
  file << ExampleSettingsText(example) << '\n';
  for (const std::string& line : extra) file << line << '\n';
  return path;
}

// Reads the settings file at `path` into `settings` as a run on one process does.
inline void ReadSettingsFile(SettingsClass& settings, const std::string& path) {
  const std::string assignment = "settingsfile='" + path + "'";
  const char* argv[] = {"kelvor3", assignment.c_str()};
  settings.processIndex = 0;
  settings.processCount = 1;
  ErrorClass status = settings.ReadCommandLine(2, argv);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  status = settings.ReadSettings(2, argv);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
}

// Reads the example with `extra` into `settings` and sets the context's sweep sizes from it.
inline void ReadExample(SettingsClass& settings, RunContext& context, const std::vector<std::string>& extra,
                        const std::string& example = "BulkDarkJV1D") {
  // CTest runs tests side by side: each reads a file of its own.
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string path = WriteSettingsFile("sweep_" + test + ".m", extra, example);
  ASSERT_NO_FATAL_FAILURE(ReadSettingsFile(settings, path));
  context.groupASize = settings.sweepValueCount[0];
  context.groupBSize = settings.sweepValueCount[1];
  context.sweepPointCount = context.groupASize * context.groupBSize;
}
