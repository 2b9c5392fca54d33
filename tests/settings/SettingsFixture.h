#pragma once

// Small helpers for the tests of the settings readers: a settings object is built from
// assignment lines exactly as the settings file would give them, so a test reads like the
// settings file that it stands for.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ErrorClass.h"
#include "settings/ProfileInput.h"
#include "settings/SettingsClass.h"

// Parses every line into `settings`, in order. A line that the parser refuses fails the calling
// test at once (call it inside ASSERT_NO_FATAL_FAILURE to stop there), naming the line.
inline void ParseLines(SettingsClass& settings, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const ErrorClass status = settings.ParseSettingsLine(line);
    ASSERT_FALSE(status.hasErrors) << "line '" << line << "': " << status.errors.front();
  }
}

// The first error of a status, or an empty text when it holds none: lets a table compare the
// expected message with one EXPECT_EQ.
inline std::string FirstError(const ErrorClass& status) {
  return status.errors.empty() ? std::string() : status.errors.front();
}

// All warnings of a status joined by "\n", or an empty text.
inline std::string AllWarnings(const ErrorClass& status) {
  std::string joined;
  for (const std::string& warning : status.warnings) joined += (joined.empty() ? "" : "\n") + warning;
  return joined;
}

// A table-form ("XY") input profile of the given columns.
inline ProfileInput XYProfile(std::vector<double> x, std::vector<double> y) {
  ProfileInput profile;
  profile.type = ProfileInput::kXY;
  profile.x = std::move(x);
  profile.y = std::move(y);
  return profile;
}
