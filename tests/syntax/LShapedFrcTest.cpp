// The "L-shaped FRC" syntax: the corners and arms of the L-shaped fingers, the busbars, the
// feature counts over the switch combinations, the pads of the finite-differences metal model
// and the refusals.

#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "syntax/FrcCellFixture.h"

namespace {

// Translates settings text for a cell with L-shaped fingers and compares the resulting feature
// records, counts, names and error texts with values worked out by hand. The skin groups made here
// go into LCell, which adds a default geometry and puts a test's own lines last. Translate then
// fills a fresh SettingsClass. Since the expected numbers follow from LCell's widths and finger
// count, changing a default there shifts them.
Lines LShapedSkins() {
  Lines lines;
  for (const char* side : {"Front", "Rear"}) {
    // kind is a std::string because two const char* could not be joined with +.
    for (const std::string kind : {"Full", "Local", "Perimeter"})
      lines = Join(lines, LumpedSkin(kind + side + "Skin"));
    lines = Join(lines, LumpedSkin(std::string("Local") + side + "BusbarSkin"));
  }
  return Join(Join(lines, LumpedSkin("NorthEdgeSkin")), LumpedSkin("EastEdgeSkin"));
}

// A 1 cm active area with four front finger arms (two Ls) and a full rear.
Lines LCell(const Lines& more = {}) {
  // The order of joining matters: more comes last, so a test can repeat a key, such as
  // FrontMetalShape, and its value wins. Four arms across 10000 um give a pitch of 2500 um, hence
  // corners at half a pitch, 1250 um, and one pitch further, 3750 um.
  return Join(Join(Join(kDarkRun, LShapedSkins()),
                   {"Syntax = 'L-shaped FRC';", "FrontMetalPolarity = 'n-type';",
                    "RearMetalPolarity = 'p-type';", "CellThickness = 180;", "ActiveCellSize = 10000;",
                    "PerimeterSize = 1000;", "FrontBusbarWidth = 500;", "RearBusbarWidth = 400;",
                    "FrontMetalShape = 'line';", "RearMetalShape = 'full';", "FrontFingerNumber = 4;",
                    "FrontContactWidth = 20;", "FrontFingerWidth = 40;"}),
              more);
}

const Lines kLineRear = {"RearMetalShape = 'line';", "RearFingerNumber = 2;", "RearContactWidth = 50;",
                         "RearFingerWidth = 60;"};

// Lower and upper ends along X and Y, in um.
struct Box {
  double x0, x1, y0, y1;
};
// A feature stores its centre and full size in cm. A contact centred at 0.125 cm with a size of
// 0.002 cm ends at (0.125 - 0.001) * 1e4 = 1240 um and at 1260 um.
Box Extent(const FeatureGeometry& g) {
  return {(g.positionX - g.sizeX / 2) * 1e4, (g.positionX + g.sizeX / 2) * 1e4,
          (g.positionY - g.sizeY / 2) * 1e4, (g.positionY + g.sizeY / 2) * 1e4};
}

TEST(LShapedFrc, CornersArmsAndBusbars) {
  SettingsClass s;
  const ErrorClass status = Translate(s, LCell());
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(s.dimensions, 3);
  // Half the active cell plus the perimeter: 10000 / 2 + 1000 = 6000 um.
  EXPECT_DOUBLE_EQ(s.settings["Domain.Wx"].number, 6000.0);
  EXPECT_DOUBLE_EQ(s.settings["Domain.Wy"].number, 6000.0);
  ASSERT_EQ(s.nContactFeatures, 5);  // two arms of two Ls, the full rear
  struct Case {
    int contact;
    Box box;
    const char* why;
  };
  // The corners lie at 1250 and 3750 um; an arm starts half its width before the corner.
  const Case cases[] = {{0, {1240, 1260, 1240, 5000}, "inner L, arm along Y"},
                        {1, {1240, 5000, 1240, 1260}, "inner L, arm along X"},
                        {2, {3740, 3760, 3740, 5000}, "outer L, arm along Y"},
                        {3, {3740, 5000, 3740, 3760}, "outer L, arm along X"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Box b = Extent(s.contactFeatures[c.contact].geometry);
    EXPECT_NEAR(b.x0, c.box.x0, 1e-9);
    EXPECT_NEAR(b.x1, c.box.x1, 1e-9);
    EXPECT_NEAR(b.y0, c.box.y0, 1e-9);
    EXPECT_NEAR(b.y1, c.box.y1, 1e-9);
  }
  // The 40 um finger starts at 3750 - 20 = 3730 um in both directions, 10 um before its 20 um
  // contact, and stops at the active area's edge, 10000 / 2 = 5000 um.
  const Box finger = Extent(s.metalFeatures[2].geometry);  // outer L, arm along Y
  EXPECT_NEAR(finger.x0, 3730, 1e-9);
  EXPECT_NEAR(finger.y0, 3730, 1e-9);
  EXPECT_NEAR(finger.y1, 5000, 1e-9);
  // The busbar starts where the fingers stop and takes its 500 um from the perimeter. Its Y end of
  // 5500 um, not 5000, shows that it runs on through the corner where the two busbars meet.
  const Box busbar = Extent(Named(s.metalFeatures, "front metal (busbar)").geometry);
  EXPECT_NEAR(busbar.x0, 5000, 1e-9);
  EXPECT_NEAR(busbar.x1, 5500, 1e-9);
  EXPECT_NEAR(busbar.y1, 5500, 1e-9);
  EXPECT_EQ(Names(s.metalFeatures),
            (std::vector<std::string>{"front metal", "front metal", "front metal", "front metal",
                                      "front metal (busbar)", "front metal (busbar)", "rear metal"}));
  EXPECT_EQ(s.contactFeatures[4].geometry.shape, FeatureGeometry::kFull);
  // Entry names count from 1 and the vectors from 0: ContactFeature(3) is contactFeatures[2], and
  // MetalFeature(5) is the first busbar after the four arms.
  EXPECT_EQ(s.settings["ContactFeature(3).simplename"].text, "FrontContact");
  EXPECT_EQ(s.settings["MetalFeature(5).Electrical.simplename"].text, "FrontMetal.Electrical");
  for (const MetalFeatureSettings& m : s.metalFeatures) EXPECT_DOUBLE_EQ(m.rsheet, 1.0);
  EXPECT_EQ(s.nPadFeatures, -1);
}

TEST(LShapedFrc, LocalSkinWidthAcrossItsArm) {
  struct Case {
    Lines more;
    double width;  // um across the arm
  };
  // Without a Width of its own the skin takes FrontContactWidth, 20 um.
  const Case cases[] = {{{"LocalFrontSkin.Enable = 1;"}, 20.0},
                        {{"LocalFrontSkin.Enable = 1;", "LocalFrontSkin.Width = 100;"}, 100.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SettingsClass s;
    const ErrorClass status = Translate(s, LCell(c.more));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    // Two other skins plus one local skin for each arm of the two Ls. The local ones start at
    // index 1 in the order of the contacts, so skin 1 lies at contact 0.
    ASSERT_EQ(s.nSkinFeatures, 2 + 2 * 2);
    const FeatureGeometry& alongY = s.skinFeatures[1].geometry;
    const FeatureGeometry& alongX = s.skinFeatures[2].geometry;
    EXPECT_EQ(s.skinFeatures[1].name, "local front skin");
    EXPECT_NEAR(alongY.sizeX, c.width * 1e-4, 1e-12);
    EXPECT_NEAR(alongX.sizeY, c.width * 1e-4, 1e-12);
    EXPECT_DOUBLE_EQ(alongY.sizeY, s.contactFeatures[0].geometry.sizeY);
    EXPECT_DOUBLE_EQ(alongY.positionX, s.contactFeatures[0].geometry.positionX);
  }
}

// Every combination of shapes and switches builds exactly the features it counts.
TEST(LShapedFrc, CountsMatchTheBuiltFeatures) {
  // Front lines with a full rear, a full front with rear lines, then lines on both sides. Full on
  // both sides is refused, so it has no place here.
  const Lines shapes[] = {{}, Join(kLineRear, {"FrontMetalShape = 'full';"}), kLineRear};
  int combination = 0;
  for (const Lines& shape : shapes) {
    for (int bits = 0; bits < 32; ++bits) {
      // The trace number is 32 * shape index + bits + 1. For example, 38 is the second shape with
      // bits = 5: LocalFrontSkin and LocalFrontBusbarSkin on.
      SCOPED_TRACE(++combination);
      Lines more = shape;
      const char* switches[] = {"LocalFrontSkin", "LocalRearSkin", "LocalFrontBusbarSkin",
                                "PerimeterRearSkin", "EdgeSkin"};
      for (int k = 0; k < 5; ++k)
        more.push_back(std::string(switches[k]) + ".Enable = " + ((bits >> k) & 1 ? "1;" : "0;"));
      SettingsClass s;
      const ErrorClass status = Translate(s, LCell(more));
      ASSERT_FALSE(status.hasErrors) << FirstError(status);
      EXPECT_EQ(s.skinFeatures.size(), static_cast<std::size_t>(s.nSkinFeatures));
      // A matching size does not show that each slot was filled, so the names are checked too.
      for (const auto& f : s.skinFeatures) EXPECT_FALSE(f.name.empty());
      for (const auto& f : s.contactFeatures) EXPECT_FALSE(f.name.empty());
      for (const auto& f : s.metalFeatures) EXPECT_FALSE(f.name.empty());
    }
  }
}

TEST(LShapedFrc, PadsOfTheFiniteDifferencesModel) {
  const Lines fd = {"Solver.Electrical.MetalModelType = 'finite-differences';", "FrontMetalRsheet = 0.01;",
                    "RearMetalRsheet = 0.02;"};
  SettingsClass s;
  const ErrorClass status = Translate(s, LCell(Join(Join(kLineRear, {"FrontMetalShape = 'full';"}), fd)));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // The full front takes one pad and the rear one for each of its two busbars. With lines on both
  // sides, as further down, it is 2 + 2 = 4.
  EXPECT_EQ(s.nPadFeatures, 3);
  EXPECT_EQ(Names(s.padFeatures),
            (std::vector<std::string>{"front pad", "rear pad (busbar)", "rear pad (busbar)"}));
  EXPECT_EQ(s.padFeatures[0].polarity, MetalFeatureSettings::kNType);
  EXPECT_EQ(s.padFeatures[1].polarity, MetalFeatureSettings::kPType);
  EXPECT_DOUBLE_EQ(Named(s.metalFeatures, "front metal").rsheet, 0.01);
  EXPECT_DOUBLE_EQ(Named(s.metalFeatures, "rear metal (busbar)").rsheet, 0.02);

  SettingsClass both;
  ASSERT_FALSE(Translate(both, LCell(Join(kLineRear, fd))).hasErrors);
  EXPECT_EQ(both.nPadFeatures, 4);
}

TEST(LShapedFrc, Refusals) {
  struct Case {
    Lines more;
    const char* error;
  };
  // Just the first error is compared, so each case breaks one rule on top of LCell's valid
  // settings. The single 'full' for the front suffices because LCell's rear is already full. -2 is
  // even, so it meets the rule on negative numbers and not the one on two arms.
  const Case cases[] = {
      {{"FrontMetalPolarity = 'n';"}, "invalid setting 'n' for FrontMetalPolarity"},
      {{"RearMetalPolarity = 'P-type';"}, "invalid setting 'P-type' for RearMetalPolarity"},
      {{"FrontMetalShape = 'lines';"}, "invalid setting 'lines' for parameter FrontMetalShape"},
      {{"RearMetalShape = 'Full';"}, "invalid setting 'Full' for parameter RearMetalShape"},
      {{"FrontMetalShape = 'full';"},
       "in the 'L-shaped FRC' syntax either the rear or front side must have local contacts, but both are "
       "set to "
       "'full' shape"},
      {{"FrontFingerNumber = 3;"},
       "FrontFingerNumber must be even, each L-shaped finger having two arms (3)"},
      {{"FrontFingerNumber = -2;"}, "FrontFingerNumber must not be negative (-2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, LCell(c.more))), c.error);
  }
}

}  // namespace
