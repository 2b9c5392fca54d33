// How current crosses a contact, or a lumped skin towards its contacts: an ohmic specific
// resistivity, a simple metal-insulator-semiconductor contact whose insulator is tunnelled
// through, or a contact whose transport model is read with the surfaces of a detailed skin.

#include <cmath>
#include <cstdio>
#include <string>

#include "core/PhysicalConstants.h"
#include "core/SpecialFunctions.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kCmPerNanometre = 1e-7;
constexpr double kMetresPerCm = 0.01;

// ohm cm2: the best contacts made reach about this; the quasi-neutral contact model cannot
// solve a contact of zero resistance (or much less than this), so a smaller value is refused.
constexpr double kLeastResistivity = 1e-9;

// A contact resistivity read from `key` with its recommended range, and above the least one.
ErrorClass ReadResistivity(const SettingsClass& s, const std::string& key, double upper, double& out) {
  double value = 0.0;
  ErrorClass status = s.GetDoubleRecommended(key, value, 0.0, upper);
  if (status.hasErrors) return status;
  if (value < kLeastResistivity) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    status.AddError(key + " = " + text +
                    " ohm cm2 is below 1e-09 ohm cm2, the least contact resistivity the contact model solves "
                    "(give 1e-9 for an ideal contact)");
    return status;
  }
  out = value;
  return status;
}

// The resistivity of an ohmic contact, under its deprecated key or its own; without either the
// contact keeps the "no resistivity" sentinel, which the bulk mesh reports.
ErrorClass ReadOhmicResistivity(const SettingsClass& s, const std::string& p, ContactTypeSettings& t) {
  ErrorClass status;
  const std::string deprecatedKey = p + "Electrical.ContactResistivity";
  const std::string key = p + "OhmicResistivity";
  if (s.IsSet(deprecatedKey)) {
    status.AddWarning("'" + deprecatedKey + "' will be deprecated soon, use '" + key + "' instead");
    status.Merge(ReadResistivity(s, deprecatedKey, 0.3, t.ohmicResistivity));
  } else if (s.IsSet(key)) {
    status.Merge(ReadResistivity(s, key, 0.3, t.ohmicResistivity));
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
  t.ohmicResistivity = ContactTypeSettings::kNoOhmicPath;
  if (s.IsSet(p + "OhmicResistivity")) {
    status.Merge(ReadResistivity(s, p + "OhmicResistivity", 1e10, t.ohmicResistivity));
    if (status.hasErrors) return status;
  }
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
