/*
 * Feeds parsed input lines to SettingsClass::ReadBackgroundDoping and compares the record it
 * fills, its first error and its warnings with expected values. The tests start from MarkedRecord,
 * whose marks survive wherever the reader assigns nothing, so they pin down what is written as
 * well as what must be left alone, even after a failing read. A table covers the setting types of
 * the bulk group; the other tests cover depth profiles and groups reached through an alias.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/DopingSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

constexpr double U = -9.0;  // a value the reader did not write
const char* const kBulk = "Bulk.Electrical.BackgroundDoping";

// The type codes are marked with -1 because 0 is a real result for both: the resistivity form and
// n-type. The profile flags keep their initial state, so a test that expects them false depends on
// that state too.
DopingSettings MarkedRecord() {
  DopingSettings d;
  d.settingType = -1;
  d.dopingType = -1;
  d.resistivity = U;
  d.NA = U;
  d.ND = U;
  return d;
}

// The expected numbers describe the record after the read whether or not it succeeds; U or -1
// means that the field must stay untouched. An empty error or warning expects none.
struct DopingCase {
  const char* why;
  int deviceType;
  std::vector<std::string> lines;
  // 0 for a resistivity with a doping type, 1 for 'NA-ND', -1 where the name was refused.
  int settingType;
  // 1 for p-type, 0 for n-type, -1 where none was stored.
  int dopingType;
  double resistivity;  // Ohm cm
  double NA;           // cm-3
  double ND;
  std::string error;
  std::string warning;
};

// A failing read keeps what it stored before the error, and the rows fix that order: 'P-type'
// fails with the resistivity of 1.0 already in place, a missing ND leaves NA at 1e16, while a
// resistivity of -1 is refused before either it or the doping type is written. A value outside the
// recommended range, such as NA = 2e20, is still stored.
TEST(ReadBackgroundDoping, SettingTypes) {
  const int device = SolverSettings::kSemiconductorDevice;
  const int ohmic = SolverSettings::kOhmicDevice;
  const std::string p = std::string(kBulk) + ".";
  const DopingCase cases[] = {
      {"resistivity and p-type by default",
       device,
       {p + "Resistivity = 1;", p + "DopingType = 'p-type';"},
       0,
       1,
       1.0,
       U,
       U,
       "",
       ""},
      {"n-type",
       device,
       {p + "SettingType = 'dopingtype-resistivity';", p + "Resistivity = 2.5;",
        p + "DopingType = 'n-type';"},
       0,
       0,
       2.5,
       U,
       U,
       "",
       ""},
      {"doping types are case-sensitive",
       device,
       {p + "Resistivity = 1;", p + "DopingType = 'P-type';"},
       0,
       -1,
       1.0,
       U,
       U,
       "invalid setting for Background Doping Type",
       ""},
      {"the doping type is required",
       device,
       {p + "Resistivity = 1;"},
       0,
       -1,
       1.0,
       U,
       U,
       "setting for required parameter 'Bulk.Electrical.BackgroundDoping.DopingType' not found",
       ""},
      {"an ohmic device needs only the resistivity",
       ohmic,
       {p + "Resistivity = 3;"},
       0,
       -1,
       3.0,
       U,
       U,
       "",
       ""},
      {"a negative resistivity",
       device,
       {p + "Resistivity = -1;", p + "DopingType = 'p-type';"},
       0,
       -1,
       U,
       U,
       U,
       "Bulk.Electrical.BackgroundDoping.Resistivity must be greater than zero",
       ""},
      {"uniform densities need no doping type",
       device,
       {p + "SettingType = 'NA-ND';", p + "NA = 1e16;", p + "ND = 0;"},
       1,
       -1,
       U,
       1e16,
       0.0,
       "",
       ""},
      {"a very high acceptor density warns",
       device,
       {p + "SettingType = 'NA-ND';", p + "NA = 2e20;", p + "ND = 1e15;"},
       1,
       -1,
       U,
       2e20,
       1e15,
       "",
       "Bulk.Electrical.BackgroundDoping.NA outside recommended value range (0.000000e+00 to 1.000000e+20)"},
      {"the donor density is required",
       device,
       {p + "SettingType = 'NA-ND';", p + "NA = 1e16;"},
       1,
       -1,
       U,
       1e16,
       U,
       "setting for required parameter 'Bulk.Electrical.BackgroundDoping.ND' not found",
       ""},
      {"an unknown setting type",
       device,
       {p + "SettingType = 'na-nd';"},
       -1,
       -1,
       U,
       U,
       U,
       "background-doping setting-type 'na-nd' not supported",
       ""},
  };
  for (const DopingCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // Set on the object because no input line carries it; it decides whether a missing doping type
    // is an error.
    s.deviceType = c.deviceType;
    ParseLines(s, c.lines);
    DopingSettings d = MarkedRecord();
    const ErrorClass status = s.ReadBackgroundDoping(kBulk, d);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
    EXPECT_EQ(d.settingType, c.settingType);
    EXPECT_EQ(d.dopingType, c.dopingType);
    EXPECT_DOUBLE_EQ(d.resistivity, c.resistivity);
    EXPECT_DOUBLE_EQ(d.NA, c.NA);
    EXPECT_DOUBLE_EQ(d.ND, c.ND);
    // No row enters a profile, so uniform densities alone must not raise these flags.
    EXPECT_FALSE(d.hasNAProfile);
    EXPECT_FALSE(d.hasNDProfile);
  }
}

TEST(ReadBackgroundDoping, ProfilesTakeTheirDepthsInCmAndWinOverUniformDensities) {
  SettingsClass s;
  // NA is given beside its profile but ND is not, so exactly one warning is due.
  ParseLines(s, {"Layer.SettingType = 'NA-ND';", "Layer.NAProfile.Type = 'XY';",
                 "Layer.NAProfile.X = [0 1 2];", "Layer.NAProfile.Y = [1e19 1e17 1e16];", "Layer.NA = 1e15;",
                 "Layer.NDProfile.Type = 'const';", "Layer.NDProfile.Const = 1e14;"});
  DopingSettings d = MarkedRecord();
  const ErrorClass status = s.ReadBackgroundDoping("Layer", d);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // Warned once, for the acceptor density that the profile replaces.
  EXPECT_EQ(AllWarnings(status), "ignoring parameter Layer.NA as NAProfile is defined");
  // Profiles come under the same setting type as uniform densities; only the flags tell them
  // apart.
  EXPECT_EQ(d.settingType, 1);
  EXPECT_TRUE(d.hasNAProfile);
  EXPECT_TRUE(d.hasNDProfile);
  EXPECT_EQ(d.NAProfile.x, (std::vector<double>{0.0, 1e-4, 2e-4}));   // micrometres to cm
  EXPECT_EQ(d.NAProfile.y, (std::vector<double>{1e19, 1e17, 1e16}));  // cm-3 as entered
  EXPECT_EQ(d.NDProfile.type, ProfileInput::kConst);
  // A constant profile is held as a single value.
  EXPECT_EQ(d.NDProfile.y, (std::vector<double>{1e14}));
  EXPECT_DOUBLE_EQ(d.NA, U);  // the uniform values are not read
  EXPECT_DOUBLE_EQ(d.ND, U);
}

TEST(ReadBackgroundDoping, ReadsTheGroupOfItsAlias) {
  SettingsClass s;
  // Only the alias line uses the long group name, so the values can come from nowhere but the
  // short one.
  ParseLines(
      s, {"SkinFeature(1).Detailed.Layer(1).BackgroundDoping.simplename = 'Emitter.Doping';",
          "Emitter.Doping.SettingType = 'NA-ND';", "Emitter.Doping.NAProfile.Type = 'const';",
          "Emitter.Doping.NAProfile.Const = 1e19;", "Emitter.Doping.NA = 1;", "Emitter.Doping.ND = 1e15;"});
  DopingSettings d = MarkedRecord();
  const ErrorClass status = s.ReadBackgroundDoping("SkinFeature(1).Detailed.Layer(1).BackgroundDoping", d);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // The warning names the group that was read.
  EXPECT_EQ(AllWarnings(status), "ignoring parameter Emitter.Doping.NA as NAProfile is defined");
  EXPECT_DOUBLE_EQ(d.ND, 1e15);

  // An alias that is no text is reported, not passed over for the long group name.
  SettingsClass numeric;
  // The keys under the long name are valid on their own: a reader that fell back to them would
  // report no error and store setting type 0.
  ParseLines(numeric, {"Layer.simplename = 7;", "Layer.Resistivity = 1;", "Layer.DopingType = 'p-type';"});
  DopingSettings e = MarkedRecord();
  EXPECT_EQ(FirstError(numeric.ReadBackgroundDoping("Layer", e)),
            "parameter Layer.simplename requires a string assignment");
  // The alias is resolved before anything is stored.
  EXPECT_EQ(e.settingType, -1);
}

}  // namespace
