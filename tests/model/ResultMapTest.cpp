#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "model/ResultMap.h"

namespace {

TEST(ResultMap, FreshEntryHasNoArrayNoExtentsAndNoUnit) {
  SpatialFieldMap fields;
  const ResultMap& entry = fields["ElectrostaticPotential"];
  EXPECT_EQ(fields.size(), 1u);
  EXPECT_FALSE(entry.allocated);
  EXPECT_TRUE(entry.values.Empty());
  EXPECT_TRUE(entry.unit.empty());
  EXPECT_EQ(entry.nz, 0);
  EXPECT_EQ(entry.nx, 0);
  EXPECT_EQ(entry.ny, 0);
  EXPECT_EQ(entry.faceZ + entry.faceX + entry.faceY, 0);
}

TEST(ResultMap, FirstWriteFixesExtentsAndUnit) {
  ResultMap field;
  ASSERT_FALSE(field.SetValue(5, 1, 1, 2, 0, 0, 1.5, "V").hasErrors);
  EXPECT_TRUE(field.allocated);
  EXPECT_EQ(field.nz, 5);
  EXPECT_EQ(field.nx, 1);
  EXPECT_EQ(field.ny, 1);
  EXPECT_EQ(field.unit, "V");
  ASSERT_EQ(field.values.Size(), 5u);
  for (int iz = 0; iz < 5; ++iz) EXPECT_EQ(field.values[0][0][iz], iz == 2 ? 1.5 : 0.0) << iz;

  // A later call's extents and unit are ignored; an index inside the first extents is stored.
  ASSERT_FALSE(field.SetValue(6, 1, 1, 4, 0, 0, -2.0, "mA/cm2").hasErrors);
  EXPECT_EQ(field.nz, 5);
  EXPECT_EQ(field.unit, "V");
  EXPECT_EQ(field.values.Size(), 5u);
  EXPECT_EQ(field.values[0][0][4], -2.0);

  // The index that the later extents would allow, but the array does not, is refused.
  const ErrorClass status = field.SetValue(6, 1, 1, 5, 0, 0, 7.0, "V");
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(status.errors.front(),
            "internal: result field index (5, 0, 0) outside its extents (5, 1, 1) (depth, X, Y)");
  EXPECT_EQ(field.values.Size(), 5u);
  EXPECT_EQ(field.nz, 5);
}

TEST(ResultMap, IndexesByYThenXThenDepthWithTheDepthFastest) {
  // 4 depth nodes, 3 along X, 2 along Y; each element remembers its own indices.
  ResultMap field;
  for (int iy = 0; iy < 2; ++iy)
    for (int ix = 0; ix < 3; ++ix)
      for (int iz = 0; iz < 4; ++iz)
        ASSERT_FALSE(field.SetValue(4, 3, 2, iz, ix, iy, 100 * iy + 10 * ix + iz, "").hasErrors);
  EXPECT_EQ(field.values.Inner(), 4);
  EXPECT_EQ(field.values.Middle(), 3);
  EXPECT_EQ(field.values.Outer(), 2);
  // The writer walks the contiguous block: element (iy * nx + ix) * nz + iz.
  const double* data = field.values.Data();
  for (int iy = 0; iy < 2; ++iy)
    for (int ix = 0; ix < 3; ++ix)
      for (int iz = 0; iz < 4; ++iz)
        EXPECT_EQ(data[static_cast<std::size_t>((iy * 3 + ix) * 4 + iz)], 100 * iy + 10 * ix + iz);
}

TEST(ResultMap, RefusesWritesOutsideItsExtentsAndStoresNothing) {
  struct Case {
    int nz, nx, ny, iz, ix, iy;
    const char* message;
    const char* why;
  };
  const Case cases[] = {
      {3, 2, 2, 3, 0, 0, "internal: result field index (3, 0, 0) outside its extents (3, 2, 2) (depth, X, Y)",
       "depth index equal to the extent"},
      {3, 2, 2, 0, 2, 0, "internal: result field index (0, 2, 0) outside its extents (3, 2, 2) (depth, X, Y)",
       "X index equal to the extent"},
      {3, 2, 2, 0, 0, 2, "internal: result field index (0, 0, 2) outside its extents (3, 2, 2) (depth, X, Y)",
       "Y index equal to the extent"},
      {3, 2, 2, -1, 0, 0,
       "internal: result field index (-1, 0, 0) outside its extents (3, 2, 2) (depth, X, Y)",
       "negative depth index"},
      {3, 2, 2, 0, -1, 0,
       "internal: result field index (0, -1, 0) outside its extents (3, 2, 2) (depth, X, Y)",
       "negative X index"},
      {3, 2, 2, 0, 0, -1,
       "internal: result field index (0, 0, -1) outside its extents (3, 2, 2) (depth, X, Y)",
       "negative Y index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ResultMap field;
    const ErrorClass status = field.SetValue(c.nz, c.nx, c.ny, c.iz, c.ix, c.iy, 9.0, "V");
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors.front(), c.message);
    // The extents were valid, so the array exists, untouched.
    ASSERT_TRUE(field.allocated);
    for (std::size_t k = 0; k < field.values.Size(); ++k) EXPECT_EQ(field.values.Data()[k], 0.0);
  }
}

TEST(ResultMap, RefusesAFirstWriteWithoutExtents) {
  struct Case {
    int nz, nx, ny;
    const char* message;
  };
  const Case cases[] = {
      {0, 1, 1, "internal: result field extents (0, 1, 1) (depth, X, Y) must be at least 1"},
      {4, 0, 1, "internal: result field extents (4, 0, 1) (depth, X, Y) must be at least 1"},
      {4, 1, -2, "internal: result field extents (4, 1, -2) (depth, X, Y) must be at least 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ResultMap field;
    const ErrorClass status = field.SetValue(c.nz, c.nx, c.ny, 0, 0, 0, 1.0, "V");
    ASSERT_TRUE(status.hasErrors);
    EXPECT_EQ(status.errors.front(), c.message);
    // Nothing is fixed: the next proper write still decides the size and the unit.
    EXPECT_FALSE(field.allocated);
    EXPECT_TRUE(field.unit.empty());
    ASSERT_FALSE(field.SetValue(2, 1, 1, 1, 0, 0, 3.0, "cm-3").hasErrors);
    EXPECT_EQ(field.nz, 2);
    EXPECT_EQ(field.unit, "cm-3");
  }
}

TEST(ResultMap, FreeReleasesTheArrayAndTheNextWriteStartsFresh) {
  ResultMap field;
  ASSERT_FALSE(field.SetValue(5, 1, 1, 4, 0, 0, 1.0, "mA/cm2").hasErrors);
  field.faceZ = 1;
  field.Free();
  EXPECT_FALSE(field.allocated);
  EXPECT_TRUE(field.values.Empty());
  EXPECT_EQ(field.nz + field.nx + field.ny, 0);
  EXPECT_EQ(field.faceZ, 0);
  field.Free();  // twice is harmless
  EXPECT_FALSE(field.allocated);

  // The next point's grid may differ: its first write sets extents and unit again.
  ASSERT_FALSE(field.SetValue(3, 2, 1, 2, 1, 0, 8.0, "V").hasErrors);
  EXPECT_EQ(field.nz, 3);
  EXPECT_EQ(field.nx, 2);
  EXPECT_EQ(field.ny, 1);
  EXPECT_EQ(field.unit, "V");
  ASSERT_EQ(field.values.Size(), 6u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(field.values.Data()[k], 0.0) << k;
  EXPECT_EQ(field.values[0][1][2], 8.0);
}

TEST(ResultMap, FaceFieldHasOneMoreEntryAlongItsFaceAxis) {
  // A depth current on 4 nodes lives on faces 0..4; face k lies before node k.
  const int nodes = 4;
  ResultMap current;
  for (int k = 0; k <= nodes; ++k)
    ASSERT_FALSE(current.SetValue(nodes + 1, 1, 1, k, 0, 0, 10.0 * k, "mA/cm2").hasErrors);
  current.faceZ = 1;
  EXPECT_EQ(current.nz, nodes + 1);
  EXPECT_EQ(current.faceZ, 1);
  EXPECT_EQ(current.values[0][0][nodes], 40.0);
  // Had the first write used the node count, the last face would be refused, not written past the array.
  ResultMap wrong;
  ASSERT_FALSE(wrong.SetValue(nodes, 1, 1, 0, 0, 0, 0.0, "mA/cm2").hasErrors);
  EXPECT_TRUE(wrong.SetValue(nodes + 1, 1, 1, nodes, 0, 0, 40.0, "mA/cm2").hasErrors);
}

}  // namespace
