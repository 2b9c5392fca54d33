#pragma once

#include <string>

#include "core/Array2D.h"
#include "settings/FeatureGeometry.h"

// One metal finger or one pad; the metal and pad arrays both use this record. Metals carry a
// sheet resistance (constant or a map on the device's lateral grid), pads a contact resistivity
// to the metal. Members that a kind never sets stay zero. The loaded map is held by value
// (indexed [row][column] as stored; Rows() and RowLength() are its row and column counts).
struct MetalFeatureSettings {
  // Codes of `polarity`.
  static constexpr int kNType = 0;
  static constexpr int kPType = 1;

  std::string name;                 // feature name
  FeatureGeometry geometry;         // where the feature lies
  int polarity = kNType;            // codes above; every translator sets it
  double contactResistivity = 0.0;  // ohm cm2, pads: contact resistivity to the metal
  double rsheet = 0.0;              // ohm/sq, metals: sheet resistance
  bool rsheetMapEnable = false;     // metals: sheet resistance from a map file
  std::string rsheetFile;           // metals: map file, relative to the settings
  std::string rsheetGroup;          // metals: HDF5 data group of the map
  // Optical shading of the covered area, 0 (none) to 1 (opaque). The generic syntax gives 1 when
  // not set; metals of the legacy syntax that it leaves alone do not shade (its shading metal does).
  double shadingFraction = 0.0;
  Array2D<double> rsheetData;  // ohm/sq, loaded sheet-resistance map (rsheetMapEnable)
};
