/*
 * Feeds settings lines through the parser, has SettingsClass::ReadSurfaceRecombination fill a
 * SurfaceSettings record, and checks the resulting status and fields. Most tests go through one
 * helper that builds fresh settings, sets the temperature, parses the lines and only then reads
 * group S1, so no state passes between cases. The record starts out filled with sentinels, which
 * lets a test tell a field that was written, even with zero, from one that was left alone. A
 * one-sided read is an outer surface with keys such as Sn; a two-sided read is an interface with
 * keys such as SnA and SnB.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "device/SurfaceSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// A surface record whose recombination fields hold values no reader writes.
SurfaceSettings SentinelSurface() {
  // -7 is exactly representable as a double, so a later EXPECT_EQ against -7.0 holds only if the
  // field was not overwritten with something else. A new field should get a sentinel here before a
  // test relies on it being written or skipped.
  SurfaceSettings surface;
  surface.recombinationModel = -7;
  surface.J0sA = surface.J0sB = -7.0;
  surface.SnA = surface.SnB = surface.SpA = surface.SpB = -7.0;
  surface.Dit = surface.Et_Ei = -7.0;
  surface.sigmanA = surface.sigmanB = surface.sigmapA = surface.sigmapB = -7.0;
  surface.vth = -7.0;
  surface.charge = -7.0;
  surface.kimmerleC1 = surface.kimmerleC2 = surface.kimmerleC3 = surface.kimmerleC4 = -7.0;
  return surface;
}

// Keeps the outcome and the filled record together. Tests that look at field values first assert
// that status has no errors, because after a failed read the record may still hold sentinels.
struct Read {
  ErrorClass status;
  SurfaceSettings surface;
};

// The group name is fixed to S1, so each key in lines must begin with "S1." to be found. The
// default of 300 K is the temperature at which the expected thermal velocity is the round 2e7
// cm/s.
Read ReadSurface(const std::vector<std::string>& lines, bool oneSided, double temperature = 300.0) {
  SettingsClass settings;
  // Must be set before the read, since the thermal velocity is derived from it when no vth key is
  // given.
  settings.temperature = temperature;
  Read read{ErrorClass(), SentinelSurface()};
  ParseLines(settings, lines);
  read.status = settings.ReadSurfaceRecombination("S1", read.surface, oneSided);
  return read;
}

// Each row gives the smallest set of keys that triggers one message, or none. Together the rows
// pin which keys each model requires, and that the one-sided and two-sided forms do not accept
// each other's keys.
TEST(ReadSurfaceRecombinationTest, MessagesOfBothForms) {
  struct Case {
    const char* why;
    bool oneSided;
    std::vector<std::string> lines;
    // An empty string means the read must succeed; the same convention holds for warnings.
    std::string error;
    std::string warnings;
  };
  // Range violations and hard errors are separate outcomes: Sn = 5e7 lies above the recommended
  // 3e7 yet the read succeeds with a warning, while a negative J0s is refused. The charge row uses
  // the 'off' model to show that the charge range is checked even when nothing recombines.
  const Case cases[] = {
      {"the model is required",
       true,
       {},
       "setting for required parameter 'S1.RecombinationModel' not found",
       ""},
      {"an unknown model",
       false,
       {"S1.RecombinationModel = 'SRV';"},
       "invalid setting 'SRV' for S1.RecombinationModel",
       ""},
      {"off needs no further key", true, {"S1.RecombinationModel = 'off';"}, "", ""},
      {"the published parameterisations need no further key",
       false,
       {"S1.RecombinationModel = 'Si-SiNx-Min2014';"},
       "",
       ""},
      {"a surface with S needs Sn",
       true,
       {"S1.RecombinationModel = 'S';"},
       "setting for required parameter 'S1.Sn' not found",
       ""},
      {"a surface with S needs its level",
       true,
       {"S1.RecombinationModel = 'S';", "S1.Sn = 10;", "S1.Sp = 10;"},
       "setting for required parameter 'S1.Et_Ei' not found",
       ""},
      {"an interface with S needs both sides",
       false,
       {"S1.RecombinationModel = 'S';", "S1.SnA = 10;", "S1.SpA = 10;", "S1.SnB = 10;"},
       "setting for required parameter 'S1.SpB' not found",
       ""},
      {"an interface with S does not take the one-sided keys",
       false,
       {"S1.RecombinationModel = 'S';", "S1.Sn = 10;", "S1.Sp = 10;", "S1.Et_Ei = 0;"},
       "setting for required parameter 'S1.SnA' not found",
       ""},
      {"a velocity above the thermal velocity warns",
       true,
       {"S1.RecombinationModel = 'S';", "S1.Sn = 5e7;", "S1.Sp = 10;", "S1.Et_Ei = 0;"},
       "",
       "S1.Sn outside recommended value range (0.000000e+00 to 3.000000e+07)"},
      {"an interface with J0s reads side B first",
       false,
       {"S1.RecombinationModel = 'J0s';", "S1.J0sA = 1e-14;"},
       "setting for required parameter 'S1.J0sB' not found",
       ""},
      {"a large J0s warns",
       true,
       {"S1.RecombinationModel = 'J0s';", "S1.J0s = 1e-9;"},
       "",
       "S1.J0s outside recommended value range (0.000000e+00 to 1.000000e-10)"},
      {"a negative J0s",
       true,
       {"S1.RecombinationModel = 'J0s';", "S1.J0s = -1e-14;"},
       "S1.J0s must be greater than zero",
       ""},
      {"a charge outside its range warns",
       true,
       {"S1.Charge = 2e13;", "S1.RecombinationModel = 'off';"},
       "",
       "S1.Charge outside recommended value range (-1.000000e+13 to 1.000000e+13)"},
      {"an unknown passivation stack",
       true,
       {"S1.RecombinationModel = 'Si-Kimmerle2016';", "S1.Kimmerle2016.Texture = 0;",
        "S1.Kimmerle2016.Stack = 'SiNx';"},
       "invalid setting 'SiNx' for S1.Kimmerle2016.Stack",
       ""},
      {"the texture switch is required",
       false,
       {"S1.RecombinationModel = 'Si-Kimmerle2016';", "S1.Kimmerle2016.Stack = 'SiO2-SiNx';"},
       "setting for required parameter 'S1.Kimmerle2016.Texture' not found",
       ""},
      {"interface states need their density",
       true,
       {"S1.RecombinationModel = 'Dit-sigma';"},
       "setting for required parameter 'S1.Dit' not found",
       ""},
      {"a cross-section far outside its range only warns",
       true,
       {"S1.RecombinationModel = 'Dit-sigma';", "S1.Dit = 1e10;", "S1.Et_Ei = 0;", "S1.sigman = 1e-22;",
        "S1.sigmap = 1e-16;"},
       "",
       "S1.sigman outside recommended value range (1.000000e-20 to 1.000000e-10)"},
      {"an interface reads side B's cross-sections first",
       false,
       {"S1.RecombinationModel = 'Dit-sigma';", "S1.Dit = 1e10;", "S1.Et_Ei = 0;", "S1.sigmanA = 1e-15;",
        "S1.sigmapA = 1e-15;"},
       "setting for required parameter 'S1.sigmanB' not found",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Read read = ReadSurface(c.lines, c.oneSided);
    EXPECT_EQ(FirstError(read.status), c.error);
    // Compared on error rows too, so a row that expects an error also requires that no warning
    // accompanies it.
    EXPECT_EQ(AllWarnings(read.status), c.warnings);
  }
}

// On an outer surface the 'Dit-sigma' model is turned into plain velocities during the read, so
// the stored model is kS and not kDitSigma.
TEST(ReadSurfaceRecombinationTest, OneSidedInterfaceStatesBecomeVelocities) {
  // S = Dit sigma vth with vth = 2e7 cm/s at 300 K: 1e10 * 1e-15 * 2e7 = 200 cm/s.
  const Read read = ReadSurface({"S1.RecombinationModel = 'Dit-sigma';", "S1.Dit = 1e10;", "S1.Et_Ei = 0.1;",
                                 "S1.sigman = 1e-15;", "S1.sigmap = 1e-16;"},
                                true);
  // Fatal on purpose: the value checks below would only add noise if the read had failed.
  ASSERT_FALSE(read.status.hasErrors) << FirstError(read.status);
  EXPECT_FALSE(read.status.hasWarnings);
  EXPECT_EQ(read.surface.recombinationModel, SurfaceSettings::kS);
  EXPECT_DOUBLE_EQ(read.surface.vth, 2e7);
  // Computed products are compared with EXPECT_DOUBLE_EQ, which tolerates rounding in the last
  // places; values taken straight from a key are compared exactly.
  EXPECT_DOUBLE_EQ(read.surface.SnA, 200.0);
  EXPECT_DOUBLE_EQ(read.surface.SpA, 20.0);
  EXPECT_EQ(read.surface.Et_Ei, 0.1);
  // The side that an outer surface lacks is set to zero, not left at its sentinel.
  EXPECT_EQ(read.surface.sigmanB, 0.0);
  EXPECT_EQ(read.surface.sigmapB, 0.0);
  EXPECT_EQ(read.surface.charge, 0.0);  // the default of an outer surface
}

// Velocity scales with the square root of temperature over 300 K: sqrt(1200 / 300) = 2 gives 4e7,
// and sqrt(75 / 300) = 0.5 gives 1e7. An explicit vth key replaces this value whatever the
// temperature.
TEST(ReadSurfaceRecombinationTest, ThermalVelocityFollowsTheTemperatureOrItsKey) {
  struct Case {
    const char* why;
    double temperature;
    std::vector<std::string> extra;
    double vth;
  };
  const Case cases[] = {
      {"1200 K doubles the thermal velocity", 1200.0, {}, 4e7},
      {"75 K halves it", 75.0, {}, 1e7},
      {"a given value wins", 1200.0, {"S1.vth = 1e6;"}, 1e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> lines = {"S1.RecombinationModel = 'Dit-sigma';", "S1.Dit = 1e10;",
                                      "S1.Et_Ei = 0;", "S1.sigman = 1e-15;", "S1.sigmap = 1e-15;"};
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    const Read read = ReadSurface(lines, true, c.temperature);
    ASSERT_FALSE(read.status.hasErrors) << FirstError(read.status);
    EXPECT_DOUBLE_EQ(read.surface.vth, c.vth);
    // The converted velocity must use the same vth as the one stored. With Dit sigma = 1e-5, the
    // rows give 400, 100 and 10 cm/s.
    EXPECT_DOUBLE_EQ(read.surface.SnA, 1e10 * 1e-15 * c.vth);
  }
}

// Counterpart of the one-sided conversion: a two-sided 'Dit-sigma' and the general model both keep
// density and cross-sections as given, and leave the velocity fields untouched.
TEST(ReadSurfaceRecombinationTest, InterfaceAndGeneralModelsKeepTheirStates) {
  const Read two = ReadSurface(
      {"S1.RecombinationModel = 'Dit-sigma';", "S1.Dit = 1e10;", "S1.Et_Ei = 0;", "S1.sigmanA = 1e-15;",
       "S1.sigmapA = 1e-16;", "S1.sigmanB = 2e-15;", "S1.sigmapB = 2e-16;", "S1.Charge = 1e12;"},
      false);
  ASSERT_FALSE(two.status.hasErrors) << FirstError(two.status);
  EXPECT_EQ(two.surface.recombinationModel, SurfaceSettings::kDitSigma);
  // The four cross-sections all differ, so a swap of sides or of carriers would show up here.
  EXPECT_EQ(two.surface.sigmanA, 1e-15);
  EXPECT_EQ(two.surface.sigmapA, 1e-16);
  EXPECT_EQ(two.surface.sigmanB, 2e-15);
  EXPECT_EQ(two.surface.sigmapB, 2e-16);
  EXPECT_EQ(two.surface.SnA, -7.0);    // no conversion to velocities
  EXPECT_EQ(two.surface.charge, 0.0);  // an interface carries no fixed charge, whatever its key says

  // One-sided like the converted case, but the general model must not be reduced to velocities;
  // only the model name differs in that respect.
  const Read general = ReadSurface({"S1.RecombinationModel = 'Dit-sigma-general';", "S1.Dit = 1e10;",
                                    "S1.Et_Ei = 0;", "S1.sigman = 1e-15;", "S1.sigmap = 1e-16;"},
                                   true);
  ASSERT_FALSE(general.status.hasErrors) << FirstError(general.status);
  EXPECT_EQ(general.surface.recombinationModel, SurfaceSettings::kDitSigmaGeneral);
  EXPECT_EQ(general.surface.sigmanA, 1e-15);
  EXPECT_EQ(general.surface.sigmanB, 0.0);
  EXPECT_EQ(general.surface.sigmapB, 0.0);
  EXPECT_EQ(general.surface.SnA, -7.0);
}

// Checks that one carrier on one side is enough to raise the warning, and that it stays a warning.
TEST(ReadSurfaceRecombinationTest, ThermalVelocityWarningOnEitherForm) {
  // Dit sigma > 1 means an equivalent velocity Dit sigma vth above vth.
  const std::string warning =
      "the defined (equivalent) surface recombination velocity exceeds the thermal velocity";
  struct Case {
    const char* why;
    bool oneSided;
    std::vector<std::string> sigmas;
    std::string warnings;
  };
  // 1e16 * 1e-15 = 10 exceeds 1 and warns, while 1e14 * 1e-15 = 0.1 does not. In the third row the
  // other three products are 1e16 * 1e-17 = 0.1, so the warning can come only from sigmapB.
  const Case cases[] = {
      {"surface, Dit 1e16 with sigman 1e-15",
       true,
       {"S1.Dit = 1e16;", "S1.sigman = 1e-15;", "S1.sigmap = 1e-17;"},
       warning},
      {"surface, Dit 1e14 with 1e-15",
       true,
       {"S1.Dit = 1e14;", "S1.sigman = 1e-15;", "S1.sigmap = 1e-15;"},
       ""},
      {"interface, only side B's hole cross-section too large",
       false,
       {"S1.Dit = 1e16;", "S1.sigmanA = 1e-17;", "S1.sigmapA = 1e-17;", "S1.sigmanB = 1e-17;",
        "S1.sigmapB = 1e-15;"},
       warning},
      {"interface, Dit 1e14 with 1e-15",
       false,
       {"S1.Dit = 1e14;", "S1.sigmanA = 1e-15;", "S1.sigmapA = 1e-15;", "S1.sigmanB = 1e-15;",
        "S1.sigmapB = 1e-15;"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The general model is used for both forms, so the check is exercised without the conversion
    // to velocities.
    std::vector<std::string> lines = {"S1.RecombinationModel = 'Dit-sigma-general';", "S1.Et_Ei = 0;"};
    lines.insert(lines.end(), c.sigmas.begin(), c.sigmas.end());
    const Read read = ReadSurface(lines, c.oneSided);
    EXPECT_FALSE(read.status.hasErrors) << FirstError(read.status);
    EXPECT_EQ(AllWarnings(read.status), c.warnings);
  }
}

TEST(ReadSurfaceRecombinationTest, SaturationCurrentsAndVelocitiesGoToTheirSides) {
  const Read j0One =
      ReadSurface({"S1.RecombinationModel = 'J0s';", "S1.J0s = 2e-14;", "S1.Charge = -3e12;"}, true);
  ASSERT_FALSE(j0One.status.hasErrors) << FirstError(j0One.status);
  EXPECT_EQ(j0One.surface.recombinationModel, SurfaceSettings::kJ0s);
  EXPECT_EQ(j0One.surface.J0sA, 2e-14);
  // Unlike the cross-sections, the unused side B current is not zeroed: it keeps whatever the
  // record held before the read.
  EXPECT_EQ(j0One.surface.J0sB, -7.0);
  // An outer surface keeps its charge, sign included, whereas an interface is forced to zero.
  EXPECT_EQ(j0One.surface.charge, -3e12);

  const Read j0Two =
      ReadSurface({"S1.RecombinationModel = 'J0s';", "S1.J0sA = 2e-14;", "S1.J0sB = 3e-14;"}, false);
  ASSERT_FALSE(j0Two.status.hasErrors) << FirstError(j0Two.status);
  EXPECT_EQ(j0Two.surface.J0sA, 2e-14);
  EXPECT_EQ(j0Two.surface.J0sB, 3e-14);

  // Distinct values 1 to 4 reveal any mix-up between electron and hole or between sides.
  const Read sTwo = ReadSurface({"S1.RecombinationModel = 'S';", "S1.SnA = 1;", "S1.SpA = 2;", "S1.SnB = 3;",
                                 "S1.SpB = 4;", "S1.Et_Ei = -0.2;"},
                                false);
  ASSERT_FALSE(sTwo.status.hasErrors) << FirstError(sTwo.status);
  EXPECT_EQ(sTwo.surface.SnA, 1.0);
  EXPECT_EQ(sTwo.surface.SpA, 2.0);
  EXPECT_EQ(sTwo.surface.SnB, 3.0);
  EXPECT_EQ(sTwo.surface.SpB, 4.0);
  EXPECT_EQ(sTwo.surface.Et_Ei, -0.2);
}

// The coefficients are looked up by stack, charge and texture together. In this table texture
// changes c1 for both stacks, c2 only for SiOxNy-SiNx, and never c3 or c4.
TEST(ReadSurfaceRecombinationTest, KimmerleCoefficientsByStackChargeAndTexture) {
  struct Case {
    const char* stack;
    const char* charge;  // nullptr: the key is not set
    int texture;
    double c1, c2, c3, c4;
  };
  const Case cases[] = {
      {"SiOxNy-SiNx", "0", 0, 1184, 17.1, 1.0, 3.0},
      {"SiOxNy-SiNx", "0", 1, 2158, 15.9, 1.0, 3.0},
      {"SiO2-SiNx", "0", 0, 424, 26.0, 0.9, 3.0},
      {"SiO2-SiNx", "0", 1, 1531, 26.0, 0.9, 3.0},
      {"SiOxNy-SiNx", "1", 0, 2671, 14.3, 0.8, 3.2},
      {"SiOxNy-SiNx", "1", 1, 4692, 13.3, 0.8, 3.2},
      {"SiO2-SiNx", "1", 0, 855, 36.0, 0.9, 3.0},
      {"SiO2-SiNx", "1", 1, 2801, 36.0, 0.9, 3.0},
      // Without the charge key the rows without charge apply.
      {"SiOxNy-SiNx", nullptr, 1, 2158, 15.9, 1.0, 3.0},
      {"SiO2-SiNx", nullptr, 0, 424, 26.0, 0.9, 3.0},
  };
  for (const Case& c : cases) {
    // The null charge is replaced by "unset" here, because a null pointer must not be turned into
    // a string.
    SCOPED_TRACE(std::string(c.stack) + ", charge " + (c.charge ? c.charge : "unset") + ", texture " +
                 std::to_string(c.texture));
    std::vector<std::string> lines = {"S1.RecombinationModel = 'Si-Kimmerle2016';",
                                      "S1.Kimmerle2016.Stack = '" + std::string(c.stack) + "';",
                                      "S1.Kimmerle2016.Texture = " + std::to_string(c.texture) + ";"};
    // Leaving the line out altogether, instead of writing 0, is what tests the default.
    if (c.charge != nullptr) lines.push_back("S1.Kimmerle2016.Charge = " + std::string(c.charge) + ";");
    const Read read = ReadSurface(lines, true);
    ASSERT_FALSE(read.status.hasErrors) << FirstError(read.status);
    EXPECT_EQ(read.surface.recombinationModel, SurfaceSettings::kSiKimmerle2016);
    EXPECT_EQ(read.surface.kimmerleC1, c.c1);
    EXPECT_EQ(read.surface.kimmerleC2, c.c2);
    EXPECT_EQ(read.surface.kimmerleC3, c.c3);
    EXPECT_EQ(read.surface.kimmerleC4, c.c4);
  }
}

TEST(ReadSurfaceRecombinationTest, ReadsTheGroupThatTheAliasNames) {
  SettingsClass settings;
  settings.temperature = 300.0;
  // A fatal failure inside a helper returns only from that helper; this macro makes it end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(settings, {"SkinFeature(1).Detailed.Electrical.ContactedSurface.simplename = 'Front';",
                            "Front.RecombinationModel = 'off';"}));
  SurfaceSettings surface = SentinelSurface();
  // The read is asked for the long name, yet the model is set only under 'Front'. Since the model
  // is a required key, success shows that the lookup went through simplename.
  const ErrorClass status =
      settings.ReadSurfaceRecombination("SkinFeature(1).Detailed.Electrical.ContactedSurface", surface, true);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(surface.recombinationModel, SurfaceSettings::kOff);
}

}  // namespace
