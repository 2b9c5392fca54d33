// The "conventional / PERC unit cell" syntax: the unit cell width from the half pitches, the
// repetitions, the busbar pitch and offset, the feature tables over the switch combinations, the
// refusals and the deprecation warning.

#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "syntax/FrcCellFixture.h"

namespace {

// Searched for as a substring of the joined warnings, so it must match the emitted text character
// for character.
const char* const kDeprecation =
    "the 'conventional / PERC unit cell' syntax is deprecated and will be removed soon; use the 'front and "
    "rear contact unit cell' syntax instead";

// Starts from an empty list and appends the lines of one lumped skin per group, so the base cell
// has settings for all six skins, including those that a test only switches on later.
Lines ConventionalSkins() {
  Lines lines;
  for (const char* group : {"FullFrontSkin", "SelectiveFrontSkin", "ContactedRearSkin",
                            "NonContactedRearSkin", "EdgeSkin", "FaultSkin"})
    lines = Join(lines, LumpedSkin(group));
  return lines;
}

// A standard PERC cell with a full-area rear and a 1.5 mm finger pitch; `more` replaces keys.
Lines Perc(const Lines& more = {}) {
  // The order of the joins matters: `more` comes last, so a line such as RearContactShape =
  // 'lines' overrides the 'full area' given here. Put before the base lines, it would be
  // overridden itself.
  return Join(
      Join(Join(kDarkRun, ConventionalSkins()),
           {"Syntax = 'conventional / PERC unit cell';", "FrontType = 'n-type';", "RearType = 'p-type';",
            "CellThickness = 180;", "UnitCellType = 'standard';", "RearContactShape = 'full area';",
            "FingerPitch = 1.5;", "FingerWidth = 40;", "FingerShadingFraction = 1;",
            "FrontContactWidth = 30;", "FrontContactResistivity = 1e-3;", "RearContactResistivity = 2e-3;",
            "SelectiveFrontSkin.Enable = 0;"}),
      more);
}

// Sets no RearContactPitch; the tests add it, because the pitch decides the unit cell width.
const Lines kLines = {"RearContactShape = 'lines';", "RearContactWidth = 60;"};
// Leaves out BusbarNumber, which each user must append. The selective skin is enabled here against
// the 0 of the base cell, so that the skin under the busbars exists as well.
const Lines kBusbars = {"UnitCellType = 'busbar-enhanced';",
                        "CellSize = 156;",
                        "BusbarWidth = 1000;",
                        "BusbarShadingFraction = 1;",
                        "BusbarContactEnable = 1;",
                        "BusbarContactWidth = 800;",
                        "SelectiveFrontSkin.Enable = 1;",
                        "SelectiveFrontSkin.Width = 200;"};

double Number(SettingsClass& s, const std::string& key) { return s.settings[key].number; }

// Lengths are entered in mm for pitches and um for widths, Domain.Wx is in um, and the built
// records are in cm, hence the factors of 1e-4. FingerPitch 1.5 gives a half pitch of 750 um, and
// a rear pitch of 1.0 gives 500 um.
TEST(ConventionalUnitCell, UnitCellWidthAndRepetitions) {
  struct Case {
    Lines more;
    double width;  // um
    int frontRepetitions;
    int rearRepetitions;  // 0: no rear lines
    bool warning;
    const char* why;
  };
  // The expected repetitions agree with the width over the full pitch, rounded up, plus one. For
  // 11050 um that is 11050 / 1700 = 6.5, so 7 + 1 = 8 in front, and 11050 / 1300 = 8.5, so 9 + 1 =
  // 10 at the rear.
  const Case cases[] = {
      {{}, 750.0, 2, 0, false, "full area: half the finger pitch"},
      {Join(kLines, {"RearContactPitch = 1.0;"}), 1500.0, 2, 3, false, "lcm of 750 and 500"},
      {Join(kLines, {"FingerPitch = 1.7;", "RearContactPitch = 1.3;"}), 11050.0, 8, 10, true,
       "lcm of 850 and 650"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    const ErrorClass status = Translate(s, Perc(c.more));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_DOUBLE_EQ(Number(s, "Domain.Wx"), c.width);
    EXPECT_NEAR(s.wx, c.width * 1e-4, 1e-12);
    EXPECT_EQ(s.dimensions, 2);
    const ContactFeatureSettings& front = Named(s.contactFeatures, "front contact opening");
    EXPECT_EQ(front.geometry.repetitionsX, c.frontRepetitions);
    EXPECT_DOUBLE_EQ(front.type.ohmicResistivity, 1e-3);
    EXPECT_DOUBLE_EQ(Named(s.metalFeatures, "front fingers").geometry.sizeX, 40e-4);
    const ContactFeatureSettings& rear = Named(s.contactFeatures, "rear contact opening");
    EXPECT_DOUBLE_EQ(rear.type.ohmicResistivity, 2e-3);
    // Zero marks the full-area case, where there is no line count to compare and the rear opening
    // must instead have the full shape.
    if (c.rearRepetitions > 0) {
      EXPECT_EQ(rear.geometry.repetitionsX, c.rearRepetitions);
    } else {
      EXPECT_EQ(rear.geometry.shape, FeatureGeometry::kFull);
    }
    // Checked in both directions: the warning must appear for 11050 um and must stay away for 750
    // and 1500 um.
    const bool warned = AllWarnings(status).find("large least common multiplier") != std::string::npos;
    EXPECT_EQ(warned, c.warning);
    // Feature numbers in the keys start at 1, unlike the indices of the record vectors.
    EXPECT_EQ(s.settings["ContactFeature(2).Electrical.CurrentTransportModel"].text, "ideal");
  }
}

// The busbars lie at Y = 0 for an odd number and half a busbar pitch away for an even one; the
// busbar contact and the selective skin under the busbars lie with them.
TEST(ConventionalUnitCell, BusbarPitchAndOffset) {
  struct Case {
    const char* number;
    double wy;      // um
    double offset;  // cm
  };
  // With CellSize 156 mm, four busbars have a pitch of 39 mm, so Wy is half of it, 19500 um, and
  // the offset is the same 1.95 cm. Five busbars have a pitch of 31.2 mm, so Wy is 15600 um.
  const Case cases[] = {{"4", 19500.0, 1.95}, {"5", 15600.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    SettingsClass s;
    const ErrorClass status =
        Translate(s, Perc(Join(kBusbars, {std::string("BusbarNumber = ") + c.number + ";"})));
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(s.dimensions, 3);
    EXPECT_DOUBLE_EQ(Number(s, "Domain.Wy"), c.wy);
    // In cm, as the geometry records are: 15.6 / 4 = 3.9.
    const double pitch = 15.6 / std::stod(c.number);
    for (const FeatureGeometry* g : {&Named(s.metalFeatures, "front busbars").geometry,
                                     &Named(s.contactFeatures, "front contact opening (busbar)").geometry,
                                     &Named(s.skinFeatures, "selective front skin (busbar)").geometry}) {
      EXPECT_NEAR(g->positionY, c.offset, 1e-12);
      EXPECT_NEAR(g->pitchY, pitch, 1e-12);
      // The rear is full area here, so the cell is 750 um wide; the busbar features are expected
      // at twice that width.
      EXPECT_NEAR(g->sizeX, 2 * 750e-4, 1e-12);
    }
    // The fingers run over the whole 156 mm cell, not just over the half busbar pitch that is
    // modelled.
    EXPECT_NEAR(Named(s.metalFeatures, "front fingers").geometry.sizeY, 15.6, 1e-12);
    // Both values equal half the busbar number rounded up: 4 gives 2 and 5 gives 3.
    EXPECT_EQ(Named(s.metalFeatures, "front busbars").geometry.repetitionsY, c.number[0] == '4' ? 2 : 3);
  }
}

// Dashes vary along Y, so the cell becomes three-dimensional even without busbars. Wy is then half
// of RearContactPitchZ: 2 mm gives 1000 um.
TEST(ConventionalUnitCell, DashesWithoutBusbars) {
  SettingsClass s;
  const ErrorClass status =
      Translate(s, Perc({"RearContactShape = 'dashes';", "RearContactPitch = 1.0;", "RearContactWidth = 60;",
                         "RearContactPitchZ = 2;", "RearContactLength = 500;"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(s.dimensions, 3);
  EXPECT_DOUBLE_EQ(Number(s, "Domain.Wy"), 1000.0);
  EXPECT_EQ(s.nContactFeatures, 2);
  const FeatureGeometry& rear = Named(s.contactFeatures, "rear contact opening").geometry;
  // Length and width arrive undivided: the domain is cut at half pitches, but the features keep
  // their full size.
  EXPECT_NEAR(rear.sizeY, 500e-4, 1e-12);
  EXPECT_NEAR(rear.sizeX, 60e-4, 1e-12);
  // 0.4 cm is four times the 0.1 cm depth of the domain, so the finger reaches beyond it.
  EXPECT_NEAR(Named(s.metalFeatures, "front fingers").geometry.sizeY, 0.4, 1e-12);
}

// Every switch combination builds exactly the features it counts, each one filled.
TEST(ConventionalUnitCell, CountsMatchTheBuiltFeatures) {
  // The empty entry keeps the full-area rear of the base cell.
  const Lines shapes[] = {
      {}, kLines, {"RearContactShape = 'dots';", "RearContactWidth = 60;", "RearContactPitchZ = 1;"}};
  int combination = 0;
  for (const Lines& shape : shapes) {
    // Each of the five bits turns on one option, which gives 3 x 32 = 96 combinations.
    for (int bits = 0; bits < 32; ++bits) {
      // The trace number is 32 times the shape index plus the bits plus 1. A failure at 40 is
      // therefore shape 1 (lines) with bits 7: busbars, edge skin and fault skin.
      SCOPED_TRACE(++combination);
      Lines more = Join(shape, {"RearContactPitch = 1.0;"});
      if (bits & 1) more = Join(more, Join(kBusbars, {"BusbarNumber = 3;"}));
      if (bits & 2) more = Join(more, {"EdgeSkin.Enable = 1;"});
      if (bits & 4) {
        more = Join(more, {"FaultSkin.Enable = 1;", "FaultSkin.Geometry.Plane = 'front';",
                           "FaultSkin.Geometry.Shape = 'full';"});
      }
      if (bits & 8) {
        more = Join(more, {"FaultContact.Enable = 1;", "FaultContact.Geometry.Plane = 'rear';",
                           "FaultContact.Geometry.Shape = 'full';", "FaultContact.OhmicResistivity = 0.1;"});
      }
      if (bits & 16) {
        more =
            Join(more, {"FaultMetal.Enable = 1;", "FaultMetal.Geometry.Plane = 'rear';",
                        "FaultMetal.Geometry.Shape = 'full';", "FaultMetal.Electrical.Polarity = 'p-type';",
                        "FaultMetal.Electrical.Rsheet = 1;"});
      }
      SettingsClass s;
      const ErrorClass status = Translate(s, Perc(more));
      ASSERT_FALSE(status.hasErrors) << FirstError(status);
      // The announced count and the filled list must agree. A new optional feature has to be added
      // to both, or some combination fails here.
      EXPECT_EQ(s.skinFeatures.size(), static_cast<std::size_t>(s.nSkinFeatures));
      EXPECT_EQ(s.contactFeatureIds.size(), static_cast<std::size_t>(s.nContactFeatures));
      // An empty name reveals a record that was counted and allocated but that no branch filled
      // in.
      for (const auto& f : s.skinFeatures) EXPECT_FALSE(f.name.empty());
      for (const auto& f : s.contactFeatures) EXPECT_FALSE(f.name.empty());
      for (const auto& f : s.metalFeatures) EXPECT_FALSE(f.name.empty());
      // None of these combinations selects the finite-differences metal model, so the pad count
      // must stay at -1 throughout.
      EXPECT_EQ(s.nPadFeatures, -1);
    }
  }
}

// Needs the busbar-enhanced cell, as the same metal model is refused for the standard one in the
// Refusals test.
TEST(ConventionalUnitCell, FiniteDifferencesPadsOnBusbars) {
  SettingsClass s;
  const ErrorClass status = Translate(
      s, Perc(Join(kBusbars, {"BusbarNumber = 4;", "Solver.Electrical.MetalModelType = 'finite-differences';",
                              "FingerRsheet = 0.02;"})));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(Names(s.padFeatures),
            (std::vector<std::string>{"front pad (equal to busbar)", "rear pad (full area)"}));
  EXPECT_DOUBLE_EQ(Named(s.metalFeatures, "front fingers").rsheet, 0.02);
  // The front pad follows the busbars: with four of them it lies half a pitch, 3.9 / 2 = 1.95 cm,
  // from Y = 0.
  EXPECT_NEAR(s.padFeatures[0].geometry.positionY, 1.95, 1e-12);
  // The polarity of the rear pad agrees with RearType = 'p-type' in the base cell.
  EXPECT_EQ(s.padFeatures[1].polarity, MetalFeatureSettings::kPType);
}

TEST(ConventionalUnitCell, Refusals) {
  struct Case {
    Lines more;
    const char* error;
  };
  // Names must match exactly, case included: 'n' is not accepted for 'n-type', nor 'P-type' for
  // 'p-type'. A FingerPitch of 0.001 mm is 1 um, whose half is no whole um; 0.002 mm gives the
  // smallest usable half pitch, 1 um.
  const Case cases[] = {
      {{"FrontType = 'n';"}, "invalid setting 'n' for FrontType"},
      {{"RearType = 'P-type';"}, "invalid setting 'P-type' for RearType"},
      {{"UnitCellType = 'other';"}, "invalid setting 'other' for UnitCellType"},
      {{"RearContactShape = 'stripes';", "RearContactPitch = 1;", "RearContactWidth = 60;"},
       "invalid setting 'stripes' for RearContactShape"},
      {{"Solver.Electrical.MetalModelType = 'finite-differences';", "FingerRsheet = 0.02;"},
       "finite difference modeling of metal resistance not sensible in a standard unit cell"},
      {{"FaultMetal.Enable = 1;", "FaultMetal.Geometry.Plane = 'rear';",
        "FaultMetal.Geometry.Shape = 'full';", "FaultMetal.Electrical.Polarity = 'x';"},
       "invalid setting 'x' for (initial) metal polarity at FaultMetal Feature"},
      {{"FingerPitch = 0.001;"},
       "FingerPitch must be at least 0.002 mm: the unit cell is built from half pitches in whole um"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    // The whole message is compared, and only the first error counts, so each case must break one
    // rule before any other is reached.
    EXPECT_EQ(FirstError(Translate(s, Perc(c.more))), c.error);
  }
  // The shape is refused only once the domain and the front skins are built.
  SettingsClass s;
  ASSERT_TRUE(
      Translate(s, Perc({"RearContactShape = 'stripes';", "RearContactPitch = 1;", "RearContactWidth = 60;"}))
          .hasErrors);
  // A refused translation leaves the records it has already named in place, and the two indices
  // pin their order.
  EXPECT_EQ(s.skinFeatures[0].name, "full area front skin");
  EXPECT_EQ(s.skinFeatures[1].name, "non-contacted rear skin");
}

// Announced once: the second pass of a run without a sweep does not repeat it.
TEST(ConventionalUnitCell, DeprecationWarningOnce) {
  SettingsClass s;
  const ErrorClass first = Translate(s, Perc());
  ASSERT_FALSE(first.hasErrors) << FirstError(first);
  EXPECT_NE(AllWarnings(first).find(kDeprecation), std::string::npos);
  // Releases the built features but not the parsed settings, so the same object can be translated
  // again without feeding the lines in once more.
  s.FreeFeatures();
  const ErrorClass second = s.TranslateSyntax();
  ASSERT_FALSE(second.hasErrors) << FirstError(second);
  EXPECT_EQ(AllWarnings(second).find(kDeprecation), std::string::npos);
}

// A sweep drops the start-up warnings, so its first point announces it, and only that one.
TEST(ConventionalUnitCell, DeprecationWarningAtTheFirstSweepPoint) {
  SettingsClass s;
  // Must be set before the first translation, since that pass already has to know that its
  // warnings will be dropped.
  s.sweepEnabled = true;
  const bool expected[] = {true, true, false, false};  // start-up, then three points
  for (int pass = 0; pass < 4; ++pass) {
    SCOPED_TRACE(pass);
    if (pass > 0) s.FreeFeatures();
    // Only the start-up pass feeds in the settings lines; the sweep points translate what the
    // object already holds. A new object per pass would lose the memory of the earlier
    // announcement.
    const ErrorClass status = pass == 0 ? Translate(s, Perc()) : s.TranslateSyntax();
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(AllWarnings(status).find(kDeprecation) != std::string::npos, expected[pass]);
  }
}

}  // namespace
