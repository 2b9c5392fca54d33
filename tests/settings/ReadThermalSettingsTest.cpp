/*
 * Runs ReadThermalSettings on small sets of lines and compares the first error, the warnings and
 * the temperature left in the settings. The table separates two kinds of bounds: outside 200 to
 * 400 K the reader warns but keeps the value, while at 0 K or below and above 600 K it reports an
 * error and leaves the earlier temperature in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

TEST(ReadThermalSettings, Temperatures) {
  struct {
    const char* why;
    std::vector<std::string> lines;
    double temperature;  // K; the previous value 77 when the reader refuses
    std::string error;
    std::string warning;
  } const cases[] = {
      {"300 K without the key", {}, 300.0, "", ""},
      {"inside the recommended range", {"Thermal.T = 250;"}, 250.0, "", ""},
      {"the bounds belong to the range", {"Thermal.T = 400;"}, 400.0, "", ""},
      {"outside the range only warns",
       {"Thermal.T = 450;"},
       450.0,
       "",
       "Thermal.T outside recommended value range (2.000000e+02 to 4.000000e+02)"},
      {"0 K has no thermal voltage",
       {"Thermal.T = 0;"},
       77.0,
       "Thermal.T must be greater than zero",
       "Thermal.T outside recommended value range (2.000000e+02 to 4.000000e+02)"},
      {"below 0 K",
       {"Thermal.T = -5;"},
       77.0,
       "Thermal.T must be greater than zero",
       "Thermal.T outside recommended value range (2.000000e+02 to 4.000000e+02)"},
      {"600 K is the highest temperature",
       {"Thermal.T = 600;"},
       600.0,
       "",
       "Thermal.T outside recommended value range (2.000000e+02 to 4.000000e+02)"},
      {"above 600 K the material models do not hold",
       {"Thermal.T = 601;"},
       77.0,
       "Thermal.T = 601 K is above 600 K, the highest temperature the material models are used at",
       "Thermal.T outside recommended value range (2.000000e+02 to 4.000000e+02)"},
      {"inf is no temperature",
       {"Thermal.T = inf;"},
       77.0,
       "Thermal.T = inf is not a finite number; recommended value range 2.000000e+02 to 4.000000e+02",
       ""},
      {"a text is no temperature",
       {"Thermal.T = 'hot';"},
       77.0,
       "parameter Thermal.T requires a scalar (single numerical value) assignment",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // No accepted case yields 77, so finding it after the read proves that a refused value was not
    // stored.
    s.temperature = 77.0;
    ParseLines(s, c.lines);
    const ErrorClass status = s.ReadThermalSettings();
    EXPECT_EQ(FirstError(status), c.error);
    // A finite number beyond the hard limits gives both messages: -5 draws the range warning as
    // well as the error. For inf and for a text there is the error alone, with no range warning.
    EXPECT_EQ(AllWarnings(status), c.warning);
    EXPECT_DOUBLE_EQ(s.temperature, c.temperature);
  }
}

}  // namespace
