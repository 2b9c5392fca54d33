// Where the nodes of the bulk mesh lie: the feature edges along each axis, the cell widths
// allowed at them, the segmentation of every axis between its edges and the node, face and
// control-volume coordinates of the skin, metal and bulk nodes.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/BulkMeshExtent.h"
#include "settings/SettingsClass.h"

namespace {

// How a feature extends along one mesh axis: the depth 'X' is the settings' Z, the mesh's 'Y'
// the settings' X and the mesh's 'Z' the settings' Y.
FeatureExtent ExtentAlong(const FeatureGeometry& g, char axis) {
  return ExtentAlongSettingsAxis(g, axis == 'X' ? 'Z' : axis == 'Y' ? 'X' : 'Y');
}

// The two sides at the ends of an axis close it: a feature on them has no edges along it.
bool ClosesAxis(int plane, char axis) {
  if (axis == 'X') return plane == FeatureGeometry::kFront || plane == FeatureGeometry::kRear;
  if (axis == 'Y') return plane == FeatureGeometry::kEast || plane == FeatureGeometry::kWest;
  return plane == FeatureGeometry::kNorth || plane == FeatureGeometry::kSouth;
}

// The ends of an axis: it runs from its lower side (rear, west, south) to its upper side (front,
// east, north), between the skin nodes of the two.
struct AxisFrame {
  double start = 0.0;
  double end = 0.0;
  double smallest = 0.0;  // cm, smallest cell width
  double largest = 0.0;   // cm, largest node distance
  bool lowerBare = false;
  bool upperBare = false;
};

AxisFrame FrameOf(const BulkMeshClass& mesh, char axis) {
  const SideInfo* lower = &mesh.rear;
  const SideInfo* upper = &mesh.front;
  double extent = mesh.wx;
  AxisFrame frame;
  frame.smallest = mesh.firstCellWidth;
  frame.largest = mesh.maxCellWidth;
  if (axis == 'Y') {
    lower = &mesh.west;
    upper = &mesh.east;
    extent = mesh.wy;
    frame.smallest = mesh.minWidthY;
    frame.largest = mesh.maxWidthY;
  } else if (axis == 'Z') {
    lower = &mesh.south;
    upper = &mesh.north;
    extent = mesh.wz;
    frame.smallest = mesh.minWidthZ;
    frame.largest = mesh.maxWidthZ;
  }
  frame.start = lower->offset + lower->skinDepth;
  frame.end = lower->offset + extent - upper->skinDepth;
  frame.lowerBare = lower->bare;
  frame.upperBare = upper->bare;
  return frame;
}

// The setting whose extent an axis meshes, and the refusal's description of the axis.
const char* ExtentSetting(char axis) {
  return axis == 'X' ? "Domain.Wz" : axis == 'Y' ? "Domain.Wx" : "Domain.Wy";
}

std::string AxisDescription(const BulkMeshClass& mesh, char axis) {
  const double extent = axis == 'X' ? mesh.wx : axis == 'Y' ? mesh.wy : mesh.wz;
  return std::string("the bulk mesh along ") + ExtentSetting(axis) + " (" + MicrometreText(extent) +
         " um with Bulk.Mesh.Quality '" +
         MeshQualitySettings::Name(mesh.settings != nullptr ? mesh.settings->bulkMeshQuality.quality : -1) +
         "')";
}

// The second remedy of a mesh too large, when there is a coarser preset.
std::string CoarserQuality(const BulkMeshClass& mesh) {
  const bool coarsest =
      mesh.settings != nullptr && mesh.settings->bulkMeshQuality.quality == MeshQualitySettings::kCoarse;
  return coarsest ? std::string() : " or choose a coarser Bulk.Mesh.Quality";
}

}  // namespace

bool BulkMeshClass::FindCircleRadiusAt(double xValue, char axis, double& radius) const {
  radius = 1e30;
  bool found = false;
  for (const FeatureGeometry& g : features) {
    if (g.shape != FeatureGeometry::kCircle || ClosesAxis(g.plane, axis)) continue;
    const FeatureExtent along = ExtentAlong(g, axis);
    const double half = along.size / 2.0;
    for (int i = 0; i < along.repetitions; ++i) {
      const double centre = along.position + i * along.pitch;
      if (centre - half <= xValue && xValue < centre + half) {
        radius = std::min(radius, half);
        found = true;
      }
    }
  }
  return found;
}

int BulkMeshClass::NextFeatureEdge(double xValue, char axis, double& next, double& width) const {
  const AxisFrame frame = FrameOf(*this, axis);
  const double tol = tolerance;
  const double res = minCellsPerLayer;
  width = frame.smallest;
  next = frame.end;
  // The nearest edge beyond x; of edges within tol of each other the one tested last, which
  // is that of the lower-numbered feature.
  int edgeFeature = -1;
  for (std::size_t k = features.size(); k-- > 0;) {
    const FeatureGeometry& g = features[k];
    if (ClosesAxis(g.plane, axis) || g.shape == FeatureGeometry::kFull) continue;
    const FeatureExtent along = ExtentAlong(g, axis);
    for (int i = 0; i < along.repetitions; ++i) {
      const double centre = along.position + i * along.pitch;
      for (const double edge : {centre + along.size / 2.0, centre - along.size / 2.0}) {
        if (edge < next + tol && edge > xValue + tol) {
          next = edge;
          edgeFeature = static_cast<int>(k);
        }
      }
    }
  }
  // Enough cells towards the axis end and from a segment starting at coordinate 0.
  if (std::fabs(frame.end - next) > tol) width = std::min(width, (frame.end - next) / res);
  if (std::fabs(xValue) < tol) width = std::min(width, (next - xValue) / res);
  if (edgeFeature < 0) return 0;
  // The other edges of the edge's own plane need `res` cells (three times as many across a
  // circle); edges of other planes take one, two or three cells of the width at the thresholds
  // of MeshSegmentAxis, so that both sides of every edge start with the same cell.
  const FeatureGeometry& k = features[static_cast<std::size_t>(edgeFeature)];
  const auto forEachEdge = [&](auto&& visit) {
    for (std::size_t j = 0; j < features.size(); ++j) {
      const FeatureGeometry& g = features[j];
      if (g.shape == FeatureGeometry::kFull) continue;
      const FeatureExtent along = ExtentAlong(g, axis);
      for (int i = 0; i < along.repetitions; ++i) {
        const double centre = along.position + i * along.pitch;
        for (const double edge : {centre + along.size / 2.0, centre - along.size / 2.0}) {
          if (std::fabs(edge - next) > tol && edge > 0.0 && edge < frame.end) visit(j, g, edge);
        }
      }
    }
  };
  forEachEdge([&](std::size_t j, const FeatureGeometry& g, double edge) {
    if (g.plane != k.plane) return;
    width = std::min(width, std::fabs(next - edge) / res);
    if (static_cast<int>(j) == edgeFeature && k.shape == FeatureGeometry::kCircle)
      width = std::min(width, std::fabs(next - edge) / res / 3.0);
  });
  forEachEdge([&](std::size_t, const FeatureGeometry& g, double edge) {
    if (g.plane == k.plane) return;
    const double m = std::fabs(next - edge) / 2.0;
    if (m < 1.33 * width + tol) {
      width = std::min(width, m);
    } else if (m < 2.5 * width + tol) {
      width = std::min(width, m / 2.0);
    } else if (m < 3.66 * width + tol) {
      width = std::min(width, m / 3.0);
    }
  });
  // A half segment of at most 1.33 widths is one cell as long as the half: the cell at the edge
  // is then narrower or wider than the width, and the face between the two cells at the edge
  // misses it. Such a half gets one cell of the width, or two equal cells; a width reduced for
  // one neighbour can bring another half into that range, so until none is. The neighbours are
  // the other edges and, for the first segment, a lower end that is not mirrored.
  std::vector<double> halves;
  forEachEdge([&](std::size_t, const FeatureGeometry&, double edge) {
    halves.push_back(std::fabs(next - edge) / 2.0);
  });
  if (std::fabs(xValue - frame.start) < tol && !frame.lowerBare) halves.push_back((next - frame.start) / 2.0);
  for (bool changed = true; changed;) {
    changed = false;
    for (const double m : halves) {
      if (m > 1.33 * width + tol || std::fabs(m - width) <= tol || !(m > tol)) continue;
      width = m < width ? m : m / 2.0;
      changed = true;
    }
  }
  return 0;
}

ErrorClass BulkMeshClass::MeshAxis(char axis, std::vector<double>& positions,
                                   std::vector<double>& widths) const {
  ErrorClass result;
  const AxisFrame frame = FrameOf(*this, axis);
  const double s = frame.start;
  const double e = frame.end;
  if (e <= s) return result;
  const double tol = tolerance;
  const double res = minCellsPerLayer;
  const bool userQuality =
      settings != nullptr && settings->bulkMeshQuality.quality == MeshQualitySettings::kUser;
  double a = s;
  double b = frame.smallest;  // first width at a
  bool firstSegment = true;
  // Each segment is estimated before it is placed, so that an axis too long for the machine is
  // refused, naming its extent, before its node vectors exist.
  const auto place = [&](double from, double to, double firstWidth, double largest) {
    ErrorClass placed = CheckNodeCount(static_cast<double>(positions.size()) +
                                           SegmentNodeEstimate(std::fabs(to - from), firstWidth, largest),
                                       AxisDescription(*this, axis),
                                       std::string("reduce ") + ExtentSetting(axis) + CoarserQuality(*this));
    if (!placed.hasErrors) placed.Merge(MeshSegmentAxis(from, to, firstWidth, largest, positions, widths));
    return placed;
  };
  for (;;) {
    double next = 0.0;
    double g = 0.0;  // first width at next
    (void)NextFeatureEdge(a, axis, next, g);
    if (std::fabs(a - s) < tol) a = s;
    if (std::fabs(next - e) < tol) next = e;
    double radius = 0.0;
    if (firstSegment) {
      const double m = (next - s) / res;
      b = std::min(b, m);
      if (FindCircleRadiusAt(s, axis, radius)) b = std::min({b, m, radius / res / 3.0});
      // A bare lower end gets the coarse middle of a segment mirrored about it.
      if (next != e && frame.lowerBare) {
        a = s - (next - s);
        g = std::min(g, b);
      }
    } else if (next == e && frame.upperBare) {
      next = 2.0 * e - a;
    }
    const double mid = (a + next) / 2.0;
    if (a >= s - tol) {
      if (firstSegment && !frame.lowerBare && !userQuality) b = std::min(b, firstCellWidth);
      const double largest = FindCircleRadiusAt(mid, axis, radius) ? radius / res / 3.0 : frame.largest;
      result.Merge(place(a, mid, b, largest));
      if (result.hasErrors) return result;
    }
    if (next <= e + tol) {
      if (next == e && !frame.upperBare && !userQuality) g = std::min(g, firstCellWidth);
      double firstWidth = g;
      double largest = frame.largest;
      if (FindCircleRadiusAt(mid, axis, radius)) {
        // A circle across the midpoint caps the whole segment and starts both halves alike.
        firstWidth = b;
        largest = radius / res / 3.0;
        g = b;
      }
      result.Merge(place(next, mid, firstWidth, largest));
      if (result.hasErrors) return result;
    }
    if (next >= e) break;
    b = g;
    a = next;
    firstSegment = false;
  }
  return result;
}

ErrorClass BulkMeshClass::BuildAxis(char axis) {
  ErrorClass result;
  std::vector<double> bulkPositions;
  std::vector<double> bulkWidths;
  result.Merge(MeshAxis(axis, bulkPositions, bulkWidths));
  if (result.hasErrors) return result;
  const SideInfo& lower = axis == 'X' ? rear : axis == 'Y' ? west : south;
  const SideInfo& upper = axis == 'X' ? front : axis == 'Y' ? east : north;
  const double extent = axis == 'X' ? wx : axis == 'Y' ? wy : wz;
  // Metal nodes only on the depth axis, at the two surfaces.
  const bool lowerMetal = axis == 'X' && sideFlags[kRearMetalNode];
  const bool upperMetal = axis == 'X' && sideFlags[kFrontMetalNode];
  const double base = lower.offset;
  const double top = base + extent;
  const std::size_t bulkCount = bulkPositions.size();
  const std::size_t count = bulkCount + (lowerMetal ? 1 : 0) + (lower.hasSkinNode ? 1 : 0) +
                            (upper.hasSkinNode ? 1 : 0) + (upperMetal ? 1 : 0);
  std::vector<double> coordinates;
  std::vector<double> faces;
  std::vector<double> cells;
  std::vector<double> controls;
  coordinates.reserve(count);
  faces.reserve(count + 1);
  cells.reserve(count);
  controls.reserve(count);
  const auto append = [&](double coordinate, double face, double cell, double control) {
    coordinates.push_back(coordinate);
    faces.push_back(face);
    cells.push_back(cell);
    controls.push_back(control);
  };
  // A metal node has no width and no volume; a skin node is as wide as the skin is deep.
  if (lowerMetal) append(base, base, 0.0, 0.0);
  if (lower.hasSkinNode) append(base + lower.skinDepth / 2.0, base, lower.skinDepth, lower.skinDepth);
  for (std::size_t i = 0; i < bulkCount; ++i) {
    const double before = i > 0 ? bulkPositions[i] - bulkPositions[i - 1] : bulkWidths[i];
    const double after = i + 1 < bulkCount ? bulkPositions[i + 1] - bulkPositions[i] : bulkWidths[i];
    append(bulkPositions[i], bulkPositions[i] - before / 2.0, bulkWidths[i], (before + after) / 2.0);
  }
  if (upper.hasSkinNode)
    append(top - upper.skinDepth / 2.0, top - upper.skinDepth, upper.skinDepth, upper.skinDepth);
  if (upperMetal) append(top, top, 0.0, 0.0);
  faces.push_back(top);
  const int nodes = static_cast<int>(count);
  if (axis == 'X') {
    nx = nodes;
    x = std::move(coordinates);
    xFace = std::move(faces);
    cellWidthX = std::move(cells);
    controlWidthX = std::move(controls);
  } else if (axis == 'Y') {
    ny = nodes;
    y = std::move(coordinates);
    yFace = std::move(faces);
    cellWidthY = std::move(cells);
    controlWidthY = std::move(controls);
  } else {
    nz = nodes;
    z = std::move(coordinates);
    zFace = std::move(faces);
    cellWidthZ = std::move(cells);
    controlWidthZ = std::move(controls);
  }
  return result;
}

// The control widths of every axis must add up to its extent; a gap or an overlap means the
// segmentation lost or doubled a piece of the device.
ErrorClass BulkMeshClass::CheckAxisSums() const {
  ErrorClass result;
  const auto sum = [](const std::vector<double>& values) {
    double total = 0.0;
    for (const double value : values) total += value;
    return total;
  };
  bool consistent = true;
  if (axisMeshed[kAxisZ] && std::fabs(sum(controlWidthZ) - wz) > tolerance) {
    std::cout << "Z" << std::endl;
    consistent = false;
  } else if (axisMeshed[kAxisY] && std::fabs(sum(controlWidthY) - wy) > tolerance) {
    std::cout << "Y" << std::endl;
    consistent = false;
  } else {
    const double total = sum(controlWidthX);
    if (std::fabs(total - wx) > tolerance) {
      std::cout << "Wx = " << wx << " sum = " << total << std::endl;
      consistent = false;
    }
  }
  if (!consistent) result.AddError("(internal meshing bug:) inconsistent inflation");
  return result;
}
