/*
 * Checks how ReadLumpedSkinOptical gives a skin feature its transmission table and facet angle:
 * copied from the global Text of the side it lies on, read from the skin's own keys, or not set at
 * all. The choice follows from the skin's plane, from the lit or detecting side and from the type
 * of that side's Text. The table's rows first put the optics into the state ReadOpticalSettings
 * would leave, then parse their lines, call the reader and compare the skin with its expected
 * source. Separate tests cover an imported Text, a bad skin index and ReadTextSettings called
 * directly with an alias.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The trailing dot belongs to the prefix, since the key names follow it directly. Names count
// skins from 1 and the vector from 0, so SkinFeature(1) goes with index 0 in the calls below.
const char* const kPrefix = "SkinFeature(1).Lumped.Optical.";

// The skin's own Text and facet angle.
const Lines kOwnText = {
    "SkinFeature(1).Lumped.Optical.Text.Type = 'XY';", "SkinFeature(1).Lumped.Optical.Text.X = [400 800];",
    "SkinFeature(1).Lumped.Optical.Text.Y = [0.8 0.9];", "SkinFeature(1).Lumped.Optical.FacetAngle = 30;"};

// A side's global Text as ReadOpticalSettings leaves it.
TextSettings GlobalText(double first) {
  TextSettings text;
  text.type = TextSettings::kGlobalLumped;
  text.global.type = ProfileInput::kXY;
  text.global.x = {300, 1200};
  // Only the first value differs between the sides, 0.91 for the front and 0.81 for the rear. A
  // skin that copied the wrong side would show it there and nowhere else.
  text.global.y = {first, 0.97};
  text.facetAngle = 54.7;
  return text;
}

// The optics as ReadOpticalSettings leaves them: front lit, rear dark, each skin its own Text.
void FrontLitLocal(SettingsClass& s) {
  s.illumination = true;
  s.opticalSettings.frontEnabled = true;
  s.opticalSettings.frontText.type = TextSettings::kLocalLumped;
}

void FrontLitGlobal(SettingsClass& s) {
  FrontLitLocal(s);
  // Has to follow FrontLitLocal: the assignment replaces the whole Text including its type. In the
  // other order the type would fall back to kLocalLumped and the skin would look for its own keys.
  s.opticalSettings.frontText = GlobalText(0.91);
}

void RearLitGlobal(SettingsClass& s) {
  // The front stays lit with a global Text as well, so a rear skin has both Texts to choose from
  // and must pick the right one.
  FrontLitGlobal(s);
  s.opticalSettings.rearEnabled = true;
  s.opticalSettings.rearText = GlobalText(0.81);
}

// Luminescence detected from `side` of a dark device.
std::function<void(SettingsClass&)> Detected(int side, int type = LuminescenceSettings::kLocalLumped) {
  // Captures by value, because the function returned here runs after side and type have gone out
  // of scope. Illumination is not switched on, so the detection side is the only reason to read a
  // Text.
  return [=](SettingsClass& s) {
    s.luminescence = true;
    s.opticalSettings.luminescenceSettings.type = type;
    s.opticalSettings.luminescenceSettings.detectionSide = side;
  };
}

void ExpectCopyOf(const SkinFeatureSettings& skin, const TextSettings& side) {
  // The skin takes the type of the profile inside the side's Text, such as kXY. side.type is a
  // different thing: it says where the Text comes from.
  EXPECT_EQ(skin.text.type, side.global.type);
  EXPECT_EQ(skin.text.x, side.global.x);
  EXPECT_EQ(skin.text.y, side.global.y);
  EXPECT_EQ(skin.facetAngle, side.facetAngle);
}

void ExpectOwnText(const SkinFeatureSettings& skin) {
  // These are the numbers of kOwnText. They share no value with GlobalText, so a skin that copied
  // the side's Text instead would fail on the table and on the angle.
  EXPECT_EQ(skin.text.x, (std::vector<double>{400, 800}));
  EXPECT_EQ(skin.text.y, (std::vector<double>{0.8, 0.9}));
  EXPECT_EQ(skin.facetAngle, 30.0);
}

void ExpectUntouched(const SkinFeatureSettings& skin) {
  // An empty table and a zero angle are what a newly resized skin holds, so they stand for a skin
  // the reader did not write to.
  EXPECT_TRUE(skin.text.x.empty());
  EXPECT_EQ(skin.facetAngle, 0.0);
}

// The plane decides which side's Text applies to the skin. The check receives the optics next to
// the skin because a copied Text has to be compared with the side as it stands after the call.
struct SkinCase {
  const char* why;
  int plane;
  std::function<void(SettingsClass&)> prepare;
  Lines lines;
  std::string error;
  std::string warning;
  std::function<void(const SkinFeatureSettings&, const OpticalSettings&)> check;
};

TEST(ReadLumpedSkinOptical, Table) {
  constexpr int kFront = FeatureGeometry::kFront;
  constexpr int kRear = FeatureGeometry::kRear;
  const auto untouched = [](const SkinFeatureSettings& skin, const OpticalSettings&) {
    ExpectUntouched(skin);
  };
  const auto own = [](const SkinFeatureSettings& skin, const OpticalSettings&) { ExpectOwnText(skin); };
  // Several rows pick lines out of kOwnText by position, so its order of type, X, Y and facet
  // angle must be kept: end() - 1 drops the angle, and indices 0 to 2 keep the table for another
  // angle. In the first row the angle is a text, which would be refused if it were read; the empty
  // error shows that a global Text makes the reader skip the skin's keys.
  const SkinCase cases[] = {
      {"front skin copies the global front Text and reads no key",
       kFront,
       FrontLitGlobal,
       {"SkinFeature(1).Lumped.Optical.FacetAngle = 'x';"},
       "",
       "",
       [](const SkinFeatureSettings& skin, const OpticalSettings& o) { ExpectCopyOf(skin, o.frontText); }},
      {"front skin reads its own Text", kFront, FrontLitLocal, kOwnText, "", "", own},
      {"own Text needs its facet angle", kFront, FrontLitLocal, Lines(kOwnText.begin(), kOwnText.end() - 1),
       "setting for required parameter 'SkinFeature(1).Lumped.Optical.FacetAngle' not found", "", nullptr},
      {"own Text missing",
       kFront,
       FrontLitLocal,
       {},
       "setting for required parameter 'SkinFeature(1).Lumped.Optical.Text.Type' not found",
       "",
       nullptr},
      // Beyond a right angle a facet faces into the cell: the refracted ray would run backwards.
      {"facet angle beyond 90 degrees",
       kFront,
       FrontLitLocal,
       {kOwnText[0], kOwnText[1], kOwnText[2], "SkinFeature(1).Lumped.Optical.FacetAngle = 120;"},
       "SkinFeature(1).Lumped.Optical.FacetAngle = 120 degrees is not a facet angle: the tilt of a texture's "
       "facets against the cell's plane lies from 0 to 90 degrees",
       "",
       nullptr},
      {"facet angle beyond 180 degrees",
       kFront,
       FrontLitLocal,
       {kOwnText[0], kOwnText[1], kOwnText[2], "SkinFeature(1).Lumped.Optical.FacetAngle = 181;"},
       "SkinFeature(1).Lumped.Optical.FacetAngle = 181 degrees is not a facet angle: the tilt of a texture's "
       "facets against the cell's plane lies from 0 to 90 degrees",
       "",
       nullptr},
      {"facet angle of a right angle",
       kFront,
       FrontLitLocal,
       {kOwnText[0], kOwnText[1], kOwnText[2], "SkinFeature(1).Lumped.Optical.FacetAngle = 90;"},
       "",
       "",
       nullptr},
      {"transmission table above 1",
       kFront,
       FrontLitLocal,
       {kOwnText[0], "SkinFeature(1).Lumped.Optical.Text.X = [280 1450];",
        "SkinFeature(1).Lumped.Optical.Text.Y = [1.5 0.96];", kOwnText[3]},
       "SkinFeature(1).Lumped.Optical.Text.Y value 1 (1.5) is not a transmission: it must lie from 0 to 1",
       "",
       nullptr},
      {"negative transmission",
       kFront,
       FrontLitLocal,
       {kOwnText[0], "SkinFeature(1).Lumped.Optical.Text.X = [280 1450];",
        "SkinFeature(1).Lumped.Optical.Text.Y = [0.9 -0.01];", kOwnText[3]},
       "SkinFeature(1).Lumped.Optical.Text.Y value 2 (-0.01) is not a transmission: it must lie from 0 to 1",
       "",
       nullptr},
      {"rear skin of a device lit from the front only", kRear, FrontLitLocal, {}, "", "", untouched},
      {"rear skin copies the rear Text, not the front one",
       kRear,
       RearLitGlobal,
       {},
       "",
       "",
       [](const SkinFeatureSettings& skin, const OpticalSettings& o) { ExpectCopyOf(skin, o.rearText); }},
      {"a side skin has no Text", FeatureGeometry::kEast, RearLitGlobal, {}, "", "", untouched},
      // Luminescence detected from the front of a dark device.
      {"detection side without its Text group reads the skin's own", kFront,
       Detected(LuminescenceSettings::kFront), kOwnText, "", "",
       [](const SkinFeatureSettings& skin, const OpticalSettings& o) {
         // On the detection side a missing Text group is no error. The type stays local-lumped,
         // which sends the reader to the skin's own keys.
         EXPECT_EQ(o.frontText.type, TextSettings::kLocalLumped);
         ExpectOwnText(skin);
       }},
      {"detection side without any Text",
       kFront,
       Detected(LuminescenceSettings::kFront),
       {},
       "setting for required parameter 'SkinFeature(1).Lumped.Optical.Text.Type' not found",
       "",
       nullptr},
      {"detection side with a global Text group",
       kFront,
       Detected(LuminescenceSettings::kFront),
       {"Optical.TextZ.FrontText.Type = 'global-lumped';", "Optical.TextZ.FrontText.Global.Type = 'const';",
        "Optical.TextZ.FrontText.Global.Const = 0.9;", "Optical.TextZ.FrontText.Global.FacetAngle = 45;"},
       "",
       "",
       [](const SkinFeatureSettings& skin, const OpticalSettings& o) {
         // Here the prepared optics hold no front Text, so the group must have been read during
         // the skin call itself, before its 0.9 and 45 degrees were copied to the skin.
         EXPECT_EQ(o.frontText.type, TextSettings::kGlobalLumped);
         EXPECT_EQ(skin.text.y, (std::vector<double>{0.9}));
         EXPECT_EQ(skin.facetAngle, 45.0);
       }},
      {"detection side with a bad Text group",
       kFront,
       Detected(LuminescenceSettings::kFront),
       {"Optical.TextZ.FrontText.Type = 'none';"},
       "invalid setting 'none' for Optical.TextZ.FrontText.Type",
       "",
       nullptr},
      {"detection from the rear leaves a front skin alone",
       kFront,
       Detected(LuminescenceSettings::kRear),
       {},
       "",
       "",
       untouched},
      {"detection from the rear reads the rear skin", kRear, Detected(LuminescenceSettings::kRear), kOwnText,
       "", "", own},
      {"ray-traced luminescence", kFront,
       Detected(LuminescenceSettings::kFront, LuminescenceSettings::kLocalRaytracing), kOwnText,
       "raytracing requires detailed optical skin properties", "", untouched},
      {"ray-traced convolution",
       kRear,
       Detected(LuminescenceSettings::kFront, LuminescenceSettings::kLocalRaytracingGlobalConvolution),
       {},
       "raytracing requires detailed optical skin properties",
       "",
       nullptr},
      {"full ray tracing",
       kRear,
       Detected(LuminescenceSettings::kFront, LuminescenceSettings::kRaytracingFull),
       {},
       "raytracing requires detailed optical skin properties",
       "",
       nullptr},
      {"lumped convolution is lumped", kFront,
       Detected(LuminescenceSettings::kFront, LuminescenceSettings::kLocalLumpedGlobalConvolution), kOwnText,
       "", "", own},
      {"alias of the skin's group",
       kFront,
       FrontLitLocal,
       {"SkinFeature(1).Lumped.Optical.simplename = 'Front.Lumped.Optical';",
        "Front.Lumped.Optical.Text.Type = 'const';", "Front.Lumped.Optical.Text.Const = 0.7;",
        "Front.Lumped.Optical.FacetAngle = 10;"},
       "",
       "",
       [](const SkinFeatureSettings& skin, const OpticalSettings&) {
         // The simplename sends the reader to the alias group: 0.7 and 10 degrees stand under
         // Front.Lumped.Optical, although the call passes kPrefix.
         EXPECT_EQ(skin.text.y, (std::vector<double>{0.7}));
         EXPECT_EQ(skin.facetAngle, 10.0);
       }},
  };
  for (const SkinCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    c.prepare(s);
    // The skin must exist before its plane can be set, and index 0 would be out of range for an
    // empty vector.
    s.skinFeatures.resize(1);
    s.skinFeatures[0].geometry.plane = c.plane;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, c.lines));
    const ErrorClass status = s.ReadLumpedSkinOptical(0, kPrefix);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
    // Also runs after an error: the first ray-tracing row expects the refusal and, besides, a skin
    // that was left untouched.
    if (c.check) c.check(s.skinFeatures[0], s.opticalSettings);
  }
}

TEST(ReadLumpedSkinOptical, ImportedTextIsCopiedOnTheDetectionSide) {
  SettingsClass s;
  // Detected returns a function; the second pair of parentheses applies it to s.
  Detected(LuminescenceSettings::kFront)(s);
  // A reference, so the changes below reach s and the state after the call can be read through the
  // same name.
  OpticalSettings& o = s.opticalSettings;
  // Both flags and the Text are set by hand to stand for an import that has already taken place.
  // They must be in place before the skin is read.
  o.raylumeDefined = true;
  o.importedTextZFront = true;
  o.frontText = GlobalText(0.93);
  o.frontText.type = TextSettings::kLocalLumped;  // the import makes it global here
  s.skinFeatures.resize(1);
  // Even a present Text group is not read: the file's Text is the one used.
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"Optical.TextZ.FrontText.Type = 'none';"}));
  const ErrorClass status = s.ReadLumpedSkinOptical(0, kPrefix);
  // The table shows that a Type of 'none' is refused when the group is read, so an empty error
  // means it was passed over.
  EXPECT_EQ(FirstError(status), "");
  EXPECT_EQ(o.frontText.type, TextSettings::kGlobalLumped);
  ExpectCopyOf(s.skinFeatures[0], o.frontText);
}

TEST(ReadLumpedSkinOptical, SkinIndexOutOfRange) {
  SettingsClass s;
  FrontLitLocal(s);
  s.skinFeatures.resize(1);
  // With one skin, index 0 is the only valid one; -1 and 1 lie directly on either side of it. Both
  // must end in an error before the vector is accessed, since indexing it out of range is
  // undefined.
  for (const int index : {-1, 1}) {
    SCOPED_TRACE(index);
    const ErrorClass status = s.ReadLumpedSkinOptical(index, kPrefix);
    EXPECT_EQ(FirstError(status), "internal: skin feature index " + std::to_string(index) +
                                      " out of range for SkinFeature(1).Lumped.Optical.");
  }
}

TEST(ReadTextSettings, FollowsTheSimpleName) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"Optical.TextZ.FrontText.simplename = 'FrontText';", "FrontText.Type = 'global-lumped';",
                     "FrontText.Global.Type = 'const';", "FrontText.Global.Const = 0.95;",
                     "FrontText.Global.FacetAngle = 60;"}));
  // The same record goes through the three reads below, so a value that a later read refuses to
  // store can be told from the one stored before.
  TextSettings text;
  ErrorClass status = s.ReadTextSettings(text, "Optical.TextZ.FrontText");
  EXPECT_EQ(FirstError(status), "");
  EXPECT_EQ(AllWarnings(status), "");
  EXPECT_EQ(text.type, TextSettings::kGlobalLumped);
  EXPECT_EQ(text.global.y, (std::vector<double>{0.95}));
  EXPECT_EQ(text.facetAngle, 60.0);

  // The refusals name the keys as written.
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"FrontText.Global.FacetAngle = 200;"}));
  // The second ParseLines on the same object replaces one key and leaves the others in place, so
  // the group is still complete and the angle is its only fault.
  status = s.ReadTextSettings(text, "Optical.TextZ.FrontText");
  EXPECT_EQ(FirstError(status),
            "FrontText.Global.FacetAngle = 200 degrees is not a facet angle: the tilt of a texture's facets "
            "against the cell's plane lies from 0 to 90 degrees");
  // The refused 200 was not stored: the 60 of the first read is still there.
  EXPECT_EQ(text.facetAngle, 60.0);
  // The angle goes back to a valid 60 together with the bad constant. With both at fault, the
  // first error would depend on which of them is checked first.
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"FrontText.Global.FacetAngle = 60;", "FrontText.Global.Const = 1.01;"}));
  status = s.ReadTextSettings(text, "Optical.TextZ.FrontText");
  EXPECT_EQ(FirstError(status),
            "FrontText.Global.Const = 1.01 is not a transmission: it must lie from 0 to 1");
}

}  // namespace
