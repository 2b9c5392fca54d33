#pragma once

#include <cstdint>
#include <vector>

#include "settings/ProfileInput.h"

// How the luminescence of the device is detected: the model of the emitted light, the
// detection optics and sensor, and the side they look at.
struct LuminescenceSettings {
  // Codes of `type`; the ray-tracing ones need detailed optical skin properties.
  static constexpr std::int32_t kLocalLumped = 0;
  static constexpr std::int32_t kLocalRaytracing = 1;
  static constexpr std::int32_t kLocalLumpedGlobalConvolution = 2;
  static constexpr std::int32_t kLocalRaytracingGlobalConvolution = 3;
  static constexpr std::int32_t kRaytracingFull = 4;

  // Codes of `detectionSide`.
  static constexpr std::int32_t kFront = 0;
  static constexpr std::int32_t kRear = 1;

  std::int32_t type = kLocalLumped;
  double scale = 0.0;                       // factor on the luminescence signal
  double acceptanceAngle = 0.0;             // degrees, of the detection optics
  double globalMetalShadingFraction = 0.0;  // 0 to 1, of the emitted light
  ProfileInput opticsTransmission;          // over wavelength (nm)
  ProfileInput sensorEQE;                   // over wavelength (nm)
  std::int32_t detectionSide = kFront;
  std::vector<double> wavelengthRange;  // nm, of the luminescence spectrum
  bool enableIdealEscape = false;

  static bool IsRaytracingType(std::int32_t code) {
    return code == kLocalRaytracing || code == kLocalRaytracingGlobalConvolution || code == kRaytracingFull;
  }
};
