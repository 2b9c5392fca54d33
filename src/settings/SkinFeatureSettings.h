#pragma once

#include <array>
#include <string>

#include "settings/FeatureGeometry.h"
#include "settings/LumpedSkinElectricalSettings.h"
#include "settings/ProfileInput.h"

// One skin feature: a near-surface layer on one side of the device, with its geometry, its
// electrical model (lumped, or detailed on a mesh of its own) and its lumped optics, the only
// optical model of a skin. The settings object holds one per skin number; the meshes, the optics
// and the skin solver read it. A value record: it owns its texts, profiles, splines and maps.
struct SkinFeatureSettings {
  // Codes of `electricalModel`.
  static constexpr int kLumped = 0;
  static constexpr int kDetailed = 1;

  // Codes of `opticalModel`.
  static constexpr int kLumpedOptics = 0;

  // Codes of `multiscaleModel` (coupling of a detailed skin into the quasi-neutral bulk model);
  // the two presolve variants are refused by the reader.
  static constexpr int kSinglePoint = 0;
  static constexpr int kInjectionDependentRecombination = 1;
  static constexpr int kInjectionDependentRecombinationPresolve = 2;
  static constexpr int kFullCoupling = 3;
  static constexpr int kFullCouplingPresolve = 4;

  // Number of luminescence optical values and the value that means "not given".
  static constexpr int kLuminescenceValueCount = 6;
  static constexpr double kLuminescenceValueNotGiven = -1.0;

  std::string name;                     // feature name ("Name" key or the simplified syntax)
  std::string groupName;                // settings group of the skin without its final "." (its alias target)
  int electricalModel = kLumped;        // codes above
  int opticalModel = kLumpedOptics;     // codes above
  FeatureGeometry geometry;             // where the skin lies; its plane is the skin's side
  LumpedSkinElectricalSettings lumped;  // lumped electrical model
  ProfileInput text;                    // external transmission: X wavelength in nm, Y 0 to 1
  double facetAngle = 0.0;              // degrees, facet angle of the skin's texture
  // Luminescence optical values, set only by the legacy syntax and read by the optics.
  std::array<double, kLuminescenceValueCount> luminescenceValues{
      kLuminescenceValueNotGiven, kLuminescenceValueNotGiven, kLuminescenceValueNotGiven,
      kLuminescenceValueNotGiven, kLuminescenceValueNotGiven, kLuminescenceValueNotGiven};
  int multiscaleModel = kSinglePoint;  // codes above; read only for a detailed skin
  bool addRsheetEnable = false;        // an additional sheet resistance is added to the detailed skin
  double addRsheet = 0.0;              // ohm/sq, that additional sheet resistance
  // +1 n-type, -1 p-type conducting skin, 0 none or not set. The lumped reader sets it; the skin
  // solver records the polarity of a detailed skin here.
  int majoritySign = 0;
  bool grooveEnable = false;                // the skin lines a groove cut into the bulk
  bool grooveRecombToOppositeSide = false;  // the groove's recombination counts on the opposite side
  double grooveDepth = 0.0;                 // cm, depth of the groove
};
