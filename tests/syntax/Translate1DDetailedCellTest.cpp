// The "1D detailed homojunction cell" syntax: the two detailed skins with their contacts and
// metals, the default skin depth, the skin mesh qualities that follow the bulk's, the aliases
// under "Front." and "Rear.", and the refusals.

#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "syntax/DetailedSkinFixture.h"
#include "syntax/FrcCellFixture.h"

namespace {

// A dark 1-D cell of `thickness` um with both polarities; `more` adds or replaces lines.
Lines Cell1D(const std::string& thickness, const Lines& more = {}) {
  // Mesh.Quality is left out on purpose of the base lines: tests that do not add it see the
  // default, which the skins take over as 'coarse'.
  return Join({"Syntax = '1D detailed homojunction cell';", "CellThickness = " + thickness + ";",
               "Thermal.T = 300;", "Solver.SolutionType = 'dark JV-curve';",
               "Solver.JVCurve.VtermStepSize = 'coarse';", "Solver.ExternalCircuit.Enable = 0;",
               "Front.MetalPolarity = 'n-type';", "Rear.MetalPolarity = 'p-type';"},
              more);
}

TEST(Translate1DDetailedCell, BuildsTwoDetailedSidesWithTheirAliases) {
  SettingsClass s;
  const ErrorClass status = Translate(s, Cell1D("180"));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(s.dimensions, 1);
  // CellThickness is in um and wz in cm, so 180 um becomes 180e-4 cm.
  EXPECT_DOUBLE_EQ(s.wz, 180e-4);
  EXPECT_EQ(s.nSkinFeatures, 2);
  EXPECT_EQ(s.nContactFeatures, 2);
  EXPECT_EQ(s.nMetalFeatures, 2);
  EXPECT_EQ(s.nPadFeatures, -1);
  EXPECT_EQ(Names(s.skinFeatures), (std::vector<std::string>{"front skin", "rear skin"}));
  EXPECT_EQ(Names(s.contactFeatures), (std::vector<std::string>{"front contact", "rear contact"}));
  EXPECT_EQ(Names(s.metalFeatures), (std::vector<std::string>{"front metal", "rear metal"}));
  // The three arrays run in parallel: index 0 is the front and index 1 the rear in each of them,
  // and the plane must agree across all three.
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const int plane = k == 0 ? FeatureGeometry::kFront : FeatureGeometry::kRear;
    EXPECT_EQ(s.skinFeatures[k].electricalModel, SkinFeatureSettings::kDetailed);
    EXPECT_EQ(s.skinFeatures[k].geometry.plane, plane);
    EXPECT_EQ(s.contactFeatures[k].geometry.plane, plane);
    EXPECT_EQ(s.metalFeatures[k].geometry.plane, plane);
  }
  EXPECT_EQ(s.metalFeatures[0].polarity, MetalFeatureSettings::kNType);
  EXPECT_EQ(s.metalFeatures[1].polarity, MetalFeatureSettings::kPType);
  // Keys count features from one while the vectors count from zero, so SkinFeature(2) is
  // skinFeatures[1], the rear skin.
  EXPECT_EQ(EntryText(s, "SkinFeature(2).Detailed.Layer(1).Name"), "Rear");
  EXPECT_EQ(EntryText(s, "SkinFeature(1).Detailed.Layer(1).Type"), "near-surface");
  struct Alias {
    const char* full;
    const char* simple;
  };
  // An alias drops the feature and layer numbers and names the side instead:
  // Layer(1).DopingProfile of SkinFeature(2) becomes Rear.DopingProfile. The entries are samples
  // from both sides, not the full list.
  const Alias aliases[] = {
      {"SkinFeature(1).Detailed.Electrical.Layer(1).ActiveProfile.simplename", "Front.ActiveProfile"},
      {"SkinFeature(1).Detailed.Mesh.simplename", "Front.Mesh"},
      {"SkinFeature(2).Detailed.Electrical.ContactedSurface.simplename", "Rear.Surface"},
      {"SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.simplename", "Rear.DopingProfile"},
      {"ContactFeature(2).simplename", "Rear.Contact"}};
  for (const Alias& a : aliases) EXPECT_EQ(EntryText(s, a.full), a.simple) << a.full;
}

// Without a diffusion the skin is 0.5 um of silicon, at most a third of the cell; any other
// doping type (letter case counts) leaves the depth to the profile.
TEST(Translate1DDetailedCell, SkinDepthWithoutDiffusion) {
  struct Case {
    const char* thickness;
    const char* frontDoping;  // nullptr: absent
    bool userDepth;
    double depthUm;
    const char* why;
  };
  // The depth is the smaller of 0.5 um and a third of the thickness: 180 / 3 = 60 gives 0.5, while
  // 1.2 / 3 = 0.4 wins over 0.5. 'None' is accepted without an error but counts as a doping type
  // of its own, so no depth is set for it.
  const Case cases[] = {
      {"180", nullptr, true, 0.5, "silicon default"},
      {"1.2", nullptr, true, 0.4, "a third of a thin cell"},
      {"180", "none", true, 0.5, "written out"},
      {"180", "None", false, 0.0, "not exactly none"},
      {"180", "n-type", false, 0.0, "a diffused emitter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Lines more;
    // An absent setting and one written as 'none' are separate cases, so nullptr adds no line at
    // all.
    if (c.frontDoping != nullptr)
      more.push_back(std::string("Front.DopingProfile.DopingType = '") + c.frontDoping + "';");
    SettingsClass s;
    const ErrorClass status = Translate(s, Cell1D(c.thickness, more));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    ExpectFirstSkinDepth(s, c.userDepth, c.depthUm);
  }
}

// A user's skin quality stays; the generated one follows "Mesh.Quality" at every pass, as a
// sweep point's translation must.
TEST(Translate1DDetailedCell, SkinMeshQualityFollowsTheBulkAtEveryPass) {
  SettingsClass s;
  ErrorClass status = Translate(s, Cell1D("180", {"Front.Mesh.Quality = 'fine';"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(EntryText(s, "Front.Mesh.Quality"), "fine");
  EXPECT_EQ(EntryText(s, "Rear.Mesh.Quality"), "coarse");
  // The second pass runs on the same settings, which still hold the 'coarse' generated for the
  // rear by the first. That entry must not be mistaken for a user's choice, or the rear would stay
  // coarse under a very fine bulk.
  ASSERT_FALSE(s.ParseSettingsLine("Mesh.Quality = 'very-fine';").hasErrors);
  s.FreeFeatures();
  status = s.TranslateSyntax();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(s.bulkMeshQuality.quality, MeshQualitySettings::kVeryFine);
  EXPECT_EQ(EntryText(s, "Front.Mesh.Quality"), "fine");
  EXPECT_EQ(EntryText(s, "Rear.Mesh.Quality"), "very-fine");
}

// The work function is given in all three cases, and the barrier type alone decides whether it
// reaches the metal. In the other two cases the value stays unused, which is no error.
TEST(Translate1DDetailedCell, WorkFunctionOnlyFromWorkfunction) {
  struct Case {
    const char* barrier;  // nullptr: absent
    bool written;
  };
  const Case cases[] = {{"from workfunction", true}, {"user", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.barrier == nullptr ? "absent" : c.barrier);
    Lines more = {"Front.MetalWorkFunction = 4.3;"};
    if (c.barrier != nullptr)
      more.push_back(std::string("Front.Contact.BarrierHeightType = '") + c.barrier + "';");
    SettingsClass s;
    const ErrorClass status = Translate(s, Cell1D("180", more));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(s.IsSet("MetalFeature(1).Electrical.WorkFunction"), c.written);
    if (c.written) {
      // Indexing a map with a missing key would add that key, so the entry is read only in the
      // case that expects it.
      EXPECT_DOUBLE_EQ(s.settings["MetalFeature(1).Electrical.WorkFunction"].number, 4.3);
    }
    // The front's value must not spill over to the rear metal, whichever barrier type is chosen.
    EXPECT_FALSE(s.IsSet("MetalFeature(2).Electrical.WorkFunction"));
  }
}

TEST(Translate1DDetailedCell, Refusals) {
  struct Case {
    Lines more;
    const char* error;
  };
  // The 'user' mesh comes with its four parameters, so the refusal is about the quality itself and
  // not about a missing value. Polarities must match exactly: a lost hyphen or a capital letter is
  // enough to be refused. The last case names just the key, leaving the rest of the message open.
  const Case cases[] = {
      {{"Mesh.Quality = 'user';", "Mesh.dzmin = 0.01;", "Mesh.dzmax = 5;", "Mesh.inflation = 1.2;",
        "Mesh.resolution = 10;"},
       "user-defined mesh quality not supported for detailed 1D modeling"},
      {{"Rear.MetalPolarity = 'ptype';"}, "invalid setting 'ptype' for Rear.MetalPolarity"},
      {{"Front.MetalPolarity = 'N-type';"}, "invalid setting 'N-type' for Front.MetalPolarity"},
      {{"Bulk.Material = 'GaAs';"}, "invalid material 'GaAs'"},
      {{"Front.Contact.BarrierHeightType = 'from workfunction';", "Front.MetalWorkFunction = -1;"},
       "Front.MetalWorkFunction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    const ErrorClass status = Translate(s, Cell1D("180", c.more));
    // A case that translates without an error stops the test here, before its message is searched.
    ASSERT_TRUE(status.hasErrors);
    EXPECT_NE(FirstError(status).find(c.error), std::string::npos) << FirstError(status);
  }
  // The rear is refused after the whole front was written; the front stays.
  SettingsClass s;
  // A failed translation is not rolled back: features and generated entries written before the
  // error remain in the SettingsClass. Code that goes on after an error must therefore not assume
  // that the settings are as they were before the call.
  ASSERT_TRUE(Translate(s, Cell1D("180", {"Rear.MetalPolarity = 'x';"})).hasErrors);
  EXPECT_EQ(s.skinFeatures[0].name, "front skin");
  EXPECT_EQ(s.metalFeatures[0].name, "front metal");
  // The alias of the front contact is checked too, since it lives in the settings and not in the
  // feature arrays.
  EXPECT_EQ(EntryText(s, "ContactFeature(1).simplename"), "Front.Contact");
}

}  // namespace
