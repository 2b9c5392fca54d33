// The domain group: the number of dimensions, the extents of the device and the bulk mesh
// quality. Extents are entered in micrometres and stored in cm.

#include <cstdio>
#include <string>

#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;

// The largest extents that still describe a solar cell (micrometres). The thickest wafers and
// substrates are a few millimetres, the widest cells a fifth of a metre and the widest modules
// about two metres: a device 10 cm thick, or 10 m wide, lies an order of magnitude beyond every
// one of them, where a run only ends, after minutes, in a solve that does not converge or in a
// mesh too large for the memory.
constexpr double kLargestThickness = 1e5;  // 10 cm
// The thinnest device solved (micrometres): a layer of a few nanometres, some ten atomic layers.
// Below it the current-voltage points of a lit cell no longer part, and the least thickness that
// reads as a number (down to a subnormal one) would reach the solver as a device of no volume.
constexpr double kSmallestThickness = 0.005;  // 5 nm
constexpr double kLargestWidth = 1e7;         // 10 m

std::string ShortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// One extent with its recommended range (micrometres), stored in cm. The range only warns, but
// an extent of zero or below is no device at all, and the meshes would divide by it; an extent
// below `smallest` (`smallestText`; 0 for none) is thinner than the models solve, and one beyond
// `largest` (`largestText` in words) is no solar cell.
ErrorClass ReadExtent(const SettingsClass& s, const std::string& key, double lower, double upper,
                      double smallest, const char* smallestText, double largest, const char* largestText,
                      double& out) {
  double value = 0.0;
  ErrorClass status = s.GetDoubleRecommended(key, value, lower, upper);
  if (status.hasErrors) return status;
  if (!(value > 0.0)) {
    status.AddError(key + " must be greater than zero");
    return status;
  }
  if (value < smallest) {
    status.ClearWarnings();
    status.AddError(key + " = " + ShortNumber(value) + " um is less than " + ShortNumber(smallest) + " um (" +
                    smallestText + "), thinner than any layer the device models solve; " +
                    "the recommended range is " + ShortNumber(lower) + " to " + ShortNumber(upper) + " um");
    return status;
  }
  if (!(value <= largest)) {
    status.ClearWarnings();
    status.AddError(key + " = " + ShortNumber(value) + " um is more than " + ShortNumber(largest) + " um (" +
                    largestText +
                    "), far beyond any solar cell: the device models have no meaning at that size; " +
                    "the recommended range is " + ShortNumber(lower) + " to " + ShortNumber(upper) + " um");
    return status;
  }
  out = value * kCmPerMicrometre;
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadDomain() {
  ErrorClass status;
  // A skin is simulated along its depth only; its extents come from the skin feature.
  if (deviceType == SolverSettings::kSemiconductorSkin) {
    dimensions = 1;
    return status;
  }
  int count = 0;
  status.Merge(GetIntInRange("Domain.Dimensions", count, 1, 3));
  if (status.hasErrors) return status;
  dimensions = count;
  status.Merge(ReadExtent(*this, "Domain.Wz", 0.01, 1000.0, kSmallestThickness, "5 nm", kLargestThickness,
                          "10 cm", wz));
  if (status.hasErrors) return status;
  if (dimensions > 1) {
    status.Merge(ReadExtent(*this, "Domain.Wx", 10.0, 200000.0, 0.0, "", kLargestWidth, "10 m", wx));
    if (status.hasErrors) return status;
  }
  if (dimensions == 3) {
    status.Merge(ReadExtent(*this, "Domain.Wy", 10.0, 200000.0, 0.0, "", kLargestWidth, "10 m", wy));
    if (status.hasErrors) return status;
  }
  status.Merge(ReadMeshQuality("Bulk.Mesh", bulkMeshQuality, dimensions));
  return status;
}
