/*
 * Runs SettingsClass::TranslateSyntax on generic settings and checks the feature records and
 * solver members it fills. Lines come from fixture files or from small builders joined onto a base
 * device, ParseLines puts them into the settings map, and the translation turns the map into
 * arrays of features. When a key occurs twice the later line wins, which the cases use to change
 * one value of a complete feature. Results are compared as a whole through DescribeModel or member
 * by member. The last tests translate one object twice to fix what the featuresAllocated flag and
 * FreeFeatures change.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/DescribeModel.h"
#include "device/DopingSettings.h"
#include "device/GenericSyntaxFixture.h"
#include "device/RecombinationSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

std::string FixturePath(const std::string& name) {
  return std::string(KELVOR_TEST_DATA_DIR) + "/device/" + name;
}

// A file that cannot be opened gives an empty string instead of an error, so a missing fixture
// shows up as a failed comparison in the caller.
std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Reads the fixture settings file as the program would and translates it.
ErrorClass TranslateFixture(SettingsClass& s, const std::string& name) {
  // ReadSettingsFile takes no argument and finds its file through this member, so it has to be set
  // first.
  s.settingsFile = FixturePath(name);
  ErrorClass status = s.ReadSettingsFile();
  // The translation needs a filled map, so it is skipped after a failed read. Merging keeps the
  // messages of both steps in one status for the caller to compare.
  if (!status.hasErrors) status.Merge(s.TranslateSyntax());
  return status;
}

struct FixtureCase {
  const char* settings;  // fixture settings file
  const char* expected;  // expected description
  const char* warnings;  // all warnings of the translation, joined by "\n"
};

// Each fixture gives exactly one warning, and the whole warning text is compared, so an additional
// warning fails the test just as a lost one does.
TEST(TranslateGenericSyntax, FixturesTranslateToTheirExpectedDescription) {
  const FixtureCase cases[] = {
      {"Generic1D.m", "Generic1D.txt",
       "MetalFeature(2).Optical.ShadingFraction has no effect in a one-dimensional device: metal shades the "
       "light in 2-D and 3-D only (in 1-D, Optical.ScaleGeneration can take the shading into account)"},
      {"Generic2D.m", "Generic2D.txt",
       "'ContactFeature(3).Electrical.ContactResistivity' will be deprecated soon, use "
       "'ContactFeature(3).OhmicResistivity' instead"},
      {"Generic3D.m", "Generic3D.txt",
       "feature geometry parameter 'Repetitions' is deprecated, use 'RepetitionsX', 'RepetitionsY' and "
       "'RepetitionsZ' instead"},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.settings);
    SettingsClass s;
    const ErrorClass status = TranslateFixture(s, c.settings);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(AllWarnings(status), c.warnings);
    // The complete description is compared as text. A deliberate change of DescribeModel's output
    // needs the expected .txt files changed with it.
    EXPECT_EQ(DescribeModel(s), ReadText(FixturePath(c.expected)));
  }
}

// The keys of complete features with the number `id` (full shapes, lumped non-conducting skin).
Lines Skin(int id, const std::string& name = "skin") {
  // The number becomes part of every key, so 3 gives SkinFeature(3).Name and so on. The name is
  // pasted between single quotes as it is and must not contain a quote itself.
  const std::string g = "SkinFeature(" + std::to_string(id) + ").";
  return {g + "Name = '" + name + "';", g + "Geometry.Plane = 'front';", g + "Geometry.Shape = 'full';",
          g + "ElectricalModelType = 'lumped';", g + "Lumped.Electrical.RsheetEnable = 0;"};
}
// Name, plane and shape are enough for a contact: the two-dimensional base device translates
// without errors with just these keys.
Lines Contact(int id, const std::string& name = "contact") {
  const std::string g = "ContactFeature(" + std::to_string(id) + ").";
  return {g + "Name = '" + name + "';", g + "Geometry.Plane = 'rear';", g + "Geometry.Shape = 'full';"};
}
// The sheet resistance and the polarity are there because the base device requires both of a
// metal; leaving either out is an error that the tests below check.
Lines Metal(int id, const std::string& name = "metal", const std::string& polarity = "p-type") {
  const std::string g = "MetalFeature(" + std::to_string(id) + ").";
  return {g + "Name = '" + name + "';", g + "Geometry.Plane = 'rear';", g + "Geometry.Shape = 'full';",
          g + "Electrical.Rsheet = 0.001;", g + "Electrical.Polarity = '" + polarity + "';"};
}
// A pad needs a contact resistivity where a metal needs a sheet resistance; the polarity is
// required in both.
Lines Pad(int id, const std::string& name = "pad", const std::string& polarity = "p-type") {
  const std::string g = "PadFeature(" + std::to_string(id) + ").";
  return {g + "Name = '" + name + "';", g + "Geometry.Plane = 'rear';", g + "Geometry.Shape = 'full';",
          g + "Electrical.ContactResistivity = 1e-3;", g + "Electrical.Polarity = '" + polarity + "';"};
}

// The object is not reset, so lines given to an object that was used before add to or replace what
// it holds. The returned status covers the translation only, not the parsing.
ErrorClass Translate(SettingsClass& s, const Lines& lines) {
  ParseLines(s, lines);
  return s.TranslateSyntax();
}

// The type must match in full: neither the shortened 'semiconductor' nor the capitalised 'Ohmic
// device' is accepted. A refused text leaves the device type at kSemiconductorDevice.
TEST(TranslateGenericSyntax, DeviceTypes) {
  struct Case {
    const char* type;
    int code;
    const char* error;
  };
  const Case cases[] = {
      {"semiconductor device", SolverSettings::kSemiconductorDevice, ""},
      {"semiconductor", SolverSettings::kSemiconductorDevice,
       "invalid setting 'semiconductor' for Domain.DeviceType"},
      {"Ohmic device", SolverSettings::kSemiconductorDevice,
       "invalid setting 'Ohmic device' for Domain.DeviceType"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SettingsClass s;
    Lines lines = kDevice1D;
    // Replaces the line in place and so relies on the device type being entry 1 of the base
    // device.
    lines[1] = std::string("Domain.DeviceType = '") + c.type + "';";
    EXPECT_EQ(FirstError(Translate(s, lines)), c.error);
    EXPECT_EQ(s.deviceType, c.code);
  }
}

TEST(TranslateGenericSyntax, RecordsFollowTheFeatureNumbersInAscendingOrder) {
  SettingsClass s;
  // The keys sort as text, so the map holds SkinFeature(10) before SkinFeature(3); the records
  // follow the numbers.
  const ErrorClass status =
      Translate(s, Join(Join(Join(kDevice1D, Skin(3, "three")), Skin(10, "ten")), Skin(1, "one")));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // The list of numbers and the array of records run in parallel: entry 2 is number 10 here, and
  // record 2 is the skin named "ten".
  EXPECT_EQ(s.skinFeatureIds, (std::vector<std::int32_t>{1, 3, 10}));
  ASSERT_EQ(s.nSkinFeatures, 3);
  ASSERT_EQ(s.skinFeatures.size(), 3u);
  EXPECT_EQ(s.skinFeatures[0].name, "one");
  EXPECT_EQ(s.skinFeatures[1].name, "three");
  EXPECT_EQ(s.skinFeatures[2].name, "ten");
  // A kind of feature without any key gives a count of 0 and an empty array, not an error.
  EXPECT_EQ(s.nPadFeatures, 0);
  EXPECT_TRUE(s.padFeatures.empty());
}

TEST(TranslateGenericSyntax, AKeyIsFiledUnderTheNumberBehindItsOwnGroup) {
  SettingsClass s;
  // Another group in front of the skin group must not decide the skin number (2 here).
  const ErrorClass status =
      Translate(s, Join(Join(kDevice1D, Skin(1)), {"Notes.Item(2).SkinFeature(1).Text = 'x';"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // If the first bracketed number of the key were taken, the 2 of Item(2) would enter this list as
  // a second skin.
  EXPECT_EQ(s.skinFeatureIds, std::vector<std::int32_t>{1});
}

// A number has one accepted spelling. 01 and +2 would convert to valid integers but are refused,
// since otherwise two spellings could name one feature. 99999999999 is all digits but does not fit
// the 32-bit numbers of the id lists.
TEST(TranslateGenericSyntax, AMalformedFeatureKeyIsAnErrorNamingTheKey) {
  struct Case {
    const char* key;
    const char* group;
  };
  const Case cases[] = {
      {"SkinFeature(x).Name", "SkinFeature("},
      {"SkinFeature(1.Name", "SkinFeature("},
      {"ContactFeature().Name", "ContactFeature("},
      {"MetalFeature(01).Name", "MetalFeature("},
      {"PadFeature(+2).Name", "PadFeature("},
      {"SkinFeature(1x).Name", "SkinFeature("},
      {"SkinFeature(99999999999).Name", "SkinFeature("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, Join(kDevice1D, {std::string(c.key) + " = 'a';"}))),
              std::string("the setting '") + c.key + "' does not give a feature number between '" + c.group +
                  "' and ')'");
  }
}

// The rule covers the four kinds of feature and any place in the name: in the middle, at the end,
// or as the whole name.
TEST(TranslateGenericSyntax, FeatureNamesMustNotContainASlash) {
  const Lines cases[] = {Skin(1, "front/left"), Contact(1, "a/b"), Metal(1, "/"), Pad(1, "pad/")};
  for (const Lines& feature : cases) {
    // The first line of each builder is the Name line, so the trace shows the refused name.
    SCOPED_TRACE(feature.front());
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, Join(kDevice2D, feature))), "a feature name must not contain '/'");
  }
}

// Only the exact lower-case words pass: 'N-type' and the short 'p' are refused, and the message
// tells metal and pad apart. A missing polarity is reported as a missing key instead.
TEST(TranslateGenericSyntax, MetalAndPadPolarities) {
  struct Case {
    Lines lines;
    const char* error;
  };
  const Case cases[] = {
      {Metal(1, "m", "N-type"), "invalid setting 'N-type' for metal feature polarity"},
      {Pad(1, "p", "p"), "invalid setting 'p' for pad feature polarity"},
      {{"MetalFeature(1).Name = 'm';", "MetalFeature(1).Geometry.Plane = 'rear';",
        "MetalFeature(1).Geometry.Shape = 'full';", "MetalFeature(1).Electrical.Rsheet = 0.001;"},
       "setting for required parameter 'MetalFeature(1).Electrical.Polarity' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, Join(kDevice2D, c.lines))), c.error);
  }
  // The two features get opposite polarities, so a value stored in the wrong array would show.
  // Pads use the same polarity codes as metals.
  SettingsClass s;
  const ErrorClass status =
      Translate(s, Join(Join(kDevice2D, Metal(1, "m", "n-type")), Pad(1, "p", "p-type")));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(s.metalFeatures[0].polarity, MetalFeatureSettings::kNType);
  EXPECT_EQ(s.padFeatures[0].polarity, MetalFeatureSettings::kPType);
}

// Switching the sheet resistance map on makes its file required even though the plain value is
// present. A shading fraction outside 0 to 1 stops the translation, although its message has the
// wording of a range warning.
TEST(TranslateGenericSyntax, FiniteDifferenceMetalsAndPads) {
  struct Case {
    const char* why;
    Lines lines;
    const char* error;
  };
  const Case cases[] = {
      {"metal without a sheet resistance",
       {"MetalFeature(1).Name = 'm';", "MetalFeature(1).Geometry.Plane = 'rear';",
        "MetalFeature(1).Geometry.Shape = 'full';", "MetalFeature(1).Electrical.Polarity = 'p-type';"},
       "setting for required parameter 'MetalFeature(1).Electrical.Rsheet' not found"},
      {"metal map without its file", Join(Metal(1), {"MetalFeature(1).Electrical.RsheetMapEnable = 1;"}),
       "setting for required parameter 'MetalFeature(1).Electrical.RsheetFile' not found"},
      {"pad without a contact resistivity",
       {"PadFeature(1).Name = 'p';", "PadFeature(1).Geometry.Plane = 'rear';",
        "PadFeature(1).Geometry.Shape = 'full';", "PadFeature(1).Electrical.Polarity = 'p-type';"},
       "setting for required parameter 'PadFeature(1).Electrical.ContactResistivity' not found"},
      {"pad contact resistivity negative",
       Join(Pad(1), {"PadFeature(1).Electrical.ContactResistivity = -1;"}),
       "PadFeature(1).Electrical.ContactResistivity must be greater than zero"},
      {"shading fraction above 1", Join(Metal(1), {"MetalFeature(1).Optical.ShadingFraction = 1.5;"}),
       "MetalFeature(1).Optical.ShadingFraction outside recommended value range (0.000000e+00 to "
       "1.000000e+00)"},
      {"pad shading fraction below 0", Join(Pad(1), {"PadFeature(1).Optical.ShadingFraction = -0.1;"}),
       "PadFeature(1).Optical.ShadingFraction outside recommended value range (0.000000e+00 to "
       "1.000000e+00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, Join(kDevice2D, c.lines))), c.error);
  }
}

TEST(TranslateGenericSyntax, ConstantPotentialMetalsReadNoSheetAndNoPads) {
  SettingsClass s;
  Lines lines = kDevice2D;
  // Relies on the metal model being the last line of the base device; a line added behind it there
  // would be overwritten here instead.
  lines.back() = "Solver.Electrical.MetalModelType = 'constant-potential';";
  // Neither the metal's missing sheet resistance nor the incomplete pad is looked at.
  const ErrorClass status = Translate(
      s, Join(lines, {"MetalFeature(1).Name = 'm';", "MetalFeature(1).Geometry.Plane = 'rear';",
                      "MetalFeature(1).Geometry.Shape = 'full';",
                      "MetalFeature(1).Electrical.Polarity = 'p-type';", "PadFeature(1).Name = 'p';"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // The pad number is still discovered, but no record is built for it. The id list can therefore
  // be longer than the count and must not be used to index the pad array.
  EXPECT_EQ(s.padFeatureIds, std::vector<std::int32_t>{1});
  EXPECT_EQ(s.nPadFeatures, 0);
  EXPECT_TRUE(s.padFeatures.empty());
  ASSERT_EQ(s.metalFeatures.size(), 1u);
  // These are the values of a metal whose keys are absent: full shading and no sheet resistance.
  EXPECT_EQ(s.metalFeatures[0].shadingFraction, 1.0);
  EXPECT_EQ(s.metalFeatures[0].rsheet, 0.0);
}

TEST(TranslateGenericSyntax, AnOhmicDeviceNeedsNoModelTypeAndNoMetalPolarity) {
  SettingsClass s;
  Lines lines = kDevice2D;
  lines[1] = "Domain.DeviceType = 'ohmic device';";
  // Entry 7 is replaced by position, like entry 1 above. The 'user' step size takes its voltages
  // from the VtermUserSteps line added next.
  lines[7] = "Solver.JVCurve.VtermStepSize = 'user';";
  lines.push_back("Solver.JVCurve.VtermUserSteps = [0 0.1];");
  const ErrorClass status = Translate(
      s,
      Join(lines,
           {"SkinFeature(1).Name = 's';", "SkinFeature(1).Geometry.Plane = 'front';",
            "SkinFeature(1).Geometry.Shape = 'full';", "SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;",
            "SkinFeature(1).Lumped.Electrical.Rsheet = 20;", "MetalFeature(1).Name = 'm';",
            "MetalFeature(1).Geometry.Plane = 'front';", "MetalFeature(1).Geometry.Shape = 'full';",
            "MetalFeature(1).Electrical.Rsheet = 0.002;", "MetalFeature(1).Electrical.Polarity = 'bad';"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(s.deviceType, SolverSettings::kOhmicDevice);
  // The polarity 'bad' is not even looked at in an ohmic device, which gives its metals the n-type
  // code.
  EXPECT_EQ(s.metalFeatures[0].polarity, MetalFeatureSettings::kNType);
  const SkinFeatureSettings& skin = s.skinFeatures[0];
  // No ElectricalModelType was given: an ohmic skin is lumped, and its recombination is set to an
  // effective velocity of zero.
  EXPECT_EQ(skin.electricalModel, SkinFeatureSettings::kLumped);
  EXPECT_EQ(skin.lumped.contactedRecombination.modelType, SurfaceRecombinationSettings::kSeff);
  EXPECT_EQ(skin.lumped.nonContactedRecombination.seff, 0.0);
}

TEST(TranslateGenericSyntax, ASemiconductorSkinIsOneDimensional) {
  SettingsClass s;
  // A skin device reads no domain group: its single dimension makes the skin geometry the plane
  // alone, without a shape.
  const ErrorClass status = Translate(
      s, {"Syntax = 'generic';", "Domain.DeviceType = 'semiconductor skin';", "Thermal.T = 300;",
          "Solver.SolutionType = 'skin single-point';", "Solver.Illumination.Enable = 0;",
          "Solver.Skin.QFPsplit = 0.6;", "Solver.Skin.Jterm = 0;", "SkinFeature(1).Name = 'skin';",
          "SkinFeature(1).Geometry.Plane = 'front';", "SkinFeature(1).ElectricalModelType = 'detailed';"});
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(s.deviceType, SolverSettings::kSemiconductorSkin);
  EXPECT_EQ(s.dimensions, 1);
  // The shape is filled in as full although no Shape key exists.
  EXPECT_EQ(s.skinFeatures[0].geometry.shape, FeatureGeometry::kFull);
  EXPECT_EQ(s.skinFeatures[0].electricalModel, SkinFeatureSettings::kDetailed);
  EXPECT_FALSE(s.multiscaleSkin);
}

TEST(TranslateGenericSyntax, ASweepPointRebuildsTheArraysWithTheNewGeometry) {
  SettingsClass s;
  const Lines contact = {"ContactFeature(2).Name = 'c';", "ContactFeature(2).Geometry.Plane = 'rear';",
                         "ContactFeature(2).Geometry.Shape = 'rectangle';",
                         "ContactFeature(2).Geometry.PositionX = 0;",
                         "ContactFeature(2).Geometry.SizeX = 40;"};
  ASSERT_FALSE(Translate(s, Join(Join(kDevice2D, contact), Metal(5))).hasErrors);
  // The flag makes the next translation reuse the records, so this sweep only works because
  // FreeFeatures runs before it. The number is written through SetNumber, without the parser.
  s.featuresAllocated = true;  // as after the start-up
  // A sweep point writes its value as a number, frees the arrays and translates again.
  s.SetNumber("ContactFeature(2).Geometry.SizeX", 60);
  s.FreeFeatures();
  const ErrorClass status = s.TranslateSyntax();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // Still one entry: the second discovery replaces the first list instead of appending to it.
  EXPECT_EQ(s.contactFeatureIds, std::vector<std::int32_t>{2});
  EXPECT_EQ(s.metalFeatureIds, std::vector<std::int32_t>{5});
  ASSERT_EQ(s.contactFeatures.size(), 1u);
  // Lengths are entered in um and held in cm: the new 60 um is 0.006, where the old 40 um would be
  // 0.004.
  EXPECT_DOUBLE_EQ(s.contactFeatures[0].geometry.sizeX, 0.006);
}

TEST(TranslateGenericSyntax, APassWithAllocatedFeaturesRefillsTheExistingRecords) {
  SettingsClass s;
  ASSERT_FALSE(Translate(s, Join(kDevice2D, Contact(2, "old"))).hasErrors);
  s.featuresAllocated = true;
  // A feature that appears now is not discovered; the known one is read again.
  ParseLines(s, {"ContactFeature(2).Name = 'new';", "ContactFeature(7).Name = 'late';"});
  const ErrorClass status = s.TranslateSyntax();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // With the flag set the id list is frozen, so feature 7, which has only a name and would be
  // incomplete, causes no error.
  EXPECT_EQ(s.contactFeatureIds, std::vector<std::int32_t>{2});
  ASSERT_EQ(s.contactFeatures.size(), 1u);
  EXPECT_EQ(s.contactFeatures[0].name, "new");
  EXPECT_TRUE(s.featuresAllocated);
}

// The shipped example must describe a complete device: the translation succeeds, and the bulk
// groups that the meshes read later are complete too.
TEST(TranslateGenericSyntax, TheShippedExampleTranslatesAndItsBulkGroupsRead) {
  SettingsClass s;
  s.settingsFile = std::string(KELVOR_SOURCE_DIR) + "/examples/BulkDarkJV1D.m";
  ErrorClass status = s.ReadSettingsFile();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // The status is replaced rather than merged, so the warning check below covers the translation
  // alone.
  status = s.TranslateSyntax();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(AllWarnings(status), "");
  EXPECT_EQ(s.dimensions, 1);
  EXPECT_EQ(s.nSkinFeatures, 2);  // the front emitter and the rear back-surface field
  EXPECT_EQ(s.nContactFeatures, 2);
  EXPECT_EQ(s.nMetalFeatures, 2);
  DopingSettings doping;
  // TranslateSyntax does not report gaps in the bulk groups, so they are read here directly with
  // the same paths the settings use.
  status = s.ReadBackgroundDoping("Bulk.Electrical.BackgroundDoping", doping);
  EXPECT_FALSE(status.hasErrors) << FirstError(status);
  RecombinationSettings recombination;
  status = s.ReadRecombination("Bulk.Electrical.Recombination", recombination);
  EXPECT_FALSE(status.hasErrors) << FirstError(status);
}

}  // namespace
