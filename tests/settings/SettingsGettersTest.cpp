/*
 * Checks how SettingsClass hands out its values: which text, number, vector, switch or choice a
 * getter delivers, and the exact error or warning when it does not. Most cases are rows of one
 * table, where small factories wrap a getter as a Call that turns its output into text, so one
 * loop can run and compare every row on a fresh settings object. The remaining tests need several
 * calls on the same object, because they follow state kept between calls: the switch mark, which
 * settings have been read, what the setters leave behind, and the aliases that redirect a reader's
 * prefix.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// A getter call on the key "x" that reports its output as text. Every output starts from a
// value no case expects (-7, "unset", [-7], true), so an unchanged output shows.
using Call = std::function<ErrorClass(SettingsClass&, std::string&)>;

// Formats through a stream at its default precision of six significant digits, so the table
// expects short forms: 20.0 shows as "20" and -3.5 as "-3.5".
template <typename T>
std::string Show(T value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// A refused read leaves `out` at true, which is also what a switch set to 1 shows. The error
// column tells the two apart: "x = 2;" and "x = 1;" both show "true", but just the first expects
// kSwitch.
Call Bool() {
  return [](SettingsClass& s, std::string& shown) {
    bool out = true;
    const ErrorClass status = s.GetBool("x", out);
    shown = out ? "true" : "false";
    return status;
  };
}
// The returned lambda outlives this function's parameter, so the default has to be captured by
// value. The rows pass the opposite of the value they expect from a set key, so a default taken by
// mistake would show.
Call BoolOptional(bool defaultValue) {
  return [=](SettingsClass& s, std::string& shown) {
    bool out = true;
    const ErrorClass status = s.GetBoolOptional("x", out, defaultValue);
    shown = out ? "true" : "false";
    return status;
  };
}
// The getter writes straight into `shown`, so "unset" survives when the getter refuses and an
// assigned text replaces it.
Call String() {
  return [](SettingsClass& s, std::string& shown) {
    shown = "unset";
    return s.GetString("x", shown);
  };
}
// An assigned empty text counts as set: "x = '';" must show an empty text and not "default".
Call StringOptional() {
  return [](SettingsClass& s, std::string& shown) {
    shown = "unset";
    return s.GetStringOptional("x", shown, "default");
  };
}
// Shows the vector in brackets with single spaces, so "[1:1:3]" appears as "[1 2 3]". A refused
// read must leave the start value, shown as "[-7]", with no element already copied.
Call Vector() {
  return [](SettingsClass& s, std::string& shown) {
    std::vector<double> out = {-7};
    const ErrorClass status = s.GetVector("x", out);
    shown = "[";
    // The opening bracket makes the size 1 before the first element, so a space is put before
    // later elements but not before the first.
    for (const double v : out) shown += (shown.size() > 1 ? " " : "") + Show(v);
    shown += "]";
    return status;
  };
}
// The four range getters share one form: key, output, two bounds.
template <typename T>
Call Ranged(ErrorClass (SettingsClass::*getter)(const std::string&, T&, T, T) const, T lower, T upper) {
  // Captures the member pointer and both bounds by value, since the call runs later from the table
  // loop. T must come out the same from the getter's signature and from the bounds, which is why
  // the wrappers below take typed parameters instead of passing literals on.
  return [=](SettingsClass& s, std::string& shown) {
    T out = -7;
    const ErrorClass status = (s.*getter)("x", out, lower, upper);
    shown = Show(out);
    return status;
  };
}
// Hard bounds: a value outside is refused, and the message names just the bound it broke. With 1
// to 2, a 3 gives "at maximum 2" and a 0 gives "at least 1".
Call IntInRange(int minimum, int maximum) { return Ranged(&SettingsClass::GetIntInRange, minimum, maximum); }
// Recommended bounds warn and still store, with one exception: a lower bound of 0 makes a negative
// value an error. So -1 is refused with 0 to 10, but stored with a warning with 1 to 10.
Call IntRecommended(int lower, int upper) { return Ranged(&SettingsClass::GetIntRecommended, lower, upper); }
// The double parameters let a row write whole numbers such as 1 and 10000, which would otherwise
// deduce T as int and not match the getter.
Call DoubleRecommended(double lower, double upper) {
  return Ranged(&SettingsClass::GetDoubleRecommended, lower, upper);
}
// An outside value is refused here with the same words that DoubleRecommended uses for its
// warning, so the column a text stands in decides the case, not its wording.
Call DoubleInRange(double lower, double upper) {
  return Ranged(&SettingsClass::GetDoubleInRange, lower, upper);
}
// The optional forms add a default, taken only when the key is not set.
Call DoubleOptional(ErrorClass (SettingsClass::*getter)(const std::string&, double&, double, double, double)
                        const,
                    double lower, double upper) {
  // The default 0.25 lies outside the bounds 1 to 10 that one row passes, and that row expects
  // neither error nor warning: a default is handed out without a range check, while a value from a
  // line is checked.
  return [=](SettingsClass& s, std::string& shown) {
    double out = -7;
    const ErrorClass status = (s.*getter)("x", out, lower, upper, 0.25);
    shown = Show(out);
    return status;
  };
}
// Without bounds, what can still go wrong is a missing key, an entry that is not a scalar, or a
// value that is not finite.
Call Double() {
  return [](SettingsClass& s, std::string& shown) {
    double out = -7;
    const ErrorClass status = s.GetDouble("x", out);
    shown = Show(out);
    return status;
  };
}
// The codes skip 2 on purpose of the check: "auto" is at position 2 but has code 3, so a getter
// that returned the position instead of the code would fail.
const std::vector<SettingChoice> kParallel = {{"mesh", 0}, {"sweep", 1}, {"auto", 3}};
Call Choice() {
  return [](SettingsClass& s, std::string& shown) {
    int out = -7;
    const ErrorClass status = s.GetChoice("x", out, kParallel);
    shown = std::to_string(out);
    return status;
  };
}
// The default is given as a choice text and goes through the same list, so a missing key yields 3,
// the code of "auto". An entry of the wrong kind is an error and does not fall back to the
// default.
Call ChoiceOptional() {
  return [](SettingsClass& s, std::string& shown) {
    int out = -7;
    const ErrorClass status = s.GetChoiceOptional("x", out, kParallel, "auto");
    shown = std::to_string(out);
    return status;
  };
}

// One row of the table: the line to parse, the getter to call and what must come back. A row can
// expect at most one error and one warning, and may expect both.
struct GetterCase {
  const char* why;
  const char* line;  // nullptr: the key is not set
  Call call;
  // The output as text after the call. For a refused read this is the start value of the Call,
  // which proves that the getter left the caller's variable alone.
  std::string out;
  std::string error;    // empty: none
  std::string warning;  // empty: none
};

// These messages have the key spelled in, so they fit just those rows whose line assigns "x" and
// whose Call asks for "x".
const char* const kMissing = "setting for required parameter 'x' not found";
const char* const kScalar = "parameter x requires a scalar (single numerical value) assignment";
const char* const kString = "parameter x requires a string assignment";
const char* const kVector = "parameter x requires a vector assignment";
const char* const kSwitch = "parameter x must be 1 or 0";
const char* const kInteger = "parameter x must be an integer value";

TEST(SettingsGetters, Table) {
  // The range and the integer checks of a recommended int are separate, and a value can fail both.
  // For 10.5 with 0 to 10 the row expects the range warning and the integer error together, while
  // 2.5 gives the error alone.
  const GetterCase cases[] = {
      {"switch 1", "x = 1;", Bool(), "true", "", ""},
      {"switch 0", "x = 0;", Bool(), "false", "", ""},
      {"switch 2", "x = 2;", Bool(), "true", kSwitch, ""},
      {"switch NaN is neither 0 nor 1", "x = nan;", Bool(), "true", kSwitch, ""},
      {"switch given as text", "x = '1';", Bool(), "true", kScalar, ""},
      {"switch given as vector", "x = [1];", Bool(), "true", kScalar, ""},
      {"switch missing", nullptr, Bool(), "true", kMissing, ""},
      {"optional switch missing takes the default", nullptr, BoolOptional(false), "false", "", ""},
      {"optional switch set", "x = 0;", BoolOptional(true), "false", "", ""},
      {"optional switch 0.5", "x = 0.5;", BoolOptional(false), "true", kSwitch, ""},
      {"optional switch text", "x = 'no';", BoolOptional(false), "true", kScalar, ""},

      {"text", "x = 'abc';", String(), "abc", "", ""},
      {"text from a number line, although the entry keeps the value text", "x = 5;", String(), "unset",
       kString, ""},
      {"text missing", nullptr, String(), "unset", kMissing, ""},
      {"optional text missing", nullptr, StringOptional(), "default", "", ""},
      {"optional text set", "x = '';", StringOptional(), "", "", ""},
      {"optional text given as vector", "x = [1 2];", StringOptional(), "unset", kString, ""},

      {"vector of one", "x = [5];", Vector(), "[5]", "", ""},
      {"vector", "x = [1:1:3];", Vector(), "[1 2 3]", "", ""},
      {"a number is not a vector of one", "x = 5;", Vector(), "[-7]", kVector, ""},
      {"vector missing", nullptr, Vector(), "[-7]", kMissing, ""},
      {"vector with NaN", "x = [1 nan 3];", Vector(), "[-7]", "x value 2 (nan) is not a finite number", ""},
      {"vector with -inf", "x = [-inf 2];", Vector(), "[-7]", "x value 1 (-inf) is not a finite number", ""},

      {"int within hard bounds", "x = 2;", IntInRange(1, 2), "2", "", ""},
      {"int above the maximum", "x = 3;", IntInRange(1, 2), "-7", "x must be at maximum 2", ""},
      {"int below the minimum", "x = 0;", IntInRange(1, 2), "-7", "x must be at least 1", ""},
      {"negative minimum printed in decimal", "x = -6;", IntInRange(-5, 5), "-7", "x must be at least -5",
       ""},
      {"int not whole", "x = 1.5;", IntInRange(1, 2), "-7", kInteger, ""},
      {"int NaN is not whole", "x = nan;", IntInRange(1, 2), "-7", kInteger, ""},
      {"int given as text", "x = '1';", IntInRange(1, 2), "-7", kScalar, ""},
      {"int missing", nullptr, IntInRange(1, 2), "-7", kMissing, ""},

      {"recommended int: negative with lower bound 0", "x = -1;", IntRecommended(0, 10), "-7",
       "x must be greater than zero", ""},
      {"recommended int: exactly 0 passes silently", "x = 0;", IntRecommended(0, 10), "0", "", ""},
      {"recommended int: above warns and is stored", "x = 12;", IntRecommended(0, 10), "12", "",
       "x outside recommended value range (0 to 10)"},
      {"recommended int: below a lower bound other than 0 warns", "x = -1;", IntRecommended(1, 10), "-1", "",
       "x outside recommended value range (1 to 10)"},
      {"recommended int: not whole", "x = 2.5;", IntRecommended(0, 10), "-7", kInteger, ""},
      {"recommended int: outside and not whole", "x = 10.5;", IntRecommended(0, 10), "-7", kInteger,
       "x outside recommended value range (0 to 10)"},
      {"recommended int: too large for an int", "x = 1e20;", IntRecommended(0, 10), "-7",
       "parameter x must be an integer value from -2147483648 to 2147483647",
       "x outside recommended value range (0 to 10)"},

      {"recommended double: below warns with %e bounds", "x = 0.5;", DoubleRecommended(1, 10000), "0.5", "",
       "x outside recommended value range (1.000000e+00 to 1.000000e+04)"},
      {"recommended double: negative with lower bound 0", "x = -0.1;", DoubleRecommended(0, 1), "-7",
       "x must be greater than zero", ""},
      {"recommended double: exactly 0 passes", "x = 0;", DoubleRecommended(0, 1), "0", "", ""},
      {"recommended double: upper bound belongs to the range", "x = 1;", DoubleRecommended(0, 1), "1", "",
       ""},
      {"recommended double: negative bounds", "x = 2;", DoubleRecommended(-1, 1), "2", "",
       "x outside recommended value range (-1.000000e+00 to 1.000000e+00)"},
      {"recommended double: NaN is refused", "x = nan;", DoubleRecommended(1, 10), "-7",
       "x outside recommended value range (1.000000e+00 to 1.000000e+01)", ""},
      // Outside the recommended range a value stands, but no model computes with an infinite one.
      {"recommended double: inf is refused", "x = inf;", DoubleRecommended(0, 1e19), "-7",
       "x = inf is not a finite number; recommended value range 0.000000e+00 to 1.000000e+19", ""},
      {"recommended double: -inf is refused", "x = -inf;", DoubleRecommended(-1, 1), "-7",
       "x = -inf is not a finite number; recommended value range -1.000000e+00 to 1.000000e+00", ""},
      {"recommended double: -inf with lower bound 0 is negative", "x = -inf;", DoubleRecommended(0, 1), "-7",
       "x must be greater than zero", ""},
      {"optional recommended double: inf is refused", "x = inf;",
       DoubleOptional(&SettingsClass::GetDoubleRecommendedOptional, 1, 10), "-7",
       "x = inf is not a finite number; recommended value range 1.000000e+00 to 1.000000e+01", ""},
      {"recommended int: inf is refused", "x = inf;", IntRecommended(0, 10), "-7",
       "x = inf is not a finite number; recommended value range 0 to 10", ""},
      // No setting means anything by a value that is no quantity.
      {"plain double: inf is refused", "x = inf;", Double(), "-7", "x = inf is not a finite number", ""},
      {"plain double: -inf is refused", "x = -inf;", Double(), "-7", "x = -inf is not a finite number", ""},
      {"plain double: NaN is refused", "x = nan;", Double(), "-7", "x = nan is not a finite number", ""},

      {"hard double: above", "x = 2;", DoubleInRange(0, 1), "-7",
       "x outside recommended value range (0.000000e+00 to 1.000000e+00)", ""},
      {"hard double: bounds are closed", "x = 0;", DoubleInRange(0, 1), "0", "", ""},
      {"hard double: NaN is refused", "x = nan;", DoubleInRange(0, 1), "-7",
       "x outside recommended value range (0.000000e+00 to 1.000000e+00)", ""},
      {"hard double: -inf", "x = -inf;", DoubleInRange(0, 1), "-7",
       "x outside recommended value range (0.000000e+00 to 1.000000e+00)", ""},
      {"hard double: vector", "x = [0.5];", DoubleInRange(0, 1), "-7", kScalar, ""},
      {"optional hard double: missing takes the default", nullptr,
       DoubleOptional(&SettingsClass::GetDoubleInRangeOptional, 0, 1), "0.25", "", ""},
      {"optional hard double: set is checked", "x = 2;",
       DoubleOptional(&SettingsClass::GetDoubleInRangeOptional, 0, 1), "-7",
       "x outside recommended value range (0.000000e+00 to 1.000000e+00)", ""},
      {"optional recommended double: missing takes the default", nullptr,
       DoubleOptional(&SettingsClass::GetDoubleRecommendedOptional, 1, 10), "0.25", "", ""},
      {"optional recommended double: set outside warns and is stored", "x = 20;",
       DoubleOptional(&SettingsClass::GetDoubleRecommendedOptional, 1, 10), "20", "",
       "x outside recommended value range (1.000000e+00 to 1.000000e+01)"},

      {"plain double", "x = -3.5;", Double(), "-3.5", "", ""},
      {"plain double missing", nullptr, Double(), "-7", kMissing, ""},
      {"plain double text", "x = 'a';", Double(), "-7", kScalar, ""},

      {"choice", "x = 'sweep';", Choice(), "1", "", ""},
      {"choices are case-sensitive", "x = 'Sweep';", Choice(), "-7", "invalid setting 'Sweep' for x", ""},
      {"choice missing", nullptr, Choice(), "-7", kMissing, ""},
      {"optional choice missing takes the default text", nullptr, ChoiceOptional(), "3", "", ""},
      {"optional choice given as number", "x = 5;", ChoiceOptional(), "-7", kString, ""},
  };
  for (const GetterCase& c : cases) {
    SCOPED_TRACE(c.why);
    // A new object for each row, so an entry from an earlier row cannot satisfy a "missing" case
    // or disturb the size check at the end.
    SettingsClass s;
    // A null line leaves the object empty, which is how a row states that the key is not set. An
    // empty text in its place would go to the parser instead.
    if (c.line != nullptr) {
      ASSERT_FALSE(s.ParseSettingsLine(c.line).hasErrors);
    }
    std::string shown;
    const ErrorClass status = c.call(s, shown);
    EXPECT_EQ(shown, c.out);
    // The count must be asserted before errors[0] is read below, since indexing an empty list is
    // undefined. The streamed text shows an unexpected error in the failure output.
    ASSERT_EQ(status.nErrors, c.error.empty() ? 0 : 1) << (status.hasErrors ? status.errors[0] : "");
    if (!c.error.empty()) {
      EXPECT_EQ(status.errors[0], c.error);
    }
    // Warnings are counted for refused reads too, so a row with an empty warning column also
    // proves that the getter added none beside its error.
    ASSERT_EQ(status.nWarnings, c.warning.empty() ? 0 : 1) << (status.hasWarnings ? status.warnings[0] : "");
    if (!c.warning.empty()) {
      EXPECT_EQ(status.warnings[0], c.warning);
    }
    // No getter creates an entry.
    EXPECT_EQ(s.settings.size(), c.line == nullptr ? 0u : 1u);
  }
}

// The mark depends on both the getter and the outcome: "a" is read well but by the optional
// getter, "b" by the required one, and "c" holds 2, which the required getter refuses.
TEST(SettingsGetters, OnlyASuccessfulRequiredSwitchMarksTheEntry) {
  SettingsClass s;
  ASSERT_FALSE(s.ParseSettingsLine("a = 1;").hasErrors);
  ASSERT_FALSE(s.ParseSettingsLine("b = 1;").hasErrors);
  ASSERT_FALSE(s.ParseSettingsLine("c = 2;").hasErrors);
  bool out = false;
  EXPECT_FALSE(s.GetBoolOptional("a", out, false).hasErrors);
  EXPECT_FALSE(s.settings["a"].isSwitch);
  EXPECT_FALSE(s.GetBool("b", out).hasErrors);
  EXPECT_TRUE(s.settings["b"].isSwitch);
  EXPECT_TRUE(s.GetBool("c", out).hasErrors);
  EXPECT_FALSE(s.settings["c"].isSwitch);
}

// A setting of the file or the command line that no reader asks for is reported, in key order,
// whatever getter would have read it; the program's own entries are not.
TEST(SettingsGetters, UnreadSettingsAreTheGivenOnesNoReaderAskedFor) {
  SettingsClass s;
  // Each line is matched below with a different way of asking for a key. "Thermal.t" is the
  // exception: it differs from the key that is asked for in the case of one letter.
  ParseLines(s, {"a = 1;", "b = 'text';", "c = [1 2];", "d = 2;", "e = 'fine';", "f = 3;", "Thermal.t = 350;",
                 "g = 'wrong kind';"});
  // An entry made by a setter and never read, which must stay out of the report.
  s.SetNumber("made", 1.0);
  bool flag = false;
  std::string text;
  std::vector<double> vector;
  double number = 0.0;
  int code = 0;
  EXPECT_FALSE(s.GetBool("a", flag).hasErrors);
  EXPECT_FALSE(s.GetStringOptional("b", text, "").hasErrors);
  EXPECT_FALSE(s.GetVector("c", vector).hasErrors);
  EXPECT_FALSE(s.GetDoubleRecommended("d", number, 0.0, 1.0).hasErrors);  // a warning is a reading too
  EXPECT_FALSE(s.GetChoice("e", code, {{"fine", 1}}).hasErrors);
  EXPECT_TRUE(s.IsSet("f"));                        // a reader that only tests for a key has looked at it
  EXPECT_TRUE(s.GetDouble("g", number).hasErrors);  // refused, but asked for
  // Asks for "Thermal.T", which is not set, so the call succeeds with its default of 300. The
  // given "Thermal.t" stays unread, which is how a misspelled key comes to light.
  EXPECT_FALSE(s.GetDoubleRecommendedOptional("Thermal.T", number, 200.0, 400.0, 300.0).hasErrors);

  // Has to come after the reads above, because the report covers what has been asked for up to
  // this call.
  const ErrorClass unread = s.UnreadSettingsWarnings();
  EXPECT_FALSE(unread.hasErrors);
  // Comparing the joined text with a single message also proves that none of the other keys is
  // reported.
  EXPECT_EQ(
      AllWarnings(unread),
      "setting Thermal.t was never read and has no effect (misspelled, or not used by the chosen models?)");
}

TEST(SettingsGetters, ManyUnreadSettingsAreSummedUpAfterTheFirstTwenty) {
  SettingsClass s;
  // Makes 25 keys, k10 to k34. With two digits throughout, their order as text is also their order
  // as numbers, so the positions checked below are predictable.
  for (int i = 10; i < 35; ++i) ParseLines(s, {"k" + std::to_string(i) + " = 1;"});
  const ErrorClass unread = s.UnreadSettingsWarnings();
  // Twenty single warnings and one summary line. Index 19 is therefore k29, and the summary at
  // index 20 counts the remaining 25 - 20 = 5.
  ASSERT_EQ(unread.nWarnings, 21);
  EXPECT_EQ(unread.warnings[0],
            "setting k10 was never read and has no effect (misspelled, or not used by the chosen models?)");
  EXPECT_EQ(unread.warnings[19],
            "setting k29 was never read and has no effect (misspelled, or not used by the chosen models?)");
  EXPECT_EQ(unread.warnings[20], "... and 5 further settings were never read");
}

// An entry has separate fields for number, text and values, and its kind says which of them
// counts. A setter writes its own field and the kind, and leaves the others as they were.
TEST(SettingsGetters, SettersChangeValueAndKindOnly) {
  SettingsClass s;
  ASSERT_FALSE(s.ParseSettingsLine("v = [1 2];").hasErrors);
  s.SetNumber("v", 3.5);
  EXPECT_EQ(s.settings["v"].kind, SettingValueClass::kNumber);
  EXPECT_EQ(s.settings["v"].number, 3.5);
  EXPECT_EQ(s.settings["v"].values, (std::vector<double>{1, 2}));  // kept, no longer read
  std::vector<double> vector;
  // The values 1 and 2 are still stored, yet the read fails: the getter goes by the kind, which is
  // now a number.
  EXPECT_TRUE(s.GetVector("v", vector).hasErrors);

  s.SetText("v", "word");
  EXPECT_EQ(s.settings["v"].kind, SettingValueClass::kText);
  EXPECT_EQ(s.settings["v"].number, 3.5);

  // For a key that does not exist yet, the setter creates the entry, with the fields it does not
  // write left empty and no switch mark.
  s.SetNumber("new", 2);
  const SettingValueClass& created = s.settings["new"];
  EXPECT_EQ(created.kind, SettingValueClass::kNumber);
  EXPECT_EQ(created.number, 2);
  EXPECT_TRUE(created.text.empty());
  EXPECT_TRUE(created.values.empty());
  EXPECT_FALSE(created.isSwitch);
}

// The key is the full group without its final point, followed by ".simplename", and the simple
// name loses its final point as well. Callers with and without the point thus arrive at the same
// entry.
TEST(SettingsGetters, SimpleNameIsStoredUnderTheFullGroup) {
  struct Case {
    const char* simple;
    const char* full;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"Front.Contact.", "ContactFeature(1).", "ContactFeature(1).simplename", "Front.Contact"},
      {"Front.Mesh.", "SkinFeature(1).Detailed.Mesh.", "SkinFeature(1).Detailed.Mesh.simplename",
       "Front.Mesh"},
      {"Front.Mesh", "SkinFeature(1).Detailed.Mesh", "SkinFeature(1).Detailed.Mesh.simplename", "Front.Mesh"},
      // Only a final point is dropped: a simple name without one is stored whole.
      {"Front.Contact", "ContactFeature(1).", "ContactFeature(1).simplename", "Front.Contact"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.simple) + " -> " + c.full);
    SettingsClass s;
    EXPECT_FALSE(s.SetSimpleName(c.simple, c.full).hasErrors);
    // One alias makes one entry. The key is then tested with IsSet before it is indexed, so a name
    // stored under another key fails there with a clear message.
    ASSERT_EQ(s.settings.size(), 1u);
    ASSERT_TRUE(s.IsSet(c.key));
    EXPECT_EQ(s.settings[c.key].kind, SettingValueClass::kText);
    EXPECT_EQ(s.settings[c.key].text, c.text);
  }
}

// Settings written under a simple name stay stored under that name. It is the reader that adapts,
// by having its full prefix replaced before it forms its keys.
TEST(SettingsGetters, ReaderPrefixResolvesThroughTheAlias) {
  SettingsClass s;
  ASSERT_FALSE(s.SetSimpleName("Front.Mesh.", "SkinFeature(1).Detailed.Mesh.").hasErrors);
  ASSERT_FALSE(s.ParseSettingsLine("Front.Mesh.Quality = 'fine';").hasErrors);

  // A reader that adds "." itself.
  std::string prefix = "SkinFeature(1).Detailed.Mesh";
  // The prefix is changed in place, so it must be resolved before any key is built from it.
  ASSERT_FALSE(s.ResolveSimpleName(prefix).hasErrors);
  EXPECT_EQ(prefix, "Front.Mesh");
  std::string quality;
  EXPECT_FALSE(s.GetString(prefix + ".Quality", quality).hasErrors);
  EXPECT_EQ(quality, "fine");

  // A reader whose prefix keeps its point forms the same keys.
  std::string dotted = "SkinFeature(1).Detailed.Mesh.";
  // The alias is stored without a point, so the resolved prefix has to get its point back.
  // Otherwise this reader would ask for "Front.MeshQuality".
  ASSERT_FALSE(s.ResolveSimpleName(dotted).hasErrors);
  EXPECT_EQ(dotted + "Quality", "Front.Mesh.Quality");

  // Without an alias the prefix stays.
  std::string plain = "SkinFeature(2).Detailed.Mesh";
  // A prefix without an alias is the normal case and not an error, so readers can resolve
  // unconditionally.
  ASSERT_FALSE(s.ResolveSimpleName(plain).hasErrors);
  EXPECT_EQ(plain, "SkinFeature(2).Detailed.Mesh");
}

TEST(SettingsGetters, AliasHoldingANumberIsTheStringError) {
  SettingsClass s;
  // Writes the alias entry of the prefix "Front" directly as a number, which SetSimpleName would
  // not do, since it stores a text.
  ASSERT_FALSE(s.ParseSettingsLine("Front.simplename = 3;").hasErrors);
  std::string prefix = "Front";
  const ErrorClass status = s.ResolveSimpleName(prefix);
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "parameter Front.simplename requires a string assignment");
  // On failure the prefix keeps its old value, so the caller is not left with a half-built one.
  EXPECT_EQ(prefix, "Front");
}

}  // namespace
