/*
 * Checks how the keys of front and rear contact cells become domain lines, contact counts and
 * positions, conduction types, warnings and error texts. The tests feed UnitCell or FullCell lines
 * plus overrides to Translate, then read either the typed members of SettingsClass or the
 * generated text in its settings map. Error cases compare the first error word for word, so both
 * the wording and the order of the checks are pinned down here. Typed lengths are in centimetres
 * and generated Domain lines in micrometres. The last test drives the same translation through a
 * parameter sweep instead of a single call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "syntax/FrcCellFixture.h"

namespace {

// The adjacent literals join into one string, which has to equal the whole warning.
const char* const kLargeMultiple =
    "large least common multiplier of front finger and rear contact pitches detected, resulting in large "
    "unit cell "
    "size and mesh";

// Looks for the exact text among the warnings wherever it stands, so unrelated warnings do not
// disturb the result.
bool HasWarning(const ErrorClass& status, const std::string& text) {
  for (const std::string& w : status.warnings) {
    if (w == text) return true;
  }
  return false;
}

// The text a generated line left in the map.
std::string Entry(const SettingsClass& s, const std::string& key) {
  const auto found = s.settings.find(key);
  return found == s.settings.end() ? std::string("<none>") : found->second.text;
}

// Half the common multiple is enough because the cell is mirrored at its sides: pitches of 1000
// and 1500 um meet again after 3000 um, so the domain is 1500 um wide.
TEST(FrcCellKeys, UnitCellWidthIsHalfTheCommonMultipleOfTheRoundedPitches) {
  struct Case {
    Lines lines;
    double width;  // um
    // Expected repetitions along x, for the front here and for the rear in the next field.
    int frontLines;
    int rearLines;
    // Whether the warning about a large common multiple must appear; a case with false also fails
    // when the warning is given needlessly.
    bool warning;
    int dimensions;
    const char* why;
  };
  // First case: 1500 / 1000 rounds up to 2 and one more line makes 3 in front, while 1500 / 1500
  // plus one makes 2 at the rear. For the odd multiple, 735 / 2 is cut to 367; 367 / 105 rounds up
  // to 4 and 367 / 147 to 3, giving 5 and 4 lines.
  const Case cases[] = {
      {{"FrontContactPitch = 1000;", "RearContactPitch = 1500;"}, 1500, 3, 2, false, 2, "multiple 3000"},
      {{"FrontContactPitch = 1000;", "RearContactPitch = 1700;"},
       8500,
       10,
       6,
       true,
       2,
       "multiple 17000: both sides repeat six times or more"},
      {{"FrontContactPitch = 999.6;", "RearContactPitch = 1000.4;"},
       500,
       2,
       2,
       false,
       2,
       "both round to 1000; the counts use the unrounded pitches"},
      {{"FrontContactPitch = 105;", "RearContactPitch = 147;"},
       367,
       5,
       4,
       false,
       2,
       "odd multiple 735 loses its half micrometre"},
      {{"FrontContactShape = 'full';", "FrontMetalShape = 'full';", "RearContactPitch = 2000;"},
       1000,
       1,
       1,
       false,
       2,
       "a full front contact: half the rear pitch"},
      {{"FrontContactShape = 'dot';", "FrontContactSpacing = 400;", "RearContactShape = 'dash';",
        "RearContactLength = 100;", "RearContactSpacing = 400;", "RearContactPitch = 1000;"},
       500,
       2,
       2,
       false,
       3,
       "dots and dashes make the cell three-dimensional"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    const ErrorClass status = Translate(s, UnitCell(c.lines));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    // The table holds micrometres and wx is in centimetres.
    EXPECT_NEAR(s.wx, c.width * 1e-4, 1e-12);
    EXPECT_EQ(s.dimensions, c.dimensions);
    EXPECT_EQ(Named(s.contactFeatures, "local front contact").geometry.repetitionsX, c.frontLines);
    EXPECT_EQ(Named(s.contactFeatures, "local rear contact").geometry.repetitionsX, c.rearLines);
    EXPECT_EQ(HasWarning(status, kLargeMultiple), c.warning);
  }
}

TEST(FrcCellKeys, PitchesWithoutAUsableCommonMultipleAreRefused) {
  struct Case {
    Lines lines;
    const char* error;
  };
  // 0.4 um is positive but rounds to 0, so it passes the sign check and fails the rounding check.
  // Zero and negative pitches are caught by the sign check and get the shorter message. The last
  // pair has no common divisor, so its multiple is the product 9998000099, above the int limit of
  // 2147483647.
  const Case cases[] = {
      {{"FrontContactPitch = 0.4;"},
       "FrontContactPitch = 0.4 um does not round to a whole number of micrometres between 1 and 2147483647, "
       "which "
       "the unit cell width needs"},
      {{"FrontContactPitch = 0;"}, "FrontContactPitch must be greater than zero"},
      {{"RearContactPitch = -500;"}, "RearContactPitch must be greater than zero"},
      // Two primes: their multiple, about 1e10 um, does not fit an int.
      {{"FrontContactPitch = 99991;", "RearContactPitch = 99989;"},
       "the least common multiple of FrontContactPitch (99991 um) and RearContactPitch (99989 um) exceeds "
       "2147483647 um; choose pitches with a larger common divisor, or use the generic syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, UnitCell(c.lines))), c.error);
  }
}

// The cell height comes from a different key in each block: the busbar pitch, none at all for a
// cross-section, or the spacing of dots.
TEST(FrcCellKeys, UnitCellHeightAndContactLengths) {
  {
    SCOPED_TRACE("busbar-enhanced: half the busbar pitch, lines twice as long");
    SettingsClass s;
    const ErrorClass status =
        Translate(s, UnitCell({"UnitCellType = 'busbar-enhanced';", "BusbarPitch = 20000;",
                               "FrontBusbarWidth = 800;", "RearBusbarWidth = 900;",
                               "FrontBusbarContactEnable = 0;", "RearBusbarContactEnable = 0;"}));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(s.dimensions, 3);
    // Half of the 20000 um busbar pitch is 10000 um, or 1.0 cm. The contacts are 2.0 cm long, so
    // they reach beyond the domain edge instead of ending on it.
    EXPECT_NEAR(s.wy, 1.0, 1e-12);
    EXPECT_NEAR(Named(s.contactFeatures, "local front contact").geometry.sizeY, 2.0, 1e-12);
    EXPECT_NEAR(Named(s.contactFeatures, "local rear contact").geometry.sizeY, 2.0, 1e-12);
    // The busbar likewise spans twice the domain width.
    EXPECT_NEAR(Named(s.metalFeatures, "front metal (busbar)").geometry.sizeX, 2.0 * s.wx, 1e-12);
  }
  {
    SCOPED_TRACE("a standard cross-section: 10000 um placeholders");
    SettingsClass s;
    ASSERT_FALSE(Translate(s, UnitCell()).hasErrors);
    EXPECT_EQ(s.dimensions, 2);
    EXPECT_NEAR(Named(s.contactFeatures, "local front contact").geometry.sizeY, 1.0, 1e-12);
    // The finger is 20000 um long, twice the placeholder length of the contact. In two dimensions
    // the cell has no extent along y that these lengths could come from.
    EXPECT_NEAR(Named(s.metalFeatures, "front metal").geometry.sizeY, 2.0, 1e-12);
  }
  {
    SCOPED_TRACE("dots on the front only: rows at the spacing, the cell half a spacing high");
    SettingsClass s;
    ASSERT_FALSE(
        Translate(s, UnitCell({"FrontContactShape = 'dot';", "FrontContactSpacing = 300;"})).hasErrors);
    // The rear has lines and so no spacing of its own; the front spacing of 300 um alone sets the
    // height of 150 um.
    EXPECT_NEAR(s.wy, 150e-4, 1e-12);
    ASSERT_EQ(s.contactFeatures.size(), 3u);  // ceil(150 / 300) + 1 front rows, one rear line
    EXPECT_NEAR(s.contactFeatures[1].geometry.positionY, 300e-4, 1e-12);
    EXPECT_NEAR(s.contactFeatures[0].geometry.sizeY, 30e-4, 1e-12);  // a dot is as long as wide
    // The rear line is as long as one full spacing, twice the cell height.
    EXPECT_NEAR(Named(s.contactFeatures, "local rear contact").geometry.sizeY, 300e-4, 1e-12);
  }
}

// Half symmetry halves the domain along x only: Wx is 156000 / 2 = 78000 um and Wy stays at
// 156000. The contact records still describe the whole cell.
TEST(FrcCellKeys, FullCellPitchesRowsAndDomainLines) {
  SettingsClass s;
  const ErrorClass status = Translate(
      s, FullCell("half-symmetry",
                  {"FrontContactShape = 'dash';", "FrontContactLength = 500;", "FrontContactNumberY = 11;"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(Entry(s, "Domain.Dimensions"), " 3");
  EXPECT_EQ(Entry(s, "Domain.Wy"), " 156000.000000");
  EXPECT_EQ(Entry(s, "Domain.Wx"), " 78000.000000");
  EXPECT_EQ(Entry(s, "Domain.Wz"), " 180.000000");
  ASSERT_EQ(s.contactFeatures.size(), 12u);  // 11 dash rows, one rear line row
  const FeatureGeometry& first = s.contactFeatures[0].geometry;
  EXPECT_NEAR(first.pitchX, 1540e-4, 1e-12);  // (156000 - 2000) / 100
  // All 101 lines are kept although the domain covers half of the cell.
  EXPECT_EQ(first.repetitionsX, 101);
  // The first dash begins at the 1000 um edge distance, and its centre lies half of its 500 um
  // length further in.
  EXPECT_NEAR(first.positionY, (1000 + 250) * 1e-4, 1e-12);
  // The dash centres share what is left after one dash length: (154000 - 500) / 10 gaps = 15350
  // um.
  EXPECT_NEAR(s.contactFeatures[1].geometry.positionY - first.positionY, 15350e-4, 1e-12);
  const FeatureGeometry& busbar = Named(s.metalFeatures, "front metal (busbar)").geometry;
  // Busbars divide the whole cell size, without edge distances: 156000 / 5 = 31200 um. The first
  // lies half a pitch in, at 15600 um.
  EXPECT_NEAR(busbar.pitchY, 31200e-4, 1e-12);
  EXPECT_EQ(busbar.repetitionsY, 5);
  EXPECT_NEAR(busbar.positionY, 15600e-4, 1e-12);
}

// A pitch is the available length divided by the number of gaps, and a single line or row has
// none. The pitch must then be 0, not the result of a division by zero.
TEST(FrcCellKeys, ASingleContactLineOrRowHasNoPitch) {
  SettingsClass s;
  const ErrorClass status = Translate(
      s,
      FullCell("full", {"FrontContactNumber = 1;", "RearContactShape = 'dot';", "RearContactNumberY = 1;"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  const FeatureGeometry& front = Named(s.contactFeatures, "local front contact").geometry;
  EXPECT_EQ(front.repetitionsX, 1);
  EXPECT_EQ(front.pitchX, 0.0);
  const FeatureGeometry& rear = Named(s.contactFeatures, "local rear contact").geometry;
  EXPECT_EQ(rear.pitchY, 0.0);
  // An infinite or undefined pitch would carry over into the position, so this catches a division
  // by zero that the pitch check alone might not.
  EXPECT_TRUE(std::isfinite(rear.positionY));
  // Counts below 1 are refused, including the fraction 0.5, which is greater than zero but not a
  // usable number of lines.
  for (const char* key : {"FrontContactNumber = 0.5;", "BusbarNumber = 0;"}) {
    SCOPED_TRACE(key);
    SettingsClass bad;
    // The key name is the text before the first blank, and the expected message starts with it.
    const std::string name = std::string(key).substr(0, std::string(key).find(' '));
    EXPECT_EQ(FirstError(Translate(bad, FullCell("full", {key}))), name + " must be at least 1");
  }
}

// Both polarities are swapped against UnitCell, so leftover base values cannot make the test pass.
TEST(FrcCellKeys, PolaritiesWriteTheConductionTypesOfTheirSide) {
  SettingsClass s;
  ASSERT_FALSE(
      Translate(s, UnitCell({"FrontMetalPolarity = 'p-type';", "RearMetalPolarity = 'n-type';"})).hasErrors);
  // The lines are written for the local, busbar and contacted skins too, although this cell builds
  // only the full-area ones.
  for (const char* skin :
       {"FullFrontSkin", "LocalFrontSkin", "LocalFrontBusbarSkin", "LocalFrontContactSkin"}) {
    EXPECT_EQ(Entry(s, std::string(skin) + ".Lumped.Electrical.ConductionType"), "p-type") << skin;
  }
  for (const char* skin : {"FullRearSkin", "LocalRearSkin", "LocalRearBusbarSkin", "LocalRearContactSkin"}) {
    EXPECT_EQ(Entry(s, std::string(skin) + ".Lumped.Electrical.ConductionType"), "n-type") << skin;
  }
  EXPECT_EQ(s.metalFeatures[0].polarity, MetalFeatureSettings::kPType);
  EXPECT_EQ(s.metalFeatures[1].polarity, MetalFeatureSettings::kNType);
}

// Domain lines are derived from the cell keys, so a user's own Domain.Wz of 50 gives way to the
// 180 um of CellThickness, and one dimension gives way to two, without a message.
TEST(FrcCellKeys, GeneratedKeysReplaceTheUsersWithoutAWarning) {
  SettingsClass s;
  const ErrorClass status = Translate(s, UnitCell({"Domain.Wz = 50;", "Domain.Dimensions = 1;"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_NEAR(s.wz, 180e-4, 1e-12);
  EXPECT_EQ(s.dimensions, 2);
  EXPECT_EQ(AllWarnings(status), "");
  // Lines for skins the cell does not build are not the user's settings.
  EXPECT_FALSE(s.settings.at("LocalFrontBusbarSkin.Lumped.Electrical.ConductionType").given);
  EXPECT_TRUE(s.settings.at("Domain.Wz").given);
}

// Lines go into the map as the translation proceeds and are not rolled back on failure. The two
// spacings, 400 and 500 um, differ, which is found after the thickness and the dimensions are
// written but before the height.
TEST(FrcCellKeys, AnErrorLeavesTheLinesWrittenBeforeIt) {
  SettingsClass s;
  const ErrorClass status = Translate(
      s, UnitCell({"CellThickness = 160;", "FrontContactShape = 'dot';", "FrontContactSpacing = 400;",
                   "RearContactShape = 'dash';", "RearContactLength = 100;", "RearContactSpacing = 500;"}));
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(Entry(s, "Domain.Wz"), " 160.000000");
  EXPECT_EQ(Entry(s, "Domain.Dimensions"), " 3");
  // The height depends on the common spacing, so it is not written once the spacings disagree.
  EXPECT_EQ(Entry(s, "Domain.Wy"), "<none>");
}

// A shared key overrides the separate front and rear keys, even though FullCell sets them. The
// unreadable text given for FrontEdgeDistanceX raises no error, which shows that the key is not
// consulted when EdgeDistanceX is present.
TEST(FrcCellKeys, DeprecatedSharedKeysServeBothSidesAndWarn) {
  SettingsClass s;
  const ErrorClass status = Translate(
      s, FullCell("full", {"EdgeDistanceX = 2000;", "FrontEdgeDistanceX = 'not read';", "BusbarWidth = 500;",
                           "BusbarContactEnable = 1;", "FrontContact.OhmicResistivity = 1e-3;"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // Using a shared key is not an error, but each of the three adds its own warning, in this order.
  EXPECT_EQ(AllWarnings(status),
            "'EdgeDistanceX' will be deprecated, use 'FrontEdgeDistanceX' and 'RearEdgeDistanceX' instead\n"
            "the BusbarWidth parameter is about to be deprecated, set FrontBusbarWidth and RearBusbarWidth "
            "instead\n"
            "the BusbarContactEnable parameter is about to be deprecated, set FrontBusbarContactEnable and "
            "RearBusbarContactEnable instead");
  // 2000 um is 0.2 cm, on both sides, in place of the 1000 um from FullCell.
  EXPECT_NEAR(Named(s.contactFeatures, "local front contact").geometry.positionX, 0.2, 1e-12);
  EXPECT_NEAR(Named(s.contactFeatures, "local rear contact").geometry.positionX, 0.2, 1e-12);
  EXPECT_NEAR(Named(s.metalFeatures, "rear metal (busbar)").geometry.sizeY, 0.05, 1e-12);
  // FullCell turns the rear busbar contact off, so this record exists only because
  // BusbarContactEnable took precedence.
  EXPECT_EQ(Names(s.contactFeatures).back(), "local rear contact (busbar)");
}

TEST(FrcCellKeys, ShapeChecksInTheirOrder) {
  struct Case {
    Lines lines;
    const char* error;
  };
  // UnitCell has an H-pattern in front and full metal at the rear, so a full front contact fails
  // at once while the rear case must change the metal first. Names are compared with their case,
  // so 'Line' and 'h-pattern' are refused. The case with two full contacts also sets full front
  // metal, as the metal check comes earlier. Shingle on one side reports the mixing, and only
  // shingle on both sides reaches the unit cell refusal.
  const Case cases[] = {
      {{"FrontContactShape = 'full';"},
       "a full area contact also requires a full are metal shape (front side)"},
      {{"RearContactShape = 'full';", "RearMetalShape = 'H-pattern';"},
       "a full area contact also requires a full are metal shape (rear side)"},
      {{"FrontContactShape = 'Line';"}, "invalid setting 'Line' for parameter FrontContactShape"},
      {{"RearContactShape = 'points';"}, "invalid setting 'points' for parameter RearContactShape"},
      {{"FrontMetalShape = 'grid';"}, "invalid setting 'grid' for parameter FrontMetalShape"},
      {{"RearMetalShape = 'h-pattern';"}, "invalid setting 'h-pattern' for parameter RearMetalShape"},
      {{"FrontContactShape = 'full';", "FrontMetalShape = 'full';", "RearContactShape = 'full';"},
       "in the 'front and rear contact unit cell' syntax either the rear or front side must have local "
       "contacts, "
       "but both are set to 'full' shape"},
      {{"RearMetalShape = 'shingle';"},
       "mixing of 'shingle' and 'H-pattern' metallization on the front and rear is not possible"},
      {{"FrontMetalShape = 'shingle';", "RearMetalShape = 'shingle';"},
       "'shingle' metallization is not supported in the 'front and rear contact unit cell' syntax"},
      {{"FrontContactShape = 'dot';", "FrontContactSpacing = 400;", "RearContactShape = 'dash';",
        "RearContactLength = 100;", "RearContactSpacing = 500;"},
       "in the 'front and rear contact unit cell' syntax if both the front and rear side have a dot or dash "
       "contact "
       "shape, their Spacing must be equal; use the generic syntax instead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, UnitCell(c.lines))), c.error);
  }
}

TEST(FrcCellKeys, CellChoicesAndFullCellRefusals) {
  struct Case {
    Lines lines;
    // Chooses the base lines: FullCell when true, UnitCell otherwise.
    bool fullCell;
    const char* error;
  };
  // The limits themselves are refused: an edge distance of 78000 um is exactly half the cell and
  // an overlap of 156000 um exactly its size. An edge distance of 77800 um passes the first check,
  // but leaves 156000 - 155600 = 400 um, too little for a dash of 900 um. The trailing blank in
  // 'standard ' counts as part of the value.
  const Case cases[] = {
      {{"FrontMetalPolarity = 'N-type';"}, false, "invalid setting 'N-type' for FrontMetalPolarity"},
      {{"RearMetalPolarity = 'p';"}, false, "invalid setting 'p' for RearMetalPolarity"},
      {{"UnitCellType = 'standard ';"}, false, "invalid setting 'standard ' for UnitCellType"},
      {{"FullCellDomainType = 'half';"}, true, "invalid setting 'half' for parameter FullCellDomainType"},
      {{"FullCellDomainType = 'quarter-symmetry';", "FrontMetalShape = 'shingle';",
        "RearMetalShape = 'full';", "RearContactShape = 'full';", "EdgeDistanceBusbar = 500;",
        "CellOverlap = 1000;"},
       true,
       "'quarter-symmtery' domain type is not possible for a shingle metallization"},
      {{"FrontEdgeDistanceX = 78000;"}, true, "FrontEdgeDistanceX must be less than half of CellSizeX"},
      {{"FrontMetalShape = 'shingle';", "RearMetalShape = 'shingle';", "EdgeDistanceBusbar = 500;",
        "CellOverlap = 156000;"},
       true,
       "CellOverlap must be less than CellSizeY"},
      {{"RearEdgeDistanceY = 80000;"}, true, "RearEdgeDistanceY must be less than half of CellSizeY"},
      {{"FrontContactShape = 'dash';", "FrontContactLength = 900;", "FrontEdgeDistanceY = 77800;"},
       true,
       "FrontContactLength is longer than the part of CellSizeY left for the contacts by the edge distances"},
      {{"Solver.Electrical.MetalModelType = 'finite-differences';"},
       false,
       "finite difference metal modeling within a standard unit cell is usually not sensible, use the "
       "generic "
       "syntax if you really want to do this"},
      {{"RearFingerWidth = 0;"}, true, "RearFingerWidth must be greater than zero"},
      {{"FrontContactNumber = 'many';"},
       true,
       "parameter FrontContactNumber requires a scalar (single numerical "
       "value) assignment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    const Lines lines = c.fullCell ? FullCell("full", c.lines) : UnitCell(c.lines);
    EXPECT_EQ(FirstError(Translate(s, lines)), c.error);
  }
}

// Neighbouring cells cover a strip of CellOverlap at opposite ends of the two faces. The
// translation must therefore set an illuminated rectangle for each face on its own, without shape
// keys from the user.
TEST(FrcCellKeys, AShingledCellLightsWhatItsNeighbourLeavesUncovered) {
  Lines shingled = {"FrontMetalShape = 'shingle';",
                    "RearMetalShape = 'shingle';",
                    "EdgeDistanceBusbar = 500;",
                    "CellOverlap = 1500;",
                    "Solver.SolutionType = 'light JV-curve';",
                    "Optical.GenerationModelType = 'Text-Z';",
                    "Optical.ScaleGeneration = 1;",
                    "Optical.RearIllumination.Enable = 1;"};
  // Both faces get the same optical keys because rear illumination is enabled as well; only the
  // position along y should then tell them apart.
  for (const char* side : {"Front", "Rear"}) {
    const std::string o = std::string("Optical.") + side;
    shingled.push_back(o + "Illumination.Spectrum.Type = 'AM1.5g';");
    shingled.push_back("Optical.TextZ." + std::string(side) + "Text.Type = 'global-lumped';");
    shingled.push_back("Optical.TextZ." + std::string(side) + "Text.Global.Type = 'const';");
    shingled.push_back("Optical.TextZ." + std::string(side) + "Text.Global.Const = 0.96;");
    shingled.push_back("Optical.TextZ." + std::string(side) + "Text.Global.FacetAngle = 54.7;");
    shingled.push_back("Optical.TextZ." + std::string(side) + "Z.Type = 'global-4n2-limit';");
  }
  {
    SettingsClass s;
    const ErrorClass status = Translate(s, FullCell("full", shingled));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    const OpticalSettings& o = s.opticalSettings;
    EXPECT_EQ(o.frontShape, OpticalSettings::kRectangle);
    EXPECT_EQ(o.rearShape, OpticalSettings::kRectangle);
    // 156000 - 1500 = 154500 um stay uncovered on either face.
    EXPECT_NEAR(o.frontSizeY, (156000 - 1500) * 1e-4, 1e-12);
    // The front rectangle runs from 1500 to 156000 um with its centre at 78750 um, the rear one
    // from 0 to 154500 um with its centre at 77250 um.
    EXPECT_NEAR(o.frontPositionY, (1500 + (156000 - 1500) / 2.0) * 1e-4, 1e-12);  // starts at the overlap
    EXPECT_NEAR(o.rearPositionY, (156000 - 1500) / 2.0 * 1e-4, 1e-12);            // ends before it
    // The overlap does not affect x: the rectangle spans the whole 15.6 cm and is centred at half
    // of that.
    EXPECT_NEAR(o.frontSizeX, 15.6, 1e-12);
    EXPECT_NEAR(o.frontPositionX, 7.8, 1e-12);
  }
  {
    SettingsClass s;
    // The user's rectangle is complete, with size and position, so the error concerns the shape
    // itself and not a missing key.
    EXPECT_EQ(
        FirstError(
            Translate(s, FullCell("full", Join(shingled, {"Optical.FrontIllumination.Shape = 'rectangle';",
                                                          "Optical.FrontIllumination.SizeX = 100;",
                                                          "Optical.FrontIllumination.PositionX = 0;",
                                                          "Optical.FrontIllumination.PositionY = 0;",
                                                          "Optical.FrontIllumination.SizeY = 100;"})))),
        "a user-defined shape of the illumination is not allowed for a shingled metallization; Kelvor3 will "
        "automatically consider the shading from the cell overlap");
  }
}

// The swept key is a cell key, not a domain key, so a new value takes effect only if the
// translation runs again at each point.
TEST(FrcCellKeys, ASweepOverTheCellThicknessRebuildsTheDomainAtEveryPoint) {
  SettingsClass s;
  const Lines sweep = {"Solver.Sweep.Enable = 1;", "Sweep.NGroups = 1;",
                       "Sweep.GroupA(1).Parameter = 'CellThickness';",
                       "Sweep.GroupA(1).Values = [120 150 200];"};
  // The lines are parsed here one by one because the sweep settings have to be read between
  // parsing and translating, which Translate does not do.
  for (const std::string& line : UnitCell(sweep)) ASSERT_FALSE(s.ParseSettingsLine(line).hasErrors) << line;
  ASSERT_FALSE(s.ReadSweepSettings().hasErrors);
  ASSERT_FALSE(s.TranslateSyntax().hasErrors);
  // From here on the feature arrays exist, so the passes made for the sweep points refill them.
  s.featuresAllocated = true;
  // These must match the values in GroupA(1) above, in the same order.
  const double thicknesses[] = {120, 150, 200};
  for (int point = 0; point < 3; ++point) {
    SCOPED_TRACE(point);
    const ErrorClass status = s.SetSweepPoint(point, 0);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_NEAR(s.wz, thicknesses[point] * 1e-4, 1e-12);
    // The map entry stays in micrometres while wz is in centimetres. Checking both shows that the
    // generated line and the value read from it were renewed together.
    EXPECT_EQ(s.settings.at("Domain.Wz").number, thicknesses[point]);
    EXPECT_EQ(Names(s.skinFeatures),
              (std::vector<std::string>{"full area front skin", "full area rear skin"}));
    // The two skins and their ids stay the same at the three points; records added by a pass would
    // show up here.
    EXPECT_EQ(s.skinFeatureIds, (std::vector<std::int32_t>{1, 2}));
  }
}

}  // namespace
