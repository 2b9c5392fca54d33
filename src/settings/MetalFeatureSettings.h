#pragma once

#include <string>

// One metal finger or pad (both arrays use this record). Only the name exists so far; the
// feature-records work fills in geometry, sheet resistance and shading.
struct MetalFeatureSettings {
  std::string name;
};
