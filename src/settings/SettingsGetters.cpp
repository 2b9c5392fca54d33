// Typed access to the settings map: the getters with their kind and range tests, the setters
// and the simple-name alias. Every numeric getter goes through one range routine, every choice
// through one matching routine, so that all readers word their messages alike.

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

using SettingsMap = std::map<std::string, SettingValueClass>;

enum class RangeKind { kNone, kHard, kRecommended };

// What a numeric getter tests after the kind: its range and whether the value must be a whole
// number that fits an int.
struct NumberRule {
  RangeKind range = RangeKind::kNone;
  double lower = 0.0;
  double upper = 0.0;
  bool integer = false;  // also prints the bounds as decimal integers
  // +inf is the model's limit of the quantity (no shunt, no recombination), taken as it is.
  bool infiniteLimit = false;
};

// Int bounds in decimal, double bounds as printf's "%e" (1.000000e+04).
std::string FormatBound(double bound, bool integer) {
  if (integer) return std::to_string(static_cast<long long>(bound));
  char text[64];
  std::snprintf(text, sizeof text, "%e", bound);
  return text;
}

std::string RangeMessage(const std::string& key, const NumberRule& rule) {
  return key + " outside recommended value range (" + FormatBound(rule.lower, rule.integer) + " to " +
         FormatBound(rule.upper, rule.integer) + ")";
}

// The first two tests of every getter: the key is there and holds the kind asked for. Returns
// the entry, or nullptr with the error in `status`.
const SettingValueClass* FindEntry(const SettingsMap& settings, const std::string& key, std::int32_t kind,
                                   ErrorClass& status) {
  const auto found = settings.find(key);
  if (found == settings.end()) {
    status.AddError("setting for required parameter '" + key + "' not found");
    return nullptr;
  }
  found->second.asked = true;
  if (found->second.kind != kind) {
    switch (kind) {
      case SettingValueClass::kText:
        status.AddError("parameter " + key + " requires a string assignment");
        break;
      case SettingValueClass::kVector:
        status.AddError("parameter " + key + " requires a vector assignment");
        break;
      default:
        status.AddError("parameter " + key + " requires a scalar (single numerical value) assignment");
        break;
    }
    return nullptr;
  }
  return &found->second;
}

// Range and whole-number tests of every numeric getter, in the order of their messages. NaN
// compares false with every bound; it is never a usable value, so a range refuses it.
ErrorClass CheckNumber(const std::string& key, double value, const NumberRule& rule) {
  ErrorClass status;
  const bool outside = value < rule.lower || value > rule.upper || std::isnan(value);
  // Without a range a value must still be a quantity: no setting means anything by NaN or an
  // infinity, and either would reach the models as a plausible number.
  if (rule.range == RangeKind::kNone && !std::isfinite(value)) {
    status.AddError(key + " = " +
                    (std::isnan(value) ? "nan"
                     : value > 0.0     ? "inf"
                                       : "-inf") +
                    " is not a finite number");
    return status;
  }
  if (rule.range == RangeKind::kHard && rule.integer) {
    if (value < rule.lower) {
      status.AddError(key + " must be at least " + FormatBound(rule.lower, true));
      return status;
    }
    if (value > rule.upper) {
      status.AddError(key + " must be at maximum " + FormatBound(rule.upper, true));
      return status;
    }
  } else if (rule.range == RangeKind::kHard && outside) {
    status.AddError(RangeMessage(key, rule));
    return status;
  } else if (rule.range == RangeKind::kRecommended && outside) {
    if (rule.infiniteLimit && value == std::numeric_limits<double>::infinity()) return status;
    if (rule.lower == 0.0 && value < 0.0) {
      status.AddError(key + " must be greater than zero");
      return status;
    }
    // An int getter refuses NaN below as not whole.
    if (std::isnan(value) && !rule.integer) {
      status.AddError(RangeMessage(key, rule));
      return status;
    }
    // A recommended range keeps a value outside it, but an infinite one is never a quantity the
    // models can compute with.
    if (std::isinf(value)) {
      status.AddError(key + " = " + (value > 0.0 ? "inf" : "-inf") +
                      " is not a finite number; recommended value range " +
                      FormatBound(rule.lower, rule.integer) + " to " + FormatBound(rule.upper, rule.integer));
      return status;
    }
    status.AddWarning(RangeMessage(key, rule));
  }
  if (rule.integer) {
    if (std::floor(value) != value) {
      status.AddError("parameter " + key + " must be an integer value");
      return status;
    }
    // A recommended range lets any magnitude through; the conversion must not overflow.
    if (value < static_cast<double>(INT_MIN) || value > static_cast<double>(INT_MAX)) {
      status.AddError("parameter " + key + " must be an integer value from " + std::to_string(INT_MIN) +
                      " to " + std::to_string(INT_MAX));
    }
  }
  return status;
}

ErrorClass GetCheckedNumber(const SettingsMap& settings, const std::string& key, const NumberRule& rule,
                            double& out) {
  ErrorClass status;
  const SettingValueClass* entry = FindEntry(settings, key, SettingValueClass::kNumber, status);
  if (entry == nullptr) return status;
  status.Merge(CheckNumber(key, entry->number, rule));
  if (!status.hasErrors) out = entry->number;
  return status;
}

ErrorClass GetCheckedInt(const SettingsMap& settings, const std::string& key, const NumberRule& rule,
                         int& out) {
  double value = 0.0;
  ErrorClass status = GetCheckedNumber(settings, key, rule, value);
  if (!status.hasErrors) out = static_cast<int>(value);
  return status;
}

// A 0/1 switch.
ErrorClass GetSwitch(const SettingsMap& settings, const std::string& key, bool& out) {
  ErrorClass status;
  const SettingValueClass* entry = FindEntry(settings, key, SettingValueClass::kNumber, status);
  if (entry == nullptr) return status;
  if (entry->number != 0.0 && entry->number != 1.0) {
    status.AddError("parameter " + key + " must be 1 or 0");
    return status;
  }
  out = entry->number != 0.0;
  return status;
}

// The alias entry of a group prefix.
std::string SimpleNameKey(const std::string& prefix) {
  return prefix + (!prefix.empty() && prefix.back() == '.' ? "simplename" : ".simplename");
}

}  // namespace

bool SettingsClass::IsSet(const std::string& key) const {
  const auto found = settings.find(key);
  if (found == settings.end()) return false;
  // A reader that tests for a key has looked at it, whether it goes on to read it or not.
  found->second.asked = true;
  return true;
}

ErrorClass SettingsClass::UnreadSettingsWarnings() const {
  // A settings file full of the keys of other models must not bury the rest of the console.
  constexpr int kListed = 20;
  ErrorClass status;
  int unread = 0;
  for (const auto& [key, value] : settings) {
    if (!value.given || value.asked) continue;
    if (++unread <= kListed) {
      status.AddWarning("setting " + key +
                        " was never read and has no effect (misspelled, or not used by the chosen models?)");
    }
  }
  if (unread > kListed) {
    status.AddWarning("... and " + std::to_string(unread - kListed) + " further settings were never read");
  }
  return status;
}

ErrorClass SettingsClass::GetBool(const std::string& key, bool& out) {
  ErrorClass status = GetSwitch(settings, key, out);
  // A switch can not be swept: the sweep refuses an entry marked here.
  if (!status.hasErrors) settings.find(key)->second.isSwitch = true;
  return status;
}

ErrorClass SettingsClass::GetBoolOptional(const std::string& key, bool& out, bool defaultValue) const {
  if (!IsSet(key)) {
    out = defaultValue;
    return ErrorClass();
  }
  return GetSwitch(settings, key, out);
}

ErrorClass SettingsClass::GetString(const std::string& key, std::string& out) const {
  ErrorClass status;
  const SettingValueClass* entry = FindEntry(settings, key, SettingValueClass::kText, status);
  if (entry != nullptr) out = entry->text;
  return status;
}

ErrorClass SettingsClass::GetStringOptional(const std::string& key, std::string& out,
                                            const std::string& defaultValue) const {
  if (!IsSet(key)) {
    out = defaultValue;
    return ErrorClass();
  }
  return GetString(key, out);
}

ErrorClass SettingsClass::GetVector(const std::string& key, std::vector<double>& out) const {
  ErrorClass status;
  const SettingValueClass* entry = FindEntry(settings, key, SettingValueClass::kVector, status);
  if (entry == nullptr) return status;
  // Like a number, an element must be a quantity.
  for (std::size_t i = 0; i < entry->values.size(); ++i) {
    const double value = entry->values[i];
    if (std::isfinite(value)) continue;
    status.AddError(key + " value " + std::to_string(i + 1) + " (" +
                    (std::isnan(value) ? "nan"
                     : value > 0.0     ? "inf"
                                       : "-inf") +
                    ") is not a finite number");
    return status;
  }
  out = entry->values;
  return status;
}

ErrorClass SettingsClass::GetIntInRange(const std::string& key, int& out, int minimum, int maximum) const {
  return GetCheckedInt(settings, key,
                       {RangeKind::kHard, static_cast<double>(minimum), static_cast<double>(maximum), true},
                       out);
}

ErrorClass SettingsClass::GetIntRecommended(const std::string& key, int& out, int lower, int upper) const {
  return GetCheckedInt(
      settings, key, {RangeKind::kRecommended, static_cast<double>(lower), static_cast<double>(upper), true},
      out);
}

ErrorClass SettingsClass::GetDoubleRecommended(const std::string& key, double& out, double lower,
                                               double upper) const {
  return GetCheckedNumber(settings, key, {RangeKind::kRecommended, lower, upper, false}, out);
}

ErrorClass SettingsClass::GetDoubleRecommendedOrInfinite(const std::string& key, double& out, double lower,
                                                         double upper) const {
  return GetCheckedNumber(settings, key, {RangeKind::kRecommended, lower, upper, false, true}, out);
}

ErrorClass SettingsClass::GetDoubleInRange(const std::string& key, double& out, double lower,
                                           double upper) const {
  return GetCheckedNumber(settings, key, {RangeKind::kHard, lower, upper, false}, out);
}

ErrorClass SettingsClass::GetDoubleRecommendedOptional(const std::string& key, double& out, double lower,
                                                       double upper, double defaultValue) const {
  if (!IsSet(key)) {
    out = defaultValue;
    return ErrorClass();
  }
  return GetDoubleRecommended(key, out, lower, upper);
}

ErrorClass SettingsClass::GetDoubleInRangeOptional(const std::string& key, double& out, double lower,
                                                   double upper, double defaultValue) const {
  if (!IsSet(key)) {
    out = defaultValue;
    return ErrorClass();
  }
  return GetDoubleInRange(key, out, lower, upper);
}

ErrorClass SettingsClass::GetDouble(const std::string& key, double& out) const {
  return GetCheckedNumber(settings, key, NumberRule(), out);
}

ErrorClass SettingsClass::MatchChoice(const std::string& key, const std::string& value,
                                      const std::vector<SettingChoice>& choices, int& code) {
  ErrorClass status;
  for (const SettingChoice& choice : choices) {
    if (choice.text == value) {
      code = choice.code;
      return status;
    }
  }
  status.AddError("invalid setting '" + value + "' for " + key);
  return status;
}

ErrorClass SettingsClass::GetChoice(const std::string& key, int& out,
                                    const std::vector<SettingChoice>& choices) const {
  std::string text;
  ErrorClass status = GetString(key, text);
  if (!status.hasErrors) status.Merge(MatchChoice(key, text, choices, out));
  return status;
}

ErrorClass SettingsClass::GetChoiceOptional(const std::string& key, int& out,
                                            const std::vector<SettingChoice>& choices,
                                            const std::string& defaultText) const {
  std::string text;
  ErrorClass status = GetStringOptional(key, text, defaultText);
  if (!status.hasErrors) status.Merge(MatchChoice(key, text, choices, out));
  return status;
}

void SettingsClass::SetNumber(const std::string& key, double value) {
  SettingValueClass& entry = settings[key];
  entry.kind = SettingValueClass::kNumber;
  entry.number = value;
}

void SettingsClass::SetText(const std::string& key, const std::string& text) {
  SettingValueClass& entry = settings[key];
  entry.kind = SettingValueClass::kText;
  entry.text = text;
}

ErrorClass SettingsClass::SetSimpleName(const std::string& simple, const std::string& full) {
  // With both prefixes ending in "." (the usual call) the alias is stored without the point, in
  // the form a reader that adds "." itself expects; a last character that is not a point stays.
  std::string alias = simple;
  if (!full.empty() && full.back() == '.' && !alias.empty() && alias.back() == '.') alias.pop_back();
  SetText(SimpleNameKey(full), alias);
  return ErrorClass();
}

ErrorClass SettingsClass::ResolveSimpleName(std::string& prefix) const {
  const std::string aliasKey = SimpleNameKey(prefix);
  if (!IsSet(aliasKey)) return ErrorClass();
  std::string alias;
  ErrorClass status = GetString(aliasKey, alias);
  if (status.hasErrors) return status;
  // A reader forms its keys from the replaced prefix exactly as from its own, so a prefix that
  // ends in "." keeps its point.
  if (!prefix.empty() && prefix.back() == '.' && (alias.empty() || alias.back() != '.')) alias += '.';
  prefix = alias;
  return status;
}
