#pragma once

// A silicon material object set up as the material registry sets it up: settings lines parsed as
// the settings file would give them, the temperature written into the object, Initialize called.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "model/SiMaterialClass.h"
#include "settings/SettingsClass.h"

// What Initialize gave back.
struct SiliconInit {
  int result = 0;
  std::string error;
  std::vector<std::string> warnings;
};

// Parses `lines` into `settings` (failing the test on a line the parser refuses) and initialises
// `silicon` at `temperature` with ions off.
inline SiliconInit InitializeSilicon(SiMaterialClass& silicon, SettingsClass& settings, double temperature,
                                     const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const ErrorClass status = settings.ParseSettingsLine(line);
    EXPECT_FALSE(status.hasErrors) << "line '" << line << "'";
  }
  SiliconInit init;
  silicon.temperature = temperature;
  init.result = silicon.Initialize(settings.settings, init.error, init.warnings);
  return init;
}

// A silicon object initialised without error at `temperature` with `lines`.
inline SiMaterialClass MakeSilicon(double temperature, const std::vector<std::string>& lines = {}) {
  SettingsClass settings;
  SiMaterialClass silicon;
  const SiliconInit init = InitializeSilicon(silicon, settings, temperature, lines);
  EXPECT_EQ(init.result, 0) << init.error;
  return silicon;
}

// Relative difference, for comparisons over many decades.
inline double RelativeError(double value, double expected) { return std::fabs(value / expected - 1.0); }
