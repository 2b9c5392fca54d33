#pragma once

// The working values that the scalar part of the legacy cell syntax hands to the part that
// builds its contacts, metals and boundary skins.

#include <string>

#include "core/ErrorClass.h"
#include "settings/ProfileInput.h"

class SettingsClass;

struct LegacyCellValues {
  int dimensions = 1;
  double wx = 0.0;              // cm
  double wy = 0.0;              // cm
  double frontHalfPitch = 0.0;  // cm, 0 in one dimension
  double rearHalfPitch = 0.0;   // cm
  int frontCount = 1;           // contact centres across the unit cell
  int rearCount = 1;
  bool bulkPType = false;  // "bulk.type" is "p-type"
  bool frontIllumination = false;
  bool textZ = false;              // the generation model is Text-Z ("1D_model")
  bool definedGeneration = false;  // the defined-generation model ("Jgen_uniform", "ext_file")
  bool luminescence = false;
  int detectionSide = 0;               // plane code of the luminescence detection side
  double detectionReflectance1 = 0.0;  // first and second detection-side values
  double detectionReflectance2 = 0.0;
  double oppositeReflectance = 0.0;
  double lambertianFactor = 0.0;
  double generationFacetAngle = 0.0;  // degrees
};

// A constant profile of `value` with its one-point table (X = [0], Y = [value]), as the legacy
// constants of transmission and collection efficiency are stored.
inline ProfileInput LegacyConstant(double value) {
  ProfileInput profile;
  profile.type = ProfileInput::kConst;
  profile.constant = value;
  profile.x = {0.0};
  profile.y = {value};
  return profile;
}

// Writes the file profile `prefix` of the generic keys for the data file that `fileKey` names,
// and reads that file now, once (the data files of the map were read before the translation).
ErrorClass LegacyFileProfile(SettingsClass& settings, const std::string& fileKey, const std::string& prefix);

// Builds the contacts, metals and skins of the legacy cell from its geom, generation and bound
// keys, after the scalar part has set the cell-wide members.
ErrorClass BuildLegacyFeatures(SettingsClass& settings, const LegacyCellValues& cell);
