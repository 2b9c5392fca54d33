#pragma once

// The shipped legacy-syntax cell for the tests of its translation: read from its file, with
// lines assigned after it and keys removed, and translated.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "device/GenericSyntaxFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

inline ErrorClass TranslateLegacyCell(SettingsClass& s, const Lines& more,
                                      const std::vector<std::string>& dropped = {}) {
  s.settingsFile = KELVOR_SOURCE_DIR "/examples/LegacyCell2D.m";
  const ErrorClass read = s.ReadSettingsFile();
  EXPECT_FALSE(read.hasErrors) << FirstError(read);
  ParseLines(s, more);
  for (const std::string& key : dropped) s.settings.erase(key);
  return s.TranslateSyntax();
}

// The getters' warning for a value outside its recommended range.
inline std::string OutsideRecommended(const std::string& key, double lower, double upper) {
  char text[160];
  std::snprintf(text, sizeof text, " outside recommended value range (%e to %e)", lower, upper);
  return key + text;
}
