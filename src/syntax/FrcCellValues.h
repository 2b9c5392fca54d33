#pragma once

#include <string>

#include "syntax/FrcSideValues.h"

// The working values of one translation of a front and rear contact cell, unit or full: what the
// cell-level keys gave and what was derived from them (pitches, counts, the unit cell size).
// Lengths in micrometres as entered; local to one translation.
struct FrcCellValues {
  bool fullCell = false;        // "front and rear contact full cell"
  bool busbarEnhanced = false;  // busbar-enhanced unit cell
  bool shingled = false;        // full cell with a "shingle" metal on either side
  std::string domainType;       // FullCellDomainType of the full cell
  double thickness = 0.0;
  double cellSizeX = 0.0;
  double cellSizeY = 0.0;
  bool redundantLineEnable = false;
  bool southEdgeSkin = false;
  bool northEdgeSkin = false;
  bool eastEdgeSkin = false;
  bool westEdgeSkin = false;
  double busbarPitch = 0.0;  // along Y
  int busbarNumber = 1;      // busbars of the full cell (truncated)
  double edgeDistanceBusbar = 0.0;
  double cellOverlap = 0.0;
  double unitWidth = 0.0;   // Domain.Wx of the unit cell
  double unitHeight = 0.0;  // Domain.Wy of the unit cell; 10000 for a two-dimensional one
  FrcSideValues front;
  FrcSideValues rear;

  // A busbar-enhanced unit cell or a full cell: both have busbars.
  bool BusbarCell() const { return busbarEnhanced || fullCell; }
};
