// The "near-surface skin" syntax: one detailed front skin with its depth, its contact and metal,
// the short group names, and a skin without a contact.

#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"
#include "syntax/DetailedSkinFixture.h"
#include "syntax/FrcCellFixture.h"

namespace {

Lines Skin(const Lines& more = {}) {
  return Join(
      {"Syntax = 'near-surface skin';", "Thermal.T = 300;", "Solver.SolutionType = 'skin single-point';",
       "Solver.Illumination.Enable = 0;", "Solver.Skin.QFPsplit = 0.6;", "Solver.Skin.Jterm = 10;",
       "Solver.Skin.iSkinFeature = 1;", "Solver.Skin.iContactFeature = 1;", "Solver.Skin.iMetalFeature = 1;",
       "Contact.Enable = 1;", "MetalPolarity = 'p-type';"},
      more);
}

TEST(NearSurfaceSkin, OneSkinContactAndMetal) {
  SettingsClass s;
  const ErrorClass status = Translate(s, Skin({"Material = 'Si';"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(s.deviceType, SolverSettings::kSemiconductorSkin);
  EXPECT_EQ(s.dimensions, 1);
  EXPECT_EQ(Names(s.skinFeatures), (std::vector<std::string>{"skin"}));
  EXPECT_EQ(Names(s.contactFeatures), (std::vector<std::string>{" contact"}));
  EXPECT_EQ(Names(s.metalFeatures), (std::vector<std::string>{"metal"}));
  EXPECT_EQ(s.skinFeatures[0].electricalModel, SkinFeatureSettings::kDetailed);
  EXPECT_EQ(s.metalFeatures[0].polarity, MetalFeatureSettings::kPType);
  EXPECT_EQ(s.nPadFeatures, -1);
  // The short Material setting must reach both the full entry name and the bulkMaterial field.
  EXPECT_EQ(EntryText(s, "Bulk.Material"), "Si");
  EXPECT_EQ(s.bulkMaterial, "Si");
  EXPECT_EQ(EntryText(s, "SkinFeature(1).Detailed.Layer(1).Name"), "Front");
  struct Alias {
    const char* full;
    const char* simple;
  };
  // Each full entry holds the short group name that stands for it. The contacted and non-contacted
  // surfaces share "Surface", so one short group serves both.
  const Alias aliases[] = {{"SkinFeature(1).Detailed.Electrical.ContactedSurface.simplename", "Surface"},
                           {"SkinFeature(1).Detailed.Electrical.NonContactedSurface.simplename", "Surface"},
                           {"SkinFeature(1).Detailed.Mesh.simplename", "Mesh"},
                           {"ContactFeature(1).simplename", "Contact"},
                           {"Bulk.Electrical.Recombination.simplename", "Recombination"},
                           {"Bulk.Electrical.BackgroundDoping.simplename", "BackgroundDoping"}};
  for (const Alias& a : aliases) EXPECT_EQ(EntryText(s, a.full), a.simple) << a.full;
  EXPECT_EQ(s.skinContactIndex, 1);
  EXPECT_EQ(s.skinMetalIndex, 1);
}

TEST(NearSurfaceSkin, Depth) {
  struct Case {
    Lines more;
    bool user;
    double depthUm;
    const char* why;
  };
  // An absent depth type has two outcomes. Without diffusion the depth becomes a user depth of 0.3
  // um; with an n-type profile it is automatic and user is false. The second case sets 1.5 um,
  // away from the default, so that a lost user value would show.
  const Case cases[] = {
      {{}, true, 0.3, "no depth and no diffusion: the default"},
      {{"DepthType = 'user';", "DepthUser = 1.5;", "DopingProfile.DopingType = 'none';"},
       true,
       1.5,
       "user depth kept"},
      {{"DepthType = 'auto';", "DopingProfile.DopingType = 'n-type';"}, false, 0.0, "the diffusion decides"},
      {{"DopingProfile.DopingType = 'n-type';"}, false, 0.0, "absent depth type is automatic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    const ErrorClass status = Translate(s, Skin(c.more));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    ExpectFirstSkinDepth(s, c.user, c.depthUm);
  }
}

// Without a contact no polarity is asked for and the skin solver sees neither contact nor metal;
// the records stay.
TEST(NearSurfaceSkin, WithoutContact) {
  SettingsClass s;
  // The bad polarity is there on purpose: with the contact enabled a wrong value is an error, as
  // the refusals below show, so passing here proves that the setting is not checked.
  const ErrorClass status = Translate(s, Skin({"Contact.Enable = 0;", "MetalPolarity = 'nonsense';"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // These indices count from 1, as the first test's value of 1 for the record at [0] shows, which
  // leaves 0 free to mean none.
  EXPECT_EQ(s.skinContactIndex, 0);
  EXPECT_EQ(s.skinMetalIndex, 0);
  EXPECT_EQ(s.contactFeatures[0].name, " contact");
  EXPECT_EQ(s.metalFeatures[0].geometry.plane, FeatureGeometry::kFront);
}

TEST(NearSurfaceSkin, WorkFunctionAndRefusals) {
  SettingsClass s;
  ErrorClass status =
      Translate(s, Skin({"Contact.BarrierHeightType = 'from workfunction';", "MetalWorkFunction = 4.3;"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_DOUBLE_EQ(s.settings["MetalFeature(1).Electrical.WorkFunction"].number, 4.3);

  struct Case {
    Lines more;
    const char* error;
  };
  // The polarity case depends on Skin leaving the contact enabled; with Contact.Enable = 0 the
  // same line would be accepted.
  const Case cases[] = {
      {{"MetalPolarity = 'P-type';"}, "invalid setting 'P-type' for MetalPolarity"},
      {{"Material = 'GaAs';"}, "invalid material 'GaAs'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass bad;
    EXPECT_EQ(FirstError(Translate(bad, Skin(c.more))), c.error);
  }
}

}  // namespace
