/*
 * Parses a few setting lines into a fresh SettingsClass, hands ReadTrapping or ReadInterface the
 * path of a group, and compares the record the reader leaves behind. Fields are preset to -7, a
 * number no case enters, so the comparison shows how far a reader got before it returned, on
 * errors as well as on success. The interface tests share one helper that parses, presets and
 * reads, while the trapping test does these steps itself. Messages are compared as whole strings,
 * so their wording and the full key path are part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "device/SurfaceSettings.h"
#include "device/TrappingSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

const char* const kTrapping = "Bulk.Electrical.Trapping";
const char* const kInterface = "SkinFeature(1).Detailed.Electrical.Interface(1)";

// The cases pin the order of the reads: the switch, Ntrap, Rpop, then Rdep, with each value stored
// before the next key is looked at. Rpop = -1 therefore leaves Ntrap at 1e15 and both rates at -7.
TEST(ReadTrappingTest, EnableAndRates) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::string error;
    std::string warnings;
    TrappingSettings expected;
  };
  // The record starts at {true, -7, -7, -7} so that every untouched field shows.
  const Case cases[] = {
      {"no key: trapping is off and the numbers keep their values", {}, "", "", {false, -7.0, -7.0, -7.0}},
      {"disabled: the numbers are not read",
       {"Bulk.Electrical.Trapping.Enable = 0;", "Bulk.Electrical.Trapping.Ntrap = 1e15;"},
       "",
       "",
       {false, -7.0, -7.0, -7.0}},
      {"enabled: stored as entered",
       {"Bulk.Electrical.Trapping.Enable = 1;", "Bulk.Electrical.Trapping.Ntrap = 1e15;",
        "Bulk.Electrical.Trapping.Rpop = 1e-8;", "Bulk.Electrical.Trapping.Rdep = 2e-9;"},
       "",
       "",
       {true, 1e15, 1e-8, 2e-9}},
      {"enabled without the depopulation rate, after the others were stored",
       {"Bulk.Electrical.Trapping.Enable = 1;", "Bulk.Electrical.Trapping.Ntrap = 1e15;",
        "Bulk.Electrical.Trapping.Rpop = 1e-8;"},
       "setting for required parameter 'Bulk.Electrical.Trapping.Rdep' not found",
       "",
       {true, 1e15, 1e-8, -7.0}},
      {"a density above its range warns and is kept",
       {"Bulk.Electrical.Trapping.Enable = 1;", "Bulk.Electrical.Trapping.Ntrap = 1e21;",
        "Bulk.Electrical.Trapping.Rpop = 1e-8;", "Bulk.Electrical.Trapping.Rdep = 2e-9;"},
       "",
       "Bulk.Electrical.Trapping.Ntrap outside recommended value range (0.000000e+00 to 1.000000e+20)",
       {true, 1e21, 1e-8, 2e-9}},
      {"a negative rate",
       {"Bulk.Electrical.Trapping.Enable = 1;", "Bulk.Electrical.Trapping.Ntrap = 1e15;",
        "Bulk.Electrical.Trapping.Rpop = -1;"},
       "Bulk.Electrical.Trapping.Rpop must be greater than zero",
       "",
       {true, 1e15, -7.0, -7.0}},
      {"the switch is 0 or 1",
       {"Bulk.Electrical.Trapping.Enable = 2;"},
       "parameter Bulk.Electrical.Trapping.Enable must be 1 or 0",
       "",
       {true, -7.0, -7.0, -7.0}},
      {"an alias names the group",
       {"Bulk.Electrical.Trapping.simplename = 'Traps';", "Traps.Enable = 1;", "Traps.Ntrap = 1;",
        "Traps.Rpop = 2;", "Traps.Rdep = 3;"},
       "",
       "",
       {true, 1.0, 2.0, 3.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    // An ASSERT inside a helper returns from that helper only; this wrapper stops the test as
    // well, so no read runs on half-parsed settings.
    ASSERT_NO_FATAL_FAILURE(ParseLines(settings, c.lines));
    // The switch starts as true because a missing key must give false: the first case passes only
    // if the reader writes the field.
    TrappingSettings trapping{true, -7.0, -7.0, -7.0};
    const ErrorClass status = settings.ReadTrapping(kTrapping, trapping);
    EXPECT_EQ(FirstError(status), c.error);
    // The empty string counts too: a case without expected warnings fails as soon as the reader
    // adds one.
    EXPECT_EQ(AllWarnings(status), c.warnings);
    EXPECT_EQ(trapping.enable, c.expected.enable);
    EXPECT_EQ(trapping.Ntrap, c.expected.Ntrap);
    EXPECT_EQ(trapping.Rpop, c.expected.Rpop);
    EXPECT_EQ(trapping.Rdep, c.expected.Rdep);
  }
}

// Status and record travel together because a failed read is checked on both: the message, and the
// fields that were filled before it.
struct InterfaceRead {
  ErrorClass status;
  SurfaceSettings surface;
};

InterfaceRead ReadOneInterface(const std::vector<std::string>& lines) {
  SettingsClass settings;
  // Set by hand because only one group is read here; no translation runs that would take the
  // temperature from the settings.
  settings.temperature = 300.0;
  ParseLines(settings, lines);
  InterfaceRead read;
  // Only these three fields get a marker. The switch keeps the record's initial value, and the
  // case without an Enable key expects false.
  read.surface.currentTransportModel = -7;
  read.surface.recombinationModel = -7;
  read.surface.charge = -7.0;
  read.status = settings.ReadInterface(kInterface, read.surface);
  return read;
}

// The transport model is read before the recombination model: with 'tunnel' the valid 'off' that
// follows is not reached and stays -7. A missing transport key is no error and gives kIdeal,
// whereas a missing recombination key is one.
TEST(ReadInterfaceTest, EnableDecidesWhatIsRead) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::string error;
    bool enable;
    int transportModel;
    int recombinationModel;
  };
  const std::string prefix = std::string(kInterface);
  const Case cases[] = {
      {"the switch is required",
       {},
       "setting for required parameter '" + prefix + ".Enable' not found",
       false,
       -7,
       -7},
      {"a disabled interface needs no transport or recombination keys",
       {prefix + ".Enable = 0;"},
       "",
       false,
       -7,
       -7},
      {"an invalid transport model stops before the recombination",
       {prefix + ".Enable = 1;", prefix + ".CurrentTransportModel = 'tunnel';",
        prefix + ".RecombinationModel = 'off';"},
       "current transport model 'tunnel' not supported",
       true,
       -7,
       -7},
      {"an enabled interface needs its recombination model",
       {prefix + ".Enable = 1;"},
       "setting for required parameter '" + prefix + ".RecombinationModel' not found",
       true,
       SurfaceSettings::kIdeal,
       -7},
      {"an enabled interface reads both parts",
       {prefix + ".Enable = 1;", prefix + ".RecombinationModel = 'off';"},
       "",
       true,
       SurfaceSettings::kIdeal,
       SurfaceSettings::kOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const InterfaceRead read = ReadOneInterface(c.lines);
    EXPECT_EQ(FirstError(read.status), c.error);
    EXPECT_EQ(read.surface.enable, c.enable);
    EXPECT_EQ(read.surface.currentTransportModel, c.transportModel);
    EXPECT_EQ(read.surface.recombinationModel, c.recombinationModel);
  }
}

// The Charge key is entered as 1e12 and the field is preset to -7, yet 0 is expected, so the
// reader has to write the zero rather than skip the field.
TEST(ReadInterfaceTest, ReadsTheTwoSidedRecombinationWithoutCharge) {
  const std::string prefix = std::string(kInterface);
  const InterfaceRead read = ReadOneInterface(
      {prefix + ".Enable = 1;", prefix + ".CurrentTransportModel = 'MS';",
       prefix + ".BarrierHeightType = 'from workfunction';", prefix + ".RecombinationModel = 'Dit-sigma';",
       prefix + ".Dit = 1e10;", prefix + ".Et_Ei = 0;", prefix + ".sigmanA = 1e-15;",
       prefix + ".sigmapA = 1e-16;", prefix + ".sigmanB = 2e-15;", prefix + ".sigmapB = 2e-16;",
       prefix + ".Charge = 1e12;"});
  ASSERT_FALSE(read.status.hasErrors) << FirstError(read.status);
  EXPECT_EQ(read.surface.currentTransportModel, SurfaceSettings::kBarrier);
  EXPECT_EQ(read.surface.recombinationModel, SurfaceSettings::kDitSigma);  // the interface keeps its states
  EXPECT_EQ(read.surface.sigmanB, 2e-15);
  EXPECT_EQ(read.surface.charge, 0.0);
}

// The keys exist only under the alias while the reader is called with the original path, so the
// switch, the transport part and the recombination part must each resolve it. The four velocities
// differ, so SpB = 4 also shows that no neighbour was taken.
TEST(ReadInterfaceTest, FollowsTheAliasForEveryPart) {
  const InterfaceRead read = ReadOneInterface(
      {std::string(kInterface) + ".simplename = 'Emitter.Interface';", "Emitter.Interface.Enable = 1;",
       "Emitter.Interface.CurrentTransportModel = 'ohmic';", "Emitter.Interface.RecombinationModel = 'S';",
       "Emitter.Interface.SnA = 1;", "Emitter.Interface.SpA = 2;", "Emitter.Interface.SnB = 3;",
       "Emitter.Interface.SpB = 4;", "Emitter.Interface.Et_Ei = 0;"});
  ASSERT_FALSE(read.status.hasErrors) << FirstError(read.status);
  EXPECT_TRUE(read.surface.enable);
  EXPECT_EQ(read.surface.currentTransportModel, SurfaceSettings::kIdeal);
  EXPECT_EQ(read.surface.recombinationModel, SurfaceSettings::kS);
  EXPECT_EQ(read.surface.SpB, 4.0);
}

}  // namespace
