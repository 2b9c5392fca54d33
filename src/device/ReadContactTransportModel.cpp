// How current crosses a contact or an interface of a detailed skin: an ideal contact, or a
// metal-semiconductor barrier with an optional insulator to tunnel through, an optional ohmic path
// beside it and an optional transport layer between metal and semiconductor.

#include <string>
#include <vector>

#include "device/SurfaceSettings.h"
#include "settings/SettingsClass.h"

namespace {

// What the choice of ".CurrentTransportModel" asks for besides the barrier itself.
enum class TransportChoice { kIdeal, kBarrier, kTunnel, kTransportLayer, kSimple };

// Several texts share a code. "MIS plus ohmic" needs none of its own, because the parallel ohmic
// resistivities are read for every barrier model, "MS" included.
const std::vector<SettingChoice> kTransportModels = {
    {"ohmic", static_cast<int>(TransportChoice::kIdeal)},
    {"ideal", static_cast<int>(TransportChoice::kIdeal)},
    {"MS", static_cast<int>(TransportChoice::kBarrier)},
    {"MIS", static_cast<int>(TransportChoice::kTunnel)},
    {"MIS plus ohmic", static_cast<int>(TransportChoice::kTunnel)},
    {"transport layer", static_cast<int>(TransportChoice::kTransportLayer)},
    {"MIS_simple", static_cast<int>(TransportChoice::kSimple)}};

// These codes are the ones of SurfaceSettings itself, so a matched code is stored without a
// translation.
const std::vector<SettingChoice> kBarrierHeightTypes = {
    {"user", SurfaceSettings::kBarrierUser},
    {"from workfunction", SurfaceSettings::kBarrierFromWorkFunction},
    {"from transport layer", SurfaceSettings::kBarrierFromTransportLayer}};

}  // namespace

// Reads in stages and returns at the first error: alias, deprecated key, model, layer, ohmic path,
// barrier height, offsets. Values stored before an error stay in `surface`, so a caller must look
// at the status before using it.
ErrorClass SettingsClass::ReadContactTransportModel(std::string prefix, SurfaceSettings& surface) {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  // Cleared ahead of every model, so that an ideal contact or a failed layer read keeps no flag
  // from an earlier pass; the barrier height check below relies on it.
  surface.hasTransportLayer = false;

  const std::string oldKey = prefix + ".Electrical.CurrentTransportModel";
  const std::string modelKey = prefix + ".CurrentTransportModel";
  // The old key is refused even when the new one is set too. If it were passed over, a contact
  // described only by the old key would silently become "ideal".
  if (IsSet(oldKey)) {
    status.AddError("setting '" + oldKey + "' is deprecated, it is moved to '" + modelKey + "'");
    return status;
  }

  std::string model;
  status.Merge(GetStringOptional(modelKey, model, "ideal"));
  if (status.hasErrors) return status;
  int code = 0;
  // The match result stays out of `status`, so that an unknown model is reported once, with the
  // message below.
  const ErrorClass matched = MatchChoice(modelKey, model, kTransportModels, code);
  if (matched.hasErrors) {
    status.AddError("current transport model '" + model + "' not supported");
    return status;
  }
  const TransportChoice choice = static_cast<TransportChoice>(code);
  switch (choice) {
    // No barrier key is read for an ideal contact, so "BarrierHeightType" is required only of the
    // other models.
    case TransportChoice::kIdeal:
      surface.currentTransportModel = SurfaceSettings::kIdeal;
      return status;
    case TransportChoice::kSimple:
      status.AddError(
          "'MIS_simple' can not be used to model a contact to a detailed skin, use 'MS', 'MIS' or 'TL' "
          "instead");
      return status;
    case TransportChoice::kBarrier:
    case TransportChoice::kTunnel:
    case TransportChoice::kTransportLayer:
      break;
  }
  surface.currentTransportModel = SurfaceSettings::kBarrier;
  surface.barrierFactorA = 1.0;
  surface.barrierFactorB = 1.0;
  surface.barrierMode = 0;

  // The layers come first, so that a faulty layer leaves the rest of the contact untouched.
  if (choice == TransportChoice::kTunnel) {
    status.Merge(ReadTunnelLayer(surface.tunnelLayer, prefix + ".Tunnel"));
    if (status.hasErrors) return status;
    // This flag belongs to the whole settings object, not to the surface: one tunnelling contact
    // sets it, and ReadContactType sets the same flag for "MIS_simple".
    tunnelContact = true;
  } else if (choice == TransportChoice::kTransportLayer) {
    status.Merge(ReadTransportLayer(surface.transportLayer, prefix + ".TransportLayer"));
    if (status.hasErrors) return status;
    surface.hasTransportLayer = true;
  }

  status.Merge(
      GetDoubleRecommendedOptional(prefix + ".ContactFraction", surface.contactFraction, 1e-4, 1.0, 1.0));
  if (status.hasErrors) return status;
  // The default of 1e30 leaves the path beside the barrier practically without current; electrons
  // and holes each have their own value.
  status.Merge(GetDoubleRecommendedOptional(prefix + ".OhmicElectronResistivity",
                                            surface.ohmicElectronResistivity, 0.0, 1e50, 1e30));
  if (status.hasErrors) return status;
  status.Merge(GetDoubleRecommendedOptional(prefix + ".OhmicHoleResistivity", surface.ohmicHoleResistivity,
                                            0.0, 1e50, 1e30));
  if (status.hasErrors) return status;

  const std::string heightKey = prefix + ".BarrierHeightType";
  std::string heightText;
  status.Merge(GetString(heightKey, heightText));
  if (status.hasErrors) return status;
  int heightType = 0;
  status.Merge(MatchChoice(heightKey, heightText, kBarrierHeightTypes, heightType));
  if (status.hasErrors) return status;
  // With "MS" and "from transport layer", for example, the flag is still false and the read fails
  // here. The type is stored only after this check, so a rejected one never reaches the surface.
  if (heightType == SurfaceSettings::kBarrierFromTransportLayer && !surface.hasTransportLayer) {
    status.AddError(heightKey + " = '" + heightText + "' can only be set if " + modelKey +
                    " is set to 'transport layer'");
    return status;
  }
  surface.barrierHeightType = heightType;
  // For the two derived height types the user's height is neither read nor changed.
  if (heightType == SurfaceSettings::kBarrierUser) {
    status.Merge(GetDoubleRecommended(prefix + ".BarrierHeightUser", surface.barrierHeightUser, -1.0, 1.0));
    if (status.hasErrors) return status;
  }

  // The offsets are read for every height type, not just the user's; left out, they are 0.
  status.Merge(GetDoubleRecommendedOptional(prefix + ".ElectronBarrierOffset", surface.electronBarrierOffset,
                                            -1.0, 1.0, 0.0));
  if (status.hasErrors) return status;
  status.Merge(
      GetDoubleRecommendedOptional(prefix + ".HoleBarrierOffset", surface.holeBarrierOffset, -1.0, 1.0, 0.0));
  if (status.hasErrors) return status;
  status.Merge(
      GetBoolOptional(prefix + ".MinorityThermionicEmission", surface.minorityThermionicEmission, false));
  return status;
}
