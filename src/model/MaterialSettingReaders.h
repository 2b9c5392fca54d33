#pragma once

#include <map>
#include <string>

#include "settings/SettingValueClass.h"

// Readers of the numbers a material takes from its settings map. Each returns false with
// `error` set on a bad entry; a read entry is marked as asked.

// The number of an entry that is present. A text or a vector in place of the number is refused,
// rather than read as 0.
bool NumberOf(const SettingValueClass& entry, const std::string& key, double& value, std::string& error);
// A number that must be given; `missing` is the message when it is not.
bool ReadRequiredNumber(const std::map<std::string, SettingValueClass>& settings, const std::string& key,
                        const std::string& missing, double& value, std::string& error);
// A number with a default for a missing key (the default is not written back).
bool ReadOptionalNumber(const std::map<std::string, SettingValueClass>& settings, const std::string& key,
                        double defaultValue, double& value, std::string& error);
