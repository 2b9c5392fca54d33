#pragma once

#include "core/SplineClass.h"
#include "settings/ProfileInput.h"

// One recombination model of a lumped skin's surface: where the skin is contacted, or where it
// is not. The J0(V) and Seff(deltan) models keep their input profile and the spline built over
// it; the spline is a deep copy of the samples, so the record copies as a whole.
struct SurfaceRecombinationSettings {
  // Codes of `modelType`.
  static constexpr int kJ0 = 0;
  static constexpr int kSeff = 1;
  static constexpr int kJ0OfV = 2;         // "J0(V)"
  static constexpr int kSeffOfDeltan = 3;  // "Seff(deltan)"
  static constexpr int kNotGiven = 4;      // no model key: the skin keeps this code

  int modelType = kNotGiven;     // codes above
  double j0 = 0.0;               // A/cm2, saturation current density
  double j02 = 0.0;              // A/cm2, second-diode saturation current density
  double seff = 0.0;             // cm/s, effective surface recombination velocity
  bool j0ImageEnable = false;    // J0 comes from the skin's J0 image file
  SplineClass seffDeltanSpline;  // Seff (cm/s) over the excess carrier density (cm-3)
  SplineClass j0VSpline;         // J0 (A/cm2) over the voltage (V)
  ProfileInput j0V;              // J0 as a function of voltage: X in V, Y in A/cm2
  ProfileInput seffDeltan;       // Seff as a function of the excess carrier density: X in cm-3, Y in cm/s
};
