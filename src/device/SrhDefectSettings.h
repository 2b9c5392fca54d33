#pragma once

#include <cmath>
#include <cstdint>

#include "settings/ProfileInput.h"

// Thermal velocity of carriers at 300 K, cm/s; it scales with sqrt(T / 300) (the mean speed of a
// classical particle goes with the square root of the temperature).
inline constexpr double kThermalVelocity300K = 2e7;

// The thermal velocity taken when none is given, cm/s, at the device temperature in K.
inline double DefaultThermalVelocity(double temperature) {
  return kThermalVelocity300K * std::sqrt(temperature / 300.0);
}

// One Shockley-Read-Hall defect of a recombination group. A new entry is all zero with an empty
// profile; each parameterisation writes only its own fields. For the cross-section forms the
// capture time constants follow as taun = 1 / (vth sigman Nt) and taup = 1 / (vth sigmap Nt).
struct SrhDefectSettings {
  // Codes of `type` (3 is not used).
  static constexpr std::int32_t kTauEt = 0;
  static constexpr std::int32_t kSigmaEtNt = 1;
  static constexpr std::int32_t kSigmaEtNtGeneral = 2;
  static constexpr std::int32_t kBoronOxygen = 4;
  static constexpr std::int32_t kPhosphorusPrecipitates = 5;

  std::int32_t type = kTauEt;
  double Nt = 0.0;                       // cm-3, defect density
  double sigman = 0.0;                   // cm2, electron capture cross-section
  double sigmap = 0.0;                   // cm2, hole capture cross-section
  double Et_Ei = 0.0;                    // eV, defect level relative to the intrinsic level
  double taun = 0.0;                     // s, electron capture time constant (entered in microseconds)
  double taup = 0.0;                     // s, hole capture time constant (entered in microseconds)
  double BO_Oi = 0.0;                    // cm-3, oxygen concentration of the boron-oxygen defect
  double BO_m = 0.0;                     // exponent m of the boron-oxygen parameterisation
  double BO_DeactivationFraction = 0.0;  // deactivated fraction of the boron-oxygen defects, 0 to 1
  double vth = 0.0;                      // cm/s, thermal velocity
  ProfileInput NtProfile;                // depth profile of Nt: X in cm, Y in cm-3
  bool hasNtProfile = false;             // NtProfile replaces Nt
};
