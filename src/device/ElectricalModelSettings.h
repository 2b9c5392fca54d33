#pragma once

#include <cstdint>

// Codes of the electrical-model members of SettingsClass (metalModelType, bulkCarrierTransport,
// npMetalPadContact), as ReadElectricalModelSettings stores them and the meshes compare them.
struct ElectricalModelSettings {
  // metalModelType; code 1 is not used.
  static constexpr std::int32_t kConstantPotential = 0;  // every metal feature at one potential
  static constexpr std::int32_t kFiniteDifferences = 2;  // the metal grid solved by finite differences

  // bulkCarrierTransport.
  static constexpr std::int32_t kOhmic = 0;
  static constexpr std::int32_t kQuasiNeutral = 1;
  static constexpr std::int32_t kFullSemicon = 2;  // full drift-diffusion (detailed model)

  // npMetalPadContact: what a pad touching a metal feature of opposite polarity means.
  static constexpr std::int32_t kPadContactError = 0;
  static constexpr std::int32_t kPadContact = 1;
  static constexpr std::int32_t kPadIsolated = 2;
};
