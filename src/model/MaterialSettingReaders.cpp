/*
 * Turns entries of a settings map into numbers for a material. A read looks up the key, tests the
 * kind of the entry and then the range its reader allows; the first failure ends it with a
 * message. Numbers pass through a local variable, so a refused read leaves the caller's `value` as
 * it was.
 */
#include "model/MaterialSettingReaders.h"

#include <cmath>
#include <cstdio>

namespace {

// A value in the "%g" form of the messages (1e+05, nan, -inf).
std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The entry's number, with only its kind tested.
bool ScalarOf(const SettingValueClass& entry, const std::string& key, double& value, std::string& error) {
  // Marked before the kind test, so that an entry refused for its kind counts as asked too.
  entry.asked = true;
  if (entry.kind != SettingValueClass::kNumber) {
    error = "parameter " + key + " requires a scalar (single numerical value) assignment";
    return false;
  }
  value = entry.number;
  return true;
}

}  // namespace

bool NumberOf(const SettingValueClass& entry, const std::string& key, double& value, std::string& error) {
  double read = 0.0;
  if (!ScalarOf(entry, key, read, error)) return false;
  if (!std::isfinite(read)) {
    error = key + " = " + Shown(read) + " is not a finite number";
    return false;
  }
  value = read;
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
    // The default goes out as given, with neither a kind nor a finiteness test.
    value = defaultValue;
    return true;
  }
  return NumberOf(entry->second, key, value, error);
}

bool ReadCarrierMobility(const std::map<std::string, SettingValueClass>& settings, const std::string& key,
                         const std::string* missing, double defaultValue, double& value, std::string& error) {
  const auto entry = settings.find(key);
  if (entry == settings.end()) {
    if (missing != nullptr) {
      error = *missing;
      return false;
    }
    value = defaultValue;
    return true;
  }
  double read = 0.0;
  // ScalarOf instead of NumberOf lets NaN and infinities through to the range test, whose message
  // states the unit and the limits.
  if (!ScalarOf(entry->second, key, read, error)) return false;
  // Negating the accepted range also refuses NaN, for which both comparisons are false. 10000
  // still passes; 0, -5 and inf do not.
  if (!(read > 0.0 && read <= kMaxCarrierMobility)) {
    error = key + " = " + Shown(read) + " cm2/Vs is not a carrier mobility the model solves: it must be " +
            "greater than 0 and at most " + Shown(kMaxCarrierMobility) + " cm2/Vs";
    return false;
  }
  value = read;
  return true;
}

bool ReadIonMobility(const std::map<std::string, SettingValueClass>& settings, const std::string& key,
                     const std::string& missing, double& value, std::string& error) {
  double read = 0.0;
  if (!ReadRequiredNumber(settings, key, missing, read, error)) return false;
  // NaN and infinities were refused by the call above, so only the sign is left to test.
  if (read < 0.0) {
    error = key + " = " + Shown(read) + " cm2/Vs is not an ion mobility: it must not be negative (0 keeps " +
            "the ions in place)";
    return false;
  }
  value = read;
  return true;
}
