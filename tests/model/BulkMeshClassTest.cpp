#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// A one-dimensional quasi-neutral cell 180 um thick: a rear skin 2 um deep, a front skin 1 um
// deep, full metals on both sides solved by finite differences (metal nodes on both surfaces).
void OneDimensionalCell(SettingsClass& s) {
  SetDomain(s, 1, 0.018);
  ASSERT_NO_FATAL_FAILURE(SetQuasiNeutral(s));
  s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 2e-4)};
  s.contactFeatures = {ContactOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kFull)),
                       ContactOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull))};
  s.metalFeatures = {
      MetalOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kFull)),
      MetalOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull), MetalFeatureSettings::kPType)};
}

// Cells of a half segment of length L meshed from its edge with first width e and growth f when
// no largest width binds: one, two or three cells at the thresholds, else the widths e f^k while
// the rest behind a cell is at least as large as it (and as f e); the rest behind the last cell
// that fits is shared by two cells.
int GeometricCellCount(double length, double first, double growth) {
  if (length <= 1.33 * first + 1e-8) return 1;
  if (length <= 2.5 * first + 1e-8) return 2;
  if (length <= 3.66 * first + 1e-8) return 3;
  for (int k = 1;; ++k) {
    const double width = first * std::pow(growth, k);
    const double covered = first * (std::pow(growth, k + 1) - 1.0) / (growth - 1.0);
    if (std::fmax(growth * first, width) > length - covered) return k + 2;
  }
}

TEST(BulkMeshCreateCell, OneDimensionalCellHasSkinAndMetalNodesAtBothSurfaces) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s));
  BulkMeshClass mesh;
  const ErrorClass status = mesh.CreateCell(s);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_TRUE(mesh.created);
  EXPECT_EQ(mesh.meshKind, MeshClass::kBulkCell);
  EXPECT_EQ(mesh.electricalModel, MeshClass::kQuasiNeutralModel);
  EXPECT_EQ(mesh.continuationSteps, 13);
  EXPECT_TRUE(mesh.nodeDependentPhysics);
  EXPECT_TRUE(mesh.contacted);
  EXPECT_EQ(mesh.sideFlags, (std::array<bool, 4>{true, true, true, true}));
  // Coarse: both halves of [2 um, 179 um] grow from 1 um by 1 + (3.8 - 1)/2 = 2.4.
  EXPECT_DOUBLE_EQ(mesh.inflation, 2.4);
  const int half = GeometricCellCount((0.0179 - 2e-4) / 2.0, 1e-4, 2.4);
  const int nx = mesh.nx;
  ASSERT_EQ(nx, 2 * half + 4);
  EXPECT_EQ(mesh.ny, 1);
  EXPECT_EQ(mesh.nz, 1);
  EXPECT_EQ(mesh.nodeCount, nx);
  ASSERT_EQ(mesh.x.size(), static_cast<std::size_t>(nx));
  ASSERT_EQ(mesh.xFace.size(), static_cast<std::size_t>(nx + 1));
  ASSERT_EQ(mesh.cellWidthX.size(), static_cast<std::size_t>(nx));
  // Metal nodes: no width, no volume, at the surfaces.
  EXPECT_EQ(mesh.x[0], 0.0);
  EXPECT_EQ(mesh.cellWidthX[0], 0.0);
  EXPECT_EQ(mesh.controlWidthX[0], 0.0);
  EXPECT_NEAR(mesh.x[nx - 1], 0.018, 1e-15);
  EXPECT_EQ(mesh.cellWidthX[nx - 1], 0.0);
  EXPECT_EQ(mesh.controlWidthX[nx - 1], 0.0);
  // Skin nodes: as wide as the skins are deep, centred in them.
  EXPECT_DOUBLE_EQ(mesh.x[1], 1e-4);
  EXPECT_DOUBLE_EQ(mesh.cellWidthX[1], 2e-4);
  EXPECT_DOUBLE_EQ(mesh.controlWidthX[1], 2e-4);
  EXPECT_EQ(mesh.xFace[1], 0.0);
  EXPECT_DOUBLE_EQ(mesh.x[nx - 2], 0.018 - 0.5e-4);
  EXPECT_DOUBLE_EQ(mesh.cellWidthX[nx - 2], 1e-4);
  EXPECT_DOUBLE_EQ(mesh.xFace[nx - 2], 0.018 - 1e-4);
  EXPECT_DOUBLE_EQ(mesh.xFace[nx], 0.018);
  // The bulk starts and ends with the preset's first cell at the two skins.
  EXPECT_DOUBLE_EQ(mesh.xFace[2], 2e-4);
  EXPECT_DOUBLE_EQ(mesh.cellWidthX[2], 1e-4);
  EXPECT_DOUBLE_EQ(mesh.cellWidthX[nx - 3], 1e-4);
  EXPECT_NEAR(Sum(mesh.controlWidthX), 0.018, 1e-12);
  EXPECT_NEAR(mesh.innerWx, 0.018 - 3e-4, 1e-15);
  // The lateral axes that one dimension does not use.
  EXPECT_EQ(mesh.y, std::vector<double>{0.0});
  EXPECT_EQ(mesh.yFace, (std::vector<double>{-0.5, 0.5}));
  EXPECT_EQ(mesh.controlWidthY, std::vector<double>{1.0});
  EXPECT_TRUE(mesh.cellWidthY.empty());
  EXPECT_EQ(mesh.z, std::vector<double>{0.0});
  EXPECT_EQ(mesh.zFace, (std::vector<double>{-0.5, 0.5}));
  EXPECT_EQ(mesh.controlWidthZ, std::vector<double>{1.0});
  EXPECT_EQ(mesh.wy, 1.0);
  EXPECT_EQ(mesh.wz, 1.0);
  EXPECT_EQ(mesh.axisMeshed, (std::array<bool, 3>{true, false, false}));
  EXPECT_EQ(mesh.columnArea[0][0], 1.0);
}

TEST(BulkMeshCreateCell, NodeArraysFollowTheAxes) {
  SettingsClass s;
  SetDomain(s, 3, 0.018, 0.05, 0.03);
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 1e-4)};
  FeatureGeometry spot = Geometry(FeatureGeometry::kFront, FeatureGeometry::kRectangle);
  spot.sizeX = 0.004;
  spot.sizeY = 0.006;
  s.contactFeatures = {ContactOn(spot)};
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  const int nx = mesh.nx;
  const int ny = mesh.ny;
  const int nz = mesh.nz;
  ASSERT_GT(ny, 1);
  ASSERT_GT(nz, 1);
  EXPECT_EQ(mesh.nodeCount, nx * ny * nz);
  // Planes: front and rear [iz][iy], east and west [iz][ix], north and south [iy][ix].
  const struct {
    const SideInfo* side;
    int rows;
    int rowLength;
  } planes[] = {{&mesh.front, nz, ny}, {&mesh.rear, nz, ny},  {&mesh.east, nz, nx},
                {&mesh.west, nz, nx},  {&mesh.north, ny, nx}, {&mesh.south, ny, nx}};
  for (const auto& p : planes) {
    EXPECT_EQ(p.side->plane.Rows(), p.rows);
    EXPECT_EQ(p.side->plane.RowLength(), p.rowLength);
  }
  EXPECT_EQ(mesh.generation.Outer(), nz);
  EXPECT_EQ(mesh.generation.Middle(), ny);
  EXPECT_EQ(mesh.generation.Inner(), nx);
  EXPECT_EQ(mesh.lateralPowerMap.Rows(), nz);
  EXPECT_EQ(mesh.lateralPowerMap.RowLength(), ny);
  double volume = 0.0;
  double area = 0.0;
  for (int iz = 0; iz < nz; ++iz) {
    for (int iy = 0; iy < ny; ++iy) {
      EXPECT_DOUBLE_EQ(mesh.columnArea[iz][iy], mesh.controlWidthY[iy] * mesh.controlWidthZ[iz]);
      area += mesh.columnArea[iz][iy];
      for (int ix = 0; ix < nx; ++ix) {
        EXPECT_EQ(mesh.masterNodeX[iz][iy][ix], ix);
        EXPECT_EQ(mesh.masterNodeY[iz][iy][ix], iy);
        EXPECT_EQ(mesh.masterNodeZ[iz][iy][ix], iz);
        EXPECT_EQ(mesh.nodeLinked[iz][iy][ix], 0);
        EXPECT_EQ(mesh.cvSizeX[iz][iy][ix], mesh.controlWidthX[ix]);
        EXPECT_EQ(mesh.cvSizeY[iz][iy][ix], mesh.controlWidthY[iy]);
        EXPECT_EQ(mesh.cvSizeZ[iz][iy][ix], mesh.controlWidthZ[iz]);
        volume += mesh.nodeVolume[iz][iy][ix];
      }
    }
  }
  // The control volumes fill the device exactly.
  EXPECT_NEAR(volume, 0.018 * 0.05 * 0.03, 1e-15);
  EXPECT_NEAR(area, 0.05 * 0.03, 1e-14);
}

// A device 180 um thick, 500 um wide along X and 300 um along Y, with full skins on both sides
// and one rectangular contact spot on the front.
void SpotContactDevice(SettingsClass& s, int dimensions) {
  SetDomain(s, dimensions, 0.018, 0.05, 0.03);
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 1e-4)};
  FeatureGeometry spot = Geometry(FeatureGeometry::kFront, FeatureGeometry::kRectangle);
  spot.sizeX = 0.004;
  spot.sizeY = 0.006;
  s.contactFeatures = {ContactOn(spot)};
}

TEST(BulkMeshCreateCell, CoarseNodeCountsFollowTheGeometricSeries) {
  // Coarse cells have no binding largest width (1 cm), so each half segment is the geometric
  // series of its first cell with growth 2.4. Depth: two halves of [1 um, 179 um] from 1 um.
  // Y: a front contact at the west side, 40 um wide (edge at 20 um): [0, 20 um] with the west
  // side bare is mirrored and meshed from the edge in three cells of 20/3 um (the edge allows
  // 20/3 um: three cells up to the side at 0); [20 um, 500 um] is mirrored about the bare east
  // side and meshed from the edge with the same first cell. Z likewise with an edge at 30 um.
  struct Case {
    int dimensions;
    int nx;
    int ny;
    int nz;
  };
  const int depth = 2 * GeometricCellCount((0.0179 - 1e-4) / 2.0, 1e-4, 2.4) + 2;
  const int lateralY = 3 + GeometricCellCount(0.05 - 0.002, 0.002 / 3.0, 2.4);
  const int lateralZ = 3 + GeometricCellCount(0.03 - 0.003, 0.001, 2.4);
  const Case cases[] = {{1, depth, 1, 1}, {2, depth, lateralY, 1}, {3, depth, lateralY, lateralZ}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dimensions);
    SettingsClass s;
    SpotContactDevice(s, c.dimensions);
    BulkMeshClass mesh;
    const ErrorClass status = mesh.CreateCell(s);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(mesh.nx, c.nx);
    EXPECT_EQ(mesh.ny, c.ny);
    EXPECT_EQ(mesh.nz, c.nz);
    EXPECT_EQ(mesh.dimension, c.dimensions);
  }
}

TEST(BulkMeshCreateCell, PresetsRefineWithTheirQuality) {
  // The same 3-D device in every preset: the node counts, which were checked against a separate
  // implementation of the segmentation rules when this table was written, and the first cells
  // at the surfaces, which are the presets' first widths.
  struct Case {
    int quality;
    double firstCell;  // cm
    int nx;
    int ny;
    int nz;
  };
  const Case cases[] = {
      {MeshQualitySettings::kCoarse, 1e-4, 14, 9, 8},
      {MeshQualitySettings::kStandard, 6e-5, 24, 20, 17},
      {MeshQualitySettings::kFine, 3e-5, 36, 36, 28},
      {MeshQualitySettings::kVeryFine, 1.5e-5, 54, 47, 44},
  };
  int previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    SettingsClass s;
    SpotContactDevice(s, 3);
    s.bulkMeshQuality.quality = c.quality;
    BulkMeshClass mesh;
    const ErrorClass status = mesh.CreateCell(s);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(mesh.nx, c.nx);
    EXPECT_EQ(mesh.ny, c.ny);
    EXPECT_EQ(mesh.nz, c.nz);
    EXPECT_DOUBLE_EQ(mesh.firstCellWidth, c.firstCell);
    EXPECT_DOUBLE_EQ(mesh.cellWidthX[1], c.firstCell);
    EXPECT_DOUBLE_EQ(mesh.cellWidthX[static_cast<std::size_t>(mesh.nx - 2)], c.firstCell);
    EXPECT_GT(mesh.nodeCount, previous);
    previous = mesh.nodeCount;
    EXPECT_NEAR(Sum(mesh.controlWidthX), 0.018, 1e-12);
    EXPECT_NEAR(Sum(mesh.controlWidthY), 0.05, 1e-12);
    EXPECT_NEAR(Sum(mesh.controlWidthZ), 0.03, 1e-12);
  }
}

// The 1-D quasi-neutral cell through the same presets: more depth nodes and no wider bulk cell at
// every step up in quality.
TEST(BulkMeshCreateCell, OneDimensionalPresetsRefineWithTheirQuality) {
  const int qualities[] = {MeshQualitySettings::kCoarse, MeshQualitySettings::kStandard,
                           MeshQualitySettings::kFine, MeshQualitySettings::kVeryFine};
  int previousNodes = 0;
  double previousWidest = 1.0;
  for (const int quality : qualities) {
    SCOPED_TRACE(quality);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s));
    s.bulkMeshQuality.quality = quality;
    BulkMeshClass mesh;
    const ErrorClass status = mesh.CreateCell(s);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    // Nodes 0, 1, NX-2 and NX-1 are the metal and skin nodes; the rest are bulk cells.
    double widest = 0.0;
    for (int k = 2; k + 2 < mesh.nx; ++k)
      widest = std::max(widest, mesh.cellWidthX[static_cast<std::size_t>(k)]);
    EXPECT_GT(mesh.nodeCount, previousNodes);
    EXPECT_LE(widest, previousWidest);
    previousNodes = mesh.nodeCount;
    previousWidest = widest;
  }
}

TEST(BulkMeshCreateCell, RefusedDevicesNameTheirFault) {
  struct Case {
    const char* why;
    void (*prepare)(SettingsClass&);
    const char* error;
  };
  const Case cases[] = {
      {"a quasi-neutral bulk without a rear skin",
       [](SettingsClass& s) {
         s.bulkCarrierTransport = ElectricalModelSettings::kQuasiNeutral;
         s.skinFeatures.pop_back();
       },
       "the qn-bulk solver requires skins to be defined both at the front and the rear side"},
      {"a metal on a side without skins",
       [](SettingsClass& s) {
         s.metalFeatures = {MetalOn(Geometry(FeatureGeometry::kEast, FeatureGeometry::kFull))};
       },
       "MetalFeatures are defined on a side where no SkinFeatures are defined"},
      {"a J0 image on the east side, with a constant sheet resistance",
       [](SettingsClass& s) {
         SkinFeatureSettings skin = FullSkin(FeatureGeometry::kEast, 1e-4);
         skin.lumped.rsheetEnable = true;
         skin.lumped.j0ImageEnable = true;
         skin.lumped.j0Data = Array2D<double>(2, 2, 1e-13);
         s.skinFeatures.push_back(skin);
       },
       "spatially varying J0 input only possible at front and rear planes"},
      {"a sheet-resistance map on the north side",
       [](SettingsClass& s) {
         SkinFeatureSettings skin = FullSkin(FeatureGeometry::kNorth, 1e-4);
         skin.lumped.rsheetImageEnable = true;
         skin.lumped.rsheetMapEnable = true;
         s.skinFeatures.push_back(skin);
       },
       "spatially varying Rsheet input only possible at front and rear planes"},
      {"a front sheet-resistance map of the wrong size",
       [](SettingsClass& s) {
         s.skinFeatures[0].lumped.rsheetImageEnable = true;
         s.skinFeatures[0].lumped.rsheetMapEnable = true;
         s.skinFeatures[0].lumped.rsheetData = Array2D<double>(4, 1, 100.0);
       },
       "Rsheet map input dimensions do not match mesh dimensions"},
      {"a metal sheet-resistance map of the wrong size",
       [](SettingsClass& s) {
         s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
         MetalFeatureSettings metal = MetalOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kFull));
         metal.rsheetMapEnable = true;
         metal.rsheetData = Array2D<double>(1, 1, 0.01);
         s.metalFeatures = {metal};
       },
       "metal Rsheet map input dimensions do not match mesh dimensions"},
      {"a lifetime file that holds no image",
       [](SettingsClass& s) {
         s.bulkCarrierTransport = ElectricalModelSettings::kQuasiNeutral;
         ParseLines(s, {"Bulk.Electrical.Recombination.Type = 'lifetime-file';",
                        "Bulk.Electrical.Recombination.LifetimeFile.PixelSize = 100;"});
       },
       "the lifetime file holds no lifetime image"},
      {"a sheet-resistance image without a pixel size",
       [](SettingsClass& s) {
         s.skinFeatures[0].lumped.rsheetImageEnable = true;
         s.skinFeatures[0].lumped.rsheetData = Array2D<double>(3, 3, 100.0);
       },
       "the pixel size of an image must be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    SetDomain(s, 2, 0.018, 0.05);
    s.electricalEnabled = true;
    s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 1e-4)};
    c.prepare(s);
    BulkMeshClass mesh;
    const ErrorClass status = mesh.CreateCell(s);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(status.nErrors, 1);
    EXPECT_FALSE(mesh.created);
  }
}

TEST(BulkMeshCreateCell, QuasiNeutralWithoutRearSkinFailsBeforeMeshing) {
  SettingsClass s;
  SetDomain(s, 1, 0.018);
  ASSERT_NO_FATAL_FAILURE(SetQuasiNeutral(s));
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4)};
  BulkMeshClass mesh;
  EXPECT_TRUE(mesh.CreateCell(s).hasErrors);
  EXPECT_TRUE(mesh.x.empty());
  EXPECT_EQ(mesh.nx, 0);
}

TEST(BulkMeshCreateCell, SkinsDeeperThanTheDeviceBreakTheAxisSum) {
  // Two skins of 0.6 cm in a device of 1 cm overlap: no bulk node fits and the skin nodes add
  // up to 1.2 cm, which the consistency test reports after its console line.
  SettingsClass s;
  SetDomain(s, 1, 1.0);
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 0.6), FullSkin(FeatureGeometry::kRear, 0.6)};
  BulkMeshClass mesh;
  testing::internal::CaptureStdout();
  const ErrorClass status = mesh.CreateCell(s);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(FirstError(status), "(internal meshing bug:) inconsistent inflation");
  EXPECT_EQ(console, "Wx = 1 sum = 1.2\n");
  EXPECT_FALSE(mesh.created);
}

TEST(BulkMeshCreateCell, CloudPreparationStopsWithTheNodeCounts) {
  SettingsClass s;
  SetDomain(s, 2, 0.018, 0.05);
  s.electricalEnabled = true;
  s.cloudPreparation = true;
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 1e-4)};
  BulkMeshClass mesh;
  const ErrorClass status = mesh.CreateCell(s);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_GT(mesh.nx, 2);
  EXPECT_GT(mesh.ny, 1);
  EXPECT_EQ(mesh.nodeCount, mesh.nx * mesh.ny);
  EXPECT_EQ(mesh.featureCount, 2);
  EXPECT_FALSE(mesh.created);
  EXPECT_TRUE(mesh.front.plane.Empty());
  EXPECT_TRUE(mesh.north.plane.Empty());
  EXPECT_TRUE(mesh.nodeVolume.Empty());
  EXPECT_TRUE(mesh.columnArea.Empty());
  EXPECT_TRUE(mesh.lateralPowerMap.Empty());
  EXPECT_TRUE(mesh.generation.Empty());
  EXPECT_TRUE(mesh.frontSkinArea.empty());
}

TEST(BulkMeshCreateCell, UserQualityTakesTheRecordsSteps) {
  SettingsClass s;
  SetDomain(s, 2, 0.018, 0.05);
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 1e-4)};
  MeshQualitySettings& q = s.bulkMeshQuality;
  q.quality = MeshQualitySettings::kUser;
  q.dzmin = 2e-5;
  q.dzmax = 5e-4;
  q.dxmin = 1e-4;
  q.dxmax = 2e-3;
  q.dymin = 7.0;  // Z steps are not taken in two dimensions
  q.dymax = 7.0;
  q.resolution = 4.9;
  q.inflation = 1.6;
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  EXPECT_EQ(mesh.firstCellWidth, 2e-5);
  EXPECT_EQ(mesh.maxCellWidth, 5e-4);
  EXPECT_EQ(mesh.minWidthY, 1e-4);
  EXPECT_EQ(mesh.maxWidthY, 2e-3);
  EXPECT_EQ(mesh.minWidthZ, 0.0);
  EXPECT_EQ(mesh.maxWidthZ, 0.0);
  EXPECT_EQ(mesh.minCellsPerLayer, 4);
  EXPECT_DOUBLE_EQ(mesh.inflation, 1.3);
  // "user" does not force the preset's first cell at the surfaces: the record's own step is it.
  EXPECT_DOUBLE_EQ(mesh.cellWidthX[1], 2e-5);
  for (std::size_t i = 2; i + 2 < mesh.x.size(); ++i)
    EXPECT_LE(mesh.x[i] - mesh.x[i - 1], 5e-4 * (1.0 + 1e-12));
}

TEST(BulkMeshCreateCell, MapsOnTheLateralGridAreCopied) {
  SettingsClass s;
  SetDomain(s, 2, 0.018, 0.05);
  s.electricalEnabled = true;
  s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 1e-4)};
  // Learn the lateral node count of this device first.
  BulkMeshClass probe;
  ASSERT_FALSE(probe.CreateCell(s).hasErrors);
  const int ny = probe.ny;
  Array2D<double> skinMap(ny, 1, 0.0);
  Array2D<double> metalMap(ny, 1, 0.0);
  for (int iy = 0; iy < ny; ++iy) {
    skinMap[0][iy] = 100.0 + iy;
    metalMap[0][iy] = 0.01 * (iy + 1);
  }
  s.skinFeatures[1].lumped.rsheetImageEnable = true;
  s.skinFeatures[1].lumped.rsheetMapEnable = true;
  s.skinFeatures[1].lumped.rsheetData = skinMap;
  MetalFeatureSettings plain = MetalOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kFull));
  MetalFeatureSettings mapped = plain;
  mapped.rsheetMapEnable = true;
  mapped.rsheetData = metalMap;
  s.metalFeatures = {plain, mapped};
  BulkMeshClass mesh;
  const ErrorClass status = mesh.CreateCell(s);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(mesh.metalMapIndex, (std::vector<int>{-1, 0}));
  EXPECT_EQ(mesh.skinRsheetMapIndex, (std::vector<int>{-1, 0}));
  EXPECT_EQ(mesh.skinJ0MapIndex, (std::vector<int>{-1, -1}));
  ASSERT_EQ(mesh.metalRsheetMaps.size(), 1u);
  ASSERT_EQ(mesh.skinRsheetMaps.size(), 1u);
  for (int iy = 0; iy < ny; ++iy) {
    EXPECT_EQ(mesh.skinRsheetMaps[0][0][iy], 100.0 + iy);
    EXPECT_EQ(mesh.metalRsheetMaps[0][0][iy], 0.01 * (iy + 1));
  }
}

TEST(BulkMeshCreateCell, DefectProfilesAreSampledAtTheDepthNodes) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s));
  s.electricalEnabled = true;
  // Two samples make the spline the straight line through them: Nt = 1e12 + x / 180 um 2e12.
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"Bulk.Electrical.Recombination.Type = 'intrinsic plus SRH';",
                                         "Bulk.Electrical.Recombination.SRH(1).Type = 'tau-Et';",
                                         "Bulk.Electrical.Recombination.SRH(1).taun = 100;",
                                         "Bulk.Electrical.Recombination.SRH(1).taup = 100;",
                                         "Bulk.Electrical.Recombination.SRH(1).Et_Ei = 0;",
                                         "Bulk.Electrical.Recombination.SRH(2).Type = 'sigma-Et-Nt';",
                                         "Bulk.Electrical.Recombination.SRH(2).NtProfile.Type = 'XY';",
                                         "Bulk.Electrical.Recombination.SRH(2).NtProfile.X = [0 180];",
                                         "Bulk.Electrical.Recombination.SRH(2).NtProfile.Y = [1e12 3e12];",
                                         "Bulk.Electrical.Recombination.SRH(2).sigman = 1e-15;",
                                         "Bulk.Electrical.Recombination.SRH(2).sigmap = 1e-15;",
                                         "Bulk.Electrical.Recombination.SRH(2).Et_Ei = 0;"}));
  BulkMeshClass mesh;
  const ErrorClass status = mesh.CreateCell(s);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  ASSERT_EQ(mesh.defectDensityProfiles.size(), 2u);
  EXPECT_TRUE(mesh.defectDensityProfiles[0].empty());
  ASSERT_EQ(mesh.defectDensityProfiles[1].size(), mesh.x.size());
  for (std::size_t ix = 0; ix < mesh.x.size(); ++ix)
    EXPECT_NEAR(mesh.defectDensityProfiles[1][ix], 1e12 + mesh.x[ix] / 0.018 * 2e12, 1e-3);
}

TEST(BulkMeshCreateCell, MultiscaleSkinsGetAnEmptyPresenceTable) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s));
  s.multiscaleSkin = true;
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  ASSERT_FALSE(mesh.skinSolverTable.Empty());
  EXPECT_EQ(mesh.skinSolverTable.SkinCount(), 2);
  EXPECT_EQ(mesh.skinSolverTable.ContactCount(), 2);
  EXPECT_EQ(mesh.skinSolverTable.MetalCount(), 2);
  for (int skin = 0; skin < 2; ++skin)
    for (int contact = -1; contact < 2; ++contact)
      for (int metal = -1; metal < 2; ++metal) EXPECT_EQ(mesh.skinSolverTable.At(skin, contact, metal), 0);
  EXPECT_FALSE(mesh.skinSolverTable.Contains(2, -1, -1));
  EXPECT_FALSE(mesh.skinSolverTable.Contains(0, 2, -1));
  EXPECT_FALSE(mesh.skinSolverTable.Contains(0, -1, -2));
  // Without the multiscale model there is no table.
  SettingsClass plain;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(plain));
  BulkMeshClass other;
  ASSERT_FALSE(other.CreateCell(plain).hasErrors);
  EXPECT_TRUE(other.skinSolverTable.Empty());
}

TEST(BulkMeshLifecycle, SecondCreateCellIsRefusedAndKeepsTheMesh) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s));
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  const std::vector<double> depth = mesh.x;
  s.wz = 0.03;  // a different device must not be meshed under a created mesh
  const ErrorClass again = mesh.CreateCell(s);
  EXPECT_EQ(FirstError(again), "internal: trying to create already created MeshClass");
  EXPECT_EQ(again.nErrors, 1);
  EXPECT_EQ(mesh.x, depth);
  EXPECT_TRUE(mesh.created);
}

TEST(BulkMeshLifecycle, UseBeforeCreateIsHarmless) {
  BulkMeshClass mesh;
  EXPECT_EQ(FirstError(mesh.Destroy()), "internal: trying to destroy non-created MeshClass");
  EXPECT_EQ(mesh.GetSurfaceCombination(0, 0), -1);
  EXPECT_EQ(mesh.GetBoundaryValue(0, 0, 0), 0.0);
  int frontSkin = 0;
  int rearSkin = 0;
  int frontSlot = 0;
  int rearSlot = 0;
  mesh.GetCombinationFeatures(0, frontSkin, rearSkin, frontSlot, rearSlot);
  EXPECT_EQ(frontSkin, -1);
  EXPECT_EQ(rearSkin, -1);
  EXPECT_EQ(frontSlot, -1);
  EXPECT_EQ(rearSlot, -1);
  mesh.FreeConductivityStore();
}

TEST(BulkMeshLifecycle, DetailedOperationsAreRefusedOnABulkMesh) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s));
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  EXPECT_EQ(FirstError(mesh.CreateDetailedCell(s)), "internal: creating detailed cell on BulkMesh");
  EXPECT_EQ(FirstError(mesh.SetTopBoundary(1, 0)), "internal: using SetTopBoundary on BulkMesh");
}

TEST(BulkMeshLifecycle, DestructionReleasesEverythingCreateCellBuilt) {
  // Run under the sanitizers: the meshes of a multi-domain run are deleted through the interface
  // after a full creation, after a failed one and after a refused second one.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s));
  s.electricalEnabled = true;
  s.multiscaleSkin = true;
  std::vector<std::unique_ptr<MeshClass>> meshes;
  for (int i = 0; i < 3; ++i) meshes.push_back(std::make_unique<BulkMeshClass>());
  EXPECT_FALSE(meshes[0]->CreateCell(s).hasErrors);
  EXPECT_FALSE(meshes[1]->CreateCell(s).hasErrors);
  EXPECT_TRUE(meshes[1]->CreateCell(s).hasErrors);
  s.skinFeatures[0].lumped.rsheetImageEnable = true;
  s.skinFeatures[0].lumped.rsheetMapEnable = true;
  EXPECT_TRUE(meshes[2]->CreateCell(s).hasErrors);
  meshes.clear();
}

TEST(BulkMeshCreateCell, GenericSyntaxDeviceFromAssignmentLines) {
  // A two-dimensional quasi-neutral cell in the settings language, read by the device readers:
  // a full front emitter 1 um deep, a full rear field 2 um deep, a front contact line with its
  // metal at the west side and a local rear contact in the middle.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"Syntax = 'generic';",
                     "Domain.DeviceType = 'semiconductor device';",
                     "Domain.Dimensions = 2;",
                     "Domain.Wz = 180;",
                     "Domain.Wx = 500;",
                     "Bulk.Mesh.Quality = 'standard';",
                     "Thermal.T = 300;",
                     "Bulk.Material = 'Si';",
                     "Bulk.Electrical.CarrierTransport = 'quasineutral';",
                     "Bulk.Electrical.Recombination.Type = 'intrinsic';",
                     "Solver.SolutionType = 'dark JV-curve';",
                     "Solver.JVCurve.VtermStepSize = 'standard';",
                     "Solver.ExternalCircuit.Enable = 0;",
                     "Solver.Electrical.MetalModelType = 'constant-potential';",
                     "Solver.Electrical.SkinJ0nieff.Type = 'user-T';",
                     "Solver.Electrical.SkinJ0nieff.T = 300;",
                     "SkinFeature(1).Name = 'emitter';",
                     "SkinFeature(1).Geometry.Plane = 'front';",
                     "SkinFeature(1).Geometry.Shape = 'full';",
                     "SkinFeature(1).Geometry.DepthType = 'user';",
                     "SkinFeature(1).Geometry.DepthUser = 1;",
                     "SkinFeature(1).ElectricalModelType = 'lumped';",
                     "SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;",
                     "SkinFeature(1).Lumped.Electrical.Rsheet = 100;",
                     "SkinFeature(1).Lumped.Electrical.ConductionType = 'n-type';",
                     "SkinFeature(1).Lumped.Electrical.ContactedRecombination.ModelType = 'J0';",
                     "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0 = 1e-13;",
                     "SkinFeature(1).Lumped.Electrical.NonContactedRecombination.ModelType = 'J0';",
                     "SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0 = 2e-14;",
                     "SkinFeature(2).Name = 'rear field';",
                     "SkinFeature(2).Geometry.Plane = 'rear';",
                     "SkinFeature(2).Geometry.Shape = 'full';",
                     "SkinFeature(2).Geometry.DepthType = 'user';",
                     "SkinFeature(2).Geometry.DepthUser = 2;",
                     "SkinFeature(2).ElectricalModelType = 'lumped';",
                     "SkinFeature(2).Lumped.Electrical.RsheetEnable = 1;",
                     "SkinFeature(2).Lumped.Electrical.Rsheet = 40;",
                     "SkinFeature(2).Lumped.Electrical.ConductionType = 'p-type';",
                     "SkinFeature(2).Lumped.Electrical.ContactedRecombination.ModelType = 'Seff';",
                     "SkinFeature(2).Lumped.Electrical.ContactedRecombination.Seff = 1e4;",
                     "SkinFeature(2).Lumped.Electrical.NonContactedRecombination.ModelType = 'Seff';",
                     "SkinFeature(2).Lumped.Electrical.NonContactedRecombination.Seff = 10;",
                     "ContactFeature(1).Name = 'front contact';",
                     "ContactFeature(1).Geometry.Plane = 'front';",
                     "ContactFeature(1).Geometry.Shape = 'rectangle';",
                     "ContactFeature(1).Geometry.PositionX = 0;",
                     "ContactFeature(1).Geometry.SizeX = 40;",
                     "ContactFeature(1).OhmicResistivity = 1e-3;",
                     "ContactFeature(2).Name = 'rear contact';",
                     "ContactFeature(2).Geometry.Plane = 'rear';",
                     "ContactFeature(2).Geometry.Shape = 'rectangle';",
                     "ContactFeature(2).Geometry.PositionX = 250;",
                     "ContactFeature(2).Geometry.SizeX = 60;",
                     "ContactFeature(2).OhmicResistivity = 1e-3;",
                     "MetalFeature(1).Name = 'finger';",
                     "MetalFeature(1).Geometry.Plane = 'front';",
                     "MetalFeature(1).Geometry.Shape = 'rectangle';",
                     "MetalFeature(1).Geometry.PositionX = 0;",
                     "MetalFeature(1).Geometry.SizeX = 40;",
                     "MetalFeature(1).Electrical.Polarity = 'n-type';",
                     "MetalFeature(2).Name = 'rear metal';",
                     "MetalFeature(2).Geometry.Plane = 'rear';",
                     "MetalFeature(2).Geometry.Shape = 'full';",
                     "MetalFeature(2).Electrical.Polarity = 'p-type';"}));
  const ErrorClass read = s.TranslateSyntax();
  ASSERT_FALSE(read.hasErrors) << FirstError(read);
  BulkMeshClass mesh;
  const ErrorClass status = mesh.CreateCell(s);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(mesh.dimension, 2);
  EXPECT_NEAR(mesh.wx, 0.018, 1e-15);
  EXPECT_NEAR(mesh.wy, 0.05, 1e-15);
  EXPECT_DOUBLE_EQ(mesh.front.skinDepth, 1e-4);
  EXPECT_DOUBLE_EQ(mesh.rear.skinDepth, 2e-4);
  EXPECT_TRUE(mesh.contacted);
  EXPECT_NEAR(Sum(mesh.controlWidthX), 0.018, 1e-12);
  EXPECT_NEAR(Sum(mesh.controlWidthY), 0.05, 1e-12);
  // The contact edges are faces of the lateral grid: 20 um, 220 um and 280 um.
  for (const double edge : {0.002, 0.022, 0.028}) {
    SCOPED_TRACE(edge);
    EXPECT_LT(DistanceToNearest(mesh.yFace, edge), 1e-8);
  }
  // Areas: each skin covers its whole side; the front line is centred on the west side, so 20 um
  // of its 40 um lie in the device, and the rear field lies 60 um under its contact.
  EXPECT_NEAR(mesh.frontSkinArea[0], 1.0, 1e-12);
  EXPECT_NEAR(mesh.rearSkinArea[1], 1.0, 1e-12);
  EXPECT_NEAR(mesh.contactedSkinArea[0], 0.002 / 0.05, 1e-8);
  EXPECT_NEAR(mesh.contactedSkinArea[1], 0.006 / 0.05, 1e-8);
  EXPECT_EQ(mesh.combinationCount, 1);
}

}  // namespace
