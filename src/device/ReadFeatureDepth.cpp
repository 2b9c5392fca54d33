// The depth of a feature below its side: chosen by the meshes ("auto", also when no depth type is
// given) or given by the user in micrometres and stored in cm.

#include <string>

#include "settings/SettingsClass.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;
constexpr double kMaxUserDepth = 20.0;  // um, recommended upper bound

}  // namespace

ErrorClass SettingsClass::ReadFeatureDepth(std::string prefix, FeatureGeometry& geometry) const {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  const std::string typeKey = prefix + "DepthType";
  if (!IsSet(typeKey)) {
    geometry.depthType = FeatureGeometry::kAutoDepth;
    return status;
  }
  std::string text;
  status.Merge(GetString(typeKey, text));
  if (status.hasErrors) return status;
  if (text == "auto") {
    geometry.depthType = FeatureGeometry::kAutoDepth;
  } else if (text == "user") {
    double depth = 0.0;  // um
    status.Merge(GetDoubleRecommended(prefix + "DepthUser", depth, 0.0, kMaxUserDepth));
    if (status.hasErrors) return status;
    geometry.depthType = FeatureGeometry::kUserDepth;
    geometry.depthUser = depth * kCmPerMicrometre;
  } else {
    status.AddError("invalid setting '" + text + "' for " + typeKey);
  }
  return status;
}
