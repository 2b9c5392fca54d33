#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Array2D.h"
#include "settings/ProfileInput.h"

// The feature inputs that the input data loader reads once, at start-up: sheet-resistance and
// J0 maps, the collection efficiencies turned from wavelength to absorption coefficient, and the
// legacy transmission table. The settings object keeps them here, apart from the feature
// records, because every sweep point frees the records and builds them anew from the settings;
// after each translation the loaded inputs are put into the new records again, so that every
// point computes with the inputs of the first.
struct LoadedFeatureInputs {
  // By the path of the map in the HDF5 input file ("/MetalRsheet0/Rs", "/SkinRsheet1/Rs",
  // "/SkinJ01/Rs"), which names the feature's position and its data group.
  std::map<std::string, Array2D<double>> maps;
  // By the skin's position in the skin array: its collection efficiency as the loader left it.
  std::map<std::int32_t, ProfileInput> skinCollectionEfficiency;
  // Columns of the legacy transmission file (X wavelength in nm), when one was read.
  bool legacyTransmissionLoaded = false;
  std::vector<double> legacyTransmissionX;
  std::vector<double> legacyTransmissionY;
};
