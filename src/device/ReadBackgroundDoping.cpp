// One background-doping group (the bulk's or a layer's): a resistivity with a doping type, or
// the acceptor and donor densities, each uniform or as a profile over depth.

#include <string>

#include "core/ArrayHelpers.h"
#include "device/DopingSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;

// One kind of dopant ("NA" or "ND"): its profile when the profile's type is set, otherwise its
// uniform density.
ErrorClass ReadDopant(SettingsClass& s, const std::string& prefix, const std::string& name,
                      ProfileInput& profile, bool& hasProfile, double& density) {
  ErrorClass status;
  const std::string profilePrefix = prefix + "." + name + "Profile";
  if (!s.IsSet(profilePrefix + ".Type")) {
    status.Merge(s.GetDoubleRecommended(prefix + "." + name, density, 0.0, 1e20));
    if (status.hasErrors) return status;
    status.Merge(SettingsClass::CheckDopingDensity(prefix + "." + name, density));
    return status;
  }
  status.Merge(s.ReadProfile(profile, profilePrefix));
  if (status.hasErrors) return status;
  status.Merge(SettingsClass::CheckDopingDensities(profile, profilePrefix));
  if (status.hasErrors) return status;
  // Depths are entered in micrometres; the densities are in cm-3 already.
  profile.x = ScaleVector(std::move(profile.x), kCmPerMicrometre);
  hasProfile = true;
  if (s.IsSet(prefix + "." + name)) {
    status.AddWarning("ignoring parameter " + prefix + "." + name + " as " + name + "Profile is defined");
  }
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadBackgroundDoping(std::string prefix, DopingSettings& doping) {
  // An alias that is not a text is an error of the settings, not a reason to read the group
  // under its long name.
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  std::string settingType;
  status.Merge(GetStringOptional(prefix + ".SettingType", settingType, "dopingtype-resistivity"));
  if (status.hasErrors) return status;

  if (settingType == "dopingtype-resistivity") {
    doping.settingType = DopingSettings::kDopingTypeResistivity;
    status.Merge(GetDoubleRecommended(prefix + ".Resistivity", doping.resistivity, 0.0, 1e7));
    if (status.hasErrors) return status;
    // A resistor has no carrier type.
    if (deviceType == SolverSettings::kOhmicDevice) return status;
    std::string dopingType;
    status.Merge(GetString(prefix + ".DopingType", dopingType));
    if (status.hasErrors) return status;
    if (dopingType == "p-type") {
      doping.dopingType = DopingSettings::kPType;
    } else if (dopingType == "n-type") {
      doping.dopingType = DopingSettings::kNType;
    } else {
      status.AddError("invalid setting for Background Doping Type");
    }
    return status;
  }

  if (settingType == "NA-ND") {
    doping.settingType = DopingSettings::kNAND;
    status.Merge(ReadDopant(*this, prefix, "NA", doping.NAProfile, doping.hasNAProfile, doping.NA));
    if (status.hasErrors) return status;
    status.Merge(ReadDopant(*this, prefix, "ND", doping.NDProfile, doping.hasNDProfile, doping.ND));
    return status;
  }

  status.AddError("background-doping setting-type '" + settingType + "' not supported");
  return status;
}
