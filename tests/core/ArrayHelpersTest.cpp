/*
 * Pins down the array helpers: spaced and scaled vectors, common divisors and multiples,
 * contiguous two- and three-dimensional blocks, character removal and sorting without duplicates.
 * The tests share no state, so they can run in any order. Where a test loops over a table, it
 * traces the case first, so a failure names the row that broke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"

namespace {

struct SpacedCase {
  double a, b;
  int count;
  const char* mode;
  std::vector<double> expected;
  const char* why;
};

TEST(ArrayHelpers, SpacedVector) {
  const SpacedCase cases[] = {
      {1, 1000, 4, "log", {1, 10, 100, 1000}, "log steps multiply"},
      {0, 1, 5, "lin", {0, 0.25, 0.5, 0.75, 1}, "lin steps add"},
      {0, 1, 5, "LOG", {0, 0.25, 0.5, 0.75, 1}, "only the exact text log is logarithmic"},
      {0, 1, 3, "anything", {0, 0.5, 1}, "any other mode is linear"},
      {3, 99, 1, "log", {3}, "one value is a whatever b is"},
      {3, 99, 0, "lin", {}, "a count of 0 is empty"},
      {3, 99, -4, "lin", {}, "a negative count is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<double> v = SpacedVector(c.a, c.b, c.count, c.mode);
    // Stops the test here on a wrong length, since the loop below indexes the expected values by
    // the size of the result.
    ASSERT_EQ(v.size(), c.expected.size());
    // The margin grows with the value, about 1e-9 at 1000 but still 1e-12 at 0, where a purely
    // relative one would allow nothing.
    for (std::size_t i = 0; i < v.size(); ++i)
      EXPECT_NEAR(v[i], c.expected[i], 1e-12 * (1 + std::fabs(c.expected[i])));
  }
}

TEST(ArrayHelpers, SpacedVectorBuildsEachValueFromThePreviousOne) {
  // Repeated addition of 0.1 does not land on 1 exactly; start + i*step would.
  const std::vector<double> v = SpacedVector(0, 1, 11, "lin");
  double expected = 0;
  for (int i = 0; i < 10; ++i) expected += 0.1;
  // Compared exactly on purpose: ten additions of 0.1 end at 0.9999999999999999, and a tolerance
  // would hide a change to multiplied steps.
  EXPECT_EQ(v.back(), expected);
}

TEST(ArrayHelpers, ScaleVector) {
  EXPECT_EQ(ScaleVector({1, 2, 3}, 2), (std::vector<double>{2, 4, 6}));
  EXPECT_TRUE(ScaleVector({}, 5).empty());
}

TEST(ArrayHelpers, GreatestCommonDivisorAndLeastCommonMultiple) {
  struct Case {
    int m, n, gcd, lcm;
  };
  const Case cases[] = {{14, 9, 1, 126}, {12, 8, 4, 24}, {7, 7, 7, 7}, {4, 6, 2, 12}, {5, 10, 5, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.m) + "," + std::to_string(c.n));
    EXPECT_EQ(GreatestCommonDivisor(c.m, c.n), c.gcd);
    EXPECT_EQ(GreatestCommonDivisor(c.n, c.m), c.gcd);
    EXPECT_EQ(LeastCommonMultiple(c.m, c.n), c.lcm);
    EXPECT_EQ(LeastCommonMultiple(c.n, c.m), c.lcm);
  }
  EXPECT_EQ(GreatestCommonDivisor(0, 5), 0);  // the smaller argument when it is not positive
  EXPECT_EQ(GreatestCommonDivisor(-3, 5), -3);
  EXPECT_EQ(LeastCommonMultiple(0, 5), 0);  // no positive common multiple: refused, no division by 0
  EXPECT_EQ(LeastCommonMultiple(-2, 4), 0);
  // Consecutive numbers share no factor, so the multiple is their product 4295032832, above the
  // int limit 2147483647.
  EXPECT_EQ(LeastCommonMultiple(65536, 65537), 0);  // beyond int
}

TEST(ArrayHelpers, ThreeDimensionalLayoutIsOneContiguousBlock) {
  // Sizes are passed innermost first but indexed outermost first: extents 2, 3, 4 put the last
  // element at [3][2][1], offset (3 * 3 + 2) * 2 + 1 = 23.
  Array3D<std::int32_t> a = Allocate3DInt(2, 3, 4);
  ASSERT_EQ(a.Size(), 24u);
  for (std::size_t i = 0; i < a.Size(); ++i) EXPECT_EQ(a.Data()[i], -1);
  EXPECT_EQ(&a[3][2][1], a.Data() + 23);  // the last element of the data block
  EXPECT_EQ(a[0][0], a.Data());
  EXPECT_EQ(&a[1][2][0], a.Data() + (1 * 3 + 2) * 2);  // innermost index fastest

  Array3D<double> d = Allocate3D(5, 1, 2);
  // Offset (1 * 1 + 0) * 5 + 4 = 9 in the block.
  d[1][0][4] = 7;
  EXPECT_EQ(d.Data()[9], 7);
  const Array3D<double> copy = d;  // a copy owns its own blocks
  d[1][0][4] = 1;
  EXPECT_EQ(copy[1][0][4], 7);
  Free3D(d);
  EXPECT_TRUE(d.Empty());

  Array3D<std::uint8_t> flags = Allocate3DBool(2, 2, 2);
  for (std::size_t i = 0; i < flags.Size(); ++i) EXPECT_EQ(flags.Data()[i], 0);
  EXPECT_TRUE(Allocate3D(0, 2, 2).Empty());
}

TEST(ArrayHelpers, TwoDimensionalLayout) {
  Array2D<double> a = Allocate2D(3, 2);
  ASSERT_EQ(a.Size(), 6u);
  a[1][2] = 5;
  EXPECT_EQ(a.Data()[5], 5);
  EXPECT_EQ(a[0], a.Data());
  Array2D<double> moved = std::move(a);
  EXPECT_EQ(moved[1][2], 5);
  // Integers start at 0 here, unlike the -1 of the three-dimensional allocation.
  EXPECT_EQ(Allocate2DInt(4, 4)[3][3], 0);
}

TEST(ArrayHelpers, RemoveCharactersAndSortUnique) {
  std::string name = "dir/sub/file.txt";
  EXPECT_EQ(RemoveCharacters(name, "/"), "dirsubfile.txt");
  std::string several = "a-b_c-d";
  // The second argument is a set of characters, not a substring: "-_" never occurs in this text,
  // yet both signs are removed.
  EXPECT_EQ(RemoveCharacters(several, "-_"), "abcd");
  std::string unchanged = "abc";
  EXPECT_EQ(RemoveCharacters(unchanged, ""), "abc");

  std::vector<std::int32_t> v = {5, 1, 5, 3, 1};
  SortUnique(v);
  EXPECT_EQ(v, (std::vector<std::int32_t>{1, 3, 5}));
}

}  // namespace
