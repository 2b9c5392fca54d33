#pragma once

#include "settings/FeatureGeometry.h"

// How a feature extends along one settings axis ('X', 'Y' or 'Z', Z the depth): the full size of
// one shape, the centre of the first shape, the number of shapes and their centre distance (cm).
// Repetition i is centred at position + i pitch. The bulk mesh reads it both for the feature
// edges along its axes and for the feature lookup on a side.
struct FeatureExtent {
  double size = 0.0;
  double position = 0.0;
  double pitch = 0.0;
  int repetitions = 0;
};

inline FeatureExtent ExtentAlongSettingsAxis(const FeatureGeometry& g, char settingsAxis) {
  if (settingsAxis == 'Z') return {g.sizeZ, g.positionZ, g.pitchZ, g.repetitionsZ};
  if (settingsAxis == 'X') return {g.sizeX, g.positionX, g.pitchX, g.repetitionsX};
  return {g.sizeY, g.positionY, g.pitchY, g.repetitionsY};
}
