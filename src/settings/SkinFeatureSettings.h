#pragma once

#include <string>

// One skin feature: a near-surface layer on one side of the device. Only the name exists so
// far; the feature-records work fills in geometry, electrical and optical parts.
struct SkinFeatureSettings {
  std::string name;
};
