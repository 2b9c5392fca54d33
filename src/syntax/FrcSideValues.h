#pragma once

#include <string>

// The working values of one side (front or rear) of a front and rear contact cell during one
// translation. Lengths in micrometres as entered; counts truncated from the entered numbers.
struct FrcSideValues {
  // "Front" or "Rear": the start of the side's own keys ("FrontContactWidth").
  std::string name;
  int polarity = 0;               // 0 n-type, 1 p-type
  std::string contactShape;       // "full", "line", "dot", "dash"
  std::string metalShape;         // "full", "H-pattern", "shingle"
  double edgeDistanceX = 0.0;     // full cell
  double edgeDistanceY = 0.0;     // full cell
  double contactPitch = 0.0;      // X distance of the contact lines
  int contactCountX = 1;          // repetitions of the contacts along X
  double contactWidth = 0.0;      // along X
  double fingerWidth = 0.0;       // along X
  double fingerShading = 1.0;     // fraction of 1
  double busbarWidth = 0.0;       // along Y
  bool busbarContact = false;     // the busbar touches the wafer through a contact
  double busbarShading = 1.0;     // fraction of 1
  int rowCount = 1;               // contact rows along Y (dots and dashes)
  double rowPitch = 0.0;          // Y distance of the rows
  double contactLength = 0.0;     // along Y
  bool contactLengthSet = false;  // the length is known (a "line" gets it from the cell height)
  double spacing = 0.0;           // unit cell: the entered row pitch of dots and dashes
  double metalRsheet = 1.0;       // ohm/sq
  double edgeGap = 0.0;           // full cell: width of the gap skin around the full-area skin
  bool localSkin = false;         // LocalFrontSkin.Enable
  bool localContactSkin = false;  // LocalFrontContactSkin.Enable
  bool localBusbarSkin = false;   // LocalFrontBusbarSkin.Enable
  double localSkinWidth = 0.0;    // LocalFrontSkin.Width, the contact width when not given
  bool redundantLine = false;     // full cell with redundant lines and a metal shape not "full"

  bool HasLocalContacts() const { return contactShape != "full"; }
  bool HasRows() const { return contactShape == "dot" || contactShape == "dash"; }
  bool FullMetal() const { return metalShape == "full"; }
};
