#include "model/MaterialSettingReaders.h"

bool NumberOf(const SettingValueClass& entry, const std::string& key, double& value, std::string& error) {
  entry.asked = true;
  if (entry.kind != SettingValueClass::kNumber) {
    error = "parameter " + key + " requires a scalar (single numerical value) assignment";
    return false;
  }
  value = entry.number;
  return true;
}

bool ReadRequiredNumber(const std::map<std::string, SettingValueClass>& settings, const std::string& key,
                        const std::string& missing, double& value, std::string& error) {
  const auto entry = settings.find(key);
  if (entry == settings.end()) {
    error = missing;
    return false;
  }
  return NumberOf(entry->second, key, value, error);
}

bool ReadOptionalNumber(const std::map<std::string, SettingValueClass>& settings, const std::string& key,
                        double defaultValue, double& value, std::string& error) {
  const auto entry = settings.find(key);
  if (entry == settings.end()) {
    value = defaultValue;
    return true;
  }
  return NumberOf(entry->second, key, value, error);
}
