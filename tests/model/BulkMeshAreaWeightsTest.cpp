// The areas that the weighted front and rear elements of the bulk mesh stand for equal the
// features' geometric areas at every mesh quality, circles included, whose nodes alone cover an
// area that misses by a different amount, and with a different sign, on every mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

FeatureGeometry Circle(int plane, double x, double y, double diameter) {
  return LateralShape(plane, FeatureGeometry::kCircle, x, diameter, y, diameter);
}

// A 3-D ohmic cell of 150 x 200 x 200 um: a full front skin with a half finger of 40 um along the
// west side under its contact; at the rear a full skin, a local skin and its contact on one
// circle of `diameter` um in the middle, a grid of 2 x 2 smaller circle contacts of `small` um
// and a full metal. Returns the geometric areas (cm2) of the rear circle contact, of the grid
// and of the front finger.
struct Areas {
  double circle;
  double grid;
  double finger;
};

Areas PointContactCell(SettingsClass& s, int quality, double diameter, double small) {
  SetDomain(s, 3, 0.015, 0.02, 0.02);
  s.bulkMeshQuality.quality = quality;
  EXPECT_NO_FATAL_FAILURE(
      ParseLines(s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'dopingtype-resistivity';",
                     "Bulk.Electrical.BackgroundDoping.Resistivity = 1;",
                     "Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';"}));
  const double d = diameter * 1e-4;
  const double g = small * 1e-4;
  SkinFeatureSettings local =
      LumpedSkin(FeatureGeometry::kRear, 1e-4, LumpedSkinElectricalSettings::kPType, 30.0, 1e-14, 5e-13);
  local.geometry = Circle(FeatureGeometry::kRear, 0.01, 0.01, d);
  local.geometry.depthType = FeatureGeometry::kUserDepth;
  local.geometry.depthUser = 1e-4;
  s.skinFeatures = {
      LumpedSkin(FeatureGeometry::kFront, 1e-4, LumpedSkinElectricalSettings::kNType, 100.0, 2e-14, 1e-12),
      LumpedSkin(FeatureGeometry::kRear, 1e-4, LumpedSkinElectricalSettings::kPType, 1e10, 3e-14, 5e-13),
      local};
  FeatureGeometry grid = Circle(FeatureGeometry::kRear, 0.004, 0.004, g);
  grid.repetitionsX = 2;
  grid.repetitionsY = 2;
  grid.pitchX = 0.012;
  grid.pitchY = 0.012;
  const FeatureGeometry finger =
      LateralShape(FeatureGeometry::kFront, FeatureGeometry::kRectangle, 0.0, 0.004, 0.01, 0.02);
  s.contactFeatures = {ContactOn(finger), ContactOn(Circle(FeatureGeometry::kRear, 0.01, 0.01, d)),
                       ContactOn(grid)};
  for (ContactFeatureSettings& contact : s.contactFeatures) contact.type.ohmicResistivity = 1e-3;
  s.metalFeatures = {MetalOn(finger), MetalOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull),
                                              MetalFeatureSettings::kPType)};
  return {kPi * d * d / 4.0, 4.0 * kPi * g * g / 4.0, 0.002 * 0.02};
}

// The area the elements of a feature cover by their nodes alone, as without weights.
double NodeArea(const BulkMeshClass& mesh, int side, int kind, int index) {
  const SideInfo& info = side == FeatureGeometry::kFront ? mesh.front : mesh.rear;
  double total = 0.0;
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      const BoundaryElement& e = info.plane[iz][iy];
      const int found = kind == BulkMeshClass::kSkinKind ? e.skin : e.contact;
      if (found == index) total += mesh.controlWidthY[iy] * mesh.controlWidthZ[iz];
    }
  }
  return total;
}

TEST(BulkMeshAreaWeights, FeatureAreasOnTheMeshAreTheGeometricAreasAtEveryQuality) {
  struct Case {
    double diameter;
    double small;
  };
  // The shipped point contact, a larger and a smaller one.
  const Case cases[] = {{60.0, 20.0}, {90.0, 12.0}, {25.0, 30.0}};
  const int qualities[] = {MeshQualitySettings::kCoarse, MeshQualitySettings::kStandard,
                           MeshQualitySettings::kFine};
  const double total = 0.02 * 0.02;
  for (const Case& c : cases) {
    std::vector<double> nodeErrors;
    for (const int quality : qualities) {
      SCOPED_TRACE("diameter " + std::to_string(c.diameter) + " um, quality " + std::to_string(quality));
      SettingsClass s;
      const Areas areas = PointContactCell(s, quality, c.diameter, c.small);
      BulkMeshClass mesh;
      const ErrorClass result = CreateAndAssign(mesh, s);
      ASSERT_FALSE(result.hasErrors) << FirstError(result);
      const int front = FeatureGeometry::kFront;
      const int rear = FeatureGeometry::kRear;
      // Circles to 3 parts in 1e4 of their area; the finger's edges are mesh lines, so exactly.
      EXPECT_NEAR(mesh.FeatureAreaOnMesh(rear, BulkMeshClass::kContactKind, 1), areas.circle,
                  3e-4 * areas.circle);
      EXPECT_NEAR(mesh.FeatureAreaOnMesh(rear, BulkMeshClass::kSkinKind, 2), areas.circle,
                  3e-4 * areas.circle);
      EXPECT_NEAR(mesh.FeatureAreaOnMesh(rear, BulkMeshClass::kContactKind, 2), areas.grid,
                  3e-4 * areas.grid);
      EXPECT_NEAR(mesh.FeatureAreaOnMesh(front, BulkMeshClass::kContactKind, 0), areas.finger,
                  1e-12 * areas.finger);
      EXPECT_NEAR(NodeArea(mesh, front, BulkMeshClass::kContactKind, 0), areas.finger, 1e-12 * areas.finger);
      // The rest of each side belongs to its full skin, and the weights lose no area.
      EXPECT_NEAR(mesh.FeatureAreaOnMesh(rear, BulkMeshClass::kSkinKind, 1), total - areas.circle,
                  3e-4 * areas.circle);
      EXPECT_NEAR(mesh.FeatureAreaOnMesh(front, BulkMeshClass::kSkinKind, 0), total, 1e-12 * total);
      double uncontacted = 0.0;
      for (int iz = 0; iz < mesh.nz; ++iz) {
        for (int iy = 0; iy < mesh.ny; ++iy) {
          const BoundaryElement& e = mesh.rear.plane[iz][iy];
          if (e.contact < 0) uncontacted += e.areaWeight * mesh.controlWidthY[iy] * mesh.controlWidthZ[iz];
        }
      }
      EXPECT_NEAR(uncontacted, total - areas.circle - areas.grid, 3e-4 * (areas.circle + areas.grid));
      nodeErrors.push_back(NodeArea(mesh, rear, BulkMeshClass::kContactKind, 1) / areas.circle - 1.0);
    }
    // Without the weights the circle's nodes miss its area by more than the weighted elements do.
    double largest = 0.0;
    for (const double error : nodeErrors) largest = std::max(largest, std::fabs(error));
    EXPECT_GT(largest, 1e-3);
  }
}

// A 2-D cell takes its features at the node's coordinate along the axis it does not mesh: a
// circle there is a stripe of its diameter, and a stripe whose edges are mesh lines keeps the
// weight 1 everywhere.
TEST(BulkMeshAreaWeights, TwoDimensionalStripesKeepWeightOne) {
  SettingsClass s;
  SetDomain(s, 2, 0.018, 0.05);
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'dopingtype-resistivity';",
                     "Bulk.Electrical.BackgroundDoping.Resistivity = 1;",
                     "Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';"}));
  s.skinFeatures = {
      LumpedSkin(FeatureGeometry::kFront, 1e-4, LumpedSkinElectricalSettings::kNType, 100.0, 2e-14, 1e-12),
      LumpedSkin(FeatureGeometry::kRear, 1e-4, LumpedSkinElectricalSettings::kPType, 30.0, 3e-14, 5e-13)};
  const FeatureGeometry stripe = Circle(FeatureGeometry::kRear, 0.02, 0.0, 0.006);
  s.contactFeatures = {
      ContactOn(LateralShape(FeatureGeometry::kFront, FeatureGeometry::kRectangle, 0.0, 0.004)),
      ContactOn(stripe)};
  for (ContactFeatureSettings& contact : s.contactFeatures) contact.type.ohmicResistivity = 1e-3;
  s.metalFeatures = {
      MetalOn(LateralShape(FeatureGeometry::kFront, FeatureGeometry::kRectangle, 0.0, 0.004)),
      MetalOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull), MetalFeatureSettings::kPType)};
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  for (int iy = 0; iy < mesh.ny; ++iy) {
    EXPECT_DOUBLE_EQ(mesh.front.plane[0][iy].areaWeight, 1.0) << iy;
    EXPECT_DOUBLE_EQ(mesh.rear.plane[0][iy].areaWeight, 1.0) << iy;
  }
  EXPECT_NEAR(mesh.FeatureAreaOnMesh(FeatureGeometry::kRear, BulkMeshClass::kContactKind, 1), 0.006, 1e-12);
  EXPECT_NEAR(mesh.FeatureAreaOnMesh(FeatureGeometry::kFront, BulkMeshClass::kContactKind, 0), 0.002, 1e-12);
}

}  // namespace
