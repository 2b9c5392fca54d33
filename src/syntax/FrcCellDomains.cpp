// The domain types of the front and rear contact full cell: the symmetry planes of a half or a
// quarter cell, and the sub-domains of a "multi-domain" cell, whose area-weighted results stand
// for the whole cell.

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "settings/SettingsClass.h"
#include "syntax/FrcCellStages.h"

namespace {

constexpr double kCm = 1e-4;  // cm per micrometre

// The greatest common divisor of the line counts below which the inner domain would be almost
// the whole cell and the approximation pointless.
constexpr int kLeastCommonDivisor = 4;

bool HalfOrQuarter(const std::string& type) { return type == "half-symmetry" || type == "quarter-symmetry"; }

std::string Format(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Insets of one sub-domain in micrometres, in the order east, west, north, south.
struct Insets {
  double east;
  double west;
  double north;
  double south;
};

}  // namespace

void ApplyFrcSymmetryEdges(const FrcCellValues& cell, bool rearFullSkin, SkinFeatureSettings& skin,
                           FrcEdgeMismatch& mismatch) {
  LumpedSkinElectricalSettings& l = skin.lumped;
  const bool quarter = cell.domainType == "quarter-symmetry";
  if (!rearFullSkin) {
    // A mirror plane has no edge to recombine at.
    if (HalfOrQuarter(cell.domainType)) l.eastEdgeJ02 = 0.0;
    if (quarter) l.northEdgeJ02 = 0.0;
    return;
  }
  if (HalfOrQuarter(cell.domainType)) {
    if (l.eastEdgeJ02 != l.westEdgeJ02) mismatch.eastWest = true;
    l.eastEdgeJ02 = 0.0;
  }
  if (quarter) {
    if (l.northEdgeJ02 != l.southEdgeJ02) mismatch.northSouth = true;
    l.northEdgeJ02 = 0.0;
  }
  if (cell.domainType == "multi-domain") {
    if (l.eastEdgeJ02 != l.westEdgeJ02) mismatch.eastWest = true;
    if (!cell.shingled && l.northEdgeJ02 != l.southEdgeJ02) mismatch.northSouth = true;
  }
}

ErrorClass CheckFrcSymmetry(const FrcCellValues& cell, const FrcEdgeMismatch& mismatch) {
  ErrorClass status;
  const std::string& type = cell.domainType;
  const bool multi = type == "multi-domain";
  if ((type == "quarter-symmetry" || (multi && !cell.shingled)) &&
      (cell.northEdgeSkin != cell.southEdgeSkin || mismatch.northSouth)) {
    status.AddError(
        "north- and south-edge recombination properties must be equal due to symmtery assumed by the '" +
        type + "' domain type");
    return status;
  }
  if ((HalfOrQuarter(type) || multi) && (cell.eastEdgeSkin != cell.westEdgeSkin || mismatch.eastWest)) {
    status.AddError(
        "east- and west-edge recombination properties must be equal due to symmtery assumed by the '" + type +
        "' domain type");
    return status;
  }
  return status;
}

ErrorClass SetFrcSubDomains(SettingsClass& s, const FrcCellValues& cell) {
  ErrorClass status;
  const double cx = cell.cellSizeX;
  const double cy = cell.cellSizeY;
  const double ex = cell.front.edgeDistanceX;
  const int nf = cell.front.HasLocalContacts() ? cell.front.contactCountX : 1;
  const int nr = cell.rear.HasLocalContacts() ? cell.rear.contactCountX : 1;
  const double bp = cell.busbarPitch;
  s.multiDomain = true;

  // Half period W of the pattern both sides share, and the step X0 by which the edge domain grows.
  double w = 0.0;
  double x0 = 0.0;
  if (nf == 1) {
    w = x0 = cell.rear.contactPitch;
  } else if (nr == 1) {
    w = x0 = cell.front.contactPitch;
  } else {
    if (cell.front.edgeDistanceX != cell.rear.edgeDistanceX) {
      status.AddError(
          "multi-domain modeling with both-side H-pattern metallization only works if 'FrontEdgeDistanceX' "
          "and "
          "'RearEdgeDistanceX' are equal");
      return status;
    }
    const int g = GreatestCommonDivisor(nf - 1, nr - 1);
    if (g < kLeastCommonDivisor) {
      status.AddError(
          "multi-domain modeling is only sensible for non-odd front and rear contact numbers, i.e. having a "
          "reasonable large greatest common divisor of Nfront-1 and Nrear-1: (slightly) adjust front and "
          "rear "
          "contact numbers");
      return status;
    }
    w = (cx - 2.0 * ex) / g / 2.0;
    x0 = (g == nf - 1 || g == nr - 1) ? 2.0 * w : w;
  }
  if (!(w > 0.0) || !(x0 > 0.0)) {
    status.AddError(
        "multi-domain modeling needs more than one contact line on the front or the rear side: set "
        "FrontContactNumber or RearContactNumber to 2 or more");
    return status;
  }
  // The edge distance plus as many whole steps as cover it.
  const double e = ex + x0 * std::ceil(ex / x0);

  const int count = cell.shingled ? 2 : 3;
  std::array<Insets, 3> insets{};
  std::array<double, 3> weights{};
  if (cell.shingled) {
    s.subDomainNames = {"inner_domain", "edge_domain"};
    insets[0] = {cx / 2.0, cx / 2.0 - w, 0.0, 0.0};
    insets[1] = {cx - e, 0.0, 0.0, 0.0};
    weights[0] = 1.0 - e / (cx / 2.0);
    weights[1] = e / (cx / 2.0);
    s.edgeLossReferenceDomain = -1;
  } else {
    s.subDomainNames = {"inner_domain", "edge_domain_1", "edge_domain_2"};
    insets[0] = {cx / 2.0, cx / 2.0 - w, cy / 2.0, cy / 2.0 - bp / 2.0};
    insets[1] = {cx - e, 0.0, cy / 2.0, cy / 2.0 - bp / 2.0};
    insets[2] = {cx / 2.0, cx / 2.0 - w, cy - bp / 2.0, 0.0};
    // Shares of the quarter cell: the edge strip along Y, the strip along X, and their corner
    // shared half and half.
    const double quarterArea = (cx / 2.0) * (cy / 2.0);
    const double corner = (bp / 2.0) * e / 2.0;
    const double w1 = ((cy / 2.0 - bp / 2.0) * e + corner) / quarterArea;
    const double w2 = ((cx / 2.0 - e) * (bp / 2.0) + corner) / quarterArea;
    weights = {1.0 - w1 - w2, w1, w2};
    s.edgeLossReferenceDomain = 0;
  }

  // A wide edge distance or few lines push the edge domain past the cell's centre: a sub-domain
  // would reach outside the cell, vanish, or count with a negative share of its area.
  for (int k = 0; k < count; ++k) {
    const Insets& in = insets[static_cast<std::size_t>(k)];
    const double spanX = cx - in.east - in.west;
    const double spanY = cy - in.north - in.south;
    const double weight = weights[static_cast<std::size_t>(k)];
    if (in.east < 0.0 || in.west < 0.0 || in.north < 0.0 || in.south < 0.0 || !(spanX > 0.0) ||
        !(spanY > 0.0) || !(weight >= 0.0)) {
      status.AddError(
          "multi-domain modeling: the sub-domain '" + s.subDomainNames[static_cast<std::size_t>(k)] +
          "' is empty or has a negative area weight (" + Format(weight) + "): its edge width of " +
          Format(e) + " um (FrontEdgeDistanceX and whole contact steps) and half busbar pitch of " +
          Format(bp / 2.0) + " um must stay within half the cell (CellSizeX " + Format(cx) +
          " um, CellSizeY " + Format(cy) + " um); reduce FrontEdgeDistanceX or the line spacing");
      return status;
    }
  }

  s.subDomainCount = count;
  s.subDomainWeights.assign(weights.begin(), weights.begin() + count);
  for (std::vector<double>& side : s.domainSideOffsets) side.assign(static_cast<std::size_t>(count), 0.0);
  // Side order of the offsets: front, rear, east, west, north, south.
  for (int k = 0; k < count; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    s.domainSideOffsets[2][i] = insets[i].east * kCm;
    s.domainSideOffsets[3][i] = insets[i].west * kCm;
    s.domainSideOffsets[4][i] = insets[i].north * kCm;
    s.domainSideOffsets[5][i] = insets[i].south * kCm;
  }
  return status;
}
