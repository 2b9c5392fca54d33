#pragma once

#include <cstdint>
#include <vector>

#include "device/SrhDefectSettings.h"
#include "settings/ProfileInput.h"

// Bulk recombination of the bulk or of one layer of a detailed skin: which channels are active,
// the SRH defects, a fixed lifetime or a lifetime curve. Owned by the mesh or layer; the meshes
// keep per-layer copies, which the implicit copy-assignment makes element by element (a record
// assigned to itself stays as it is) and the implicit destructor releases.
struct RecombinationSettings {
  // Codes of `type`.
  static constexpr std::int32_t kOff = 0;
  static constexpr std::int32_t kIntrinsic = 1;
  static constexpr std::int32_t kIntrinsicPlusSrh = 2;
  static constexpr std::int32_t kFixedLifetime = 3;
  static constexpr std::int32_t kIntrinsicPlusFixedLifetime = 4;
  static constexpr std::int32_t kLifetimeFile = 5;
  static constexpr std::int32_t kLifetimeCurve = 6;
  static constexpr std::int32_t kAll = 7;  // intrinsic, SRH and fixed lifetime together

  std::int32_t type = kOff;
  double fixedLifetime = 0.0;  // s (entered in microseconds)
  std::vector<SrhDefectSettings> defects;
  // X: excess carrier density in cm-3, as entered; Y: lifetime in s (entered in microseconds).
  ProfileInput lifetimeCurve;
  std::int32_t defectCount = 0;  // entries of `defects`
  // Zero-based index of the "sigma-Et-Nt-general" defect, whose occupation is solved for; valid
  // when hasGeneralDefect is set. At most one defect of a group is general.
  std::int32_t generalDefectIndex = 0;
  bool hasGeneralDefect = false;
  // Set by the detailed mesh when it appends a defect of its own that carries the explicit trap
  // states of a surface; never by the reader.
  bool hasExplicitTrapStates = false;
};
