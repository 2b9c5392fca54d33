// One point of the sweep grid: its values go into the settings map as numbers, and the model
// description is built again from the map, as if the settings file had held those values.
// The translation anew serves every run that changes a setting of the map, not only sweeps.

#include <cstddef>
#include <string>

#include "settings/SettingsClass.h"

namespace {

// Writes element `index` of every parameter of group `row` into the map.
ErrorClass WriteGroupValues(SettingsClass& s, int row, int index) {
  ErrorClass status;
  for (int k = 0; k < s.sweepParameterCount[row]; ++k) {
    const std::size_t slot = static_cast<std::size_t>(k);
    // The name is the key exactly as written between the quotes of its "Parameter" setting.
    const std::string& name = s.sweepParameterNames[row][slot];
    const auto entry = s.settings.find(name);
    if (entry == s.settings.end()) {
      status.AddError("invalid sweep parameter name '" + name + "'");
      return status;
    }
    if (entry->second.isSwitch) {
      status.AddError("switch settings ('1' or '0') can not be a sweep parameter");
      return status;
    }
    entry->second.kind = SettingValueClass::kNumber;
    entry->second.number = s.sweepValues[row][slot][static_cast<std::size_t>(index)];
  }
  return status;
}

}  // namespace

ErrorClass SettingsClass::SetSweepPoint(const int iA, const int iB) {
  ErrorClass status;
  if (iA < 0 || iA >= sweepValueCount[0] || iB < 0 || iB >= sweepValueCount[1]) {
    status.AddError("internal: sweep point (" + std::to_string(iA) + ", " + std::to_string(iB) +
                    ") lies outside the sweep grid");
    return status;
  }
  status.Merge(WriteGroupValues(*this, 0, iA));
  if (status.hasErrors) return status;
  if (sweepGroupCount == 2) {
    status.Merge(WriteGroupValues(*this, 1, iB));
    if (status.hasErrors) return status;
  }

  status.Merge(TranslateAgain());
  return status;
}

ErrorClass SettingsClass::TranslateAgain() {
  ErrorClass status;
  FreeFeatures();
  status.Merge(TranslateSyntax());
  if (status.hasErrors) return status;
  featuresAllocated = true;
  // The records are new; the maps and converted tables of start-up are not read again.
  status.Merge(AttachLoadedFeatureInputs());
  return status;
}
