// The domain group: the number of dimensions, the extents of the device and the bulk mesh
// quality. Extents are entered in micrometres and stored in cm.

#include <string>

#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;

// One extent with its recommended range (micrometres), stored in cm. The range only warns, but
// an extent of zero or below is no device at all, and the meshes would divide by it.
ErrorClass ReadExtent(const SettingsClass& s, const std::string& key, double lower, double upper,
                      double& out) {
  double value = 0.0;
  ErrorClass status = s.GetDoubleRecommended(key, value, lower, upper);
  if (status.hasErrors) return status;
  if (!(value > 0.0)) {
    status.AddError(key + " must be greater than zero");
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
  status.Merge(ReadExtent(*this, "Domain.Wz", 0.01, 1000.0, wz));
  if (status.hasErrors) return status;
  if (dimensions > 1) {
    status.Merge(ReadExtent(*this, "Domain.Wx", 10.0, 200000.0, wx));
    if (status.hasErrors) return status;
  }
  if (dimensions == 3) {
    status.Merge(ReadExtent(*this, "Domain.Wy", 10.0, 200000.0, wy));
    if (status.hasErrors) return status;
  }
  status.Merge(ReadMeshQuality("Bulk.Mesh", bulkMeshQuality, dimensions));
  return status;
}
