/*
 * Translates front and rear contact cells and checks the skin, contact, metal and pad records that
 * come out: their names and order, ids, geometry and short group entries. Most tests start from
 * the UnitCell or FullCell lines, append overrides and pass them through Translate, which parses
 * line by line and then builds the features. Because a later assignment replaces an earlier one,
 * overrides have to come after the base lines. Settings are written in micrometres while the
 * geometry is held in centimetres, hence the factor 1e-4 in the expected values. The later tests
 * sweep switch combinations and repeat a translation over arrays that are already filled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/FrcCellFixture.h"

namespace {

using Names_ = std::vector<std::string>;

// Compared with the first error in the unit-cell sweep below, so that a disagreement about feature
// numbers fails separately from other errors.
const char* const kInternalCount = "internal: inconsistent feauture numbers in FRC Syntax; please report bug";

// The baseline for the other unit-cell tests: UnitCell without overrides gives one metal, one
// contact and one full-area skin on either side, front records before rear ones.
TEST(FrcCellFeatures, StandardUnitCellWithLines) {
  SettingsClass s;
  const ErrorClass status = Translate(s, UnitCell());
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(Names(s.skinFeatures), (Names_{"full area front skin", "full area rear skin"}));
  EXPECT_EQ(Names(s.contactFeatures), (Names_{"local front contact", "local rear contact"}));
  EXPECT_EQ(Names(s.metalFeatures), (Names_{"front metal", "Rear metal"}));
  // Without pads the count is -1, not 0, while the id list is simply empty. Code that loops up to
  // the count has to cope with the negative value.
  EXPECT_EQ(s.nPadFeatures, -1);
  EXPECT_TRUE(s.padFeatureIds.empty());
  // Feature ids start at 1, so id 1 belongs to element 0 of the array.
  EXPECT_EQ(s.contactFeatureIds, (std::vector<std::int32_t>{1, 2}));
  // The fingers follow the front lines; the rear metal covers the rear.
  const FeatureGeometry& finger = s.metalFeatures[0].geometry;
  EXPECT_EQ(finger.shape, FeatureGeometry::kRectangle);
  EXPECT_NEAR(finger.sizeX, 40e-4, 1e-12);
  EXPECT_NEAR(finger.pitchX, 1000e-4, 1e-12);
  // Pitches of 1000 and 500 um have the common multiple 1000, so the cell is 500 um wide. 500 /
  // 1000 rounds up to 1, and one more line gives 2.
  EXPECT_EQ(finger.repetitionsX, 2);
  EXPECT_EQ(s.metalFeatures[1].geometry.shape, FeatureGeometry::kFull);
  EXPECT_EQ(s.metalFeatures[1].geometry.plane, FeatureGeometry::kRear);
  // UnitCell sets neither a shading fraction nor a sheet resistance, so these two values are what
  // a metal record holds when the user says nothing.
  EXPECT_EQ(s.metalFeatures[0].shadingFraction, 1.0);
  EXPECT_EQ(s.metalFeatures[0].rsheet, 1.0);
  // Users address the features through the short groups.
  EXPECT_EQ(s.settings.at("ContactFeature(1).simplename").text, "FrontContact");
  EXPECT_EQ(s.settings.at("ContactFeature(2).simplename").text, "RearContact");
  EXPECT_EQ(s.settings.at("MetalFeature(2).simplename").text, "RearMetal");
  // The Electrical subgroup has an entry of its own beside the one for the whole feature, because
  // it can point to a different short group.
  EXPECT_EQ(s.settings.at("MetalFeature(1).Electrical.simplename").text, "FrontMetal.Electrical");
  EXPECT_EQ(s.settings.at("SkinFeature(2).simplename").text, "FullRearSkin");
  EXPECT_EQ(s.skinFeatures[1].groupName, "FullRearSkin");
}

// Local skins take their repetitions from the contact they belong to, but not necessarily their
// width. The uncontacted skin has its own Width key, and the contacted one is as wide as the
// contact.
TEST(FrcCellFeatures, LocalSkinsFollowTheirContacts) {
  SettingsClass s;
  const ErrorClass status =
      Translate(s, UnitCell({"LocalFrontSkin.Enable = 1;", "LocalFrontContactSkin.Enable = 1;",
                             "LocalFrontSkin.Width = 80;"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // The skins of one side stay together, in the order full area, local, contacted; the rear skins
  // start after the last front skin. The number in SkinFeature(n) depends on this order.
  EXPECT_EQ(Names(s.skinFeatures), (Names_{"full area front skin", "local front skin",
                                           "local front skin (contacted)", "full area rear skin"}));
  EXPECT_NEAR(s.skinFeatures[1].geometry.sizeX, 80e-4, 1e-12);
  // The contacted skin keeps the 30 um of FrontContactWidth although LocalFrontSkin.Width is 80.
  EXPECT_NEAR(s.skinFeatures[2].geometry.sizeX, 30e-4, 1e-12);
  EXPECT_EQ(s.skinFeatures[2].geometry.repetitionsX, s.contactFeatures[0].geometry.repetitionsX);
  EXPECT_EQ(s.settings.at("SkinFeature(3).simplename").text, "LocalFrontContactSkin");
  // Fresh settings, since a Width parsed earlier would stay in the map and hide the fallback to
  // the contact width.
  SettingsClass narrow;
  ASSERT_FALSE(Translate(narrow, UnitCell({"LocalFrontSkin.Enable = 1;"})).hasErrors);
  EXPECT_NEAR(narrow.skinFeatures[1].geometry.sizeX, 30e-4, 1e-12);  // the contact width
}

TEST(FrcCellFeatures, FullCellRowsRedundantLinesAndEdgeSkins) {
  {
    SCOPED_TRACE("three dash rows, each with its local skin");
    SettingsClass s;
    const ErrorClass status =
        Translate(s, FullCell("full", {"FrontContactShape = 'dash';", "FrontContactLength = 500;",
                                       "FrontContactNumberY = 3;", "LocalFrontSkin.Enable = 1;"}));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    // Repetition along x is held inside a record, but the dash rows along y are separate records.
    // Three rows therefore give three front contacts of 101 dashes each.
    EXPECT_EQ(Names(s.contactFeatures), (Names_{"local front contact", "local front contact",
                                                "local front contact", "local rear contact"}));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(s.contactFeatures[r].geometry.repetitionsX, 101);
    // One local skin for each dash row: 1 full front + 3 local + 1 full rear makes 5.
    EXPECT_EQ(Names(s.skinFeatures), (Names_{"full area front skin", "local front skin", "local front skin",
                                             "local front skin", "full area rear skin"}));
  }
  {
    SCOPED_TRACE("redundant lines on the front only, line contacts shortened by a contact width");
    SettingsClass s;
    const ErrorClass status =
        Translate(s, FullCell("full", {"RedundantLineEnable = 1;", "RearMetalShape = 'full';",
                                       "SouthEdgeSkin.Enable = 1;", "WestEdgeSkin.Enable = 1;"}));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(AllWarnings(status), "");
    // The redundant line comes first in its array, ahead of the fingers and the line contacts, so
    // index 0 is not the ordinary front metal here.
    EXPECT_EQ(s.metalFeatures[0].name, "front metal (redundantline)");
    EXPECT_EQ(s.contactFeatures[0].name, "local front contact (redundantline)");
    EXPECT_EQ(s.metalFeatures[0].geometry.repetitionsY, 2);
    // The lines sit 1000 um from both y edges: 156000 - 2 * 1000 leaves 154000 um between the two
    // repetitions.
    EXPECT_NEAR(s.metalFeatures[0].geometry.pitchY, 154000e-4, 1e-12);
    // The redundant contact runs from the first to the last front line, measured between their
    // centres, plus half a contact width at both ends: 154000 + 30.
    EXPECT_NEAR(s.contactFeatures[0].geometry.sizeX, (154000 + 30) * 1e-4, 1e-12);
    // The front lines stop at the edge of the redundant contacts instead of overlapping them,
    // which costs 30 / 2 um at either end. The rear has no redundant line, so its lines keep the
    // full 154000 um.
    EXPECT_NEAR(Named(s.contactFeatures, "local front contact").geometry.sizeY, (154000 - 30) * 1e-4, 1e-12);
    EXPECT_NEAR(Named(s.contactFeatures, "local rear contact").geometry.sizeY, 154000e-4, 1e-12);
    // Edge skins follow the skins of both faces, south before west, and the edges that were not
    // enabled leave no gap in the array.
    EXPECT_EQ(Names(s.skinFeatures),
              (Names_{"full area front skin", "full area rear skin", "south edge skin", "west edge skin"}));
    EXPECT_EQ(s.skinFeatures[3].geometry.plane, FeatureGeometry::kWest);
  }
  {
    SCOPED_TRACE("both metals full: no redundant line, with a warning");
    SettingsClass s;
    const ErrorClass status = Translate(
        s, FullCell("full",
                    {"RedundantLineEnable = 1;", "RearMetalShape = 'full';", "FrontMetalShape = 'full';"}));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    // The request is dropped with a warning rather than refused, so the translation still succeeds
    // and builds the other metals.
    EXPECT_EQ(AllWarnings(status), "no redundantline applied due to full area front and rear metallization");
    EXPECT_EQ(Names(s.metalFeatures),
              (Names_{"front metal", "front metal (busbar)", "Rear metal", "rear metal (busbar)"}));
    // A full metal shades its busbar whole; the busbar reaches over the outermost contacts.
    EXPECT_EQ(s.metalFeatures[1].shadingFraction, 1.0);
    EXPECT_NEAR(s.metalFeatures[1].geometry.sizeX, (154000 + 30) * 1e-4, 1e-12);
  }
}

// A shingled cell has its front busbar at one y end and its rear busbar at the other. Each side
// gets a single redundant line at the end opposite its own busbar, so the front and rear
// expectations mirror each other.
TEST(FrcCellFeatures, ShingledRedundantLinesLieAwayFromTheBusbars) {
  SettingsClass s;
  const ErrorClass status = Translate(
      s, FullCell("full", {"FrontMetalShape = 'shingle';", "RearMetalShape = 'shingle';",
                           "EdgeDistanceBusbar = 500;", "CellOverlap = 1500;", "RedundantLineEnable = 1;"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  const FeatureGeometry& front = Named(s.metalFeatures, "front metal (redundantline)").geometry;
  const FeatureGeometry& rear = Named(s.metalFeatures, "rear metal (redundantline)").geometry;
  // Only one repetition, against two for the H-pattern cell above, because the busbar takes the
  // other end.
  EXPECT_EQ(front.repetitionsY, 1);
  EXPECT_NEAR(front.positionY, (156000 - 1000) * 1e-4, 1e-12);
  EXPECT_NEAR(rear.positionY, 1000e-4, 1e-12);
  // Available length 156000 - 1000 - 500 - 1000; the line loses w/2 at its redundant-line end.
  const FeatureGeometry& frontLine = Named(s.contactFeatures, "local front contact").geometry;
  // Only one end meets a redundant line, so the contact loses 30 / 2 = 15 um once, not twice.
  EXPECT_NEAR(frontLine.sizeY, (153500 - 15) * 1e-4, 1e-12);
  // Shortening one end also moves the centre by half of the 15 um, which is the 30 / 4 term: 1500
  // + 76750 - 7.5 = 78242.5 um. Without it the low end would no longer start at 1500 um.
  EXPECT_NEAR(frontLine.positionY, (1000 + 500 + 153500 / 2.0 - 30 / 4.0) * 1e-4, 1e-12);
  EXPECT_NEAR(frontLine.positionY + frontLine.sizeY / 2, (156000 - 1000 - 15) * 1e-4, 1e-12);
  const FeatureGeometry& rearLine = Named(s.contactFeatures, "local rear contact").geometry;
  // The rear line is cut at its low end instead, by half of its 60 um width.
  EXPECT_NEAR(rearLine.positionY - rearLine.sizeY / 2, (1000 + 30) * 1e-4, 1e-12);
  // Front busbar at the low-Y end, rear busbar at the high-Y end.
  EXPECT_NEAR(Named(s.metalFeatures, "front metal (busbar)").geometry.positionY, (500 + 500) * 1e-4, 1e-12);
  // Edge distance of 500 um plus half of the 1000 um busbar, measured from the high end.
  EXPECT_NEAR(Named(s.metalFeatures, "rear metal (busbar)").geometry.positionY, (156000 - 500 - 500) * 1e-4,
              1e-12);
}

TEST(FrcCellFeatures, BusbarContactsSkinsAndPads) {
  // Shared by the three blocks below. The rear busbar contact is off, so a busbar contact can only
  // come from the front switch that a block appends.
  const Lines busbarCell = {"UnitCellType = 'busbar-enhanced';", "BusbarPitch = 20000;",
                            "FrontBusbarWidth = 800;", "RearBusbarWidth = 900;",
                            "RearBusbarContactEnable = 0;"};
  {
    SCOPED_TRACE("a busbar contact with only the deprecated resistivity of its own group");
    SettingsClass s;
    const ErrorClass status =
        Translate(s, UnitCell(Join(busbarCell, {"FrontBusbarContactEnable = 1;",
                                                "FrontBusbarContact.Electrical.ContactResistivity = 2e-3;",
                                                "LocalFrontContactSkin.Enable = 1;"})));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    const ContactFeatureSettings& contact = Named(s.contactFeatures, "local front contact (busbar)");
    EXPECT_NEAR(contact.type.ohmicResistivity, 2e-3, 1e-15);
    // Settings under FrontBusbarContact.Electrical make the busbar contact use that group for its
    // electrical keys instead of the one of the front contact.
    EXPECT_EQ(s.settings.at("ContactFeature(2).Electrical.simplename").text, "FrontBusbarContact.Electrical");
    // No busbar skin was asked for. It appears because the contacted skin is enabled and the
    // busbar has a contact, and it borrows the keys of LocalFrontContactSkin.
    EXPECT_EQ(Names(s.skinFeatures), (Names_{"full area front skin", "local front skin (contacted)",
                                             "local front skin (busbar)", "full area rear skin"}));
    const SkinFeatureSettings& busbarSkin = Named(s.skinFeatures, "local front skin (busbar)");
    EXPECT_EQ(busbarSkin.groupName, "LocalFrontContactSkin");
    EXPECT_NEAR(busbarSkin.geometry.sizeY, 800e-4, 1e-12);
  }
  {
    SCOPED_TRACE("the busbar skin switch wins over the contacted skin");
    SettingsClass s;
    ASSERT_FALSE(Translate(s, UnitCell(Join(busbarCell, {"FrontBusbarContactEnable = 1;",
                                                         "LocalFrontContactSkin.Enable = 1;",
                                                         "LocalFrontBusbarSkin.Enable = 1;"})))
                     .hasErrors);
    // Both switches would give a skin under the busbar. Only the group it reads from changes, not
    // its name, so the group name is what tells the two cases apart.
    EXPECT_EQ(Named(s.skinFeatures, "local front skin (busbar)").groupName, "LocalFrontBusbarSkin");
    // Nothing is set under FrontBusbarContact here, so the busbar contact falls back to the group
    // of the ordinary front contact.
    EXPECT_EQ(s.settings.at("ContactFeature(2).simplename").text, "FrontContact");
  }
  {
    SCOPED_TRACE("finite differences: pads on the busbars; shading of the busbars");
    SettingsClass s;
    const ErrorClass status =
        Translate(s, UnitCell(Join(busbarCell, {"FrontBusbarContactEnable = 0;",
                                                "Solver.Electrical.MetalModelType = 'finite-differences';",
                                                "FrontMetalRsheet = 0.004;", "RearMetalRsheet = 0.002;",
                                                "RearMetalShape = 'H-pattern';", "RearFingerWidth = 80;",
                                                "FrontBusbarShadingFraction = 0.5;",
                                                "RearBusbarShadingFraction = 0.8;"})));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    // The finite-difference metal model adds a pad per busbar even though both busbar contacts are
    // off.
    EXPECT_EQ(Names(s.padFeatures), (Names_{"front pad (busbar)", "rear pad (busbar)"}));
    EXPECT_EQ(s.padFeatureIds, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(s.padFeatures[0].contactResistivity, 1e-6);
    // The pad does not take over the 0.8 set for the rear busbar; that fraction goes to the busbar
    // metal checked below.
    EXPECT_EQ(s.padFeatures[1].shadingFraction, 0.0);
    EXPECT_EQ(s.padFeatures[1].polarity, MetalFeatureSettings::kPType);
    EXPECT_NEAR(s.padFeatures[1].geometry.sizeY, 900e-4, 1e-12);
    EXPECT_EQ(Named(s.metalFeatures, "front metal (busbar)").shadingFraction, 0.5);
    EXPECT_EQ(Named(s.metalFeatures, "rear metal (busbar)").shadingFraction, 0.8);
    EXPECT_EQ(Named(s.metalFeatures, "Rear metal").rsheet, 0.002);
  }
}

// Every combination of the switches that change the feature count builds exactly what it counted.
TEST(FrcCellFeatures, EverySwitchCombinationBuildsWhatItCounted) {
  // The order matters: the unit-cell loop below uses only the first 4 entries for standard cells
  // and the first 8 for busbar cells. A new switch for full cells belongs at the end, or `used`
  // has to change with it.
  const char* const switches[] = {"LocalFrontSkin.Enable",        "LocalRearSkin.Enable",
                                  "LocalFrontContactSkin.Enable", "LocalRearContactSkin.Enable",
                                  "LocalFrontBusbarSkin.Enable",  "LocalRearBusbarSkin.Enable",
                                  "FrontBusbarContactEnable",     "RearBusbarContactEnable",
                                  "RedundantLineEnable",          "SouthEdgeSkin.Enable"};
  const int count = static_cast<int>(sizeof switches / sizeof switches[0]);
  // Bases that alter the feature count in different ways: several contact rows, a full rear
  // contact, and shingling. Shingle is set on both sides because mixing it with the H-pattern is
  // refused.
  const Lines variants[] = {
      {"FrontContactShape = 'dash';", "FrontContactLength = 500;", "FrontContactNumberY = 3;",
       "NorthEdgeSkin.Enable = 0;", "FullFrontSkin.EdgeGap = 200;"},
      {"RearContactShape = 'full';", "RearMetalShape = 'full';", "FullRearSkin.EdgeGap = 100;"},
      {"FrontMetalShape = 'shingle';", "RearMetalShape = 'shingle';", "EdgeDistanceBusbar = 500;",
       "CellOverlap = 1000;"},
  };
  for (const Lines& variant : variants) {
    SCOPED_TRACE(variant.front());
    // With 10 switches this gives 1024 cells per variant, 3072 in total. The assertions in the
    // loop are fatal, so the first bad combination ends the test and prints its mask.
    for (int mask = 0; mask < (1 << count); ++mask) {
      Lines lines = variant;
      for (int k = 0; k < count; ++k) {
        // Bit k drives switch k: mask 5 is binary 101 and turns on entries 0 and 2. The zeros are
        // written out too, so that each switch has a definite value whatever the base lines say.
        lines.push_back(std::string(switches[k]) + " = " + ((mask >> k) & 1 ? "1" : "0") + ";");
      }
      SettingsClass s;
      const ErrorClass status = Translate(s, FullCell("full", lines));
      ASSERT_FALSE(status.hasErrors) << mask << ": " << FirstError(status);
      // nSkinFeatures is the number counted and the vector size is the number of records held; ids
      // must match them as well.
      ASSERT_EQ(static_cast<int>(s.skinFeatures.size()), s.nSkinFeatures);
      ASSERT_EQ(s.skinFeatureIds.size(), s.skinFeatures.size());
      // An empty name points to a record that was counted but left unfilled, which the size checks
      // alone would not notice.
      for (const SkinFeatureSettings& skin : s.skinFeatures) ASSERT_FALSE(skin.name.empty()) << mask;
      for (const ContactFeatureSettings& contact : s.contactFeatures)
        ASSERT_FALSE(contact.name.empty()) << mask;
      for (const MetalFeatureSettings& metal : s.metalFeatures) ASSERT_FALSE(metal.name.empty()) << mask;
    }
  }
  // The unit cells as well, busbar-enhanced and standard.
  for (const bool busbar : {false, true}) {
    // The busbar switches belong to busbar cells.
    const int used = busbar ? 8 : 4;
    for (int mask = 0; mask < (1 << used); ++mask) {
      Lines lines = busbar ? Lines{"UnitCellType = 'busbar-enhanced';", "BusbarPitch = 20000;",
                                   "FrontBusbarWidth = 800;", "RearBusbarWidth = 900;"}
                           : Lines{};
      for (int k = 0; k < used; ++k) {
        lines.push_back(std::string(switches[k]) + " = " + ((mask >> k) & 1 ? "1" : "0") + ";");
      }
      SettingsClass s;
      const ErrorClass status = Translate(s, UnitCell(lines));
      // Checked before the general error test, so that a count mismatch is reported as such.
      ASSERT_NE(FirstError(status), kInternalCount);
      ASSERT_FALSE(status.hasErrors) << mask << ": " << FirstError(status);
    }
  }
}

TEST(FrcCellFeatures, ATranslationRepeatedOverExistingArraysRefillsThem) {
  SettingsClass s;
  ASSERT_FALSE(Translate(s, UnitCell({"LocalFrontSkin.Enable = 1;"})).hasErrors);
  // Marks the arrays as existing from the earlier pass, so the next translation refills them
  // instead of creating them.
  s.featuresAllocated = true;
  const ErrorClass again = s.TranslateSyntax();
  ASSERT_FALSE(again.hasErrors) << FirstError(again);
  // Still full front, local front and full rear; a second pass that appended would give 6.
  EXPECT_EQ(s.skinFeatures.size(), 3u);
  // Arrays that no longer fit what the cell builds are never overrun.
  ASSERT_FALSE(s.ParseSettingsLine("LocalRearSkin.Enable = 1;").hasErrors);
  // The rear local skin would be a fourth record for arrays that hold three, so the pass ends with
  // an error instead of resizing or writing past the end.
  EXPECT_EQ(FirstError(s.TranslateSyntax()),
            "internal: the feature arrays of the previous pass do not match the features of this pass");
}

}  // namespace
