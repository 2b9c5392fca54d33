#pragma once

#include <string>

#include "core/Array2D.h"
#include "settings/ContactTypeSettings.h"
#include "settings/ProfileInput.h"
#include "settings/SurfaceRecombinationSettings.h"

// The lumped electrical model of a skin: a sheet conductance (constant, or an image or map over
// the side), surface recombination where the skin is contacted and where it is not, edge
// recombination at the four lateral sides, a vertical resistivity towards its contacts and a
// collection efficiency.
//
// The loaded sheet-resistance and J0 maps are held by value: the record owns them and a copy is
// deep. Each map is indexed [row][column] as stored in its file; Rows() and RowLength() are its
// row and column counts. A map is loaded only when its switch below is set.
struct LumpedSkinElectricalSettings {
  // Codes of `conductionType`.
  static constexpr int kNType = 0;
  static constexpr int kPType = 1;
  static constexpr int kNoSheetConduction = 3;

  // The reader sets the conduction type for every lumped skin; until then the record agrees with
  // `rsheetEnable` off.
  int conductionType = kNoSheetConduction;  // lateral conduction of the skin, codes above
  bool rsheetEnable = false;                // the skin conducts laterally
  bool rsheetImageEnable = false;           // sheet resistance from an image or map file
  bool j0ImageEnable = false;               // a J0 image file is given ("J0File")
  bool rsheetMapEnable = false;             // the sheet-resistance file is a map on the device's lateral grid
  double rsheet = 0.0;                      // ohm/sq, sheet resistance
  double rsheetPixelSize = 0.0;             // cm, pixel size of the sheet-resistance image
  double j0PixelSize = 0.0;                 // cm, pixel size of the J0 image
  // Edge recombination is a current per unit length of the edge (entered as read); the bulk mesh
  // divides it by the width of the edge cell to get A/cm2.
  double eastEdgeJ02 = 0.0;   // A/cm, second-diode recombination at the east edge
  double westEdgeJ02 = 0.0;   // A/cm, at the west edge
  double northEdgeJ02 = 0.0;  // A/cm, at the north edge
  double southEdgeJ02 = 0.0;  // A/cm, at the south edge
  double edgeIdeality = 2.0;  // ideality factor of the edge recombination
  std::string rsheetFile;     // file of the sheet-resistance image or map, relative to the settings
  std::string j0File;         // file of the J0 image, relative to the settings
  std::string rsheetGroup;    // HDF5 data group of the sheet-resistance image or map
  std::string j0Group;        // HDF5 data group of the J0 image
  SurfaceRecombinationSettings contactedRecombination;     // where the skin is contacted
  SurfaceRecombinationSettings nonContactedRecombination;  // where it is not
  ContactTypeSettings verticalResistivity;                 // resistance across the skin towards its contacts
  // Collection efficiency, constant or over the absorption coefficient (X in cm-1). Until a reader
  // sets it, full collection, as the reader's own fallback: a zero would silently collect nothing.
  ProfileInput etaColl = UnitCollectionEfficiency();
  // ohm cm2, contact resistivity of the skin under a contact whose own resistivity is the
  // skin sentinel (-1) of its contact type; the legacy syntax fills it.
  double contactResistivity = 0.0;
  Array2D<double> rsheetData;  // ohm/sq, loaded sheet-resistance image or map (rsheetImageEnable)
  Array2D<double> j0Data;      // A/cm2, loaded J0 image (j0ImageEnable)

  static ProfileInput UnitCollectionEfficiency() {
    ProfileInput unit;
    unit.type = ProfileInput::kConst;
    unit.constant = 1.0;
    unit.x = {1.0};
    unit.y = {1.0};
    return unit;
  }
};
