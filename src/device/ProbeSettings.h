#pragma once

#include <cstdint>
#include <string>

// One probe: a point on the front or rear side at which the electrical solver reports the
// potential. Held in SettingsClass::probes in ascending probe-number order. Lengths in cm.
struct ProbeSettings {
  std::string name;        // used in the names of the probe's results
  std::int32_t plane = 0;  // side codes of FeatureGeometry; only front (0) and rear (1) are accepted
  double z = 0.0;          // cm, stays 0 on the front and rear sides
  double x = 0.0;          // cm, position along X
  double y = 0.0;          // cm, position along Y (three dimensions; 0 otherwise)
};
