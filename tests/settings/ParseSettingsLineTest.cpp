/*
 * Feeds settings lines to ParseSettingsLine and compares what they leave in the settings map, in
 * assignmentCount and in the returned ErrorClass. A table runs one line per row on a fresh
 * SettingsClass: ignored lines, numbers, quoted texts, vectors and the errors they can bring. The
 * tests after it pin the rounding of ranges and whatever depends on several lines, namely the
 * duplicate warning, the assignment counter, the key order of the map and the reuse of an existing
 * entry. Messages are compared in full, so a change of wording in the parser has to be made here
 * too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

// Expected for both "x = inf" and "x = information": the number is read from the front of the text
// and what follows it is ignored, as with the unit in "1.5 um".
constexpr double kInf = std::numeric_limits<double>::infinity();

// What one line leaves in the map, or the error it brings.
struct LineCase {
  const char* line;
  const char* key;  // nullptr: the line is ignored and the map stays empty
  // Rows that expect an error write 3 here; it is not compared, because the loop leaves such a row
  // after checking the message.
  int kind;
  // Compared for kNumber rows only; text and vector rows write 0.
  double number;
  // For numbers and vectors this is the raw text behind the '=', with its leading blank and any
  // unit but without the blanks before the cut: "Domain.Wz = 180 % um" gives " 180". For texts it
  // is what stands between the outer quotes, where a doubled quote stays doubled.
  std::string text;
  // Compared for kVector rows only, as the values after the factor behind '*' is applied:
  // "[0:1:2]*10" gives 0, 10, 20.
  std::vector<double> values;
  std::string error;  // empty: no error expected
};

constexpr int N = SettingValueClass::kNumber;
constexpr int T = SettingValueClass::kText;
constexpr int V = SettingValueClass::kVector;

// The number is 2 because the counter of a fresh SettingsClass stands at 1 and the first
// assignment line raises it before the message is built. The parser appends the failing line, cut
// at the ';' and without trailing blanks, so "x = ;" is shown as "x =".
const char* const kSyntax1 = "mistake detected in assignment of line 2 (quotes / semicolon missing?):\n";

// Several rows pin how a line is cut. An '=' behind the ';' still makes the line an assignment, so
// "abc ; x = 1" fails with only "abc" left, while ";x = 1" has nothing in front of the cut and is
// ignored. Blanks inside a key are dropped, so "A B.C" is stored as "AB.C".
TEST(ParseSettingsLine, OneLine) {
  const std::string syntax = kSyntax1;
  // The cut at the first ';' also applies inside quotes: 'a;b' leaves an unclosed 'a, and that is
  // what the message shows.
  const std::string syn_a = syntax + "x = 'a";
  const std::string syn_q = syntax + "x = '";
  // Double quotes do not delimit a text, so this is a syntax error, and the line is reported
  // without its closing double quote.
  const std::string syn_dq = syntax + "x = \"abc";
  const std::string syn_e = syntax + "x = []";
  // Values outside the range of a double fail in both directions, 1e999 by overflow and 1e-400 by
  // underflow, whereas a written "inf" is accepted.
  const std::string syn_big = syntax + "x = 1e999";
  const std::string syn_tiny = syntax + "x = 1e-400";
  const std::string syn_empty = syntax + "x =";
  const std::string syn_nokey = syntax + "abc";
  const LineCase cases[] = {
      // comments, cuts and trimming
      {"   % Domain.Wz = 180;", nullptr, 0, 0, "", {}, ""},
      {"% Domain.Wz = 180;", nullptr, 0, 0, "", {}, ""},
      {"Domain.Wz 180;", nullptr, 0, 0, "", {}, ""},
      {";x = 1", nullptr, 0, 0, "", {}, ""},
      {"  ;x = 1", nullptr, 0, 0, "", {}, ""},
      {"\"\" ;x = 1", nullptr, 0, 0, "", {}, ""},
      {"Domain.Wz = 180", "Domain.Wz", N, 180, " 180", {}, ""},
      {"Domain.Wz = 180 % um", "Domain.Wz", N, 180, " 180", {}, ""},
      {"Domain . W z\t= 180;", "Domain.Wz", N, 180, " 180", {}, ""},
      {"A B.C = 1;", "AB.C", N, 1, " 1", {}, ""},
      {"x = 1.5 um;", "x", N, 1.5, " 1.5 um", {}, ""},
      {"x = 5 [1 2];", "x", N, 5, " 5 [1 2]", {}, ""},
      {"x = inf;", "x", N, kInf, " inf", {}, ""},
      {"x = information;", "x", N, kInf, " information", {}, ""},
      {"x = 0x10;", "x", N, 16, " 0x10", {}, ""},
      {"x = 1e999;", "x", 3, 0, "", {}, syn_big},
      {"x = 1e-400;", "x", 3, 0, "", {}, syn_tiny},
      {"x = ;", "x", 3, 0, "", {}, syn_empty},
      {"abc ; x = 1", "abc", 3, 0, "", {}, syn_nokey},
      {"= 4;", "", N, 4, " 4", {}, ""},
      {"x = a = 3;", "x", 3, 0, "", {}, (syntax + "x = a = 3")},
      // texts
      {"x = 'abc';", "x", T, 0, "abc", {}, ""},
      {"x = '  two words ';", "x", T, 0, "  two words ", {}, ""},
      {"x = 'it''s';", "x", T, 0, "it''s", {}, ""},
      {"x = '';", "x", T, 0, "", {}, ""},
      {"x = ';", "x", 3, 0, "", {}, syn_q},
      {"x = 'a;b';", "x", 3, 0, "", {}, syn_a},
      {"x = \"abc\";", "x", 3, 0, "", {}, syn_dq},
      {"x = 'a=b';", "x", T, 0, "a=b", {}, ""},
      // vectors
      {"x = [1 2 3];", "x", V, 0, " [1 2 3]", {1, 2, 3}, ""},
      {"x = [1  2];", "x", V, 0, " [1  2]", {1, 2}, ""},
      {"x = [ 1, 2 ];", "x", V, 0, " [ 1, 2 ]", {1, 2}, ""},
      {"x = [1 ,2];", "x", V, 0, " [1 ,2]", {1}, ""},
      {"x = [1 2 3", "x", V, 0, " [1 2 3", {1, 2, 3}, ""},
      {"x = [];", "x", 3, 0, "", {}, syn_e},
      {"x = [a b];", "x", 3, 0, "", {}, (syntax + "x = [a b]")},
      {"x = [0:1];", "x", V, 0, " [0:1]", {0, 1}, ""},
      {"x = [1 2 3 4:5];", "x", V, 0, " [1 2 3 4:5]", {1, 2, 3, 4, 5}, ""},
      {"x = [0:0.25:1];", "x", V, 0, " [0:0.25:1]", {0, 0.25, 0.5, 0.75, 1}, ""},
      {"x = [1:-0.5:0];", "x", V, 0, " [1:-0.5:0]", {1, 0.5, 0}, ""},
      {"x = [0:0.1:0.3];", "x", V, 0, " [0:0.1:0.3]", {0, 0.1, 0.2}, ""},
      {"x = [1 2 3]*2;", "x", V, 0, " [1 2 3]*2", {2, 4, 6}, ""},
      {"x = [1 2 3]*1e-3;", "x", V, 0, " [1 2 3]*1e-3", {0.001, 0.002, 0.003}, ""},
      {"x = [0:1:2]*10;", "x", V, 0, " [0:1:2]*10", {0, 10, 20}, ""},
      {"x = lin[0 1 5];", "x", V, 0, " lin[0 1 5]", {0, 0.25, 0.5, 0.75, 1}, ""},
      {"x = log[1 100 3];", "x", V, 0, " log[1 100 3]", {1, 10, 100}, ""},
      {"x = linlog[1 100 3];", "x", V, 0, " linlog[1 100 3]", {1, 50.5, 100}, ""},
      {"x = lin[0 1 3]*2;", "x", V, 0, " lin[0 1 3]*2", {0, 1, 2}, ""},
      // vector errors, with the messages the parser gives users
      {"x = [1:1:1];",
       "x",
       3,
       0,
       "",
       {},
       "for a vector with positive increment, the start value must be smaller than the end value"},
      {"x = [2:1:1];",
       "x",
       3,
       0,
       "",
       {},
       "for a vector with positive increment, the start value must be smaller than the end value"},
      {"x = [1:-1:2];",
       "x",
       3,
       0,
       "",
       {},
       "for a vector with negative increment, the start value must be larger than the end value"},
      {"x = [1:0:2];", "x", 3, 0, "", {}, "the increment of a vector value can not be 0"},
      {"x = [1:nan:2];", "x", 3, 0, "", {}, "the increment of a vector value can not be 0"},
      {"x = lin[0 1];", "x", 3, 0, "", {}, "lin[..] and log[..] vector syntax requires exactly 3 values"},
      {"x = log[1 2 3 4];", "x", 3, 0, "", {}, "lin[..] and log[..] vector syntax requires exactly 3 values"},
      {"x = log[1 100 2.5];",
       "x",
       3,
       0,
       "",
       {},
       "the third value in the lin[..] and log[..] vector syntax must be an integer"},
      {"x = lin[0 1 inf];",
       "x",
       3,
       0,
       "",
       {},
       "the third value in the lin[..] and log[..] vector syntax must be an integer"},
      {"x = lin[0 1 0]; % none",
       "x",
       3,
       0,
       "",
       {},
       "the setting 'x = lin[0 1 0]; % none' defines an empty vector"},
      {"x = lin[0 1 -1e12];", "x", 3, 0, "", {}, "the setting 'x = lin[0 1 -1e12];' defines an empty vector"},
      // ranges and counts that would never end or overflow are refused
      {"x = [0:1:inf];",
       "x",
       3,
       0,
       "",
       {},
       "the range of setting 'x' must have finite start, increment and end values"},
      {"x = [-inf:1:0];",
       "x",
       3,
       0,
       "",
       {},
       "the range of setting 'x' must have finite start, increment and end values"},
      {"x = [1:1e-20:2];",
       "x",
       3,
       0,
       "",
       {},
       "the increment of setting 'x' is too small to change the vector values"},
      {"x = [0:1e-9:1e6];", "x", 3, 0, "", {}, "the vector of setting 'x' has more than 1000000 elements"},
      {"x = lin[0 1 1e12];", "x", 3, 0, "", {}, "the vector of setting 'x' has more than 1000000 elements"},
      {"x = lin[0 1 3e9];", "x", 3, 0, "", {}, "the vector of setting 'x' has more than 1000000 elements"},
      // a factor that can not be read
      {"x = [1 2]*k;",
       "x",
       3,
       0,
       "",
       {},
       "the factor after '*' in the setting 'x = [1 2]*k' can not be read as a number"},
      {"x = 2*[1 2];",
       "x",
       3,
       0,
       "",
       {},
       "the factor after '*' in the setting 'x = 2*[1 2]' can not be read as a number"},
      {"x = [1 2]*;",
       "x",
       3,
       0,
       "",
       {},
       "the factor after '*' in the setting 'x = [1 2]*' can not be read as a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new object for each row: with a shared one the repeated key "x" would bring duplicate
    // warnings, and the counter would not stand at 1, which kSyntax1 and the checks of
    // assignmentCount rely on.
    SettingsClass s;
    const ErrorClass status = s.ParseSettingsLine(c.line);
    EXPECT_FALSE(status.hasWarnings);
    if (!c.error.empty()) {
      // The count is asserted before the message is read, since errors[0] exists only if there is
      // an error.
      ASSERT_EQ(status.nErrors, 1);
      EXPECT_EQ(status.errors[0], c.error);
      continue;
    }
    EXPECT_FALSE(status.hasErrors) << (status.hasErrors ? status.errors[0] : "");
    // An ignored line is silent: no error, no entry and no count.
    if (c.key == nullptr) {
      EXPECT_TRUE(s.settings.empty());
      EXPECT_EQ(s.assignmentCount, 1);  // ignored lines are not counted
      continue;
    }
    EXPECT_EQ(s.assignmentCount, 2);
    ASSERT_EQ(s.settings.size(), 1u);
    // Looked up with find, because operator[] would insert a missing key and hide that the parser
    // stored it under another name.
    const auto it = s.settings.find(c.key);
    ASSERT_NE(it, s.settings.end());
    const SettingValueClass& v = it->second;
    EXPECT_EQ(v.kind, c.kind);
    // Compared for all three kinds, as numbers and vectors keep their raw text beside the parsed
    // value.
    EXPECT_EQ(v.text, c.text);
    EXPECT_FALSE(v.isSwitch);
    if (c.kind == N) {
      // Exact equality also holds for infinity, where a comparison by difference would give NaN
      // and fail.
      EXPECT_EQ(v.number, c.number);
    }
    if (c.kind == V) {
      // The sizes must agree before the loop, which runs over v.values and would otherwise read
      // past the end of a shorter c.values.
      ASSERT_EQ(v.values.size(), c.values.size());
      for (std::size_t i = 0; i < v.values.size(); ++i) {
        // Ranges and spacings are built by repeated addition, so allow their rounding.
        EXPECT_NEAR(v.values[i], c.values[i], 1e-12 * (1 + std::fabs(c.values[i]))) << "element " << i;
      }
    }
  }
}

// Adding 0.1 ten times gives 0.9999999999999999, which is still within the end value 1, so the
// range has eleven elements. In the table "[0:0.1:0.3]" goes the other way: the third addition
// gives 0.30000000000000004, beyond 0.3, and the range ends after three elements.
TEST(ParseSettingsLine, RangeIsBuiltByRepeatedAddition) {
  SettingsClass s;
  ASSERT_FALSE(s.ParseSettingsLine("x = [0:0.1:1];").hasErrors);
  const std::vector<double>& v = s.settings["x"].values;
  ASSERT_EQ(v.size(), 11u);
  // Compared exactly on purpose: computing the elements as start + i * increment would give 1 here
  // and change the values users get.
  EXPECT_EQ(v.back(), 0.9999999999999999);
}

// The warning does not stop the line from being stored, and the new value may be of another kind
// than the old one.
TEST(ParseSettingsLine, DuplicateKeyWarnsAndTheLastValueWins) {
  SettingsClass s;
  EXPECT_FALSE(s.ParseSettingsLine("Domain.Wz = 180;").hasWarnings);
  // Written with blanks around the dot: the key is compared after they are dropped, so it meets
  // the first "Domain.Wz".
  const ErrorClass second = s.ParseSettingsLine("Domain . Wz = 'thick';");
  ASSERT_EQ(second.nWarnings, 1);
  EXPECT_EQ(second.warnings[0], "Parameter 'Domain.Wz' defined more than once in settingsfile");
  EXPECT_FALSE(second.hasErrors);
  EXPECT_EQ(s.settings["Domain.Wz"].kind, T);
  EXPECT_EQ(s.settings["Domain.Wz"].text, "thick");

  // A duplicate that also fails brings back both its warning and its error.
  const ErrorClass third = s.ParseSettingsLine("Domain.Wz = oops;");
  EXPECT_EQ(third.nWarnings, 1);
  EXPECT_EQ(third.nErrors, 1);
}

// The line number in a message counts assignments, not lines of the file. Of the seven lines here
// only "a", "b" and "x" count, so the failing one is number 3; the '=' inside the comment does not
// make that line an assignment.
TEST(ParseSettingsLine, CounterCountsAssignmentLinesOnly) {
  SettingsClass s;
  s.assignmentCount = 0;  // as the reading of a settings file does
  const char* const file[] = {"% comment with = sign", "", "just text", "   ", "a = 1;", "b = 2;", "x = ;"};
  ErrorClass status;
  // Merge gathers the status of every line into one, so the single error asserted below also shows
  // that the six lines before it brought none.
  for (const char* line : file) status.Merge(s.ParseSettingsLine(line));
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "mistake detected in assignment of line 3 (quotes / semicolon missing?):\nx =");

  // A comment holding an '=' comes first here, and the failing line after it is still number 1.
  SettingsClass first;
  first.assignmentCount = 0;
  ASSERT_FALSE(first.ParseSettingsLine("% x = 1;").hasErrors);
  const ErrorClass bad = first.ParseSettingsLine("x = ;");
  ASSERT_EQ(bad.nErrors, 1);
  EXPECT_EQ(bad.errors[0], "mistake detected in assignment of line 1 (quotes / semicolon missing?):\nx =");
}

// Keys sort as plain strings: 'B' and 'S' come before 'b', and "(10)" comes before "(2)" because
// '1' is less than '2'. Code that walks the map must not expect numeric order of the indices.
TEST(ParseSettingsLine, MapWalksKeysInByteOrder) {
  SettingsClass s;
  for (const char* line : {"SkinFeature(2).Name = 'b';", "SkinFeature(10).Name = 'a';",
                           "Bulk.Material = 'Si';", "bulk.x = 1;"}) {
    ASSERT_FALSE(s.ParseSettingsLine(line).hasErrors);
  }
  std::vector<std::string> keys;
  for (const auto& entry : s.settings) keys.push_back(entry.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"Bulk.Material", "SkinFeature(10).Name", "SkinFeature(2).Name",
                                            "bulk.x"}));
}

TEST(ParseSettingsLine, OverwrittenEntryKeepsItsSwitchFlag) {
  // The flag belongs to the entry, set once it is read as a switch; a later line reuses the entry.
  SettingsClass s;
  ASSERT_FALSE(s.ParseSettingsLine("e = 1;").hasErrors);
  // Set by hand here, as parsing leaves the flag false.
  s.settings["e"].isSwitch = true;
  (void)s.ParseSettingsLine("e = 0;");
  // Replacing the whole entry instead of refilling it would reset the flag, while the number below
  // must still be the new one.
  EXPECT_TRUE(s.settings["e"].isSwitch);
  EXPECT_EQ(s.settings["e"].number, 0);
}

}  // namespace
