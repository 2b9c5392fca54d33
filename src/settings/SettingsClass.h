#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/ErrorClass.h"
#include "settings/SettingValueClass.h"

// The one settings object of a run: it owns the settings map, in which every walk sees the keys
// in ascending byte order (std::string compares as unsigned characters).
class SettingsClass {
 public:
  SettingsClass() = default;
  SettingsClass(const SettingsClass&) = delete;
  SettingsClass& operator=(const SettingsClass&) = delete;

  // Turns one assignment line of the settings file or one command-line argument into one entry
  // of the map. Returns the line's warning (duplicate key) and error, if any.
  ErrorClass ParseSettingsLine(std::string line);

  std::map<std::string, SettingValueClass> settings;
  // Assignment lines read so far; only the syntax-error message uses it. The reading of the
  // settings file sets it to 0 before its first line.
  std::int32_t assignmentCount = 1;
};
