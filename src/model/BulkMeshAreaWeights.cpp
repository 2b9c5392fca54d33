// How much of the front and rear surfaces each boundary element stands for. An element carries
// the features found at its node over its whole control rectangle; where a feature edge crosses
// that rectangle (a circle on a rectangular grid), the features' areas on the mesh would differ
// from their geometric areas by an amount that changes sign from one mesh to the next. Each
// combination of features therefore gets the weight that makes the area its elements stand for
// equal to the area it covers, measured by sampling the crossed rectangles.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/BulkMeshExtent.h"
#include "settings/SettingsClass.h"

namespace {

// Samples per axis of a control rectangle that a feature edge crosses: the sampled area of a
// curved edge is then off by far less than the share of one cell.
constexpr int kSamplesPerAxis = 24;

// The features of a surface element whose properties are per area: its skin (recombination,
// vertical resistivity), its contact and its pad (contact resistivities).
using FeatureKey = std::array<int, 3>;

struct AreaTally {
  double nodeArea = 0.0;     // cm2, control areas of the elements that carry the combination
  double coveredArea = 0.0;  // cm2, area the combination covers
};

// The range of repetitions [low, high] whose centres may lie in [from, to], so that a grid of
// many shapes is not searched whole for every element; false when none can.
bool RepetitionsNear(const FeatureExtent& along, double from, double to, int& low, int& high) {
  low = 0;
  high = along.repetitions - 1;
  if (high < 0) return false;
  if (along.pitch == 0.0 || high == 0) return true;
  double a = (from - along.position) / along.pitch;
  double b = (to - along.position) / along.pitch;
  if (a > b) std::swap(a, b);
  // One repetition of slack on each side keeps rounding from losing a shape; clamped before the
  // conversion, which a far range would overflow.
  const double last = static_cast<double>(high);
  if (!(std::floor(a) - 1.0 <= last) || !(std::ceil(b) + 1.0 >= 0.0)) return false;
  low = static_cast<int>(std::max(0.0, std::floor(a) - 1.0));
  high = static_cast<int>(std::min(last, std::ceil(b) + 1.0));
  return low <= high;
}

// Whether the rectangle [u0, u1] x [v0, v1] meets the box around some circle of a skin, contact
// or pad feature on the side: only there can an edge cross the rectangle between mesh lines.
template <typename Feature>
bool MeetsCircle(const std::vector<Feature>& kind, int side, double u0, double u1, double v0, double v1) {
  for (const Feature& feature : kind) {
    const FeatureGeometry& g = feature.geometry;
    if (g.plane != side || g.shape != FeatureGeometry::kCircle) continue;
    const FeatureExtent first = ExtentAlongSettingsAxis(g, 'X');
    const FeatureExtent second = ExtentAlongSettingsAxis(g, 'Y');
    const double radius = first.size / 2.0;
    int iLow = 0;
    int iHigh = 0;
    int jLow = 0;
    int jHigh = 0;
    if (!RepetitionsNear(first, u0 - radius, u1 + radius, iLow, iHigh) ||
        !RepetitionsNear(second, v0 - radius, v1 + radius, jLow, jHigh))
      continue;
    for (int i = iLow; i <= iHigh; ++i) {
      const double cu = first.position + i * first.pitch;
      if (cu + radius < u0 || cu - radius > u1) continue;
      for (int j = jLow; j <= jHigh; ++j) {
        const double cv = second.position + j * second.pitch;
        if (cv + radius >= v0 && cv - radius <= v1) return true;
      }
    }
  }
  return false;
}

}  // namespace

void BulkMeshClass::AssignAreaWeights() {
  if (settings == nullptr) return;
  for (const int sideCode : {FeatureGeometry::kFront, FeatureGeometry::kRear}) {
    SideInfo& side = Side(sideCode);
    if (side.plane.Rows() != nz || side.plane.RowLength() != ny) continue;
    const auto keyAt = [&](double u, double v) {
      int skin = -1;
      int contact = -1;
      int metal = -1;
      int pad = -1;
      FindFeatureAt(sideCode, u, v, skin, contact, metal, pad);
      return FeatureKey{skin, contact, pad};
    };
    // An axis that is not meshed has one node, and the features are found at its coordinate.
    const int samplesY = axisMeshed[kAxisY] ? kSamplesPerAxis : 1;
    const int samplesZ = axisMeshed[kAxisZ] ? kSamplesPerAxis : 1;
    std::map<FeatureKey, AreaTally> tallies;
    for (int iz = 0; iz < nz; ++iz) {
      const auto uz = static_cast<std::size_t>(iz);
      for (int iy = 0; iy < ny; ++iy) {
        const auto uy = static_cast<std::size_t>(iy);
        const BoundaryElement& element = side.plane[iz][iy];
        const FeatureKey own{element.skin, element.contact, element.pad};
        const double area = controlWidthY[uy] * controlWidthZ[uz];
        tallies[own].nodeArea += area;
        const double y0 = yFace[uy];
        const double z0 = zFace[uz];
        const double dy = controlWidthY[uy] / samplesY;
        const double dz = controlWidthZ[uz] / samplesZ;
        const auto sampleY = [&](int i) { return samplesY > 1 ? y0 + (i + 0.5) * dy : y[uy]; };
        const auto sampleZ = [&](int j) { return samplesZ > 1 ? z0 + (j + 0.5) * dz : z[uz]; };
        // A rectangle whose corner samples all carry the node's features lies inside them, unless
        // a circle bulges into it between those samples.
        bool uniform = !MeetsCircle(settings->skinFeatures, sideCode, y0, y0 + controlWidthY[uy], z0,
                                    z0 + controlWidthZ[uz]) &&
                       !MeetsCircle(settings->contactFeatures, sideCode, y0, y0 + controlWidthY[uy], z0,
                                    z0 + controlWidthZ[uz]) &&
                       !MeetsCircle(settings->padFeatures, sideCode, y0, y0 + controlWidthY[uy], z0,
                                    z0 + controlWidthZ[uz]);
        for (const int i : {0, samplesY - 1}) {
          for (const int j : {0, samplesZ - 1}) uniform = uniform && keyAt(sampleY(i), sampleZ(j)) == own;
        }
        if (uniform) {
          tallies[own].coveredArea += area;
          continue;
        }
        // Counted first, so that a rectangle all of whose samples agree adds exactly its area.
        std::map<FeatureKey, int> counts;
        for (int i = 0; i < samplesY; ++i) {
          for (int j = 0; j < samplesZ; ++j) ++counts[keyAt(sampleY(i), sampleZ(j))];
        }
        const double samples = static_cast<double>(samplesY) * samplesZ;
        for (const auto& [key, count] : counts) tallies[key].coveredArea += area * (count / samples);
      }
    }
    // A combination that covers some area but no node has nothing to carry it; the elements of
    // the others keep their weights.
    for (int iz = 0; iz < nz; ++iz) {
      for (int iy = 0; iy < ny; ++iy) {
        BoundaryElement& element = side.plane[iz][iy];
        const AreaTally& tally = tallies[FeatureKey{element.skin, element.contact, element.pad}];
        element.areaWeight = tally.nodeArea > 0.0 ? tally.coveredArea / tally.nodeArea : 1.0;
      }
    }
  }
}

double BulkMeshClass::FeatureAreaOnMesh(int side, int kind, int index) const {
  if (side != FeatureGeometry::kFront && side != FeatureGeometry::kRear) return 0.0;
  const SideInfo& info = Side(side);
  double total = 0.0;
  for (int iz = 0; iz < info.plane.Rows() && iz < nz; ++iz) {
    for (int iy = 0; iy < info.plane.RowLength() && iy < ny; ++iy) {
      const BoundaryElement& element = info.plane[iz][iy];
      const int found = kind == kSkinKind      ? element.skin
                        : kind == kContactKind ? element.contact
                                               : element.pad;
      if (found != index) continue;
      total += element.areaWeight * controlWidthY[static_cast<std::size_t>(iy)] *
               controlWidthZ[static_cast<std::size_t>(iz)];
    }
  }
  return total;
}
