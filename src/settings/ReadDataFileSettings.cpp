#include <string>

#include "settings/SettingsClass.h"

// Profile data files: every profile whose ".Type" is the text "file" names one. Their reading
// arrives with the profile data files; a run that names none has nothing to read.
ErrorClass SettingsClass::ReadDataFileSettings() {
  for (const auto& [key, value] : settings) {
    if (value.kind != SettingValueClass::kText || value.text != "file") continue;
    const std::size_t type = key.find(".Type");
    if (type != std::string::npos && type > 0) return NotAvailableYet("reading profile data files");
  }
  return ErrorClass();
}
