// How current crosses a contact, or a lumped skin towards its contacts: an ohmic specific
// resistivity, a simple metal-insulator-semiconductor contact whose insulator is tunnelled
// through, or a contact whose transport model is read with the surfaces of a detailed skin.

#include <cmath>
#include <string>

#include "core/SpecialFunctions.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kCmPerNanometre = 1e-7;
constexpr double kMetresPerCm = 0.01;
// The tunnelling constants in the digits the contact model has always used, so that its
// probabilities stay as they were.
constexpr double kPi = 3.14159265359;
constexpr double kPlanckConstant = 6.62607004e-34;  // J s
// Twice the electron rest mass times the elementary charge (kg C): with a barrier in eV,
// sqrt(this * m * barrier) is the tunnelling momentum in kg m/s.
constexpr double kTwiceElectronMassTimesCharge = 2.918967142925312e-49;

// The resistivity of an ohmic contact, under its deprecated key or its own; without either the
// contact keeps the "no resistivity" sentinel, which the bulk mesh reports.
ErrorClass ReadOhmicResistivity(const SettingsClass& s, const std::string& p, ContactTypeSettings& t) {
  ErrorClass status;
  const std::string deprecatedKey = p + "Electrical.ContactResistivity";
  const std::string key = p + "OhmicResistivity";
  if (s.IsSet(deprecatedKey)) {
    status.AddWarning("'" + deprecatedKey + "' will be deprecated soon, use '" + key + "' instead");
    status.Merge(s.GetDoubleRecommended(deprecatedKey, t.ohmicResistivity, 0.0, 0.3));
  } else if (s.IsSet(key)) {
    status.Merge(s.GetDoubleRecommended(key, t.ohmicResistivity, 0.0, 0.3));
  }
  return status;
}

// A key of its own recommended range when set, otherwise the default.
ErrorClass ReadIfSet(const SettingsClass& s, const std::string& key, double lower, double upper,
                     double defaultValue, double& out) {
  if (!s.IsSet(key)) {
    out = defaultValue;
    return ErrorClass();
  }
  return s.GetDoubleRecommended(key, out, lower, upper);
}

ErrorClass ReadMisSimple(const SettingsClass& s, const std::string& p, ContactTypeSettings& t) {
  ErrorClass status;
  double thickness = 0.0;  // nm
  status.Merge(s.GetDoubleRecommended(p + "TunnelThickness", thickness, 0.0, 10.0));
  if (status.hasErrors) return status;
  t.tunnelThickness = thickness * kCmPerNanometre;
  status.Merge(s.GetDoubleRecommended(p + "SchottkyBarrier", t.schottkyBarrier, -1.0, 5.0));
  if (status.hasErrors) return status;
  status.Merge(s.GetDoubleRecommended(p + "TunnelBarrier", t.tunnelBarrier, 0.0, 5.0));
  if (status.hasErrors) return status;
  // Without a resistivity there is no ohmic path in parallel to the tunnelling current.
  status.Merge(
      ReadIfSet(s, p + "OhmicResistivity", 0.0, 1e10, ContactTypeSettings::kNoOhmicPath, t.ohmicResistivity));
  if (status.hasErrors) return status;
  status.Merge(ReadIfSet(s, p + "EffectiveMass", 0.01, 2.0, 1.0, t.effectiveMass));
  if (status.hasErrors) return status;
  // WKB probability through a rectangular barrier of thickness d (m) and height Phi (eV):
  // T = exp(-(4 pi d / h) sqrt(2 m_e q m Phi)).
  const double d = t.tunnelThickness * kMetresPerCm;
  const double momentum = FastPow(kTwiceElectronMassTimesCharge * t.effectiveMass * t.tunnelBarrier, 0.5);
  t.tunnellingProbability = std::exp(-(4.0 * kPi * d / kPlanckConstant) * momentum);
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadContactType(const std::string& prefix, ContactTypeSettings& type) {
  ErrorClass status;
  type.ohmicResistivity = ContactTypeSettings::kNoResistivity;
  std::string text;
  status.Merge(GetStringOptional(prefix + "Type", text, "ohmic"));
  if (status.hasErrors) return status;
  if (text == "ohmic") {
    type.type = ContactTypeSettings::kOhmic;
    status.Merge(ReadOhmicResistivity(*this, prefix, type));
  } else if (text == "MS" || text == "TL" || text == "MIS") {
    type.type = ContactTypeSettings::kTransportModel;
  } else if (text == "MIS_simple") {
    tunnelContact = true;
    type.type = ContactTypeSettings::kMisSimple;
    status.Merge(ReadMisSimple(*this, prefix, type));
  } else {
    status.AddError("invalid setting '" + text + "' for '" + prefix + "Type'");
  }
  return status;
}
