/*
 * Reads a single skin, or the J0 reference settings of the solver, from parsed lines and checks
 * the stored values, the first error and the warnings. SetOneSkin comes first, since the reader
 * writes into an array element that has to exist and depends on the thickness, the plane and the
 * transport model; ParseLines and the read follow. Part of the result lands outside the skin, in
 * the groove list and in flags such as multiscaleSkin, tunnelContact and j0SkinPresent. As these
 * members of SettingsClass outlast a read, the table tests build a new object for each case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "device/GenericSyntaxFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

using Transport = ElectricalModelSettings;

// These prefixes end in a point, as the readers expect them, while the group name and the alias
// that come out of the read are written without it.
const std::string kSkin = "SkinFeature(1).";
const std::string kLumped = "SkinFeature(1).Lumped.Electrical.";

// One skin, number 1, on `plane` of a device 180 um thick with the electrical model on.
void SetOneSkin(SettingsClass& s, int plane, int transport = Transport::kQuasiNeutral) {
  s.electricalEnabled = true;
  s.bulkCarrierTransport = transport;
  s.dimensions = 2;
  // In centimetres; the groove tests calculate their heights from this thickness.
  s.wz = 0.018;
  s.skinFeatureIds = {1};
  // The next line writes to element 0, so the array has to be allocated by then, and the ids are
  // filled in before that. Skin number 1 sits at index 0.
  s.AllocateFeatures(SettingsClass::FeatureFamily::kSkin);
  s.skinFeatures[0].geometry.plane = plane;
}

// A lumped skin without sheet conduction: the fewest keys a skin can have.
const Lines kPlainLumped = {"SkinFeature(1).ElectricalModelType = 'lumped';",
                            "SkinFeature(1).Lumped.Electrical.RsheetEnable = 0;"};

// A conducting n-type lumped skin.
const Lines kConducting = {"SkinFeature(1).ElectricalModelType = 'lumped';",
                           "SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;",
                           "SkinFeature(1).Lumped.Electrical.Rsheet = 100;",
                           "SkinFeature(1).Lumped.Electrical.ConductionType = 'n-type';"};

// When a skin is given directly in its numbered group, the reader enters that group as its own
// simplename. The alias can then be looked up in the same way for numbered and for named groups.
TEST(ReadSkinFeature, TheGenericGroupBecomesItsOwnAlias) {
  SettingsClass s;
  SetOneSkin(s, FeatureGeometry::kFront);
  // A fatal failure inside ParseLines leaves just that function. The macro stops the test as well,
  // so the read does not run on lines that were parsed in part.
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, kPlainLumped));
  const ErrorClass status = s.ReadSkinFeature(0, kSkin);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  std::string alias;
  ASSERT_FALSE(s.GetString("SkinFeature(1).simplename", alias).hasErrors);
  EXPECT_EQ(alias, "SkinFeature(1)");
  EXPECT_EQ(s.skinFeatures[0].groupName, "SkinFeature(1)");
}

TEST(ReadSkinFeature, ASimpleGroupIsReadAndLinkedFromTheNumberedGroup) {
  SettingsClass s;
  SetOneSkin(s, FeatureGeometry::kFront);
  ASSERT_NO_FATAL_FAILURE(ParseLines(
      s, {"FullFrontSkin.ElectricalModelType = 'lumped';",
          "FullFrontSkin.Lumped.Electrical.RsheetEnable = 1;", "FullFrontSkin.Lumped.Electrical.Rsheet = 75;",
          "FullFrontSkin.Lumped.Electrical.ConductionType = 'p-type';"}));
  // The index and the prefix are independent arguments: the keys come from FullFrontSkin, and the
  // result goes to element 0, that is to skin number 1. The link from the numbered group back to
  // the name is made by the read.
  const ErrorClass status = s.ReadSkinFeature(0, "FullFrontSkin.");
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  std::string alias;
  ASSERT_FALSE(s.GetString("SkinFeature(1).simplename", alias).hasErrors);
  EXPECT_EQ(alias, "FullFrontSkin");
  EXPECT_EQ(s.skinFeatures[0].groupName, "FullFrontSkin");
  EXPECT_DOUBLE_EQ(s.skinFeatures[0].lumped.rsheet, 75.0);
  // The sign follows from the conduction type: -1 for p-type, 1 for n-type and 0 for a skin
  // without sheet conduction.
  EXPECT_EQ(s.skinFeatures[0].majoritySign, -1);
}

TEST(ReadSkinFeature, AnEntryAliasOfTheWholeGroupIsFollowed) {
  SettingsClass s;
  SetOneSkin(s, FeatureGeometry::kFront);
  // The entry alias is the prefix with ".simplename" appended, point and all.
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"SkinFeature(1)..simplename = 'Emitter';", "Emitter.ElectricalModelType = 'lumped';",
                     "Emitter.Lumped.Electrical.RsheetEnable = 0;"}));
  const ErrorClass status = s.ReadSkinFeature(0, kSkin);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // The stored name is that of the group the keys were taken from, not that of the numbered group
  // through which the read began.
  EXPECT_EQ(s.skinFeatures[0].groupName, "Emitter");
}

// With one skin in the array, 1 is the first index past the end and -1 lies before the start. No
// lines are parsed here, so the index must be checked before any key is looked up; otherwise a
// message about a missing key would come first. The message repeats the prefix as passed, with its
// final point.
TEST(ReadSkinFeature, AnIndexOutsideTheSkinArrayIsAnInternalError) {
  SettingsClass s;
  SetOneSkin(s, FeatureGeometry::kFront);
  EXPECT_EQ(FirstError(s.ReadSkinFeature(1, kSkin)),
            "internal: skin feature index 1 out of range for SkinFeature(1).");
  EXPECT_EQ(FirstError(s.ReadLumpedSkinElectrical(-1, kLumped)),
            "internal: skin feature index -1 out of range for SkinFeature(1).Lumped.Electrical.");
}

// The depths are what the settings must hold after the read, also in a case with an error, since a
// groove can have been added before the error arises.
struct GrooveCase {
  const char* why;
  int plane;
  Lines lines;
  const char* error;
  std::vector<double> depths;  // cm
};

TEST(ReadSkinFeature, GroovesAddTheHeightOfTheirBottomAboveTheRear) {
  const Lines groove20 = {"SkinFeature(1).Groove.Enable = 1;", "SkinFeature(1).Groove.Depth = 20;"};
  // The bottom of a front groove lies at 180 - 20 = 160 um above the rear, stored as 0.016 cm, and
  // that of a rear groove at 20 um, stored as 0.002 cm. A depth equal to the thickness is already
  // refused. The detailed skin fails after its groove has been added, which is why it lists a
  // depth beside its error. With Enable = 0 the entered depth has no effect.
  const GrooveCase cases[] = {
      {"front groove 20 um deep in 180 um",
       FeatureGeometry::kFront,
       Join(groove20, kPlainLumped),
       "",
       {0.016}},
      {"rear groove 20 um deep", FeatureGeometry::kRear, Join(groove20, kPlainLumped), "", {0.002}},
      {"as deep as the device",
       FeatureGeometry::kFront,
       Join(kPlainLumped, {"SkinFeature(1).Groove.Enable = 1;", "SkinFeature(1).Groove.Depth = 180;"}),
       "groove depth must be smaller than device thickness",
       {}},
      {"on a lateral side",
       FeatureGeometry::kEast,
       Join(groove20, kPlainLumped),
       "grooves are only supported from front or rear side",
       {}},
      {"in a detailed skin",
       FeatureGeometry::kFront,
       Join(groove20, {"SkinFeature(1).ElectricalModelType = 'detailed';",
                       "SkinFeature(1).Detailed.Electrical.Multiscale.ModelType = 'single point';"}),
       "a groove can not be modelled by detailed inputs",
       {0.016}},
      {"groove switched off",
       FeatureGeometry::kFront,
       Join(kPlainLumped, {"SkinFeature(1).Groove.Enable = 0;", "SkinFeature(1).Groove.Depth = 20;"}),
       "",
       {}},
  };
  for (const GrooveCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    SetOneSkin(s, c.plane);
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, c.lines));
    EXPECT_EQ(FirstError(s.ReadSkinFeature(0, kSkin)), c.error);
    EXPECT_EQ(s.grooveDepths.size(), c.depths.size());
    // The count is kept beside the list and has to grow with it.
    EXPECT_EQ(s.grooveCount, static_cast<int>(c.depths.size()));
    // A wrong number of depths is reported above without ending the case, so the loop runs to the
    // end of the shorter list and does not read past it.
    for (std::size_t i = 0; i < c.depths.size() && i < s.grooveDepths.size(); ++i) {
      // The front height is the difference of two rounded numbers, 0.018 - 0.002, and need not
      // equal 0.016 to the last bit.
      EXPECT_NEAR(s.grooveDepths[i], c.depths[i], 1e-15);
    }
  }
}

// The bad conduction type and the J0 model without its J0 value would be errors if they were read,
// so a read without errors proves that the ohmic model leaves them out. The sheet resistance is
// still entered.
TEST(ReadSkinFeature, TheOhmicModelKnowsOnlyLumpedSkinsWithoutRecombination) {
  SettingsClass s;
  SetOneSkin(s, FeatureGeometry::kFront, Transport::kOhmic);
  // Neither the model type nor the conduction type nor any recombination key is read.
  ASSERT_NO_FATAL_FAILURE(ParseLines(
      s,
      {"SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;", "SkinFeature(1).Lumped.Electrical.Rsheet = 50;",
       "SkinFeature(1).Lumped.Electrical.ConductionType = 'bad';",
       "SkinFeature(1).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';"}));
  const ErrorClass status = s.ReadSkinFeature(0, kSkin);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  const SkinFeatureSettings& skin = s.skinFeatures[0];
  EXPECT_EQ(skin.electricalModel, SkinFeatureSettings::kLumped);
  EXPECT_EQ(skin.lumped.conductionType, LumpedSkinElectricalSettings::kNType);
  EXPECT_EQ(skin.majoritySign, 1);
  for (const SurfaceRecombinationSettings* part :
       {&skin.lumped.contactedRecombination, &skin.lumped.nonContactedRecombination}) {
    // No recombination is written as a velocity of 0 in the kSeff model. This differs from
    // kNotGiven, which a skin of the quasi-neutral model keeps when it has no model keys.
    EXPECT_EQ(part->modelType, SurfaceRecombinationSettings::kSeff);
    EXPECT_EQ(part->seff, 0.0);
  }
  // The J0 key in the lines was not read, so it must not raise the flag that makes ReadSkinJ0nieff
  // ask for its own settings.
  EXPECT_FALSE(s.j0SkinPresent);
}

// The lines hold an invalid depth type and no electrical model type. Either would be a reason to
// fail with the electrical model on, so success shows that the read ends after the groove. The 5
// um of a rear groove become 5e-4 cm.
TEST(ReadSkinFeature, WithoutTheElectricalModelOnlyTheGrooveIsRead) {
  SettingsClass s;
  SetOneSkin(s, FeatureGeometry::kRear);
  // SetOneSkin switches the electrical model on, so this has to come after it.
  s.electricalEnabled = false;
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"SkinFeature(1).Groove.Enable = 1;", "SkinFeature(1).Groove.Depth = 5;",
                     "SkinFeature(1).Geometry.DepthType = 'bad';"}));
  const ErrorClass status = s.ReadSkinFeature(0, kSkin);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  ASSERT_EQ(s.grooveDepths.size(), 1u);
  EXPECT_DOUBLE_EQ(s.grooveDepths[0], 5e-4);
}

TEST(ReadSkinFeature, EdgeRecombinationOnTheSidesOfFrontAndRearSkins) {
  // East and south get different values, and west and north none, so a mix-up of the sides would
  // be seen and the missing ones must come out as 0.
  const Lines edges = {"SkinFeature(1).Lumped.Electrical.EastEdgeJ02 = 1e-9;",
                       "SkinFeature(1).Lumped.Electrical.SouthEdgeJ02 = 2e-9;",
                       "SkinFeature(1).Lumped.Electrical.EdgeIdeality = 1.8;"};
  {
    SettingsClass s;
    SetOneSkin(s, FeatureGeometry::kRear);
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Join(kPlainLumped, edges)));
    const ErrorClass status = s.ReadSkinFeature(0, kSkin);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    const LumpedSkinElectricalSettings& l = s.skinFeatures[0].lumped;
    EXPECT_EQ(l.eastEdgeJ02, 1e-9);
    EXPECT_EQ(l.westEdgeJ02, 0.0);
    EXPECT_EQ(l.northEdgeJ02, 0.0);
    EXPECT_EQ(l.southEdgeJ02, 2e-9);
    EXPECT_EQ(l.edgeIdeality, 1.8);
  }
  {
    SettingsClass s;
    // The same lines as above, now on a lateral plane: the edge values that a rear skin accepts
    // are an error here.
    SetOneSkin(s, FeatureGeometry::kNorth);
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Join(kPlainLumped, edges)));
    EXPECT_EQ(FirstError(s.ReadSkinFeature(0, kSkin)),
              "J02 edge recombination is currently only supported for front or rear side skins");
  }
  {
    // Zero edge values are no edge recombination, wherever the skin lies.
    SettingsClass s;
    SetOneSkin(s, FeatureGeometry::kNorth);
    ASSERT_NO_FATAL_FAILURE(
        ParseLines(s, Join(kPlainLumped, {"SkinFeature(1).Lumped.Electrical.EastEdgeJ02 = 0;"})));
    const ErrorClass status = s.ReadSkinFeature(0, kSkin);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    // Since EdgeIdeality is not among the lines, this is its default.
    EXPECT_EQ(s.skinFeatures[0].lumped.edgeIdeality, 2.0);
  }
}

// The model is the coupling code expected after the read, and it is compared in failing cases too.
// An invalid or missing type leaves kSinglePoint, so that code alone does not show that 'single
// point' was entered.
struct CouplingCase {
  Lines lines;
  int model;
  const char* error;
  const char* warnings;
};

TEST(ReadSkinFeature, DetailedSkinsInTheQuasiNeutralModelAreCoupledByTheirModelType) {
  const std::string key = "SkinFeature(1).Detailed.Electrical.Multiscale.ModelType = ";
  // The two presolve types are recognised and their codes stored before they are refused. The
  // comparison of names heeds case, so 'Full coupling' is unknown. If the old and the new key are
  // both given, the old one decides: 'full coupling' is stored although the new key says 'single
  // point', and a warning names the key to use.
  const CouplingCase cases[] = {
      {{key + "'single point';"}, SkinFeatureSettings::kSinglePoint, "", ""},
      {{key + "'injection dependent recombination';"},
       SkinFeatureSettings::kInjectionDependentRecombination,
       "",
       ""},
      {{key + "'full coupling';"}, SkinFeatureSettings::kFullCoupling, "", ""},
      {{key + "'injection dependent recombination - presolve';"},
       SkinFeatureSettings::kInjectionDependentRecombinationPresolve,
       "'injection dependent recombination - presolve' coupling of a detailed skin within multiscale "
       "modeling is "
       "currently not supported",
       ""},
      {{key + "'full coupling - presolve';"},
       SkinFeatureSettings::kFullCouplingPresolve,
       "'full coupling - presolve' coupling of a detailed skin within multiscale modeling is currently not "
       "supported",
       ""},
      {{key + "'Full coupling';"},
       SkinFeatureSettings::kSinglePoint,
       "invalid setting 'Full coupling' for SkinFeature(1).Detailed.Electrical.MultiscaleModelType",
       ""},
      {{"SkinFeature(1).Detailed.Electrical.MultiscaleModelType = 'full coupling';", key + "'single point';"},
       SkinFeatureSettings::kFullCoupling,
       "",
       "detailed skin setting .MultiscaleModelType will be deprecated, use .Multiscale.ModelType instead"},
      {{},
       SkinFeatureSettings::kSinglePoint,
       "setting for required parameter 'SkinFeature(1).Detailed.Electrical.Multiscale.ModelType' not found",
       ""},
  };
  for (const CouplingCase& c : cases) {
    // Calling front() on an empty list is undefined, so the case without a coupling key gets a
    // label of its own.
    SCOPED_TRACE(c.lines.empty() ? "no coupling key" : c.lines.front());
    SettingsClass s;
    SetOneSkin(s, FeatureGeometry::kFront);
    ASSERT_NO_FATAL_FAILURE(
        ParseLines(s, Join({"SkinFeature(1).ElectricalModelType = 'detailed';"}, c.lines)));
    const ErrorClass status = s.ReadSkinFeature(0, kSkin);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warnings);
    EXPECT_EQ(s.skinFeatures[0].electricalModel, SkinFeatureSettings::kDetailed);
    EXPECT_EQ(s.skinFeatures[0].multiscaleModel, c.model);
    // The flag is raised for a detailed skin in the quasi-neutral model even if its coupling type
    // then turns out to be missing or refused, so it says nothing about whether the read
    // succeeded.
    EXPECT_TRUE(s.multiscaleSkin);
  }
}

// The blocks are separate reads with their own settings, so neither the transport model nor a flag
// set in one of them reaches the next.
TEST(ReadSkinFeature, DetailedSkinOptions) {
  {
    SettingsClass s;
    SetOneSkin(s, FeatureGeometry::kFront);
    ASSERT_NO_FATAL_FAILURE(
        ParseLines(s, {"SkinFeature(1).ElectricalModelType = 'detailed';",
                       "SkinFeature(1).Detailed.Electrical.Multiscale.ModelType = 'full coupling';",
                       "SkinFeature(1).Detailed.Electrical.Multiscale.AddRsheetEnable = 1;",
                       "SkinFeature(1).Detailed.Electrical.Multiscale.AddRsheet = 12;"}));
    const ErrorClass status = s.ReadSkinFeature(0, kSkin);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_TRUE(s.skinFeatures[0].addRsheetEnable);
    // Stored as entered, without a unit factor, and read along with its own switch.
    EXPECT_EQ(s.skinFeatures[0].addRsheet, 12.0);
  }
  {
    // The full semiconductor model solves the skin with the bulk: no coupling to read.
    SettingsClass s;
    SetOneSkin(s, FeatureGeometry::kFront, Transport::kFullSemicon);
    // This one line is enough here. In the quasi-neutral model the same input fails for want of
    // Multiscale.ModelType.
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"SkinFeature(1).ElectricalModelType = 'detailed';"}));
    const ErrorClass status = s.ReadSkinFeature(0, kSkin);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(s.skinFeatures[0].electricalModel, SkinFeatureSettings::kDetailed);
    EXPECT_FALSE(s.multiscaleSkin);
  }
  {
    SettingsClass s;
    SetOneSkin(s, FeatureGeometry::kFront);
    // The capital letter is the whole difference: the model type is compared with regard to case,
    // like the coupling type.
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"SkinFeature(1).ElectricalModelType = 'Lumped';"}));
    EXPECT_EQ(FirstError(s.ReadSkinFeature(0, kSkin)), "electrical model type 'Lumped' not supported");
  }
  {
    SettingsClass s;
    SetOneSkin(s, FeatureGeometry::kFront);
    // With nothing parsed at all, the model type is the first required key the read misses, so the
    // geometry and the groove need no entries.
    EXPECT_EQ(FirstError(s.ReadSkinFeature(0, kSkin)),
              "setting for required parameter 'SkinFeature(1).ElectricalModelType' not found");
  }
}

TEST(ReadSkinFeature, LitFrontAndRearSkinsReadTheirLumpedOptics) {
  struct Case {
    int plane;
    bool readsText;
  };
  // Both planes get the same lines and the same optical settings, so the plane alone makes the
  // difference. The front skin takes 0.9 and 54.7, while the east skin keeps the zeros of a new
  // element and raises no error over keys it does not use.
  for (const Case& c : {Case{FeatureGeometry::kFront, true}, Case{FeatureGeometry::kEast, false}}) {
    SCOPED_TRACE(c.plane);
    SettingsClass s;
    SetOneSkin(s, c.plane);
    s.illumination = true;
    s.opticalSettings.frontEnabled = true;
    s.opticalSettings.frontText.type = TextSettings::kLocalLumped;
    ASSERT_NO_FATAL_FAILURE(
        ParseLines(s, Join(kPlainLumped, {"SkinFeature(1).Lumped.Optical.Text.Type = 'const';",
                                          "SkinFeature(1).Lumped.Optical.Text.Const = 0.9;",
                                          "SkinFeature(1).Lumped.Optical.FacetAngle = 54.7;"})));
    const ErrorClass status = s.ReadSkinFeature(0, kSkin);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(s.skinFeatures[0].text.constant, c.readsText ? 0.9 : 0.0);
    EXPECT_EQ(s.skinFeatures[0].facetAngle, c.readsText ? 54.7 : 0.0);
  }
}

// The check receives the settings besides the lumped part, because some results, such as
// majoritySign, tunnelContact and j0SkinPresent, are stored outside it. Cases that expect an error
// pass nullptr.
struct LumpedCase {
  const char* why;
  Lines lines;  // besides the model type
  const char* error;
  const char* warnings;
  std::function<void(const SettingsClass&, const LumpedSkinElectricalSettings&)> check;
};

// Runs the cases on a front skin in the quasi-neutral model. The generation model is an argument
// because it decides whether a spectral collection efficiency is accepted, and it is set before
// the read for that reason.
void RunLumpedCases(const std::vector<LumpedCase>& cases, int generationModel) {
  for (const LumpedCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    SetOneSkin(s, FeatureGeometry::kFront);
    s.opticalSettings.generationModelType = generationModel;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Join({"SkinFeature(1).ElectricalModelType = 'lumped';"}, c.lines)));
    const ErrorClass status = s.ReadSkinFeature(0, kSkin);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warnings);
    // Calling an empty std::function throws an exception, and after an error the skin may be
    // filled in part, so both are ruled out first. If an error appears where none was expected,
    // the comparison above has already failed the case, so the skipped check hides nothing.
    if (c.check && !status.hasErrors) c.check(s, s.skinFeatures[0].lumped);
  }
}

// A collection efficiency is tied to the depth of the skin, so it needs DepthType = 'user'; with
// the automatic depth even a constant one is an error. A spectral one depends on the generation
// model in addition.
TEST(ReadLumpedSkinElectrical, CollectionEfficiencyNeedsAUserDepth) {
  const Lines userDepth = {"SkinFeature(1).Geometry.DepthType = 'user';",
                           "SkinFeature(1).Geometry.DepthUser = 1;"};
  const Lines constant = {kLumped + "EtaColl.Type = 'const';", kLumped + "EtaColl.Const = 0.7;"};
  const Lines spectral = {kLumped + "EtaColl.Type = 'XY';", kLumped + "EtaColl.X = [1e2 1e4];",
                          kLumped + "EtaColl.Y = [1 0.5];"};
  RunLumpedCases(
      {
          {"none: full collection", kPlainLumped, "", "",
           [](const SettingsClass&, const LumpedSkinElectricalSettings& l) {
             // With no EtaColl keys the profile is not left empty: it becomes a constant 1 with a
             // single sample, so that all generated carriers count as collected.
             EXPECT_EQ(l.etaColl.type, ProfileInput::kConst);
             EXPECT_EQ(l.etaColl.constant, 1.0);
             EXPECT_EQ(l.etaColl.x, std::vector<double>{1.0});
             EXPECT_EQ(l.etaColl.y, std::vector<double>{1.0});
           }},
          {"constant with a user depth", Join(Join(kPlainLumped, userDepth), constant), "", "",
           [](const SettingsClass&, const LumpedSkinElectricalSettings& l) {
             EXPECT_EQ(l.etaColl.constant, 0.7);
           }},
          {"automatic depth", Join(kPlainLumped, constant),
           "skin depth input missing, required when using a lumped collection efficiency", "", nullptr},
          {"spectral with defined generation", Join(Join(kPlainLumped, userDepth), spectral),
           "a spectrally variable collection efficiency only works with spectrally resolved optical "
           "modeling, and is "
           "not compatible with defined generation type",
           "", nullptr},
      },
      OpticalSettings::kDefinedGeneration);
  // These are the lines that were refused above under the defined generation. They pass with the
  // Text-Z model, so the generation model alone decides, and the samples are kept as entered.
  RunLumpedCases({{"spectral with the Text-Z model", Join(Join(kPlainLumped, userDepth), spectral), "", "",
                   [](const SettingsClass&, const LumpedSkinElectricalSettings& l) {
                     EXPECT_EQ(l.etaColl.type, ProfileInput::kXY);
                     EXPECT_EQ(l.etaColl.y, (std::vector<double>{1.0, 0.5}));
                   }}},
                 OpticalSettings::kTextZ);
}

// The resistances differ, 0.05 in the new group and 0.02 in the old pair, so the stored number
// tells which of them was used.
TEST(ReadLumpedSkinElectrical, VerticalResistivityOldAndNewKeys) {
  const Lines newGroup = {kLumped + "VerticalResistivity.Enable = 1;",
                          kLumped + "VerticalResistivity.OhmicResistivity = 0.05;"};
  const Lines oldPair = {kLumped + "VerticalResistivityEnable = 1;", kLumped + "VerticalResistivity = 0.02;"};
  // The old pair counts as long as the new group is absent. If both are given the group wins, and
  // the warning says that the pair is ignored; this is the reverse of the coupling type of
  // detailed skins, where the old key decides. The last case takes the group that works in the
  // first one and fails only because its skin has no sheet conduction.
  RunLumpedCases(
      {
          {"new group", Join(kConducting, newGroup), "", "",
           [](const SettingsClass&, const LumpedSkinElectricalSettings& l) {
             EXPECT_TRUE(l.verticalResistivity.enable);
             // The group gives no Type, so ohmic is the default.
             EXPECT_EQ(l.verticalResistivity.type, ContactTypeSettings::kOhmic);
             EXPECT_EQ(l.verticalResistivity.ohmicResistivity, 0.05);
           }},
          {"deprecated pair", Join(kConducting, oldPair), "",
           "Parameters 'VerticalResistivityEnable' and 'VerticalResistivity' will be deprecated soon, use "
           "new "
           "VerticalResistivity. group inputs instead",
           [](const SettingsClass&, const LumpedSkinElectricalSettings& l) {
             EXPECT_TRUE(l.verticalResistivity.enable);
             // The old pair ends up in the same fields as the group, so code that uses the
             // resistivity need not know which keys were entered.
             EXPECT_EQ(l.verticalResistivity.ohmicResistivity, 0.02);
           }},
          {"both: the group wins", Join(Join(kConducting, oldPair), newGroup), "",
           "ignoring deprecated 'SkinFeature(1).Lumped.Electrical.VerticalResistivityEnable' and "
           "'SkinFeature(1).Lumped.Electrical.VerticalResistivity' settings, as "
           "'SkinFeature(1).Lumped.Electrical.VerticalResistivity. group is defined",
           [](const SettingsClass&, const LumpedSkinElectricalSettings& l) {
             EXPECT_EQ(l.verticalResistivity.ohmicResistivity, 0.05);
           }},
          {"group switched off reads no type",
           Join(kConducting,
                {kLumped + "VerticalResistivity.Enable = 0;", kLumped + "VerticalResistivity.Type = 'x';"}),
           "", "",
           [](const SettingsClass&, const LumpedSkinElectricalSettings& l) {
             // The type 'x' is not looked at while the switch is 0; hence no error arises from it.
             EXPECT_FALSE(l.verticalResistivity.enable);
           }},
          {"a tunnelling vertical contact",
           Join(kConducting, {kLumped + "VerticalResistivity.Enable = 1;",
                              kLumped + "VerticalResistivity.Type = 'MIS_simple';",
                              kLumped + "VerticalResistivity.TunnelThickness = 1;",
                              kLumped + "VerticalResistivity.SchottkyBarrier = 0;",
                              kLumped + "VerticalResistivity.TunnelBarrier = 1;"}),
           "", "",
           [](const SettingsClass& s, const LumpedSkinElectricalSettings& l) {
             EXPECT_EQ(l.verticalResistivity.type, ContactTypeSettings::kMisSimple);
             // A tunnelling contact is also noted for the device as a whole, outside the skin that
             // has it.
             EXPECT_TRUE(s.tunnelContact);
           }},
          {"without sheet conduction", Join(kPlainLumped, newGroup),
           "a vertical resististivity can only be set for a skin for which the sheet resistance is enabled",
           "", nullptr},
      },
      OpticalSettings::kDefinedGeneration);
}

TEST(ReadLumpedSkinElectrical, SheetResistanceValueImageOrMap) {
  // Holds no Rsheet value on purpose: the image and map cases must succeed without one, because
  // the file takes its place.
  const Lines conductingNoValue = {kLumped + "RsheetEnable = 1;", kLumped + "ConductionType = 'p-type';"};
  RunLumpedCases(
      {
          {"a value", kConducting, "", "",
           [](const SettingsClass&, const LumpedSkinElectricalSettings& l) {
             EXPECT_TRUE(l.rsheetEnable);
             EXPECT_FALSE(l.rsheetImageEnable);
             EXPECT_EQ(l.rsheet, 100.0);
             EXPECT_EQ(l.conductionType, LumpedSkinElectricalSettings::kNType);
           }},
          {"an image with its pixel size in micrometres",
           Join(conductingNoValue, {kLumped + "RsheetImageEnable = 1;", kLumped + "RsheetFile = 'rsheet.h5';",
                                    kLumped + "RsheetGroup = '/img';", kLumped + "RsheetPixelsize = 50;"}),
           "", "",
           [](const SettingsClass& s, const LumpedSkinElectricalSettings& l) {
             EXPECT_TRUE(l.rsheetImageEnable);
             EXPECT_FALSE(l.rsheetMapEnable);
             EXPECT_EQ(l.rsheetFile, "rsheet.h5");
             EXPECT_EQ(l.rsheetGroup, "/img");
             // 50 um are stored as 0.005 cm, like other lengths.
             EXPECT_DOUBLE_EQ(l.rsheetPixelSize, 0.005);
             EXPECT_EQ(l.conductionType, LumpedSkinElectricalSettings::kPType);
             EXPECT_EQ(s.skinFeatures[0].majoritySign, -1);
           }},
          {"a map needs no pixel size",
           Join(conductingNoValue, {kLumped + "RsheetMapEnable = 1;", kLumped + "RsheetFile = 'map.h5';",
                                    kLumped + "RsheetGroup = '/map';"}),
           "", "",
           [](const SettingsClass&, const LumpedSkinElectricalSettings& l) {
             // Only the map switch was entered, yet the image flag is set too. Code that has to
             // tell a map from an image must therefore look at rsheetMapEnable, as the image flag
             // is true for both.
             EXPECT_TRUE(l.rsheetImageEnable);
             EXPECT_TRUE(l.rsheetMapEnable);
             // The pixel size keeps its zero, so it must not be used as a divisor before it is
             // known that the input is an image and not a map.
             EXPECT_EQ(l.rsheetPixelSize, 0.0);
           }},
          {"not conducting", kPlainLumped, "", "",
           [](const SettingsClass& s, const LumpedSkinElectricalSettings& l) {
             // A skin that does not conduct needs no ConductionType. It gets a code of its own and
             // the sign 0, so it can not be taken for n-type.
             EXPECT_EQ(l.conductionType, LumpedSkinElectricalSettings::kNoSheetConduction);
             EXPECT_EQ(s.skinFeatures[0].majoritySign, 0);
           }},
          // A malformed image or map switch would otherwise leave the file unread without a word.
          {"malformed image switch", Join(kConducting, {kLumped + "RsheetImageEnable = 2;"}),
           "parameter SkinFeature(1).Lumped.Electrical.RsheetImageEnable must be 1 or 0", "", nullptr},
          {"malformed map switch", Join(kConducting, {kLumped + "RsheetMapEnable = 'yes';"}),
           "parameter SkinFeature(1).Lumped.Electrical.RsheetMapEnable requires a scalar (single numerical "
           "value) "
           "assignment",
           "", nullptr},
          {"image without its file", Join(conductingNoValue, {kLumped + "RsheetImageEnable = 1;"}),
           "setting for required parameter 'SkinFeature(1).Lumped.Electrical.RsheetFile' not found", "",
           nullptr},
          {"sheet switch missing",
           {},
           "setting for required parameter 'SkinFeature(1).Lumped.Electrical.RsheetEnable' not found",
           "",
           nullptr},
          {"conduction type unknown",
           {kLumped + "RsheetEnable = 1;", kLumped + "Rsheet = 10;", kLumped + "ConductionType = 'N-type';"},
           "invalid setting 'N-type' for skin feature conduction type",
           "",
           nullptr},
      },
      OpticalSettings::kDefinedGeneration);
}

// Both parts of the skin, with and without contact, take the same kinds of model under their own
// prefixes, and many cases give them different ones so that values ending up in the wrong part are
// noticed.
TEST(ReadLumpedSkinElectrical, RecombinationModelsOfBothParts) {
  const std::string contacted = kLumped + "ContactedRecombination.";
  const std::string nonContacted = kLumped + "NonContactedRecombination.";
  // File, group and pixel size are keys of the skin and not of one part. A part refers to them
  // through its own J0ImageEnable.
  const Lines j0File = {kLumped + "J0File = 'j0.h5';", kLumped + "J0Group = '/j0';",
                        kLumped + "J0Pixelsize = 20;"};
  // The names of the models heed case, so 'j0' is refused where 'J0' is accepted. Repeated
  // voltages are refused because a spline divides by the distance between neighbouring X values,
  // which would be zero for 0.5 and 0.5; the message counts the values from 1.
  RunLumpedCases(
      {
          {"no model keys keep the code of none", kPlainLumped, "", "",
           [](const SettingsClass& s, const LumpedSkinElectricalSettings& l) {
             // This is the state in which neither part has a ModelType. It is no error, and it
             // differs from 'off', which is stored as a velocity of 0.
             EXPECT_EQ(l.contactedRecombination.modelType, SurfaceRecombinationSettings::kNotGiven);
             EXPECT_EQ(l.nonContactedRecombination.modelType, SurfaceRecombinationSettings::kNotGiven);
             EXPECT_FALSE(s.j0SkinPresent);
           }},
          {"J0 with and without J02",
           Join(kPlainLumped,
                {contacted + "ModelType = 'J0';", contacted + "J0 = 1e-13;", contacted + "J02 = 1e-8;",
                 nonContacted + "ModelType = 'J0';", nonContacted + "J0 = 2e-14;"}),
           "", "",
           [](const SettingsClass& s, const LumpedSkinElectricalSettings& l) {
             EXPECT_EQ(l.contactedRecombination.modelType, SurfaceRecombinationSettings::kJ0);
             EXPECT_EQ(l.contactedRecombination.j0, 1e-13);
             EXPECT_EQ(l.contactedRecombination.j02, 1e-8);
             EXPECT_EQ(l.nonContactedRecombination.j0, 2e-14);
             // J02 is optional and falls back to 0; the contacted part above shows it being read
             // when it is given.
             EXPECT_EQ(l.nonContactedRecombination.j02, 0.0);
             EXPECT_TRUE(s.j0SkinPresent);
           }},
          {"J0 from the skin's image",
           Join(Join(kPlainLumped, j0File),
                {contacted + "ModelType = 'J0';", contacted + "J0ImageEnable = 1;"}),
           "", "",
           [](const SettingsClass&, const LumpedSkinElectricalSettings& l) {
             // No key of the skin itself asks for the image. This flag follows from the switch of
             // the contacted part, and it is what makes the file keys required, as the next case
             // shows.
             EXPECT_TRUE(l.j0ImageEnable);
             EXPECT_EQ(l.j0File, "j0.h5");
             EXPECT_EQ(l.j0Group, "/j0");
             // 20 um are stored as 0.002 cm.
             EXPECT_DOUBLE_EQ(l.j0PixelSize, 0.002);
             EXPECT_TRUE(l.contactedRecombination.j0ImageEnable);
           }},
          {"J0 image without the skin's file",
           Join(kPlainLumped, {contacted + "ModelType = 'J0';", contacted + "J0ImageEnable = 1;"}),
           "setting for required parameter 'SkinFeature(1).Lumped.Electrical.J0File' not found", "", nullptr},
          {"malformed J0 image switch",
           Join(kPlainLumped, {contacted + "ModelType = 'J0';", contacted + "J0ImageEnable = 3;",
                               contacted + "J0 = 1e-13;"}),
           "parameter SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0ImageEnable must be 1 or 0",
           "", nullptr},
          {"Seff and off",
           Join(kPlainLumped, {contacted + "ModelType = 'Seff';", contacted + "Seff = 5e3;",
                               nonContacted + "ModelType = 'off';", nonContacted + "Seff = 9;"}),
           "", "",
           [](const SettingsClass& s, const LumpedSkinElectricalSettings& l) {
             EXPECT_EQ(l.contactedRecombination.modelType, SurfaceRecombinationSettings::kSeff);
             EXPECT_EQ(l.contactedRecombination.seff, 5e3);
             EXPECT_EQ(l.nonContactedRecombination.modelType, SurfaceRecombinationSettings::kSeff);
             // 'off' is turned into a velocity of 0, and the 9 entered beside it is not used.
             EXPECT_EQ(l.nonContactedRecombination.seff, 0.0);
             EXPECT_FALSE(s.j0SkinPresent);
           }},
          {"J0(V) and Seff(deltan) with their splines",
           Join(kPlainLumped,
                {contacted + "ModelType = 'J0(V)';", contacted + "J0(V).Type = 'XY';",
                 contacted + "J0(V).X = [0 0.5];", contacted + "J0(V).Y = [1e-14 3e-14];",
                 contacted + "J02 = 2e-9;", nonContacted + "ModelType = 'Seff(deltan)';",
                 nonContacted + "Seff(deltan).Type = 'XY';", nonContacted + "Seff(deltan).X = [1e14 1e16];",
                 nonContacted + "Seff(deltan).Y = [10 30];"}),
           "", "",
           [](const SettingsClass& s, const LumpedSkinElectricalSettings& l) {
             EXPECT_EQ(l.contactedRecombination.modelType, SurfaceRecombinationSettings::kJ0OfV);
             // J02 is read with the voltage-dependent model as well, not just with the constant
             // J0.
             EXPECT_EQ(l.contactedRecombination.j02, 2e-9);
             // Two samples: the natural spline is the straight line through them.
             EXPECT_NEAR(l.contactedRecombination.j0VSpline.Evaluate(0.25), 2e-14, 1e-27);
             EXPECT_EQ(l.nonContactedRecombination.modelType, SurfaceRecombinationSettings::kSeffOfDeltan);
             // 5.05e15 is the middle between 1e14 and 1e16, so the straight line gives the middle
             // between 10 and 30. The spline runs over the density itself; over its logarithm the
             // result would be different.
             EXPECT_NEAR(l.nonContactedRecombination.seffDeltanSpline.Evaluate(5.05e15), 20.0, 1e-9);
             // The voltage-dependent J0 counts as J0 too, so the flag is raised for both of these
             // models, whereas the Seff models leave it alone.
             EXPECT_TRUE(s.j0SkinPresent);
           }},
          {"J0(V) with repeated voltages",
           Join(kPlainLumped, {contacted + "ModelType = 'J0(V)';", contacted + "J0(V).Type = 'XY';",
                               contacted + "J0(V).X = [0.5 0.5];", contacted + "J0(V).Y = [1e-14 3e-14];"}),
           "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0(V).X value 2 (0.5) repeats value 1; "
           "the X "
           "values must be unique",
           "", nullptr},
          {"unknown model", Join(kPlainLumped, {nonContacted + "ModelType = 'j0';"}),
           "lumped recombination type 'j0' not supported", "", nullptr},
      },
      OpticalSettings::kDefinedGeneration);
}

// Type, t and constant are the values after the read; a zero means that the field kept what a new
// SettingsClass holds.
struct NieffCase {
  bool j0Present;
  Lines lines;
  int type;
  double t;
  double constant;
  const char* error;
  const char* warnings;
};

// The invalid type in the first case goes unnoticed because no skin uses J0. Since the reading of
// the skins raises that flag, ReadSkinJ0nieff has to be called after the skins have been read.
TEST(ReadSkinJ0nieff, ReadOnlyWhenSomeSkinUsesJ0) {
  const std::string p = "Solver.Electrical.SkinJ0nieff.";
  // 'user-T' is stored as 1 with its temperature and 'user-const' as 2 with its constant, and the
  // field of the other choice stays 0. The 350 lies above the recommended limit of 330, so it
  // gives a warning and is stored all the same. An unknown or missing type is an error and leaves
  // the code at 0.
  const NieffCase cases[] = {
      {false, {p + "Type = 'bad';"}, 0, 0.0, 0.0, "", ""},
      {true, {p + "Type = 'user-T';", p + "T = 300;"}, 1, 300.0, 0.0, "", ""},
      {true, {p + "Type = 'user-const';", p + "Const = 8.6e9;"}, 2, 0.0, 8.6e9, "", ""},
      {true,
       {p + "Type = 'user-T';", p + "T = 350;"},
       1,
       350.0,
       0.0,
       "",
       "Solver.Electrical.SkinJ0nieff.T outside recommended value range (2.700000e+02 to 3.300000e+02)"},
      {true,
       {p + "Type = 'user';"},
       0,
       0.0,
       0.0,
       "invalid setting 'user' for Solver.Electrical.SkinJ0nieff.Type",
       ""},
      {true,
       {},
       0,
       0.0,
       0.0,
       "setting for required parameter 'Solver.Electrical.SkinJ0nieff.Type' not found",
       ""},
  };
  for (const NieffCase& c : cases) {
    SCOPED_TRACE(c.lines.empty() ? "no type" : c.lines.front());
    SettingsClass s;
    // Set by hand in place of a skin with a J0 model, so this read can be tested without any skin
    // in the settings.
    s.j0SkinPresent = c.j0Present;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, c.lines));
    const ErrorClass status = s.ReadSkinJ0nieff();
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warnings);
    EXPECT_EQ(s.skinJ0nieffType, c.type);
    EXPECT_EQ(s.skinJ0nieffT, c.t);
    EXPECT_EQ(s.skinJ0nieffConst, c.constant);
  }
}

}  // namespace
