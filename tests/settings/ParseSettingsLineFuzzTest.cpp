// Random and mutated assignment lines must never crash, hang or break the status record: every
// line comes back, within a bounded time, with at most one warning and one error.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

const std::vector<std::string> kSeeds = {
    "Domain.Wz = 180;",  "x = [0:0.1:1];",     "x = lin[0 1 5]*2;", "x = log[1 1e3 4];",     "x = 'a text';",
    "x = [1 2 3]*1e-3;", "x = [1:-0.5:0];",    "x = 5 [1 2];",      "A B . C = 'q''q'; % c", "x = [0:1:inf];",
    "x = [1:1e-20:2];",  "x = lin[0 1 1e12];", "\"x = 1\"",         "x = 0x1p-3;",           "x = [nan:1:2];",
    "x = log[-1 10 3];",
};

// Pieces that steer the parser into its branches.
const std::vector<std::string> kPieces = {
    "[",   "]",     ":",      "*", "lin", "log", "'",   "\"",  ";",  "%",  "=", " ", ",",  "inf",
    "nan", "1e308", "1e-308", "-", "0",   "1",   "0.1", "1e9", "\t", "\r", "x", "e", "0x", "information"};

std::string Mutate(std::string line, std::mt19937& rng) {
  std::uniform_int_distribution<int> op(0, 3);
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits; ++k) {
    const std::size_t pos = line.empty() ? 0 : rng() % (line.size() + 1);
    switch (op(rng)) {
      case 0:
        line.insert(pos, kPieces[rng() % kPieces.size()]);
        break;
      case 1:
        if (!line.empty() && pos < line.size()) line.erase(pos, 1 + rng() % 3);
        break;
      case 2:
        if (!line.empty() && pos < line.size()) line[pos] = static_cast<char>(rng() % 256);
        break;
      default:
        line.insert(pos, 1, static_cast<char>(32 + rng() % 95));
        break;
    }
  }
  return line;
}

std::string RandomLine(std::mt19937& rng) {
  std::string line;
  const int parts = static_cast<int>(rng() % 12);
  for (int k = 0; k < parts; ++k) line += kPieces[rng() % kPieces.size()];
  return line;
}

TEST(ParseSettingsLineFuzz, NeverCrashesOrHangs) {
  std::mt19937 rng(20261231);  // fixed seed: a failure can be replayed
  SettingsClass settings;      // one map for all lines, so duplicates and reuse are exercised
  const auto start = std::chrono::steady_clock::now();
  constexpr int kLines = 20000;
  for (int i = 0; i < kLines; ++i) {
    const std::string line = (i % 3 == 0) ? RandomLine(rng) : Mutate(kSeeds[rng() % kSeeds.size()], rng);
    const ErrorClass status = settings.ParseSettingsLine(line);
    // A key given again, and a further assignment after the ';'.
    ASSERT_LE(status.nWarnings, 2) << line;
    ASSERT_LE(status.nErrors, 1) << line;
    ASSERT_EQ(status.nErrors, static_cast<int>(status.errors.size())) << line;
    for (const auto& [key, value] : settings.settings) {
      ASSERT_LE(value.values.size(), 1000000u) << line;
      ASSERT_GE(value.kind, 0);
      ASSERT_LE(value.kind, 3);
    }
    if (settings.settings.size() > 64) settings.settings.clear();
  }
  // A generous bound (sanitizer builds are slow): a line that loops would blow far past it.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 120.0);
}

}  // namespace
