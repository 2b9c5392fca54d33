#pragma once

#include <string>

// One contact feature. Only the name exists so far; the feature-records work fills in its
// geometry and contact type.
struct ContactFeatureSettings {
  std::string name;
};
