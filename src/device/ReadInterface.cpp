// One interface between two layers of a detailed skin: whether it is active, how current
// crosses it and how carriers recombine on its two sides.

#include <string>

#include "device/SurfaceSettings.h"
#include "settings/SettingsClass.h"

ErrorClass SettingsClass::ReadInterface(std::string prefix, SurfaceSettings& surface) {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  status.Merge(GetBool(prefix + ".Enable", surface.enable));
  if (status.hasErrors || !surface.enable) return status;

  // Both readers apply the alias once more to the resolved prefix.
  status.Merge(ReadContactTransportModel(prefix, surface));
  if (status.hasErrors) return status;
  status.Merge(ReadSurfaceRecombination(prefix, surface, false));
  return status;
}
