#pragma once

#include <cstdint>

#include "settings/ProfileInput.h"

// Background doping of the bulk or of one layer of a detailed skin, read by ReadBackgroundDoping
// and owned by the mesh that asked for it. The reader writes only the fields of the setting type
// it finds; for a doping given as a resistivity the meshes' doping search fills NA or ND later.
struct DopingSettings {
  // Codes of `settingType`.
  static constexpr std::int32_t kDopingTypeResistivity = 0;  // "dopingtype-resistivity"
  static constexpr std::int32_t kNAND = 1;                   // "NA-ND"
  // Codes of `dopingType`.
  static constexpr std::int32_t kNType = 0;
  static constexpr std::int32_t kPType = 1;

  std::int32_t settingType = kDopingTypeResistivity;
  std::int32_t dopingType = kNType;  // only for a resistivity, and not for an ohmic device
  ProfileInput NAProfile;            // X depth in cm, Y acceptor density in cm-3
  ProfileInput NDProfile;            // X depth in cm, Y donor density in cm-3
  bool hasNAProfile = false;
  bool hasNDProfile = false;
  double resistivity = 0.0;  // Ohm cm
  double NA = 0.0;           // cm-3, uniform acceptor density
  double ND = 0.0;           // cm-3, uniform donor density
};
