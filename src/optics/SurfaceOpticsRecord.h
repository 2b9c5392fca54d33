#pragma once

#include "core/SplineClass.h"

// The optical description of one skin feature on one side of the device: its external
// transmission over wavelength and over the logarithm of the absorption coefficient, the skin
// collection efficiency, the internal reflectances seen from the bulk and the facet angle of its
// texture. Filled by the optical solver from the skin feature's settings.
struct SurfaceOpticsRecord {
  SplineClass TextByWavelength;      // Text over the wavelength (nm), clamped to its end values
  SplineClass TextByAbsorption;      // Text over ln alpha (alpha in 1/cm)
  SplineClass CollectionEfficiency;  // skin collection efficiency over ln alpha
  double SpecularReflectance = 0.0;  // internal reflectance of the specular part
  double AverageReflectance = 0.0;   // average internal reflectance
  double LambertianFraction = 0.0;   // Lambertian part of the internally reflected light
  double FacetAngle = 0.0;           // degrees
};
