/*
 * Checks the dispatch on the "Syntax" text and the work TranslateSyntax does around the chosen
 * handler. Each test fills a fresh SettingsClass, through SetText or through ParseLines,
 * translates it and compares the first error, the warnings and the resulting members. Handlers are
 * told apart by the first required key they miss, so dispatch is tested without building a
 * complete device for each syntax. The later tests add lines to kDevice1D, a base that translates
 * without errors, and look at the probes, the multiscale quality and the state left between
 * repeated passes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GenericSyntaxFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// A detailed front skin, coupled into the quasi-neutral bulk by the multiscale model.
const Lines kDetailedSkin = {"SkinFeature(1).Name = 'front';", "SkinFeature(1).Geometry.Plane = 'front';",
                             "SkinFeature(1).ElectricalModelType = 'detailed';",
                             "SkinFeature(1).Detailed.Electrical.Multiscale.ModelType = 'single point';"};

// One syntax text and the outcome expected when it is the only setting given. An empty `warnings`
// means that none may be raised.
struct DispatchCase {
  const char* syntax;  // the text of "Syntax"
  const char* error;   // the first error: each handler's own, or the refusal
  const char* warnings;
};

// With nothing but "Syntax" in the map every row must fail, and the failure shows how far it got:
// a missing-parameter error comes from a handler, "not supported" from the dispatch itself. Where
// several syntaxes share a first key, as with 'FrontMetalPolarity', the row shows that the text is
// accepted but not which of those handlers ran.
TEST(TranslateSyntax, EveryListedSyntaxReachesItsHandlerAndNoOtherIsAccepted) {
  const DispatchCase cases[] = {
      // The ohmic structure starts with its bulk switch, the legacy cell with its terminal.
      {"ohmic test structure: pair of contact rows",
       "setting for required parameter 'bulk.include' not found", ""},
      {"Kelvor 2.2.5 FRC", "setting for required parameter 'circuit.terminal' not found", ""},
      // The generic syntax starts with the device type, which this map lacks.
      {"generic", "setting for required parameter 'Domain.DeviceType' not found", ""},
      // The simplified cells start with their first cell-level key.
      {"conventional / PERC unit cell", "setting for required parameter 'FrontType' not found",
       "the 'conventional / PERC unit cell' syntax is deprecated and will be removed soon; use the 'front "
       "and rear "
       "contact unit cell' syntax instead"},
      // The front and rear contact cells start with the front polarity.
      {"front and rear contact unit cell", "setting for required parameter 'FrontMetalPolarity' not found",
       ""},
      {"front and rear contact full cell", "setting for required parameter 'FrontMetalPolarity' not found",
       ""},
      {"L-shaped FRC", "setting for required parameter 'FrontMetalPolarity' not found", ""},
      {"1D detailed homojunction cell", "setting for required parameter 'CellThickness' not found", ""},
      // The near-surface skin reads the solver settings first.
      {"near-surface skin", "setting for required parameter 'Solver.Illumination.Enable' not found", ""},
      // Compared exactly: letter case, blanks and punctuation count.
      {"Generic", "Syntax 'Generic' not supported", ""},
      {"GENERIC", "Syntax 'GENERIC' not supported", ""},
      {"l-shaped FRC", "Syntax 'l-shaped FRC' not supported", ""},
      {"Near-surface skin", "Syntax 'Near-surface skin' not supported", ""},
      {"Front and rear contact unit cell", "Syntax 'Front and rear contact unit cell' not supported", ""},
      {"Conventional / PERC unit cell", "Syntax 'Conventional / PERC unit cell' not supported", ""},
      {"generic ", "Syntax 'generic ' not supported", ""},
      {"", "Syntax '' not supported", ""},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.syntax);
    SettingsClass s;
    // Set directly rather than parsed, so that the map holds this one key and the trailing blank
    // in 'generic ' stays part of the text.
    s.SetText("Syntax", c.syntax);
    const ErrorClass status = s.TranslateSyntax();
    EXPECT_EQ(FirstError(status), c.error);
    // Translation stops at the first error; the deprecation warning of the 'conventional / PERC
    // unit cell' row is not counted here.
    EXPECT_EQ(status.nErrors, 1);
    EXPECT_EQ(AllWarnings(status), c.warnings);
    // The text is stored even when it is refused.
    EXPECT_EQ(s.syntax, c.syntax);
  }
}

TEST(TranslateSyntax, TheSyntaxIsARequiredText) {
  {
    SettingsClass s;
    EXPECT_EQ(FirstError(s.TranslateSyntax()), "setting for required parameter 'Syntax' not found");
  }
  {
    SettingsClass s;
    // A number parses without complaint; the wrong type shows only when the syntax is read as
    // text.
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"Syntax = 1;"}));
    EXPECT_EQ(FirstError(s.TranslateSyntax()), "parameter Syntax requires a string assignment");
  }
}

TEST(TranslateSyntax, TheTailReadsTheProbesOnlyAfterASuccessfulBranch) {
  const Lines probe = {"Probe(1).Name = 'p';", "Probe(1).Plane = 'front';", "Probe(1).PositionX = 0;"};
  {
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Join(kDevice1D, probe)));
    const ErrorClass status = s.TranslateSyntax();
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    // A probe in 1D costs a warning, not an error, and is still stored.
    EXPECT_EQ(AllWarnings(status), "probes are not supported for 1D simulations");
    EXPECT_EQ(s.probes.size(), 1u);
  }
  {
    // A failing branch ends the translation before the malformed probe key is looked at.
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"Syntax = 'Kelvor 2.2.5 FRC';", "Probe(x).Name = 'p';"}));
    EXPECT_EQ(FirstError(s.TranslateSyntax()), "setting for required parameter 'circuit.terminal' not found");
    EXPECT_TRUE(s.probes.empty());
  }
}

// `quality` is the value of multiScaleQuality after the pass; 1.0 is what it holds when no value
// was accepted.
struct QualityCase {
  const char* why;
  Lines lines;
  double quality;
  const char* warnings;
  const char* error;
};

// The key counts only when a skin uses the multiscale model. With such a skin a missing key gives
// 2, 12 is kept with a warning, and -1 is an error that leaves 1. Without one, even a text value
// raises nothing, which shows that the key is never read.
TEST(TranslateSyntax, MultiscaleQualityOnlyWithAMultiscaleSkin) {
  const std::string key = "Solver.Electrical.MultiScaleQuality";
  const QualityCase cases[] = {
      {"multiscale skin, quality given", Join(kDetailedSkin, {key + " = 5;"}), 5.0, "", ""},
      {"multiscale skin, no quality: 2", kDetailedSkin, 2.0, "", ""},
      {"multiscale skin, quality above the recommended range", Join(kDetailedSkin, {key + " = 12;"}), 12.0,
       "Solver.Electrical.MultiScaleQuality outside recommended value range (0.000000e+00 to 1.000000e+01)",
       ""},
      {"multiscale skin, negative quality", Join(kDetailedSkin, {key + " = -1;"}), 1.0, "",
       "Solver.Electrical.MultiScaleQuality must be greater than zero"},
      {"no multiscale skin: the key is not read", {key + " = 'not a number';"}, 1.0, "", ""},
  };
  for (const QualityCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Join(kDevice1D, c.lines)));
    const ErrorClass status = s.TranslateSyntax();
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warnings);
    EXPECT_EQ(s.multiScaleQuality, c.quality);
  }
}

// Grooves must not pile up over repeated passes: if the second pass added to the first,
// grooveCount would be 2.
TEST(TranslateSyntax, EveryPassStartsWithoutGroovesAndRediscoversFreedFeatures) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(ParseLines(
      s, Join(kDevice1D, {"SkinFeature(1).Name = 'rear';", "SkinFeature(1).Geometry.Plane = 'rear';",
                          "SkinFeature(1).Groove.Enable = 1;", "SkinFeature(1).Groove.Depth = 30;",
                          "SkinFeature(1).ElectricalModelType = 'lumped';",
                          "SkinFeature(1).Lumped.Electrical.RsheetEnable = 0;"})));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const ErrorClass status = s.TranslateSyntax();
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(s.grooveCount, 1);
    ASSERT_EQ(s.grooveDepths.size(), 1u);
    // The depth is given in micrometres and held in centimetres: 30 um x 1e-4 = 0.003 cm.
    EXPECT_DOUBLE_EQ(s.grooveDepths[0], 0.003);
    // The id is the index written in the key, SkinFeature(1), not the position in the array.
    EXPECT_EQ(s.skinFeatureIds, std::vector<std::int32_t>{1});
    // Marked as allocated and then freed, so the second pass has to find skin 1 from the settings
    // again.
    s.featuresAllocated = true;
    s.FreeFeatures();
  }
}

}  // namespace
