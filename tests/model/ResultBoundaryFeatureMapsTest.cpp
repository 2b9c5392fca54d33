/*
 * Checks how BoundaryFeatureMaps builds up seven equally sized 2-D maps from single-element
 * SetNode calls. The first accepted call creates the maps and fixes their size; later calls write
 * one element each and can raise the has-flags but not lower them. Free drops the arrays and flags
 * together, after which the next SetNode starts over with its own size. A refused call must leave
 * size, flags and allocation state as they were. SetNode takes columns before rows and column
 * before row, while the maps are indexed [row][column].
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Array2D.h"
#include "model/BoundaryFeatureMaps.h"

namespace {

// Gives the tests numbered access to the maps, so one loop can cover all of them. The order here
// must match the expected array in the element test below. The index is not checked, so it must
// stay within 0 to 6, and the returned reference is valid only as long as the maps object passed
// in.
const Array2D<double>& Map(const BoundaryFeatureMaps& maps, int which) {
  const Array2D<double>* all[] = {&maps.skin, &maps.contact, &maps.metal, &maps.pad,
                                  &maps.type, &maps.rsheet,  &maps.j0};
  return *all[which];
}

void ExpectAllMapsSized(const BoundaryFeatureMaps& maps, int rows, int columns) {
  for (int m = 0; m < 7; ++m) {
    // A failure in this helper reports the helper's own line, so the trace adds which map was
    // wrong.
    SCOPED_TRACE("map " + std::to_string(m));
    EXPECT_EQ(Map(maps, m).Rows(), rows);
    EXPECT_EQ(Map(maps, m).RowLength(), columns);
  }
}

TEST(ResultBoundaryFeatureMaps, FirstElementCreatesAllSevenMapsZeroed) {
  BoundaryFeatureMaps maps;
  EXPECT_FALSE(maps.allocated);
  // Size is 3 columns by 2 rows. With every index at -1 and type 0, even the written element holds
  // zero, which lets the loop below demand zeros everywhere.
  ASSERT_FALSE(maps.SetNode(3, 2, 0, 0, -1, 0, -1, -1, -1, 0.0, 0.0).hasErrors);
  EXPECT_TRUE(maps.allocated);
  ExpectAllMapsSized(maps, 2, 3);
  for (int m = 0; m < 7; ++m)
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(Map(maps, m)[r][c], 0.0) << m << " " << r << " " << c;
  EXPECT_FALSE(maps.hasSkin || maps.hasContact || maps.hasMetal || maps.hasPad);
}

TEST(ResultBoundaryFeatureMaps, ElementsStoreIndexPlusOneAndSetTheirFlags) {
  // The inputs follow SetNode's order, with type second, but expected follows Map's order, with
  // type fifth. In the last case skin 3, contact 0, metal 1 and pad 4 become 4, 1, 2 and 5, while
  // type 1 is stored unshifted.
  struct Case {
    int skin, type, contact, metal, pad;
    double rsheet, j0;
    double expected[7];  // skin, contact, metal, pad, type, rsheet, j0
    bool hasSkin, hasContact, hasMetal, hasPad;
    const char* why;
  };
  const Case cases[] = {
      {-1,
       0,
       -1,
       -1,
       -1,
       120.0,
       15.0,
       {0, 0, 0, 0, 0, 0, 0},
       false,
       false,
       false,
       false,
       "no feature: zeros, and rsheet and J0 stay 0 without a skin"},
      {0,
       -1,
       -1,
       -1,
       -1,
       120.0,
       15.0,
       {1, 0, 0, 0, -1, 120.0, 15.0},
       true,
       false,
       false,
       false,
       "first skin feature is stored as 1 with its sheet resistance and J0"},
      {-1,
       1,
       2,
       -1,
       -1,
       80.0,
       9.0,
       {0, 3, 0, 0, 1, 0, 0},
       false,
       true,
       false,
       false,
       "contact without skin; the type is stored as given"},
      {3, 1, 0, 1, 4, 55.0, 2.5, {4, 1, 2, 5, 1, 55.0, 2.5}, true, true, true, true, "every feature at once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BoundaryFeatureMaps maps;
    // Column 2 and row 1 differ, as do 4 columns and 3 rows, so swapped arguments would show up at
    // [1][2].
    ASSERT_FALSE(
        maps.SetNode(4, 3, 2, 1, c.skin, c.type, c.contact, c.metal, c.pad, c.rsheet, c.j0).hasErrors);
    for (int m = 0; m < 7; ++m) EXPECT_EQ(Map(maps, m)[1][2], c.expected[m]) << "map " << m;
    EXPECT_EQ(maps.hasSkin, c.hasSkin);
    EXPECT_EQ(maps.hasContact, c.hasContact);
    EXPECT_EQ(maps.hasMetal, c.hasMetal);
    EXPECT_EQ(maps.hasPad, c.hasPad);
    // Only the element written changed.
    EXPECT_EQ(maps.skin[0][0] + maps.contact[2][3] + maps.type[1][1], 0.0);
  }
}

TEST(ResultBoundaryFeatureMaps, FlagsStaySetOnceAnyElementHasTheFeature) {
  BoundaryFeatureMaps maps;
  ASSERT_FALSE(maps.SetNode(2, 1, 0, 0, 0, 1, 0, 0, 0, 1.0, 1.0).hasErrors);
  // The second element has no features at all: its skin entry becomes 0, yet the flags raised by
  // the first element must survive.
  ASSERT_FALSE(maps.SetNode(2, 1, 1, 0, -1, 0, -1, -1, -1, 0.0, 0.0).hasErrors);
  EXPECT_TRUE(maps.hasSkin && maps.hasContact && maps.hasMetal && maps.hasPad);
  EXPECT_EQ(maps.skin[0][0], 1.0);
  EXPECT_EQ(maps.skin[0][1], 0.0);
}

TEST(ResultBoundaryFeatureMaps, TheFirstElementDecidesTheSizeAndOutsideElementsAreRefused) {
  BoundaryFeatureMaps maps;
  ASSERT_FALSE(maps.SetNode(3, 2, 0, 0, 0, 1, -1, -1, -1, 1.0, 1.0).hasErrors);
  // A later call's size is ignored; an element inside the first size is stored.
  ASSERT_FALSE(maps.SetNode(5, 4, 2, 1, 1, 1, -1, -1, -1, 1.0, 1.0).hasErrors);
  ExpectAllMapsSized(maps, 2, 3);
  EXPECT_EQ(maps.skin[1][2], 2.0);

  struct Case {
    int column, row;
    const char* message;
  };
  const Case cases[] = {
      {3, 0, "internal: boundary feature element [0][3] outside the maps of 2 x 3 (rows x columns)"},
      {0, 2, "internal: boundary feature element [2][0] outside the maps of 2 x 3 (rows x columns)"},
      {-1, 0, "internal: boundary feature element [0][-1] outside the maps of 2 x 3 (rows x columns)"},
      {0, -1, "internal: boundary feature element [-1][0] outside the maps of 2 x 3 (rows x columns)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The 5 x 4 passed here would admit column 3 and row 2, so those two refusals prove that the
    // check uses the stored 2 x 3. Contact, metal and pad are given as 2 because the accepted
    // calls above left them at -1, so a flag raised by a refused call would be visible.
    const ErrorClass status = maps.SetNode(5, 4, c.column, c.row, 2, 1, 2, 2, 2, 1.0, 1.0);
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors.front(), c.message);
    ExpectAllMapsSized(maps, 2, 3);
    EXPECT_FALSE(maps.hasContact);  // nothing of the refused element was taken
  }

  BoundaryFeatureMaps empty;
  // Zero columns with two rows: a bad first size must be refused before anything is created or any
  // flag is set, even though a skin index is supplied.
  const ErrorClass status = empty.SetNode(0, 2, 0, 0, 0, 1, -1, -1, -1, 1.0, 1.0);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(status.errors.front(),
            "internal: boundary feature map size 2 x 0 (rows x columns) must be at least 1 x 1");
  EXPECT_FALSE(empty.allocated);
  EXPECT_FALSE(empty.hasSkin);
}

TEST(ResultBoundaryFeatureMaps, FreeClearsEveryFlagAndIsHarmlessTwiceOrWhenNeverCreated) {
  BoundaryFeatureMaps never;
  never.hasSkin = true;  // a flag without arrays: Free still clears it
  never.Free();
  EXPECT_FALSE(never.hasSkin || never.allocated);
  never.Free();
  EXPECT_FALSE(never.allocated);

  BoundaryFeatureMaps maps;
  ASSERT_FALSE(maps.SetNode(2, 2, 1, 1, 0, 1, 0, 0, 0, 3.0, 4.0).hasErrors);
  maps.Free();
  EXPECT_FALSE(maps.hasSkin || maps.hasContact || maps.hasMetal || maps.hasPad || maps.allocated);
  // Freed maps report zero rows and zero columns, not their former 2 x 2.
  ExpectAllMapsSized(maps, 0, 0);
  maps.Free();

  // The next point's export creates the maps anew with its own size.
  ASSERT_FALSE(maps.SetNode(4, 1, 3, 0, 1, -1, -1, -1, -1, 3.0, 4.0).hasErrors);
  ExpectAllMapsSized(maps, 1, 4);
  EXPECT_EQ(maps.skin[0][3], 2.0);
  EXPECT_EQ(maps.skin[0][0], 0.0);
}

}  // namespace
