/*
 * Fills a SettingsClass from lines of settings text, runs ReadOpticalSettings on it and checks the
 * luminescence record it leaves. The table's rows vary one complete group, either by appending
 * lines that override it or by dropping a line, and state the expected first error, the joined
 * warnings and an optional check of the record. The solver fields have to be set before the call,
 * since they decide whether the group is read; the second test leaves the luminescence switch
 * alone and expects the group to be passed over.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

using Lines = std::vector<std::string>;

// A complete luminescence group.
const Lines kLuminescence = {
    "Optical.Luminescence.Type = 'local-lumped';",
    "Optical.Luminescence.Scale = 2;",
    "Optical.Luminescence.OpticsAcceptanceAngle = 30;",
    "Optical.Luminescence.OpticsTransmission.Type = 'const';",
    "Optical.Luminescence.OpticsTransmission.Const = 0.9;",
    "Optical.Luminescence.SensorEQE.Type = 'XY';",
    "Optical.Luminescence.SensorEQE.X = [900 1100];",
    "Optical.Luminescence.SensorEQE.Y = [0.5 0.2];",
    "Optical.Luminescence.DetectionSide = 'front';",
    "Optical.Luminescence.WavelengthRange = [900:100:1200];",
};

// The extra lines must go last, because the later of two settings of a key wins. Appending Type =
// 'local-raytracing' to a group that already holds 'local-lumped' gives kLocalRaytracing; placed
// in front, it would have no effect.
Lines With(const Lines& more) {
  Lines all = kLuminescence;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// kLuminescence without the line that sets `key`.
Lines Without(const std::string& key) {
  Lines all;
  for (const std::string& line : kLuminescence) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test. The
    // " =" ends the key, so a shorter key cannot drop the line of a longer one that begins with
    // it. A key that matches nothing returns the whole group.
    if (line.rfind(key + " =", 0) != 0) all.push_back(line);
  }
  return all;
}

// Rows fill the fields by position, so their order is fixed. An empty error or warning means that
// none may occur, and a null check means the record is not looked at, as in most of the rows that
// end in an error.
struct LuminescenceCase {
  const char* why;
  Lines lines;
  std::string error;
  std::string warning;
  std::function<void(const LuminescenceSettings&)> check;
};

// Luminescence of a dark device (an EL run): only the luminescence stage and the n&k stage read
// keys, and the n&k keys are left at their defaults.
TEST(ReadLuminescenceSettings, Table) {
  const LuminescenceCase cases[] = {
      {"complete group", kLuminescence, "", "",
       [](const LuminescenceSettings& l) {
         EXPECT_EQ(l.type, LuminescenceSettings::kLocalLumped);
         EXPECT_EQ(l.scale, 2.0);
         EXPECT_EQ(l.acceptanceAngle, 30.0);
         // A 'const' profile is kept as a table of one point, so the value 0.9 is found in y.
         EXPECT_EQ(l.opticsTransmission.y, (std::vector<double>{0.9}));
         EXPECT_EQ(l.sensorEQE.x, (std::vector<double>{900, 1100}));
         EXPECT_EQ(l.detectionSide, LuminescenceSettings::kFront);
         // The text gives start:step:end with the end included: [900:100:1200] becomes four
         // wavelengths.
         EXPECT_EQ(l.wavelengthRange, (std::vector<double>{900, 1000, 1100, 1200}));
         EXPECT_EQ(l.globalMetalShadingFraction, 1.0);  // no metal shading when not given
         EXPECT_FALSE(l.enableIdealEscape);
       }},
      {"local-raytracing", With({"Optical.Luminescence.Type = 'local-raytracing';"}), "", "",
       [](const LuminescenceSettings& l) { EXPECT_EQ(l.type, LuminescenceSettings::kLocalRaytracing); }},
      {"local-lumped global-convolution",
       With({"Optical.Luminescence.Type = 'local-lumped global-convolution';"}), "", "",
       [](const LuminescenceSettings& l) {
         EXPECT_EQ(l.type, LuminescenceSettings::kLocalLumpedGlobalConvolution);
       }},
      {"local-raytracing global-convolution",
       With({"Optical.Luminescence.Type = 'local-raytracing global-convolution';"}), "", "",
       [](const LuminescenceSettings& l) {
         EXPECT_EQ(l.type, LuminescenceSettings::kLocalRaytracingGlobalConvolution);
       }},
      {"raytracing-full", With({"Optical.Luminescence.Type = 'raytracing-full';"}), "", "",
       [](const LuminescenceSettings& l) { EXPECT_EQ(l.type, LuminescenceSettings::kRaytracingFull); }},
      {"unknown type", With({"Optical.Luminescence.Type = 'lumped';"}),
       "invalud setting 'lumped' for Optical.Luminescence.Type", "", nullptr},
      {"type missing", Without("Optical.Luminescence.Type"),
       "setting for required parameter 'Optical.Luminescence.Type' not found", "", nullptr},
      {"negative scale", With({"Optical.Luminescence.Scale = -1;"}),
       "Optical.Luminescence.Scale must be greater than zero", "", nullptr},
      {"acceptance angle beyond 360 degrees", With({"Optical.Luminescence.OpticsAcceptanceAngle = 400;"}), "",
       "Optical.Luminescence.OpticsAcceptanceAngle outside recommended value range (0.000000e+00 to "
       "3.600000e+02)",
       [](const LuminescenceSettings& l) { EXPECT_EQ(l.acceptanceAngle, 400.0); }},
      {"optics transmission missing", Without("Optical.Luminescence.OpticsTransmission.Type"),
       "setting for required parameter 'Optical.Luminescence.OpticsTransmission.Type' not found", "",
       nullptr},
      {"sensor EQE missing", Without("Optical.Luminescence.SensorEQE.Type"),
       "setting for required parameter 'Optical.Luminescence.SensorEQE.Type' not found", "", nullptr},
      {"rear detection", With({"Optical.Luminescence.DetectionSide = 'rear';"}), "", "",
       [](const LuminescenceSettings& l) { EXPECT_EQ(l.detectionSide, LuminescenceSettings::kRear); }},
      {"unknown detection side", With({"Optical.Luminescence.DetectionSide = 'top';"}),
       "invalid setting 'top' for Optical.Luminescnece.DetectionSide", "", nullptr},
      {"wavelength range as a number", With({"Optical.Luminescence.WavelengthRange = 1000;"}),
       "parameter Optical.Luminescence.WavelengthRange requires a vector assignment", "", nullptr},
      {"shading fraction", With({"Optical.Luminescence.GlobalMetalShadingFraction = 0.05;"}), "", "",
       [](const LuminescenceSettings& l) { EXPECT_EQ(l.globalMetalShadingFraction, 0.05); }},
      {"shading fraction above 1", With({"Optical.Luminescence.GlobalMetalShadingFraction = 1.5;"}),
       "Optical.Luminescence.GlobalMetalShadingFraction outside recommended value range (0.000000e+00 to "
       "1.000000e+00)",
       "", nullptr},
      {"ideal escape", With({"Optical.Luminescence.EnableIdealEscape = 1;"}), "", "",
       [](const LuminescenceSettings& l) { EXPECT_TRUE(l.enableIdealEscape); }},
      {"ideal escape not a switch", With({"Optical.Luminescence.EnableIdealEscape = 2;"}),
       "parameter Optical.Luminescence.EnableIdealEscape must be 1 or 0", "", nullptr},
  };
  for (const LuminescenceCase& c : cases) {
    SCOPED_TRACE(c.why);
    // A new object for each row, so that neither keys nor record values carry over to the next
    // one.
    SettingsClass s;
    s.solutionType = SolverSettings::kELPL;
    s.luminescence = true;
    // Stops the test when the lines themselves do not parse; otherwise that failure would show up
    // as a wrong result of the reader.
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, c.lines));
    const ErrorClass status = s.ReadOpticalSettings();
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
    // Calling an empty std::function throws, so rows with nullptr have to be skipped here.
    if (c.check) c.check(s.opticalSettings.luminescenceSettings);
  }
}

TEST(ReadLuminescenceSettings, NotReadWithoutLuminescence) {
  SettingsClass s;
  s.solutionType = SolverSettings::kDarkJV;
  // The type 'none' is not among the values the table accepts. An empty error and an unchanged
  // type therefore show that the group was not read.
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"Optical.Luminescence.Type = 'none';", "Bulk.Material = 1;"}));
  const ErrorClass status = s.ReadOpticalSettings();
  EXPECT_EQ(FirstError(status), "");
  EXPECT_EQ(s.opticalSettings.luminescenceSettings.type, LuminescenceSettings::kLocalLumped);
  // Bulk.Material is in the parsed text but belongs to another group, so the optics reader has to
  // leave its field empty.
  EXPECT_TRUE(s.bulkMaterial.empty());
}

}  // namespace
