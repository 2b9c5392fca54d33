/*
 * Checks the groundwork of a syntax translation: writing generated settings lines into a
 * SettingsClass, sizing its feature arrays and handing out their records, and reading the cell
 * groups. Each test works on a new SettingsClass and inspects its public members, so a refused
 * call is judged by what it leaves behind as well as by its message. Order counts in the feature
 * test, where the arrays are allocated before FeatureFillClass is asked for a record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "syntax/FeatureFillClass.h"
#include "syntax/SyntaxFrame.h"

namespace {

// Domain.Wz exists before the generated line and the other two keys do not, so both replacing and
// creating an entry are covered; `given` tells the two apart afterwards.
TEST(SyntaxFrame, GeneratedLinesReplaceTheValueQuietlyAndAreNotTheUsers) {
  SettingsClass s;
  ASSERT_FALSE(s.ParseSettingsLine("Domain.Wz = 50;").hasErrors);
  const std::int32_t assignments = s.assignmentCount;
  const ErrorClass number = GenerateNumberLine(s, "Domain.Wz", 180.0);
  EXPECT_FALSE(number.hasErrors);
  EXPECT_FALSE(number.hasWarnings);  // the parser's "defined more than once" is dropped
  EXPECT_EQ(s.settings.at("Domain.Wz").number, 180.0);
  // Numbers keep the blank after '=' and get six decimals, integers keep just the blank, and a
  // choice is stored without blank or quotes.
  EXPECT_EQ(s.settings.at("Domain.Wz").text, " 180.000000");
  EXPECT_TRUE(s.settings.at("Domain.Wz").given);  // the user did set it

  EXPECT_FALSE(GenerateIntegerLine(s, "Domain.Dimensions", 3).hasErrors);
  EXPECT_EQ(s.settings.at("Domain.Dimensions").text, " 3");
  EXPECT_FALSE(s.settings.at("Domain.Dimensions").given);

  EXPECT_FALSE(GenerateChoiceLine(s, "FullFrontSkin.Lumped.Electrical.ConductionType", "n-type").hasErrors);
  const SettingValueClass& text = s.settings.at("FullFrontSkin.Lumped.Electrical.ConductionType");
  EXPECT_EQ(text.kind, SettingValueClass::kText);
  EXPECT_EQ(text.text, "n-type");
  EXPECT_FALSE(text.given);
  // The user's line numbers in later messages do not count the generated lines.
  EXPECT_EQ(s.assignmentCount, assignments);
}

TEST(SyntaxFrame, ALineThatWouldNotSayWhatTheTranslatorMeansIsAnInternalError) {
  struct Case {
    std::function<ErrorClass(SettingsClass&)> generate;
    const char* error;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // With the text x'; B = 'y the line would read as two assignments, A.Type = 'x' and B = 'y', so
  // a choice must not be able to close its own quotes. Keys are refused when empty or when they
  // hold a blank or ';'.
  const Case cases[] = {
      {[inf](SettingsClass& s) { return GenerateNumberLine(s, "Domain.Wz", inf); },
       "internal: the generated settings line 'Domain.Wz = inf;' holds no finite number"},
      {[](SettingsClass& s) { return GenerateNumberLine(s, "Domain.Wx", std::nan("")); },
       "internal: the generated settings line 'Domain.Wx = nan;' holds no finite number"},
      {[](SettingsClass& s) { return GenerateChoiceLine(s, "A.Type", "x'; B = 'y"); },
       "internal: the generated settings line 'A.Type = 'x'; B = 'y';' holds a text that is no plain choice"},
      {[](SettingsClass& s) { return GenerateChoiceLine(s, "A.Type", "50%"); },
       "internal: the generated settings line 'A.Type = '50%';' holds a text that is no plain choice"},
      {[](SettingsClass& s) { return GenerateNumberLine(s, "Domain Wz;B", 1.0); },
       "internal: the generated settings line 'Domain Wz;B = 1.000000;' has a malformed key"},
      {[](SettingsClass& s) { return GenerateIntegerLine(s, "", 1); },
       "internal: the generated settings line ' = 1;' has a malformed key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    const ErrorClass status = c.generate(s);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_TRUE(s.settings.empty());  // nothing half-written
  }
}

TEST(SyntaxFrame, FeatureArraysAreCountedAllocatedAndNumberedFromOne) {
  SettingsClass s;
  // The counts stand for skins, contacts, metals and pads, in that order. A count of -1 is
  // accepted, kept as it is and gives empty arrays.
  ASSERT_FALSE(AllocateSyntaxFeatures(s, {3, 2, 1, -1}).hasErrors);
  EXPECT_EQ(s.skinFeatureIds, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(s.contactFeatureIds, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(s.metalFeatureIds, (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(s.padFeatureIds.empty());
  EXPECT_EQ(s.skinFeatures.size(), 3u);
  EXPECT_EQ(s.nPadFeatures, -1);
  EXPECT_TRUE(s.padFeatures.empty());

  // The fill hands out the records in order and counts past the end without writing there.
  FeatureFillClass fill(s);
  // Indexes count from zero although the ids count from one: the first skin has index 0 and id 1.
  int index = -1;
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(fill.NextSkin(index), nullptr);
    EXPECT_EQ(index, k);
  }
  EXPECT_EQ(fill.NextSkin(index), nullptr);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(fill.NextPad(index), nullptr);
  ASSERT_NE(fill.NextContact(index), nullptr);
  ASSERT_NE(fill.NextContact(index), nullptr);
  ASSERT_NE(fill.NextMetal(index), nullptr);
  EXPECT_FALSE(fill.SkinsContactsMetalsMatch());  // four skins asked for, three counted

  // Existing arrays are refilled, never resized under the translator.
  s.featuresAllocated = true;
  EXPECT_FALSE(AllocateSyntaxFeatures(s, {3, 2, 1, -1}).hasErrors);
  EXPECT_EQ(FirstError(AllocateSyntaxFeatures(s, {4, 2, 1, -1})),
            "internal: the feature arrays of the previous pass do not match the features of this pass");
  // -2 differs from the stored count as well, so this message shows that the sign is tested before
  // the sizes are compared.
  EXPECT_EQ(FirstError(AllocateSyntaxFeatures(s, {-2, 2, 1, -1})),
            "internal: negative feature count in the simplified syntax");
}

// Empty settings lack every required parameter, so the one named in the error reveals which reader
// ran first.
TEST(SyntaxFrame, TheCellGroupsStopAtTheFirstError) {
  SettingsClass s;
  // Without the domain the first reader is the solver's.
  EXPECT_EQ(FirstError(ReadCellGroups(s, false)),
            "setting for required parameter 'Solver.SolutionType' not found");
  EXPECT_EQ(FirstError(ReadCellGroups(s, true)),
            "setting for required parameter 'Domain.Dimensions' not found");
}

}  // namespace
