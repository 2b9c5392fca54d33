#pragma once

#include <vector>

// What the optics take from the outside ray tracer's export file, in the form its mirror in the
// HDF5 input file keeps it: the choice of the generation profile, the two Text-Z flags, the
// profile with its illumination power, and each side's Text-Z data. Filled from the export file
// or from the mirror, then written into the optical settings.
struct RaylumeImport {
  // The Text-Z data of one side.
  struct Side {
    std::vector<double> lambda;  // nm, wavelengths of the external transmission
    std::vector<double> text;    // external transmission at `lambda`
    std::vector<double> alpha;   // 1/cm, absorption coefficients at which Z is given
    std::vector<double> z;       // path-length enhancement at `alpha`
    double textureAngle = 0.0;   // degrees, facet angle of the texture
    bool operator==(const Side& other) const {
      return lambda == other.lambda && text == other.text && alpha == other.alpha && z == other.z &&
             textureAngle == other.textureAngle;
    }
  };

  bool useProfile = false;  // the generation profile is used, not the Text-Z data
  bool hasTextZFront = false;
  bool hasTextZRear = false;
  std::vector<double> depth;  // cm, depths of the profile
  std::vector<double> rate;   // cm-3 s-1, generation rates at `depth`
  double intensity = 0.0;     // W/cm2, power of the light that made the profile
  Side front;
  Side rear;

  bool operator==(const RaylumeImport& other) const {
    return useProfile == other.useProfile && hasTextZFront == other.hasTextZFront &&
           hasTextZRear == other.hasTextZRear && depth == other.depth && rate == other.rate &&
           intensity == other.intensity && front == other.front && rear == other.rear;
  }
  bool operator!=(const RaylumeImport& other) const { return !(*this == other); }
};
