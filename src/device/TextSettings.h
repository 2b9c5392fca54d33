#pragma once

#include <cstdint>

#include "settings/ProfileInput.h"

// The external transmission Text(lambda) of one illuminated side: either one global curve with
// the facet angle of its texture, or a curve that every lumped skin on the side brings itself.
struct TextSettings {
  // Codes of `type`.
  static constexpr std::int32_t kGlobalLumped = 0;
  static constexpr std::int32_t kLocalLumped = 1;
  static constexpr std::int32_t kLocalRaytracing = 2;

  // Until a reader says otherwise each lumped skin brings its own Text.
  std::int32_t type = kLocalLumped;
  ProfileInput global;      // x wavelength (nm), y transmission
  double facetAngle = 0.0;  // degrees, of the texture belonging to `global`
};
