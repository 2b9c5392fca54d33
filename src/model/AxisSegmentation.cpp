// Segmentation of one interval of a mesh axis, shared by the bulk and the detailed meshes, its
// node estimate and the node limit, and the check of user tables against negative values.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "model/MeshClass.h"
#include "settings/ProfileInput.h"

ErrorClass MeshClass::MeshSegmentAxis(double start, double end, double firstWidth, double maxWidth,
                                      std::vector<double>& positions, std::vector<double>& widths) const {
  ErrorClass result;
  // A first or largest width that is not positive, or cells that shrink, would never reach the
  // end of the interval.
  if (!(firstWidth > 0.0) || !(maxWidth > 0.0) || !(inflation >= 1.0)) {
    result.AddError(
        "internal: MeshSegmentAxis needs positive first and largest widths and an inflation of at "
        "least 1");
    return result;
  }
  const double length = std::fabs(end - start);
  const double e = firstWidth;
  const double f = inflation;
  const double t = tolerance;
  // Node positions and widths measured from `start`.
  std::vector<double> p;
  std::vector<double> w;
  if (length <= 1.33 * e + t) {
    p = {length / 2.0};
    w = {length};
  } else if (length <= 2.5 * e + t) {
    p = {e / 2.0, e + (length - e) / 2.0};
    w = {e, length - e};
  } else if (length <= 3.66 * e + t) {
    const double h = (length - e) / 2.0;
    p = {e / 2.0, e + h / 2.0, e + 1.5 * h};
    w = {e, h, h};
  } else {
    // The callers name the settings behind a mesh too large; this is the last guard before the
    // loop would exhaust the memory.
    result.Merge(
        CheckNodeCount(static_cast<double>(positions.size()) + SegmentNodeEstimate(length, e, maxWidth),
                       "an axis of the mesh", "coarsen the mesh"));
    if (result.hasErrors) return result;
    // Node distances grow by f up to maxWidth; a cell is as wide as twice the distance to the
    // node before it less that node's width, so widths grow geometrically as well.
    p = {e / 2.0};
    w = {e};
    double step = (e + std::min(e * f, maxWidth)) / 2.0;
    while (length - w.back() / 2.0 > p.back() + w.back() / 2.0) {
      const double previousPosition = p.back();
      const double previousWidth = w.back();
      const double position = previousPosition + step;
      const double width = 2.0 * step - previousWidth;
      if (std::max(f * e, width) > length - (position + width / 2.0)) {
        // Too little room behind the new cell: the rest behind the previous cell becomes two
        // equal cells, the last of which ends at the end of the interval.
        const double half = (length - previousPosition - previousWidth / 2.0) / 2.0;
        const double first = previousPosition + previousWidth / 2.0 + half / 2.0;
        p.push_back(first);
        w.push_back(half);
        p.push_back(first + half);
        w.push_back(half);
        step = half;
      } else {
        p.push_back(position);
        w.push_back(width);
      }
      step = std::min(f * step, maxWidth);
    }
  }
  if (start > end) {
    for (std::size_t i = p.size(); i-- > 0;) {
      positions.push_back(start - p[i]);
      widths.push_back(w[i]);
    }
  } else {
    for (std::size_t i = 0; i < p.size(); ++i) {
      positions.push_back(start + p[i]);
      widths.push_back(w[i]);
    }
  }
  return result;
}

double MeshClass::SegmentNodeEstimate(double length, double firstWidth, double maxWidth) const {
  if (!(firstWidth > 0.0) || !(maxWidth > 0.0) || !(length >= 0.0)) return 0.0;
  if (!std::isfinite(length)) return HUGE_VAL;
  // The loop of MeshSegmentAxis advances by steps that start at (e + min(e f, M)) / 2 and grow by
  // f up to M: n steps of geometric growth cover s0 (f^n - 1) / (f - 1), the rest takes steps of
  // M. Four nodes more cover the split of the last cells and the rounding.
  const double f = inflation;
  const double s0 = (firstWidth + std::min(firstWidth * f, maxWidth)) / 2.0;
  constexpr double kSlack = 4.0;
  // The first cell keeps its width; every step behind it is M.
  if (s0 >= maxWidth) return std::max(0.0, length - firstWidth) / maxWidth + 1.0 + kSlack;
  if (!(f > 1.0 + 1e-12)) return length / s0 + kSlack;
  const double growthSteps = std::log(maxWidth / s0) / std::log(f);
  const double growthLength = (maxWidth - s0) / (f - 1.0);
  if (length <= growthLength) return std::log1p(length * (f - 1.0) / s0) / std::log(f) + kSlack;
  return growthSteps + (length - growthLength) / maxWidth + kSlack;
}

ErrorClass MeshClass::CheckNodeCount(double count, const std::string& what, const std::string& remedy) const {
  ErrorClass result;
  if (nodeLimit.Exceeded(count)) {
    result.AddError(what + " would need " + NodeCountText(count) + " nodes" + nodeLimit.MemoryNeeded(count) +
                    ", more than " + nodeLimit.Describe() + "; " + remedy);
  }
  return result;
}

ErrorClass MeshClass::ValidateProfileData(const ProfileInput& profile, const std::string& name) {
  ErrorClass result;
  if (profile.type != ProfileInput::kXY && profile.type != ProfileInput::kFile) return result;
  // Only as many Y values as there are X values are data points; a shorter Y list is read no
  // further than its end.
  const std::size_t count = std::min(profile.x.size(), profile.y.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (profile.y[i] < 0.0) {
      result.AddError("negative values detected in user-provided data for " + name);
      return result;
    }
  }
  return result;
}
