#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

FeatureGeometry Rectangle(int plane, double x, double sx, double y = 0.0, double sy = 1.0) {
  return LateralShape(plane, FeatureGeometry::kRectangle, x, sx, y, sy);
}

// Two skins of 1 um, front and rear, on a 180 um x 500 um x 300 um device (2-D uses the first
// two), coarse quality.
void Device(SettingsClass& s, int dimensions) {
  SetDomain(s, dimensions, 0.018, 0.05, 0.03);
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 1e-4)};
}

struct AxisView {
  char name;
  const std::vector<double>* positions;
  const std::vector<double>* faces;
  const std::vector<double>* controls;
  const std::vector<double>* cells;
  double start;
  double end;
  double extent;
};

std::vector<AxisView> MeshedAxes(const BulkMeshClass& mesh) {
  std::vector<AxisView> axes = {{'X', &mesh.x, &mesh.xFace, &mesh.controlWidthX, &mesh.cellWidthX,
                                 mesh.rear.offset + mesh.rear.skinDepth,
                                 mesh.rear.offset + mesh.wx - mesh.front.skinDepth, mesh.wx}};
  if (mesh.axisMeshed[MeshClass::kAxisY])
    axes.push_back({'Y', &mesh.y, &mesh.yFace, &mesh.controlWidthY, &mesh.cellWidthY,
                    mesh.west.offset + mesh.west.skinDepth, mesh.west.offset + mesh.wy - mesh.east.skinDepth,
                    mesh.wy});
  if (mesh.axisMeshed[MeshClass::kAxisZ])
    axes.push_back({'Z', &mesh.z, &mesh.zFace, &mesh.controlWidthZ, &mesh.cellWidthZ,
                    mesh.south.offset + mesh.south.skinDepth,
                    mesh.south.offset + mesh.wz - mesh.north.skinDepth, mesh.wz});
  return axes;
}

// Every edge of a feature along an axis: of a shape that is not full, on a side that does not
// close the axis, each repetition's two edges.
std::vector<double> FeatureEdges(const BulkMeshClass& mesh, char axis) {
  std::vector<double> edges;
  for (const FeatureGeometry& g : mesh.features) {
    if (g.shape == FeatureGeometry::kFull) continue;
    const bool closes = axis == 'X'   ? g.plane <= FeatureGeometry::kRear
                        : axis == 'Y' ? g.plane == FeatureGeometry::kEast || g.plane == FeatureGeometry::kWest
                                      : g.plane >= FeatureGeometry::kNorth;
    if (closes) continue;
    const double size = axis == 'X' ? g.sizeZ : axis == 'Y' ? g.sizeX : g.sizeY;
    const double position = axis == 'X' ? g.positionZ : axis == 'Y' ? g.positionX : g.positionY;
    const double pitch = axis == 'X' ? g.pitchZ : axis == 'Y' ? g.pitchX : g.pitchY;
    const int repetitions = axis == 'X' ? g.repetitionsZ : axis == 'Y' ? g.repetitionsX : g.repetitionsY;
    for (int i = 0; i < repetitions; ++i) {
      edges.push_back(position + i * pitch - size / 2.0);
      edges.push_back(position + i * pitch + size / 2.0);
    }
  }
  return edges;
}

TEST(BulkMeshAxes, ControlWidthsSumToTheExtentAndCellsEndAtEveryEdge) {
  struct Case {
    const char* layout;
    void (*prepare)(SettingsClass&);
  };
  const Case cases[] = {
      {"a front line at the west side",
       [](SettingsClass& s) {
         Device(s, 2);
         s.contactFeatures = {ContactOn(Rectangle(FeatureGeometry::kFront, 0.0, 0.004))};
       }},
      {"front lines with a pitch over local rear contacts of another pitch",
       [](SettingsClass& s) {
         Device(s, 2);
         FeatureGeometry lines = Rectangle(FeatureGeometry::kFront, 0.005, 0.002);
         lines.repetitionsX = 3;
         lines.pitchX = 0.017;
         FeatureGeometry local = Rectangle(FeatureGeometry::kRear, 0.0121, 0.0012);
         local.repetitionsX = 4;
         local.pitchX = 0.0111;
         s.contactFeatures = {ContactOn(lines), ContactOn(local)};
       }},
      {"a grid of circular rear contacts in three dimensions",
       [](SettingsClass& s) {
         Device(s, 3);
         FeatureGeometry dots = Geometry(FeatureGeometry::kRear, FeatureGeometry::kCircle);
         dots.sizeX = 0.004;
         dots.sizeY = 0.004;
         dots.positionX = 0.006;
         dots.positionY = 0.007;
         dots.repetitionsX = 3;
         dots.pitchX = 0.016;
         dots.repetitionsY = 2;
         dots.pitchY = 0.014;
         s.contactFeatures = {ContactOn(dots)};
       }},
      {"an inverted front skin rectangle beside the full emitter",
       [](SettingsClass& s) {
         Device(s, 3);
         SkinFeatureSettings window = FullSkin(FeatureGeometry::kFront, 3e-4);
         window.geometry.shape = FeatureGeometry::kRectangle;
         window.geometry.inverse = true;
         window.geometry.positionX = 0.025;
         window.geometry.sizeX = 0.01;
         window.geometry.positionY = 0.015;
         window.geometry.sizeY = 0.012;
         s.skinFeatures.push_back(window);
       }},
      {"a front line 10 um beside the edge of a rear circle, nearer than the width at the line",
       [](SettingsClass& s) {
         SetDomain(s, 3, 0.015, 0.02, 0.02);
         s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 1e-4)};
         FeatureGeometry dot = Geometry(FeatureGeometry::kRear, FeatureGeometry::kCircle);
         dot.sizeX = 0.002;
         dot.sizeY = 0.002;
         dot.positionX = 0.004;
         dot.positionY = 0.01;
         s.contactFeatures = {ContactOn(Rectangle(FeatureGeometry::kFront, 0.0, 0.004, 0.01, 0.02)),
                              ContactOn(dot)};
       }},
      {"a front line 25 um from a west skin, nearer its end than 1.33 widths",
       [](SettingsClass& s) {
         Device(s, 2);
         s.skinFeatures.push_back(FullSkin(FeatureGeometry::kWest, 1e-4));
         s.contactFeatures = {ContactOn(Rectangle(FeatureGeometry::kFront, 0.0, 0.005))};
       }},
      {"two grooves cut into the depth",
       [](SettingsClass& s) {
         Device(s, 1);
         s.grooveDepths = {0.003, 0.0171};
       }},
      {"skins on the west and south sides and a line between them",
       [](SettingsClass& s) {
         Device(s, 3);
         s.skinFeatures.push_back(FullSkin(FeatureGeometry::kWest, 2e-4));
         s.skinFeatures.push_back(FullSkin(FeatureGeometry::kSouth, 5e-4));
         s.contactFeatures = {ContactOn(Rectangle(FeatureGeometry::kFront, 0.02, 0.003, 0.015, 0.03))};
       }},
      {"a sub-domain with inner west and north sides",
       [](SettingsClass& s) {
         Device(s, 3);
         s.multiDomain = true;
         s.domainSideOffsets = {
             std::vector<double>{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.01}, {0.0, 0.005}, {0.0, 0.0}};
         s.contactFeatures = {ContactOn(Rectangle(FeatureGeometry::kFront, 0.03, 0.004, 0.01, 0.004))};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    for (const int quality : {MeshQualitySettings::kCoarse, MeshQualitySettings::kStandard,
                              MeshQualitySettings::kFine, MeshQualitySettings::kVeryFine}) {
      SCOPED_TRACE(quality);
      SettingsClass s;
      c.prepare(s);
      s.bulkMeshQuality.quality = quality;
      BulkMeshClass mesh;
      mesh.domainIndex = 1;
      const ErrorClass status = mesh.CreateCell(s);
      ASSERT_FALSE(status.hasErrors) << FirstError(status);
      for (const AxisView& axis : MeshedAxes(mesh)) {
        SCOPED_TRACE(axis.name);
        EXPECT_NEAR(Sum(*axis.controls), axis.extent, 1e-12);
        // Faces ascend; the cells between the skin nodes are real cells.
        for (std::size_t i = 1; i < axis.faces->size(); ++i)
          EXPECT_GE((*axis.faces)[i], (*axis.faces)[i - 1]);
        for (const double edge : FeatureEdges(mesh, axis.name)) {
          if (edge <= axis.start + 1e-8 || edge >= axis.end - 1e-8) continue;
          SCOPED_TRACE(edge);
          // Every edge ends a cell of the segmentation: the cells below and above it.
          const std::vector<double>& x = *axis.positions;
          const std::vector<double>& w = *axis.cells;
          std::size_t below = 0;
          while (below + 1 < x.size() && std::fabs(x[below] + w[below] / 2.0 - edge) > 1e-8) ++below;
          ASSERT_LT(below + 1, x.size()) << "no cell ends at the edge";
          EXPECT_NEAR(x[below + 1] - w[below + 1] / 2.0, edge, 1e-8);
          // The control-volume face lies midway between the two nodes, so on the edge only when
          // the two cells are equally wide; otherwise the features found at the nodes would stand
          // for an area that the edge does not bound.
          EXPECT_NEAR(w[below], w[below + 1], 1e-8);
          EXPECT_NEAR((*axis.faces)[below + 1], edge, 1e-8);
        }
      }
    }
  }
}

TEST(BulkMeshAxes, DepthCellsAreFinestAtTheSkinsAndGrowToTheMiddle) {
  for (const int quality : {MeshQualitySettings::kCoarse, MeshQualitySettings::kStandard,
                            MeshQualitySettings::kFine, MeshQualitySettings::kVeryFine}) {
    SCOPED_TRACE(quality);
    SettingsClass s;
    Device(s, 1);
    s.bulkMeshQuality.quality = quality;
    BulkMeshClass mesh;
    ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
    // Bulk nodes 2 .. nx - 3, between the two skin nodes; the device's middle splits them into
    // the half meshed from the rear and the half meshed from the front.
    const std::vector<double>& w = mesh.cellWidthX;
    const std::vector<double>& x = mesh.x;
    const std::size_t first = 1;
    const std::size_t last = w.size() - 2;
    EXPECT_DOUBLE_EQ(w[first], mesh.firstCellWidth);
    EXPECT_DOUBLE_EQ(w[last], mesh.firstCellWidth);
    std::size_t upper = first;
    while (x[upper] < 0.009) ++upper;
    // Node distances grow away from each skin up to the largest width, the two cells that share
    // the rest of each half excepted.
    for (std::size_t i = first + 1; i + 3 < upper; ++i) {
      SCOPED_TRACE(i);
      EXPECT_GE(x[i + 1] - x[i], (x[i] - x[i - 1]) * (1.0 - 1e-12));
      EXPECT_LE(x[i + 1] - x[i], mesh.maxCellWidth * (1.0 + 1e-12));
    }
    for (std::size_t i = last - 1; i >= upper + 3; --i) {
      SCOPED_TRACE(i);
      EXPECT_GE(x[i] - x[i - 1], (x[i + 1] - x[i]) * (1.0 - 1e-12));
      EXPECT_LE(x[i] - x[i - 1], mesh.maxCellWidth * (1.0 + 1e-12));
    }
  }
}

TEST(BulkMeshAxes, BareSidesGetTheCoarseEndOfTheirSegment) {
  // A front line centred on the west side, 2 w wide: the only edge lies at w. With nothing on
  // the west side the segment [0, w] is meshed from w, finest at w and coarsest at 0; with a
  // west skin the axis starts behind the skin with a cell of at most the first width.
  const double w = 0.004;
  {
    SettingsClass s;
    Device(s, 2);
    s.bulkMeshQuality.quality = MeshQualitySettings::kFine;
    s.contactFeatures = {ContactOn(Rectangle(FeatureGeometry::kFront, 0.0, 2.0 * w))};
    BulkMeshClass mesh;
    ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
    EXPECT_TRUE(mesh.west.bare);
    std::size_t edge = 0;
    while (mesh.yFace[edge + 1] < w - 1e-8) ++edge;
    ASSERT_GT(edge, 0u);
    const std::vector<double>& cells = mesh.cellWidthY;
    ASSERT_GT(edge, 2u);
    for (std::size_t i = 0; i < edge; ++i) EXPECT_GE(cells[i], cells[i + 1] * (1.0 - 1e-12));
    EXPECT_GT(cells[0], cells[edge]);
    EXPECT_LE(cells[edge], w / mesh.minCellsPerLayer * (1.0 + 1e-12));
  }
  {
    SettingsClass s;
    Device(s, 2);
    s.bulkMeshQuality.quality = MeshQualitySettings::kFine;
    s.skinFeatures.push_back(FullSkin(FeatureGeometry::kWest, 3e-4));
    s.contactFeatures = {ContactOn(Rectangle(FeatureGeometry::kFront, 0.0, 2.0 * w))};
    BulkMeshClass mesh;
    ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
    EXPECT_FALSE(mesh.west.bare);
    EXPECT_DOUBLE_EQ(mesh.y[0], 1.5e-4);    // the west skin node
    EXPECT_DOUBLE_EQ(mesh.yFace[1], 3e-4);  // the axis starts behind it
    EXPECT_LE(mesh.cellWidthY[1], mesh.firstCellWidth * (1.0 + 1e-12));
  }
}

TEST(BulkMeshAxes, NextFeatureEdgeAndItsWidth) {
  // Coarse 2-D device 500 um wide: smallest lateral width 500/20 um, resolution 3.
  struct Case {
    const char* why;
    std::vector<FeatureGeometry> contacts;
    double from;
    double next;
    double width;
  };
  const Case cases[] = {
      {"an edge near the start: three cells up to it",
       {Rectangle(FeatureGeometry::kFront, 0.0, 0.004)},
       0.0,
       0.002,
       0.002 / 3.0},
      {"no edge beyond: the axis end with the smallest width",
       {Rectangle(FeatureGeometry::kFront, 0.0, 0.004)},
       0.002,
       0.05,
       0.0025},
      {"an edge of the same plane 1 mm away: three cells to it",
       {Rectangle(FeatureGeometry::kFront, 0.0, 0.004), Rectangle(FeatureGeometry::kFront, 0.005, 0.004)},
       0.002,
       0.003,
       0.001 / 3.0},
      {"an edge of another plane 20 um away: one cell of the half distance",
       {Rectangle(FeatureGeometry::kFront, 0.0, 0.004), Rectangle(FeatureGeometry::kRear, 0.0, 0.0044)},
       0.0,
       0.002,
       0.0001},
      {"two edges within the tolerance: the lower-numbered feature's",
       {Rectangle(FeatureGeometry::kFront, 0.0, 0.004 + 1e-8), Rectangle(FeatureGeometry::kRear, 0.0, 0.004)},
       0.0,
       0.002 + 0.5e-8,
       (0.002 + 0.5e-8) / 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    Device(s, 2);
    for (const FeatureGeometry& g : c.contacts) s.contactFeatures.push_back(ContactOn(g));
    BulkMeshClass mesh;
    ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
    double next = 0.0;
    double width = 0.0;
    EXPECT_EQ(mesh.NextFeatureEdge(c.from, 'Y', next, width), 0);
    EXPECT_NEAR(next, c.next, 1e-15);
    EXPECT_NEAR(width, c.width, 1e-15);
    // No sliver: coinciding edges make one face, not two.
    EXPECT_GT(*std::min_element(mesh.cellWidthY.begin(), mesh.cellWidthY.end()), 1e-6);
  }
}

TEST(BulkMeshAxes, CircleAcrossTheMidpointCapsTheSegment) {
  // A front dot 400 um wide centred in a 500 um cell: its edges at 50 um and 450 um bound one
  // segment, whose midpoint lies in the dot; every cell in it is at most r / res / 3 wide and
  // both halves start alike.
  SettingsClass s;
  Device(s, 2);
  FeatureGeometry dot = Geometry(FeatureGeometry::kFront, FeatureGeometry::kCircle);
  dot.positionX = 0.025;
  dot.sizeX = 0.04;
  dot.sizeY = 0.04;
  s.contactFeatures = {ContactOn(dot)};
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  const double cap = 0.02 / mesh.minCellsPerLayer / 3.0;
  std::vector<double> inside;
  for (std::size_t i = 0; i < mesh.y.size(); ++i) {
    if (mesh.y[i] > 0.005 && mesh.y[i] < 0.045) inside.push_back(mesh.cellWidthY[i]);
  }
  ASSERT_GT(inside.size(), 4u);
  // Node distances within the segment, up to the two cells at its middle that share the rest of
  // each half.
  std::size_t middle = 0;
  while (mesh.y[middle] < 0.025) ++middle;
  for (std::size_t i = 1; i < mesh.y.size(); ++i) {
    if (mesh.y[i - 1] < 0.005 || mesh.y[i] > 0.045 || (i + 3 > middle && i < middle + 3)) continue;
    SCOPED_TRACE(i);
    EXPECT_LE(mesh.y[i] - mesh.y[i - 1], cap * (1.0 + 1e-12));
  }
  EXPECT_DOUBLE_EQ(inside.front(), inside.back());
}

TEST(BulkMeshAxes, FindCircleRadiusAt) {
  SettingsClass s;
  Device(s, 3);
  FeatureGeometry small = Geometry(FeatureGeometry::kFront, FeatureGeometry::kCircle);
  small.positionX = 0.01;
  small.sizeX = 0.002;
  small.repetitionsX = 2;
  small.pitchX = 0.02;
  FeatureGeometry large = small;
  large.sizeX = 0.01;
  large.repetitionsX = 1;
  FeatureGeometry side = Geometry(FeatureGeometry::kEast, FeatureGeometry::kCircle);  // closes Y
  side.sizeX = 1.0;
  FeatureGeometry box = Rectangle(FeatureGeometry::kFront, 0.04, 0.01);
  s.contactFeatures = {ContactOn(small), ContactOn(large), ContactOn(side), ContactOn(box)};
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  struct Case {
    double at;
    bool found;
    double radius;
    const char* why;
  };
  const Case cases[] = {
      {0.0105, true, 0.001, "inside both front circles: the smaller radius"},
      {0.0140, true, 0.005, "inside the larger only"},
      {0.0150, false, 1e30, "the upper edge is outside"},
      {0.0050, true, 0.005, "the lower edge is inside"},
      {0.0305, true, 0.001, "the second repetition"},
      {0.0400, false, 1e30, "a rectangle is no circle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    double radius = 0.0;
    EXPECT_EQ(mesh.FindCircleRadiusAt(c.at, 'Y', radius), c.found);
    EXPECT_DOUBLE_EQ(radius, c.radius);
  }
}

}  // namespace
