/*
 * Records boundary elements one at a time into seven equally sized grids, which the first valid
 * call creates, and raises a flag for each kind of feature met.
 */
#include "model/BoundaryFeatureMaps.h"

#include <initializer_list>
#include <string>

#include "core/ArrayHelpers.h"

ErrorClass BoundaryFeatureMaps::SetNode(int columns, int rows, int column, int row, int skinIndex,
                                        int polarityCode, int contactIndex, int metalIndex, int padIndex,
                                        double sheetResistance, double j0Value) {
  ErrorClass status;
  if (!allocated) {
    if (columns < 1 || rows < 1) {
      status.AddError("internal: boundary feature map size " + std::to_string(rows) + " x " +
                      std::to_string(columns) + " (rows x columns) must be at least 1 x 1");
      return status;
    }
    for (Array2D<double>* map : {&skin, &contact, &metal, &pad, &type, &rsheet, &j0})
      *map = Allocate2D(columns, rows);
    allocated = true;
  }
  // The limits come from the stored maps, not from the arguments, so a later call passing other
  // sizes cannot move them; skin stands in for all seven.
  if (row < 0 || row >= skin.Rows() || column < 0 || column >= skin.RowLength()) {
    status.AddError("internal: boundary feature element [" + std::to_string(row) + "][" +
                    std::to_string(column) + "] outside the maps of " + std::to_string(skin.Rows()) + " x " +
                    std::to_string(skin.RowLength()) + " (rows x columns)");
    return status;
  }
  type[row][column] = polarityCode;
  skin[row][column] = skinIndex + 1;
  // Without a skin, rsheet and j0 keep what they held, which is 0 unless an earlier call set this
  // element.
  if (skinIndex >= 0) {
    hasSkin = true;
    rsheet[row][column] = sheetResistance;
    j0[row][column] = j0Value;
  }
  contact[row][column] = contactIndex + 1;
  metal[row][column] = metalIndex + 1;
  pad[row][column] = padIndex + 1;
  // One element with index 0 or above raises the flag for the whole side, and later elements
  // without the feature never lower it.
  if (contactIndex >= 0) hasContact = true;
  if (metalIndex >= 0) hasMetal = true;
  if (padIndex >= 0) hasPad = true;
  return status;
}

void BoundaryFeatureMaps::Free() {
  if (allocated) {
    for (Array2D<double>* map : {&contact, &skin, &metal, &pad, &type, &rsheet, &j0}) map->Clear();
  }
  hasSkin = false;
  hasContact = false;
  hasMetal = false;
  hasPad = false;
  // Lets the next SetNode allocate again, possibly with another size.
  allocated = false;
}
