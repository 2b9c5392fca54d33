#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "electrical/BulkCellFixture.h"
#include "electrical/SheetCoarseSpace.h"
#include "model/BulkMeshClass.h"

namespace {

// Where one grid unknown lies: its lateral column, its depth index and its component.
struct Place {
  int column = 0;
  int ix = 0;
  int component = 0;
};

Place PlaceOf(const BulkMeshClass& mesh, PetscInt row) {
  Place place;
  place.component = static_cast<int>(row % 2);
  const PetscInt node = row / 2;
  place.ix = static_cast<int>(node % mesh.nx);
  place.column = static_cast<int>(node / mesh.nx);
  return place;
}

// The coarse unknown of each grid row (-1 when the row is empty); every stored entry must be a
// one and no row may hold two.
std::vector<PetscInt> CoarseOfRows(Mat interpolation) {
  PetscInt rows = 0;
  PetscInt columns = 0;
  EXPECT_EQ(MatGetSize(interpolation, &rows, &columns), 0);
  std::vector<PetscInt> coarse(static_cast<std::size_t>(rows), -1);
  for (PetscInt row = 0; row < rows; ++row) {
    PetscInt count = 0;
    const PetscInt* indices = nullptr;
    const PetscScalar* values = nullptr;
    EXPECT_EQ(MatGetRow(interpolation, row, &count, &indices, &values), 0);
    EXPECT_LE(count, 1) << "row " << row;
    if (count == 1) {
      EXPECT_EQ(values[0], 1.0) << "row " << row;
      coarse[static_cast<std::size_t>(row)] = indices[0];
    }
    EXPECT_EQ(MatRestoreRow(interpolation, row, &count, &indices, &values), 0);
  }
  return coarse;
}

}  // namespace

// The 3-D dark cell has a rear metal node, a rear skin plane, a front skin plane and a front metal
// node along every depth line (indices 0, 1, nx - 2, nx - 1). Its coarse space must hold, per
// lateral column: each skin plane's two potentials alone; the bulk between them aggregated per
// potential in runs of consecutive nodes; the metal's one conducting potential (electrons in the n-type
// finger, holes in the p-type rear metal) where the column is on metal, nothing off it. A coarse unknown
// never spans two columns or two components, or the coarse problem would couple what the grid does not.
TEST(SheetCoarseSpaceTest, CoarseUnknownsAreTheSheetsOfEachColumnAndItsBulkAlongTheDepth) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(DarkBulkCell3D(s, true));
  // Fine enough in depth that a line's bulk is cut into several runs.
  s.bulkMeshQuality.quality = MeshQualitySettings::kFine;
  BulkMeshClass mesh;
  const ErrorClass meshed = CreateAndAssign(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstMessage(meshed);
  ASSERT_TRUE(mesh.front.hasMetalNode && mesh.front.hasSkinNode && mesh.rear.hasMetalNode &&
              mesh.rear.hasSkinNode);
  ASSERT_EQ(mesh.electricalModel, MeshClass::kQuasiNeutralModel);
  ASSERT_GT(mesh.nx, 5);

  OwnedMat interpolation;
  const ErrorClass made = CreateSheetInterpolation(mesh, interpolation);
  ASSERT_FALSE(made.hasErrors) << FirstMessage(made);
  ASSERT_NE(interpolation.Get(), nullptr);
  PetscInt rows = 0;
  PetscInt coarseCount = 0;
  ASSERT_EQ(MatGetSize(interpolation, &rows, &coarseCount), 0);
  ASSERT_EQ(rows, static_cast<PetscInt>(mesh.nx) * mesh.ny * mesh.nz * 2);
  const std::vector<PetscInt> coarse = CoarseOfRows(interpolation);

  // The places of each coarse unknown.
  std::map<PetscInt, std::vector<Place>> members;
  for (PetscInt row = 0; row < rows; ++row) {
    const PetscInt k = coarse[static_cast<std::size_t>(row)];
    if (k >= 0) members[k].push_back(PlaceOf(mesh, row));
  }
  EXPECT_EQ(static_cast<PetscInt>(members.size()), coarseCount) << "a coarse unknown without rows";

  const int frontSkin = mesh.nx - 2;
  const int rearSkin = 1;
  int fingerColumns = 0;
  PetscInt expectedCount = 0;
  std::map<std::pair<int, int>, std::vector<int>> bulkRuns;  // run lengths per (column, component)
  for (const auto& [k, places] : members) {
    SCOPED_TRACE(k);
    const Place& first = places.front();
    for (const Place& place : places) {
      EXPECT_EQ(place.column, first.column);
      EXPECT_EQ(place.component, first.component);
    }
    const bool sheet =
        first.ix == 0 || first.ix == rearSkin || first.ix == frontSkin || first.ix == mesh.nx - 1;
    if (sheet) {
      EXPECT_EQ(places.size(), 1u) << "a sheet unknown aggregated, depth index " << first.ix;
    } else {
      // A run of consecutive bulk nodes of the line, nothing of its sheets.
      std::set<int> depths;
      for (const Place& place : places) depths.insert(place.ix);
      EXPECT_EQ(static_cast<int>(depths.size()), *depths.rbegin() - *depths.begin() + 1) << "not consecutive";
      EXPECT_GE(*depths.begin(), 2);
      EXPECT_LE(*depths.rbegin(), mesh.nx - 3);
      bulkRuns[{first.column, first.component}].push_back(static_cast<int>(depths.size()));
    }
  }
  // The runs of each line and potential cover its bulk in near-equal parts; every line is cut alike.
  ASSERT_FALSE(bulkRuns.empty());
  const std::size_t runsPerLine = bulkRuns.begin()->second.size();
  EXPECT_GT(runsPerLine, 1u) << mesh.nx << " nodes a line";
  for (const auto& [line, runs] : bulkRuns) {
    SCOPED_TRACE(::testing::Message() << "column " << line.first << " component " << line.second);
    EXPECT_EQ(runs.size(), runsPerLine);
    int covered = 0;
    for (const int run : runs) {
      covered += run;
      EXPECT_LE(std::abs(run - runs.front()), 1);
    }
    EXPECT_EQ(covered, mesh.nx - 4);
  }
  EXPECT_EQ(bulkRuns.size(), static_cast<std::size_t>(mesh.ny * mesh.nz * 2));
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      SCOPED_TRACE(::testing::Message() << "column iy " << iy << " iz " << iz);
      const PetscInt base = (static_cast<PetscInt>(iz) * mesh.ny + iy) * mesh.nx * 2;
      const auto coarseOf = [&](int ix, int c) {
        return coarse[static_cast<std::size_t>(base + ix * 2 + c)];
      };
      for (int c = 0; c < 2; ++c) {
        EXPECT_GE(coarseOf(rearSkin, c), 0);
        EXPECT_GE(coarseOf(frontSkin, c), 0);
      }
      const bool onFinger = mesh.front.plane[iz][iy].onMetal;
      fingerColumns += onFinger ? 1 : 0;
      EXPECT_EQ(coarseOf(mesh.nx - 1, 0) >= 0, onFinger) << "finger electrons";
      EXPECT_LT(coarseOf(mesh.nx - 1, 1), 0) << "finger holes";
      ASSERT_TRUE(mesh.rear.plane[iz][iy].onMetal);
      EXPECT_GE(coarseOf(0, 1), 0) << "rear metal holes";
      EXPECT_LT(coarseOf(0, 0), 0) << "rear metal electrons";
      expectedCount += 2 + 2 + 2 * static_cast<PetscInt>(runsPerLine) + 1 + (onFinger ? 1 : 0);
    }
  }
  EXPECT_GT(fingerColumns, 0);
  EXPECT_LT(fingerColumns, mesh.ny * mesh.nz);
  EXPECT_EQ(coarseCount, expectedCount);
}

// Without a third dimension there is no lateral sheet to correct: the interpolation stays empty
// (the solver then keeps its single-level preconditioner).
TEST(SheetCoarseSpaceTest, TwoDimensionalMeshHasNoCoarseSpace) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(DarkBulkCell(s));
  BulkMeshClass mesh;
  const ErrorClass meshed = CreateAndAssign(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstMessage(meshed);
  ASSERT_EQ(mesh.dimension, 2);
  OwnedMat interpolation;
  const ErrorClass made = CreateSheetInterpolation(mesh, interpolation);
  ASSERT_FALSE(made.hasErrors) << FirstMessage(made);
  EXPECT_EQ(interpolation.Get(), nullptr);
}
