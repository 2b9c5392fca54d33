#pragma once

#include <cstdint>

// How many features of each kind a simplified syntax builds in one pass, decided before the
// arrays are allocated. A pad count of -1 means the cell has no pad array at all.
struct FeatureCounts {
  std::int32_t skins = 0;
  std::int32_t contacts = 0;
  std::int32_t metals = 0;
  std::int32_t pads = -1;
};
