// Carrier trapping in one layer: whether it is modelled, the trap density and the rates.

#include <string>
#include <utility>

#include "device/TrappingSettings.h"
#include "settings/SettingsClass.h"

ErrorClass SettingsClass::ReadTrapping(std::string prefix, TrappingSettings& trapping) const {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  // A group without ".Enable" has no trapping.
  status.Merge(GetBoolOptional(prefix + ".Enable", trapping.enable, false));
  if (status.hasErrors || !trapping.enable) return status;

  for (const auto& [suffix, field] : {std::pair<const char*, double*>{".Ntrap", &trapping.Ntrap},
                                      std::pair<const char*, double*>{".Rpop", &trapping.Rpop},
                                      std::pair<const char*, double*>{".Rdep", &trapping.Rdep}}) {
    status.Merge(GetDoubleRecommended(prefix + suffix, *field, 0.0, 1e20));
    if (status.hasErrors) return status;
  }
  return status;
}
