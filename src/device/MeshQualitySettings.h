#pragma once

#include <cstdint>

// Mesh quality of one mesh: the bulk mesh's (held by SettingsClass) or a detailed skin mesh's
// own (held by that mesh). For the levels "coarse" to "very-fine" the meshes take their own
// preset steps, resolution and inflation; the numbers below carry meaning only for "user" and are
// left alone by the reader for every other level. Lengths in cm.
struct MeshQualitySettings {
  // Codes of `quality`.
  static constexpr std::int32_t kCoarse = 0;
  static constexpr std::int32_t kStandard = 1;
  static constexpr std::int32_t kFine = 2;
  static constexpr std::int32_t kVeryFine = 3;
  static constexpr std::int32_t kUser = 4;

  // The settings text of a quality code, as "Mesh.Quality" keys write it.
  static const char* Name(std::int32_t code) {
    switch (code) {
      case kCoarse:
        return "coarse";
      case kStandard:
        return "standard";
      case kFine:
        return "fine";
      case kVeryFine:
        return "very-fine";
      default:
        return "user";
    }
  }

  std::int32_t quality = kCoarse;
  double dzmin = 0.0;       // cm, smallest step along the depth Z
  double dxmin = 0.0;       // cm, smallest step along X
  double dymin = 0.0;       // cm, smallest step along Y
  double dzmax = 0.0;       // cm, largest step along Z
  double dxmax = 0.0;       // cm, largest step along X
  double dymax = 0.0;       // cm, largest step along Y
  double resolution = 0.0;  // resolution count of the user mesh (used as a whole number, >= 3)
  double inflation = 0.0;   // growth factor between neighbouring steps, 1 to 4
};
