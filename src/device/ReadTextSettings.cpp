// One external transmission group: a global Text(lambda) with its facet angle, or the mark that
// every lumped skin of the side brings its own.

#include <cmath>
#include <cstdio>
#include <string>

#include "settings/SettingsClass.h"

namespace {

// Degrees. The facet angle is the tilt of the texture's facets against the cell's plane: beyond
// a right angle a facet would face into the cell, and the refracted ray would run backwards.
constexpr double kLargestFacetAngle = 90.0;

}  // namespace

ErrorClass SettingsClass::ReadFacetAngle(const std::string& key, double& out) const {
  double angle = 0.0;
  ErrorClass status = GetDouble(key, angle);
  if (status.hasErrors) return status;
  status.Merge(CheckFacetAngle(key, angle));
  if (!status.hasErrors) out = angle;
  return status;
}

ErrorClass SettingsClass::CheckFacetAngle(const std::string& what, double angle) {
  ErrorClass status;
  if (!(angle >= 0.0 && angle <= kLargestFacetAngle)) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", angle);
    status.AddError(what + " = " + text +
                    " degrees is not a facet angle: the tilt of a texture's facets against the cell's plane "
                    "lies from 0 to 90 degrees");
  }
  return status;
}

ErrorClass SettingsClass::ReadTextSettings(TextSettings& text, std::string prefix) {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  const std::string typeKey = prefix + ".Type";
  std::string type;
  status.Merge(GetString(typeKey, type));
  if (status.hasErrors) return status;
  if (type == "global-lumped") {
    text.type = TextSettings::kGlobalLumped;
    status.Merge(ReadProfile(text.global, prefix + ".Global"));
    if (status.hasErrors) return status;
    status.Merge(CheckProfileRange(text.global, prefix + ".Global", 0.0, 1.0, "a transmission"));
    if (status.hasErrors) return status;
    status.Merge(ReadFacetAngle(prefix + ".Global.FacetAngle", text.facetAngle));
  } else if (type == "local-lumped") {
    text.type = TextSettings::kLocalLumped;
  } else if (type == "local-raytracing") {
    text.type = TextSettings::kLocalRaytracing;
    status.AddError("ray tracing is not yet implemented");
  } else {
    status.AddError("invalid setting '" + type + "' for " + typeKey);
  }
  return status;
}
