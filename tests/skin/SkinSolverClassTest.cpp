// The skin solver's life cycle: what Create makes of a skin with and without contact and metal,
// the conduction type it finds, the guards of its states, and that every refused creation
// leaves nothing allocated.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "skin/SkinFixture.h"
#include "skin/SkinSolverClass.h"

namespace {

// Feature 1 of a contact and of a metal, with the contacted surface between them. SkinDeviceLines
// leaves iContactFeature and iMetalFeature at 0, so a test chooses these features only through the
// indices it passes to Create. The metal's polarity is left out because SkinLines appends it per
// case.
const std::vector<std::string> kContactAndMetal = {
    "SkinFeature(1).Detailed.Electrical.ContactedSurface.RecombinationModel = 'S';",
    "SkinFeature(1).Detailed.Electrical.ContactedSurface.Sn = 1e7;",
    "SkinFeature(1).Detailed.Electrical.ContactedSurface.Sp = 1e7;",
    "SkinFeature(1).Detailed.Electrical.ContactedSurface.Et_Ei = 0;",
    "ContactFeature(1).Name = 'contact';",
    "ContactFeature(1).Geometry.Plane = 'front';",
    "MetalFeature(1).Name = 'metal';",
    "MetalFeature(1).Geometry.Plane = 'front';",
};

// The contact and metal lines are added even for tests that create the skin alone, so one settings
// text serves both. The default polarity agrees with UniformSkin's default doping, ND = 1e16 over
// NA = 1, and thus raises no polarity warning.
std::vector<std::string> SkinLines(const UniformSkin& u, const std::string& metalPolarity = "n-type") {
  std::vector<std::string> lines = Joined(SkinDeviceLines("skin single-point"), UniformLayerLines(u));
  lines = Joined(lines, kContactAndMetal);
  lines.push_back("MetalFeature(1).Electrical.Polarity = '" + metalPolarity + "';");
  return lines;
}

// The solver's own `created` hides the flag of the same name in its mesh base, hence the qualified
// access: a creation that stops after meshing could reset one and leave the other set.
void ExpectNothingAllocated(const SkinSolverClass& skin) {
  EXPECT_FALSE(skin.created);
  EXPECT_EQ(skin.solver, nullptr);
  EXPECT_FALSE(skin.MeshClass::created);
  EXPECT_TRUE(skin.controlWidthX.empty());
  EXPECT_TRUE(skin.generation.Empty());
}

// Indices here count from 0 and -1 means no such feature, whereas the settings text counts from 1
// and uses 0 for none.
TEST(SkinSolverClass, CreateAndDestroy) {
  struct Case {
    const char* name;
    double nd;
    double na;
    int contact;
    int metal;
    const char* metalPolarity;
    std::int32_t topType;  // of the created skin
    const char* warning;
  };
  // The first two skins have metal index -1, so the n-type metal in their settings must have no
  // effect: the p-type one still gets a hole contact and no warning. With a metal, its polarity
  // decides the contact type, and a mismatch with the skin's doping is a warning, not an error.
  const Case cases[] = {
      {"n-type skin alone: an ideal electron contact", 1e16, 1.0, -1, -1, "n-type",
       DetailedBoundary::kElectronContact, ""},
      {"p-type skin alone: an ideal hole contact", 1.0, 1e16, -1, -1, "n-type",
       DetailedBoundary::kHoleContact, ""},
      {"n-type skin at an n-type metal", 1e16, 1.0, 0, 0, "n-type", DetailedBoundary::kElectronContact, ""},
      {"n-type skin at a p-type metal", 1e16, 1.0, 0, 0, "p-type", DetailedBoundary::kHoleContact,
       "the (apparently) n-type skin skin is in contact with a p-type metal feature"},
      {"p-type skin at an n-type metal", 1.0, 1e16, 0, 0, "n-type", DetailedBoundary::kElectronContact,
       "the (apparently) p-type skin skin is in contact with a n-type metal feature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh settings for each case, because Create writes the majority sign it finds back into
    // them.
    SettingsClass s;
    UniformSkin u;
    u.nd = c.nd;
    u.na = c.na;
    ASSERT_NO_FATAL_FAILURE(ReadSkinSettings(s, SkinLines(u, c.metalPolarity)));
    SkinSolverClass skin;
    const ErrorClass status = skin.Create(s, 0, c.contact, c.metal);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    EXPECT_EQ(AllWarnings(status), c.warning);
    EXPECT_TRUE(skin.created);
    // Fatal, unlike its neighbours, since the next two checks dereference the solver.
    ASSERT_NE(skin.solver, nullptr);
    EXPECT_TRUE(skin.solver->created);
    EXPECT_TRUE(skin.solver->initPhase);
    EXPECT_TRUE(skin.contacted);
    EXPECT_EQ(skin.topBoundary.type, c.topType);
    if (c.contact == -1) {
      EXPECT_EQ(skin.topBoundary.surface.currentTransportModel, SurfaceSettings::kIdeal);
    }
    // Polarity 1 means that the contact collects electrons, 0 holes.
    EXPECT_EQ(skin.contactPolarity, c.topType == DetailedBoundary::kElectronContact ? 1 : 0);
    EXPECT_EQ(skin.skinIndex, 0);
    EXPECT_EQ(skin.contactIndex, c.contact);
    EXPECT_EQ(skin.metalIndex, c.metal);
    // The sign records the doping and ignores the metal: the n-type skin at a p-type metal has
    // sign 1 although its contact polarity is 0.
    EXPECT_EQ(s.skinFeatures[0].majoritySign, c.nd > c.na ? 1 : -1);

    // A second Create must be refused without tearing down the first one's work; the Destroy below
    // succeeds only because the skin is still created.
    const ErrorClass again = skin.Create(s, 0, c.contact, c.metal);
    EXPECT_EQ(FirstError(again), "internal: trying to create a SkinSolver already created");
    EXPECT_TRUE(skin.created);

    EXPECT_FALSE(skin.Destroy().hasErrors);
    ExpectNothingAllocated(skin);
    EXPECT_EQ(FirstError(skin.Destroy()), "internal: trying to destroy a SkinSolver not created");

    // A destroyed skin solver is created anew at the next sweep point.
    ASSERT_FALSE(skin.Create(s, 0, c.contact, c.metal).hasErrors);
    EXPECT_TRUE(skin.created);
  }
}

// The two cases fail at different depths of Create: one on the combination of indices, the other
// once a mesh exists and has to be released again.
TEST(SkinSolverClass, RefusedCreationsLeaveNothingAllocated) {
  struct Case {
    const char* name;
    int contact;
    int metal;
    bool ionModel;
    const char* error;
  };
  const Case cases[] = {
      {"a contact without a metal", 0, -1, false,
       "a skin solver including a ContactFeature must also have a MetalFeature applied"},
      {"physics refused after the meshing", -1, -1, true,
       "ion transport enabled in solver settings, but not in any material layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ReadSkinSettings(s, SkinLines(UniformSkin())));
    // Set on the settings object after reading; the uniform silicon layer enables no ion
    // transport, which makes the two contradict each other.
    if (c.ionModel) s.ionModelType = SolverSettings::kIonsFull;
    SkinSolverClass skin;
    const ErrorClass status = skin.Create(s, 0, c.contact, c.metal);
    EXPECT_EQ(FirstError(status), c.error);
    ExpectNothingAllocated(skin);
  }
}

// In this mode Create succeeds with a mesh but a null solver, so `created` does not imply a usable
// solver, and Destroy has to cope with the null.
TEST(SkinSolverClass, CloudPreparationOnlyMeshes) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(ReadSkinSettings(s, SkinLines(UniformSkin())));
  s.cloudPreparation = true;
  SkinSolverClass skin;
  ASSERT_FALSE(skin.Create(s, 0, -1, -1).hasErrors);
  EXPECT_TRUE(skin.created);
  EXPECT_EQ(skin.solver, nullptr);
  EXPECT_GT(skin.nodeCount, 1);
  EXPECT_FALSE(skin.Destroy().hasErrors);
  EXPECT_FALSE(skin.created);
}

// The conduction type is that of the outer surface, where the skin is contacted: the net doping
// of the outer node, and the layer's own record where that is zero.
TEST(SkinSolverClass, ConductionTypeOfTheOuterSurface) {
  const std::string layer = "SkinFeature(1).Detailed.Electrical.Layer(1).";
  struct Case {
    const char* name;
    std::vector<std::string> doping;
    int sign;
  };
  // In the compensated case NA = ND = 1e15 gives a net doping of 0, and the expected sign 1 comes
  // from the layer's record. In the diffusion case the 1e19 donor peak sits at the surface (offset
  // 0) and outweighs the acceptors there, though the layer's background is p-type.
  const Case cases[] = {
      {"resistivity, n-type",
       {layer + "BackgroundDoping.SettingType = 'dopingtype-resistivity';",
        layer + "BackgroundDoping.DopingType = 'n-type';", layer + "BackgroundDoping.Resistivity = 1;"},
       1},
      {"resistivity, p-type",
       {layer + "BackgroundDoping.SettingType = 'dopingtype-resistivity';",
        layer + "BackgroundDoping.DopingType = 'p-type';", layer + "BackgroundDoping.Resistivity = 1;"},
       -1},
      {"concentrations, more donors",
       {layer + "BackgroundDoping.SettingType = 'NA-ND';", layer + "BackgroundDoping.NA = 1e15;",
        layer + "BackgroundDoping.ND = 2e15;"},
       1},
      {"concentrations, more acceptors",
       {layer + "BackgroundDoping.SettingType = 'NA-ND';", layer + "BackgroundDoping.NA = 2e15;",
        layer + "BackgroundDoping.ND = 1e15;"},
       -1},
      {"concentrations, compensated",
       {layer + "BackgroundDoping.SettingType = 'NA-ND';", layer + "BackgroundDoping.NA = 1e15;",
        layer + "BackgroundDoping.ND = 1e15;"},
       1},
      // A phosphorus diffusion into a p-type layer is an n-type skin.
      {"n-type diffusion over a p-type background",
       {layer + "BackgroundDoping.SettingType = 'dopingtype-resistivity';",
        layer + "BackgroundDoping.DopingType = 'p-type';", layer + "BackgroundDoping.Resistivity = 1;",
        layer + "DopingProfile.Type = 'erfc';", layer + "DopingProfile.DopingType = 'n-type';",
        layer + "DopingProfile.Depth = 0.3;", layer + "DopingProfile.Npeak = 1e19;",
        layer + "DopingProfile.Offset = 0;"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the uniform layer's SettingType, NA and ND lines, so that the background doping is
    // described by the case's lines alone.
    std::vector<std::string> lines;
    for (const std::string& line : SkinLines(UniformSkin())) {
      if (line.find("BackgroundDoping") == std::string::npos) lines.push_back(line);
    }
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ReadSkinSettings(s, Joined(lines, c.doping)));
    SkinSolverClass skin;
    const ErrorClass status = skin.Create(s, 0, -1, -1);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    EXPECT_EQ(s.skinFeatures[0].majoritySign, c.sign);
    // No metal is applied here, so the boundary type follows the skin's own sign.
    EXPECT_EQ(skin.topBoundary.type,
              c.sign > 0 ? DetailedBoundary::kElectronContact : DetailedBoundary::kHoleContact);
  }
}

// Dividing the coupling steps needs a positive divisor and a positive cap: the defaults give
// the base steps, and the coupling quality of the settings refines them within its bounds.
TEST(SkinSolverClass, CouplingStepsAreFiniteAndFollowTheQuality) {
  // Never created, so these are the member defaults. A resistivity of 2 gives 0.001 * 2 = 2e-3,
  // between the bounds; 1e6 would give 1000 and is cut to 0.01.
  SkinSolverClass fresh;
  EXPECT_GT(fresh.stencilDivisor, 0.0);
  EXPECT_GT(fresh.halfWidthCap, 0.0);
  EXPECT_DOUBLE_EQ(fresh.StencilHalfWidth(0.0), 1e-4);  // the lower bound
  EXPECT_DOUBLE_EQ(fresh.StencilHalfWidth(2.0), 2e-3);  // 0.001 A/cm2 times rho
  EXPECT_DOUBLE_EQ(fresh.StencilHalfWidth(1e6), 0.01);  // the cap
  // A quality within the bounds is the divisor itself (2 stays 2); 0 is raised to 0.5, which keeps
  // the division finite, and 100 is lowered to 10.
  const struct {
    double quality;
    double divisor;
  } cases[] = {{2.0, 2.0}, {0.0, 0.5}, {100.0, 10.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ReadSkinSettings(s, SkinLines(UniformSkin())));
    // Must precede Create, which derives the divisor from it.
    s.multiScaleQuality = c.quality;
    SkinSolverClass skin;
    ASSERT_FALSE(skin.Create(s, 0, -1, -1).hasErrors);
    EXPECT_DOUBLE_EQ(skin.stencilDivisor, c.divisor);
    // At this resistivity the cap applies, and it is divided too: 0.005, 0.02 and 0.001 for the
    // three cases.
    EXPECT_DOUBLE_EQ(skin.StencilHalfWidth(1e6), 0.01 / c.divisor);
  }
}

}  // namespace
