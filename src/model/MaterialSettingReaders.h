#pragma once

#include <map>
#include <string>

#include "settings/SettingValueClass.h"

// Readers of the numbers a material takes from its settings map. Each returns false with
// `error` set on a bad entry; a read entry is marked as asked.

// The number of an entry that is present. A text or a vector in place of the number is refused,
// rather than read as 0, and so is NaN or an infinity: no material parameter means anything by
// them.
bool NumberOf(const SettingValueClass& entry, const std::string& key, double& value, std::string& error);
// A number that must be given; `missing` is the message when it is not.
bool ReadRequiredNumber(const std::map<std::string, SettingValueClass>& settings, const std::string& key,
                        const std::string& missing, double& value, std::string& error);
// A number with a default for a missing key (the default is not written back).
bool ReadOptionalNumber(const std::map<std::string, SettingValueClass>& settings, const std::string& key,
                        double defaultValue, double& value, std::string& error);

// cm2/Vs: the largest constant carrier mobility accepted. It lies above the lattice-limited
// electron mobility of silicon at the lowest temperature the models are meant for (about
// 3600 cm2/Vs at 200 K) and far above that of any other material here; beyond it the bulk
// solve no longer resolves the terminal current of a thin undoped wafer, and its open-circuit
// search fails.
constexpr double kMaxCarrierMobility = 1e4;
// A constant electron or hole mobility (cm2/Vs): greater than zero, since a carrier that can not
// move leaves the transport equations singular, and at most kMaxCarrierMobility. A missing key
// is the error `missing`, or takes `defaultValue` when `missing` is null.
bool ReadCarrierMobility(const std::map<std::string, SettingValueClass>& settings, const std::string& key,
                         const std::string* missing, double defaultValue, double& value, std::string& error);
// An ion mobility (cm2/Vs): finite and not negative; 0 keeps that ion in place.
bool ReadIonMobility(const std::map<std::string, SettingValueClass>& settings, const std::string& key,
                     const std::string& missing, double& value, std::string& error);
