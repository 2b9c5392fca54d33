// How the luminescence is detected, read only when luminescence is modelled.

#include <cstdint>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

// The setting must match one of these texts, and GetChoiceWorded turns it into the code stored in
// the settings. A new type needs an entry here or its text is refused.
const std::vector<SettingChoice> kLuminescenceTypes = {
    {"local-lumped", LuminescenceSettings::kLocalLumped},
    {"local-raytracing", LuminescenceSettings::kLocalRaytracing},
    {"local-lumped global-convolution", LuminescenceSettings::kLocalLumpedGlobalConvolution},
    {"local-raytracing global-convolution", LuminescenceSettings::kLocalRaytracingGlobalConvolution},
    {"raytracing-full", LuminescenceSettings::kRaytracingFull}};

const std::vector<SettingChoice> kDetectionSides = {{"front", LuminescenceSettings::kFront},
                                                    {"rear", LuminescenceSettings::kRear}};

// A required choice whose refusal keeps its own wording, "<before><text><after>", which is not
// the general getter's.
ErrorClass GetChoiceWorded(const SettingsClass& s, const std::string& key,
                           const std::vector<SettingChoice>& choices, std::int32_t& out,
                           const std::string& before, const std::string& after) {
  // Two refusals are kept apart: a failed read of the key returns the getter's own error, while a
  // text that was read but is not in the list gets the caller's wording.
  std::string text;
  ErrorClass status = s.GetString(key, text);
  if (status.hasErrors) return status;
  // Only the error flag of MatchChoice is used. Its status is dropped, not merged, so the user
  // sees one message for a bad text instead of two.
  if (SettingsClass::MatchChoice(key, text, choices, out).hasErrors) status.AddError(before + text + after);
  return status;
}

}  // namespace

// Reads the group key by key straight into opticalSettings and stops at the first step with an
// error. The fields read before that step keep their new values and the later ones are left as
// they were.
ErrorClass SettingsClass::ReadLuminescenceSettings() {
  ErrorClass status;
  if (!luminescence) return status;
  LuminescenceSettings& l = opticalSettings.luminescenceSettings;
  status.Merge(GetChoiceWorded(*this, "Optical.Luminescence.Type", kLuminescenceTypes, l.type,
                               "invalud setting '", "' for Optical.Luminescence.Type"));
  if (status.hasErrors) return status;
  // The bounds here and for the angle below are recommendations, so a value outside them is not
  // necessarily an error.
  status.Merge(GetDoubleRecommended("Optical.Luminescence.Scale", l.scale, 0.0, 1e30));
  if (status.hasErrors) return status;
  status.Merge(
      GetDoubleRecommended("Optical.Luminescence.OpticsAcceptanceAngle", l.acceptanceAngle, 0.0, 360.0));
  if (status.hasErrors) return status;
  status.Merge(ReadProfile(l.opticsTransmission, "Optical.Luminescence.OpticsTransmission"));
  if (status.hasErrors) return status;
  // The check works on the profile just read, so it has to follow ReadProfile and is skipped when
  // that fails.
  status.Merge(CheckProfileRange(l.opticsTransmission, "Optical.Luminescence.OpticsTransmission", 0.0, 1.0,
                                 "a transmission"));
  if (status.hasErrors) return status;
  status.Merge(ReadProfile(l.sensorEQE, "Optical.Luminescence.SensorEQE"));
  if (status.hasErrors) return status;
  status.Merge(
      CheckProfileRange(l.sensorEQE, "Optical.Luminescence.SensorEQE", 0.0, 1.0, "a quantum efficiency"));
  if (status.hasErrors) return status;
  status.Merge(GetChoiceWorded(*this, "Optical.Luminescence.DetectionSide", kDetectionSides, l.detectionSide,
                               "invalid setting '", "' for Optical.Luminescnece.DetectionSide"));
  if (status.hasErrors) return status;
  status.Merge(GetVector("Optical.Luminescence.WavelengthRange", l.wavelengthRange));
  if (status.hasErrors) return status;
  const std::string shadingKey = "Optical.Luminescence.GlobalMetalShadingFraction";
  // The default applies only when the key is absent. A key that is present but can not be read
  // ends in an error, not in 1.0.
  if (IsSet(shadingKey)) {
    status.Merge(GetDoubleInRange(shadingKey, l.globalMetalShadingFraction, 0.0, 1.0));
    if (status.hasErrors) return status;
  } else {
    l.globalMetalShadingFraction = 1.0;  // metal blocks all the light emitted beneath it
  }
  status.Merge(GetBoolOptional("Optical.Luminescence.EnableIdealEscape", l.enableIdealEscape, false));
  return status;
}
