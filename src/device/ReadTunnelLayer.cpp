// The insulator of a metal-insulator-semiconductor contact.

#include <string>

#include "device/TunnelLayerSettings.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kCmPerNanometre = 1e-7;

}  // namespace

// Reads the group key by key and stops at the first error, so the fields after the failing one
// keep the values they had before the call. Permittivity and thickness are required, while the
// barriers and masses may be left out.
ErrorClass SettingsClass::ReadTunnelLayer(TunnelLayerSettings& tunnel, const std::string& prefix) const {
  ErrorClass status = GetDoubleRecommended(prefix + ".RelPermittivity", tunnel.relPermittivity, 0.0, 1000.0);
  if (status.hasErrors) return status;

  double thicknessNm = 0.0;
  status.Merge(GetDoubleRecommended(prefix + ".Thickness", thicknessNm, 0.0, 10.0));
  if (status.hasErrors) return status;
  // The key is in nanometres and the record in centimetres, so an entry of 1.5 is stored as
  // 1.5e-7. The local keeps an unconverted number out of the record.
  tunnel.thickness = thicknessNm * kCmPerNanometre;

  // Without barriers and with free-electron masses the insulator is transparent to the model.
  status.Merge(
      GetDoubleRecommendedOptional(prefix + ".ElectronBarrier", tunnel.electronBarrier, 0.0, 5.0, 0.0));
  if (status.hasErrors) return status;
  status.Merge(GetDoubleRecommendedOptional(prefix + ".HoleBarrier", tunnel.holeBarrier, 0.0, 5.0, 0.0));
  if (status.hasErrors) return status;
  // The trailing numbers are the lower bound, the upper bound and the value taken when the key is
  // absent, here 0.1, 10 and 1.
  status.Merge(GetDoubleRecommendedOptional(prefix + ".ElectronEffectiveMass", tunnel.electronEffectiveMass,
                                            0.1, 10.0, 1.0));
  if (status.hasErrors) return status;
  status.Merge(
      GetDoubleRecommendedOptional(prefix + ".HoleEffectiveMass", tunnel.holeEffectiveMass, 0.1, 10.0, 1.0));
  return status;
}
