// The lateral size of the front and rear contact unit cell, and the lit area of a shingled full
// cell.

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/ArrayHelpers.h"
#include "settings/SettingsClass.h"
#include "syntax/FrcCellStages.h"
#include "syntax/SyntaxFrame.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;

// Both sides repeat their contacts at least this often: the unit cell then spans several pitches
// of each, and its mesh grows with them.
constexpr int kLargeMultipleCount = 6;

std::string Number(double value) {
  std::string text = std::to_string(value);
  // "1000.400000" reads better as "1000.4".
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// A pitch rounded to whole micrometres, halves away from zero, as the least common multiple
// needs; one that rounds below 1 um has no multiple.
ErrorClass RoundPitch(const FrcSideValues& side, int& rounded) {
  ErrorClass status;
  const double value = std::round(side.contactPitch);
  if (!(value >= 1.0) || value > static_cast<double>(INT_MAX)) {
    status.AddError(side.name + "ContactPitch = " + Number(side.contactPitch) +
                    " um does not round to a whole number of micrometres between 1 and " +
                    std::to_string(INT_MAX) + ", which the unit cell width needs");
    return status;
  }
  rounded = static_cast<int>(value);
  return status;
}

}  // namespace

ErrorClass SetFrcUnitCellWidth(FrcCellValues& cell) {
  ErrorClass status;
  FrcSideValues& front = cell.front;
  FrcSideValues& rear = cell.rear;
  front.contactCountX = 1;
  rear.contactCountX = 1;
  // With one full-area contact the cell reaches from a line of the other side to the middle
  // between two of them.
  if (!front.HasLocalContacts()) {
    cell.unitWidth = rear.contactPitch / 2.0;
    return status;
  }
  if (!rear.HasLocalContacts()) {
    cell.unitWidth = front.contactPitch / 2.0;
    return status;
  }
  int frontPitch = 0;
  int rearPitch = 0;
  if (Failed(status, RoundPitch(front, frontPitch))) return status;
  if (Failed(status, RoundPitch(rear, rearPitch))) return status;
  const int multiple = LeastCommonMultiple(frontPitch, rearPitch);
  if (multiple <= 0) {
    status.AddError("the least common multiple of FrontContactPitch (" + std::to_string(frontPitch) +
                    " um) and RearContactPitch (" + std::to_string(rearPitch) + " um) exceeds " +
                    std::to_string(INT_MAX) +
                    " um; choose pitches with a larger common divisor, or use the generic syntax");
    return status;
  }
  // Halved in whole micrometres: an odd multiple loses its half micrometre.
  cell.unitWidth = static_cast<double>(multiple / 2);
  front.contactCountX = static_cast<int>(std::ceil(cell.unitWidth / front.contactPitch)) + 1;
  rear.contactCountX = static_cast<int>(std::ceil(cell.unitWidth / rear.contactPitch)) + 1;
  if (front.contactCountX >= kLargeMultipleCount && rear.contactCountX >= kLargeMultipleCount) {
    status.AddWarning(
        "large least common multiplier of front finger and rear contact pitches detected, resulting in large "
        "unit cell size and mesh");
  }
  return status;
}

ErrorClass SetFrcShingleIllumination(SettingsClass& s, const FrcCellValues& cell) {
  ErrorClass status;
  OpticalSettings& o = s.opticalSettings;
  // The overlapping neighbour shades a strip of CellOverlap at the front's low-Y end and at the
  // rear's high-Y end.
  const double sizeX = cell.cellSizeX * kCmPerMicrometre;
  const double sizeY = (cell.cellSizeY - cell.cellOverlap) * kCmPerMicrometre;
  struct Side {
    bool enabled;
    std::int32_t* shape;
    double* positionX;
    double* positionY;
    double* sizeX;
    double* sizeY;
    double lowY;  // cm, where the lit strip starts
  };
  const Side sides[] = {
      {o.frontEnabled, &o.frontShape, &o.frontPositionX, &o.frontPositionY, &o.frontSizeX, &o.frontSizeY,
       cell.cellOverlap * kCmPerMicrometre},
      {o.rearEnabled, &o.rearShape, &o.rearPositionX, &o.rearPositionY, &o.rearSizeX, &o.rearSizeY, 0.0}};
  for (const Side& side : sides) {
    if (!side.enabled) continue;
    if (*side.shape != OpticalSettings::kFull) {
      status.AddError(
          "a user-defined shape of the illumination is not allowed for a shingled metallization; Kelvor3 "
          "will "
          "automatically consider the shading from the cell overlap");
      return status;
    }
    *side.shape = OpticalSettings::kRectangle;
    *side.positionX = sizeX / 2.0;
    *side.sizeX = sizeX;
    *side.sizeY = sizeY;
    *side.positionY = side.lowY + sizeY / 2.0;
  }
  return status;
}
