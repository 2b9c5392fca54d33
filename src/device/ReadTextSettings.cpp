// One external transmission group: a global Text(lambda) with its facet angle, or the mark that
// every lumped skin of the side brings its own.

#include <string>

#include "settings/SettingsClass.h"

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
    status.Merge(GetDoubleRecommended(prefix + ".Global.FacetAngle", text.facetAngle, 0.0, 180.0));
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
