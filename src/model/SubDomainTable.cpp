/*
 * Validates the sub-domain lists in stages and works out the device's lateral area from the same
 * settings, changing nothing in them. The stages run from the count and list sizes to the names,
 * the reference index and finally the geometry and weights. The first failure returns at once, so
 * a caller gets at most one message. The order matters: the later loops index names, weights and
 * insets with one shared position, which the size stage has to confirm first.
 */
#include "model/SubDomainTable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "model/MeshNodeLimit.h"
#include "settings/FeatureGeometry.h"
#include "settings/SettingsClass.h"

namespace {

// The weights are sums of a few products of lengths: they meet 1 to rounding.
constexpr double kWeightSumTolerance = 1e-9;

// Prints up to six significant digits and switches to an exponent for small values: a weight of
// -1e-9 reads "-1e-09", where std::to_string would show "-0.000000".
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// One lateral or depth axis of a sub-domain: the domain's extent and the two sides' insets.
struct AxisOfSubDomain {
  // The three text pointers refer to string literals, so the struct owns nothing and copies
  // freely.
  const char* extentSetting;
  double extent;  // cm
  int lowerSide;  // FeatureGeometry plane code, the index into domainSideOffsets
  int upperSide;
  const char* lowerName;
  const char* upperName;
};

}  // namespace

// A 2D device with wx = 0.1 cm gives 0.1 x 1 = 0.1 cm2 and a 1D device gives 1 cm2, whatever its
// unused extents hold.
double DeviceLateralArea(const SettingsClass& settings) {
  const double wx = settings.dimensions >= 2 ? settings.wx : 1.0;
  const double wy = settings.dimensions >= 3 ? settings.wy : 1.0;
  return wx * wy;
}

ErrorClass CheckSubDomainTable(const SettingsClass& settings) {
  ErrorClass status;
  if (!settings.multiDomain) return status;
  const int count = settings.subDomainCount;
  if (count < 1) {
    status.AddError("internal: a multi-domain device needs at least one sub-domain, SubDomainCount is " +
                    std::to_string(count));
    return status;
  }
  // The count is at least 1 here; a negative one would have become a huge unsigned size.
  const auto size = static_cast<std::size_t>(count);
  bool listsMatch = settings.subDomainNames.size() == size && settings.subDomainWeights.size() == size;
  for (const std::vector<double>& insets : settings.domainSideOffsets)
    listsMatch = listsMatch && insets.size() == size;
  if (!listsMatch) {
    status.AddError(
        "internal: the sub-domain names, weights and side insets must hold one entry per sub-domain (" +
        std::to_string(count) + ")");
    return status;
  }
  // The names become group names of the results file.
  for (std::size_t i = 0; i < size; ++i) {
    const std::string& name = settings.subDomainNames[i];
    // Searches only the names before this one, so the second of two equal names is the one
    // reported; for i = 0 the range is empty and nothing counts as repeated.
    const bool repeated =
        std::find(settings.subDomainNames.begin(), settings.subDomainNames.begin() + static_cast<long>(i),
                  name) != settings.subDomainNames.begin() + static_cast<long>(i);
    if (name.empty() || name.find('/') != std::string::npos || repeated) {
      status.AddError("internal: the sub-domain name '" + name +
                      "' can not name a group of the results file");
      return status;
    }
  }
  const int reference = settings.edgeLossReferenceDomain;
  if (reference != -1 && (reference < 0 || reference >= count)) {
    status.AddError("internal: EdgeLossReferenceDomain " + std::to_string(reference) +
                    " names no sub-domain (0 to " + std::to_string(count - 1) + ", or -1 for none)");
    return status;
  }

  // The depth axis always; the lateral axes of the device's dimension.
  std::vector<AxisOfSubDomain> axes = {
      {"Domain.Wz", settings.wz, FeatureGeometry::kRear, FeatureGeometry::kFront, "rear", "front"}};
  if (settings.dimensions >= 2)
    axes.push_back(
        {"Domain.Wx", settings.wx, FeatureGeometry::kWest, FeatureGeometry::kEast, "west", "east"});
  if (settings.dimensions >= 3)
    axes.push_back(
        {"Domain.Wy", settings.wy, FeatureGeometry::kSouth, FeatureGeometry::kNorth, "south", "north"});

  double sum = 0.0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::string& name = settings.subDomainNames[i];
    const double weight = settings.subDomainWeights[i];
    // A negative weight (or NaN) means the sub-domains overlap: the edges take more than the cell.
    if (!(weight >= 0.0)) {
      status.AddError("sub-domain '" + name + "' has the weight " + NumberText(weight) +
                      " (SubDomainWeights), below 0: the edge distances are too wide for the cell size");
      return status;
    }
    sum += weight;
    for (const AxisOfSubDomain& axis : axes) {
      const double lower = settings.domainSideOffsets[static_cast<std::size_t>(axis.lowerSide)][i];
      const double upper = settings.domainSideOffsets[static_cast<std::size_t>(axis.upperSide)][i];
      // Written as a negated condition so that a NaN inset or extent is refused too. Insets that
      // just meet also fail: 0.5 - 0.25 - 0.25 leaves 0, which is not above 0.
      if (!(lower >= 0.0 && upper >= 0.0 && axis.extent - lower - upper > 0.0)) {
        status.AddError("sub-domain '" + name + "' is empty along " + axis.extentSetting + " (" +
                        MicrometreText(axis.extent) + " um): its " + axis.lowerName + " inset " +
                        MicrometreText(lower) + " um and " + axis.upperName + " inset " +
                        MicrometreText(upper) +
                        " um leave no width; the edge distances are too wide for the cell size");
        return status;
      }
    }
  }
  // NaN and negative weights have returned already; an infinite weight gets this far and fails
  // here, since its difference from 1 is not within the tolerance.
  if (!(std::fabs(sum - 1.0) <= kWeightSumTolerance)) {
    status.AddError("internal: the sub-domain weights sum to " + NumberText(sum) + ", not 1");
  }
  return status;
}
