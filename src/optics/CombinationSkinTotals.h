#pragma once

// The generation in the front and rear skin nodes of one surface combination, in A/cm2: summed
// over the illuminated sides, weighted with the skin collection efficiency, and split by the side
// whose light caused it.
struct CombinationSkinTotals {
  double frontSkinGeneration = 0.0;
  double rearSkinGeneration = 0.0;
  double rearSkinCollected = 0.0;
  double frontSkinCollected = 0.0;
  double frontSkinGenerationFrontLight = 0.0;
  double frontSkinGenerationRearLight = 0.0;
  double rearSkinGenerationFrontLight = 0.0;
  double rearSkinGenerationRearLight = 0.0;
};
