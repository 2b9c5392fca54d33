// Bulk recombination of the bulk or of one layer: the recombination type, the SRH defects in
// their parameterisations, a fixed lifetime, a lifetime curve or the lifetime image of the bulk.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/ArrayHelpers.h"
#include "device/RecombinationSettings.h"
#include "device/SrhDefectSettings.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kSecondsPerMicrosecond = 1e-6;
constexpr double kCmPerMicrometre = 1e-4;
// Only the bulk may take its lifetimes from an image.
const char* const kBulkPrefix = "Bulk.Electrical.Recombination";
// Hole capture cross-section of phosphorus precipitates when none is given, cm2.
constexpr double kPrecipitateSigmap = 7.5e-18;
// Exponent m of the boron-oxygen parameterisation when none is given.
constexpr double kBoronOxygenM = 2.0;
// The minimum lifetime of a lifetime image when none is given, us.
constexpr double kDefaultMinimumLifetimeUs = 1.0;

// "impurity" is a known parameterisation that is refused with its own message.
constexpr int kImpurity = -1;
const std::vector<SettingChoice> kDefectTypes = {
    {"tau-Et", SrhDefectSettings::kTauEt},
    {"sigma-Et-Nt", SrhDefectSettings::kSigmaEtNt},
    {"sigma-Et-Nt-general", SrhDefectSettings::kSigmaEtNtGeneral},
    {"BO-Altermatt2011", SrhDefectSettings::kBoronOxygen},
    {"impurity", kImpurity},
    {"Ph-precipitates", SrhDefectSettings::kPhosphorusPrecipitates}};

// Multiplies the values of a profile by `factor`: the samples and the constant of a "const" profile
// alike, so that both stay in the unit of the record.
void ScaleProfileValues(ProfileInput& profile, double factor) {
  profile.y = ScaleVector(std::move(profile.y), factor);
  profile.constant *= factor;
}

// The defect density: a depth profile when one is given, else the uniform Nt.
ErrorClass ReadDefectDensity(SettingsClass& settings, const std::string& defect, bool scaled,
                             SrhDefectSettings& out) {
  ErrorClass status;
  if (!settings.IsSet(defect + ".NtProfile.Type")) {
    status.Merge(settings.GetDoubleRecommended(defect + ".Nt", out.Nt, 0.0, 1e19));
    return status;
  }
  status.Merge(settings.ReadProfile(out.NtProfile, defect + ".NtProfile"));
  if (status.hasErrors) return status;
  const std::string scaleKey = defect + ".NtProfile.Scale";
  if (scaled && settings.IsSet(scaleKey)) {
    double scale = 0.0;
    status.Merge(settings.GetDoubleRecommended(scaleKey, scale, 0.0, 1e20));
    if (status.hasErrors) return status;
    ScaleProfileValues(out.NtProfile, scale);
  }
  out.NtProfile.x = ScaleVector(std::move(out.NtProfile.x), kCmPerMicrometre);
  out.hasNtProfile = true;
  if (settings.IsSet(defect + ".Nt")) {
    status.AddWarning("ignoring parameter" + defect + ".Nt as NtProfile is defined");
  }
  return status;
}

// The cross-section forms "sigma-Et-Nt" and "sigma-Et-Nt-general", after their density.
ErrorClass ReadCaptureParameters(const SettingsClass& settings, const std::string& defect,
                                 SrhDefectSettings& out) {
  ErrorClass status = settings.GetDoubleRecommended(defect + ".sigman", out.sigman, 0.0, 1.0);
  if (status.hasErrors) return status;
  status.Merge(settings.GetDoubleRecommended(defect + ".sigmap", out.sigmap, 0.0, 1.0));
  if (status.hasErrors) return status;
  status.Merge(settings.GetDoubleRecommended(defect + ".Et_Ei", out.Et_Ei, -1.0, 1.0));
  if (status.hasErrors) return status;
  status.Merge(settings.GetDoubleRecommendedOptional(defect + ".vth", out.vth, 1e5, 1e9,
                                                     DefaultThermalVelocity(settings.temperature)));
  return status;
}

// A capture time constant entered in microseconds, stored in seconds.
ErrorClass ReadTimeConstant(const SettingsClass& settings, const std::string& key, double& seconds) {
  double microseconds = 0.0;
  ErrorClass status = settings.GetDoubleRecommended(key, microseconds, 1e-10, 1e6);
  if (!status.hasErrors) seconds = microseconds * kSecondsPerMicrosecond;
  return status;
}

// Defect `index` (0-based) of the group: its parameterisation and the keys that this one needs.
ErrorClass ReadSrhDefect(SettingsClass& settings, const std::string& prefix, int index,
                         RecombinationSettings& recombination) {
  const std::string defect = prefix + ".SRH(" + std::to_string(index + 1) + ")";
  SrhDefectSettings& out = recombination.defects[static_cast<std::size_t>(index)];
  std::string typeText;
  ErrorClass status = settings.GetString(defect + ".Type", typeText);
  if (status.hasErrors) return status;
  int type = 0;
  if (SettingsClass::MatchChoice(defect + ".Type", typeText, kDefectTypes, type).hasErrors) {
    status.AddError("invalid setting '" + typeText + "' for SRH type");
    return status;
  }
  if (type == kImpurity) {
    status.AddError("impurity type SRH not supported yet");
    return status;
  }
  if (type == SrhDefectSettings::kSigmaEtNtGeneral && recombination.hasGeneralDefect) {
    status.AddError("general SRH modeling can only applied to one defect");
    return status;
  }
  out.type = type;

  switch (type) {
    case SrhDefectSettings::kTauEt:
      status.Merge(ReadTimeConstant(settings, defect + ".taun", out.taun));
      if (status.hasErrors) return status;
      status.Merge(ReadTimeConstant(settings, defect + ".taup", out.taup));
      if (status.hasErrors) return status;
      status.Merge(settings.GetDoubleRecommended(defect + ".Et_Ei", out.Et_Ei, -1.0, 1.0));
      return status;
    case SrhDefectSettings::kSigmaEtNt:
    case SrhDefectSettings::kSigmaEtNtGeneral:
      if (type == SrhDefectSettings::kSigmaEtNtGeneral) {
        recombination.hasGeneralDefect = true;
        recombination.generalDefectIndex = index;
      }
      // Only the plain form scales its density profile.
      status.Merge(ReadDefectDensity(settings, defect, type == SrhDefectSettings::kSigmaEtNt, out));
      if (status.hasErrors) return status;
      status.Merge(ReadCaptureParameters(settings, defect, out));
      return status;
    case SrhDefectSettings::kBoronOxygen:
      status.Merge(settings.GetDoubleRecommended(defect + ".BO_Oi", out.BO_Oi, 0.0, 2e18));
      if (status.hasErrors) return status;
      status.Merge(
          settings.GetDoubleRecommendedOptional(defect + ".BO_m", out.BO_m, 1.0, 4.0, kBoronOxygenM));
      if (status.hasErrors) return status;
      status.Merge(settings.GetDoubleInRange(defect + ".BO_DeactivationFraction", out.BO_DeactivationFraction,
                                             0.0, 1.0));
      return status;
    default:  // phosphorus precipitates
      status.Merge(settings.GetDoubleRecommendedOptional(defect + ".sigmap", out.sigmap, 0.0, 1.0,
                                                         kPrecipitateSigmap));
      return status;
  }
}

ErrorClass ReadFixedLifetime(const SettingsClass& settings, const std::string& prefix,
                             RecombinationSettings& recombination) {
  double microseconds = 0.0;
  const std::string key = prefix + ".FixedLifetime";
  ErrorClass status = settings.GetDoubleRecommendedOrInfinite(key, microseconds, 0.0, 1e10);
  if (status.hasErrors) return status;
  // The recombination rate divides by the lifetime.
  if (!(microseconds > 0.0)) {
    status.AddError(key + " must be greater than zero (a lifetime in us)");
    return status;
  }
  recombination.fixedLifetime = microseconds * kSecondsPerMicrosecond;
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadRecombination(std::string prefix, RecombinationSettings& recombination) {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  recombination.hasGeneralDefect = false;
  std::string type;
  status.Merge(GetString(prefix + ".Type", type));
  if (status.hasErrors) return status;

  // The type names its channels; "all" passes every step that names one of its parts.
  const bool all = type == "all";
  bool matched = false;
  if (type == "off") {
    recombination.type = RecombinationSettings::kOff;
    matched = true;
  } else if (type == "intrinsic" || all) {
    recombination.type = RecombinationSettings::kIntrinsic;
    matched = true;
  }
  recombination.defects.clear();
  recombination.defectCount = 0;

  if (type == "intrinsic plus SRH" || all) {
    recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
    matched = true;
    // The defects are SRH(1), SRH(2), ... up to the first index without a type.
    int count = 0;
    while (IsSet(prefix + ".SRH(" + std::to_string(count + 1) + ").Type")) ++count;
    recombination.defectCount = count;
    recombination.defects.assign(static_cast<std::size_t>(count), SrhDefectSettings());
    for (int i = 0; i < count; ++i) {
      status.Merge(ReadSrhDefect(*this, prefix, i, recombination));
      if (status.hasErrors) return status;
    }
  }

  if (type == "fixed-lifetime" || all) {
    recombination.type = RecombinationSettings::kFixedLifetime;
    matched = true;
    status.Merge(ReadFixedLifetime(*this, prefix, recombination));
    if (status.hasErrors) return status;
  }
  if (type == "intrinsic plus fixed-lifetime" || all) {
    recombination.type = RecombinationSettings::kIntrinsicPlusFixedLifetime;
    matched = true;
    status.Merge(ReadFixedLifetime(*this, prefix, recombination));
    if (status.hasErrors) return status;
  }
  if (all) recombination.type = RecombinationSettings::kAll;

  if (type == "lifetime-file") {
    recombination.type = RecombinationSettings::kLifetimeFile;
    if (prefix != kBulkPrefix) {
      status.AddError(
          "'lifetime-file' recombination type is only possible for the bulk, i.e. for "
          "Bulk.Electrical.Recombination.Type");
      return status;
    }
    double pixelUm = 0.0;
    status.Merge(
        GetDoubleRecommended("Bulk.Electrical.Recombination.LifetimeFile.PixelSize", pixelUm, 0.0, 1000.0));
    if (status.hasErrors) return status;
    lifetimePixelSize = pixelUm * kCmPerMicrometre;
    // Kept in microseconds, the unit of the images whose pixels it floors.
    status.Merge(GetDoubleRecommendedOptional("Bulk.Electrical.Recombination.LifetimeFile.MinimumLifetime",
                                              lifetimeMinimumUs, 0.0, 10.0, kDefaultMinimumLifetimeUs));
    return status;
  }
  if (type == "lifetime-curve") {
    recombination.type = RecombinationSettings::kLifetimeCurve;
    status.Merge(ReadProfile(recombination.lifetimeCurve, prefix + ".LifetimeCurve"));
    if (status.hasErrors) return status;
    ScaleProfileValues(recombination.lifetimeCurve, kSecondsPerMicrosecond);
    return status;
  }

  if (!matched) status.AddError("recombination type '" + type + "' not supported");
  return status;
}
