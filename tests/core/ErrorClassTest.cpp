/*
 * Checks how an ErrorClass record collects warning and error texts, drops repeats, takes over the
 * texts of another record, empties itself and prints. Record builds a filled record through the
 * public add calls, and ExpectConsistent then compares its counters and flags with the text
 * vectors. The printing tests first compare exact texts on two string streams, then repeat the
 * check on the captured output of the process.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorClass.h"

namespace {

// Warnings go in before errors, each list in its given order; repeated texts are passed on as they
// are, so that the record itself has to drop them.
ErrorClass Record(const std::vector<std::string>& warnings, const std::vector<std::string>& errors) {
  ErrorClass record;
  for (const auto& w : warnings) record.AddWarning(w);
  for (const auto& e : errors) record.AddError(e);
  return record;
}

// The counters and flags are stored beside the vectors, so whatever changes a vector must update
// them too. Call this after each kind of change.
void ExpectConsistent(const ErrorClass& r) {
  EXPECT_EQ(r.nErrors, static_cast<int>(r.errors.size()));
  EXPECT_EQ(r.nWarnings, static_cast<int>(r.warnings.size()));
  EXPECT_EQ(r.hasErrors, r.nErrors > 0);
  EXPECT_EQ(r.hasWarnings, r.nWarnings > 0);
}

TEST(ErrorClass, FreshRecordIsEmpty) {
  const ErrorClass r;
  EXPECT_FALSE(r.hasErrors);
  EXPECT_FALSE(r.hasWarnings);
  EXPECT_FALSE(r.fatalOutput);
  ExpectConsistent(r);
}

TEST(ErrorClass, DuplicateTextsAreDroppedByteForByte) {
  const ErrorClass r = Record({"w", "w", "W"}, {"bad", "bad", "Bad", "bad "});
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"w", "W"}));
  EXPECT_EQ(r.errors, (std::vector<std::string>{"bad", "Bad", "bad "}));
  ExpectConsistent(r);
}

TEST(ErrorClass, MergeAddsNewWarningsThenNewErrorsAfterOwnTexts) {
  ErrorClass r = Record({"w1", "w2"}, {"e1"});
  const ErrorClass other = Record({"w2", "w3"}, {"e1", "e2"});
  // w2 and e1 are in both records, so only w3 and e2 are appended, which leaves three warnings and
  // two errors.
  r.Merge(other);
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"w1", "w2", "w3"}));
  EXPECT_EQ(r.errors, (std::vector<std::string>{"e1", "e2"}));
  ExpectConsistent(r);
  EXPECT_EQ(other.nWarnings, 2);  // the merged record is not changed
}

TEST(ErrorClass, MergingAnEmptyRecordChangesNothing) {
  ErrorClass r;
  r.Merge(ErrorClass());
  EXPECT_FALSE(r.hasErrors);
  EXPECT_FALSE(r.hasWarnings);
  ExpectConsistent(r);
}

TEST(ErrorClass, FatalOutputIsCopiedButNeverMerged) {
  ErrorClass fatal;
  fatal.fatalOutput = true;
  fatal.AddError("e");
  const ErrorClass copy = fatal;
  EXPECT_TRUE(copy.fatalOutput);
  ErrorClass receiver;
  // Merging passes on the text "e" but not the flag: the receiver has an error and still prints in
  // its own mode.
  receiver.Merge(copy);
  EXPECT_FALSE(receiver.fatalOutput);
  EXPECT_TRUE(receiver.hasErrors);
}

TEST(ErrorClass, ClearWarningsKeepsErrors) {
  ErrorClass r = Record({"w"}, {"e"});
  r.ClearWarnings();
  EXPECT_FALSE(r.hasWarnings);
  EXPECT_TRUE(r.hasErrors);
  ExpectConsistent(r);
  std::ostringstream out;
  r.PrintWarnings(out);
  EXPECT_EQ(out.str(), "");
}

TEST(ErrorClass, ResetEmptiesEverythingButFatalOutput) {
  ErrorClass r = Record({"w"}, {"e"});
  // The flag selects the output form and is no collected text, so a record reused after Reset
  // keeps it.
  r.fatalOutput = true;
  r.Reset();
  EXPECT_FALSE(r.hasErrors);
  EXPECT_FALSE(r.hasWarnings);
  EXPECT_TRUE(r.fatalOutput);
  ExpectConsistent(r);
}

// One record to print and the exact text expected on each of the two streams; why labels the case
// in a failure.
struct PrintCase {
  const char* why;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  bool fatal;
  const char* out;
  const char* err;
};

TEST(ErrorClass, PrintWritesTheConsoleForms) {
  const PrintCase cases[] = {
      {"plain: warnings then errors on standard output",
       {"w1", "w2"},
       {"e1"},
       false,
       "Warning: w1\nWarning: w2\nError: e1\n",
       ""},
      {"fatal: errors bare on standard error after the marker",
       {"w1", "w2"},
       {"e1", "e2"},
       true,
       "Warning: w1\nWarning: w2\n",
       "KELVOR_ERROR: e1\ne2\n"},
      {"fatal without errors leaves the marker without line end",
       {"w"},
       {},
       true,
       "Warning: w\n",
       "KELVOR_ERROR: "},
      {"empty plain record prints nothing", {}, {}, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ErrorClass r = Record(c.warnings, c.errors);
    r.fatalOutput = c.fatal;
    // With a stream for each destination, a text sent to the wrong one fails both comparisons.
    std::ostringstream out;
    std::ostringstream err;
    r.Print(out, err);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
}

TEST(ErrorClass, PrintUsesTheProcessStreams) {
  ErrorClass r = Record({"w"}, {"e"});
  r.fatalOutput = true;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.Print();
  // Fetching the text also ends the capture, so both are fetched before the checks, whose failure
  // messages go to standard output themselves.
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Warning: w\n");
  EXPECT_EQ(err, "KELVOR_ERROR: e\n");

  r.fatalOutput = false;
  testing::internal::CaptureStdout();
  r.Print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: w\nError: e\n");
  // GoogleTest allows one running capture per stream, and the previous one ended when its text was
  // fetched, so each print needs a new one.
  testing::internal::CaptureStdout();
  r.PrintWarnings();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: w\n");
}

}  // namespace
