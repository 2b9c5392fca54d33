#pragma once

#include "core/Array2D.h"
#include "core/ErrorClass.h"

// The feature maps of one side of the domain for the results file, over the side's lateral grid
// (rows by the slower lateral axis, columns by the faster one). The feature maps store the
// feature index plus one, 0 where the element has none, so that 0 reads as "nothing" in the
// file. All seven arrays are created together, with one size, by the first element that the
// bulk mesh's geometry export sets; the flags tell which maps carry data: `hasSkin` covers
// skin, type, rsheet and j0. The results writer releases the arrays after the point is saved.
struct BoundaryFeatureMaps {
  Array2D<double> skin;     // skin-feature index + 1, "Skin"
  Array2D<double> contact;  // contact-feature index + 1, "Contact"
  Array2D<double> metal;    // metal-feature index + 1, "Metal"
  Array2D<double> pad;      // pad-feature index + 1, "Pad"
  // Polarity code of the skin feature as the skin solver records it: 1 n-type, -1 p-type,
  // 0 not set or no skin feature. "Type"
  Array2D<double> type;
  Array2D<double> rsheet;  // Ohm, sheet resistance of the skin, set only under a skin. "Rsheet"
  Array2D<double> j0;      // fA/cm2 (A/cm2 x 1e15), J0 of the skin, set only under a skin. "J0"
  bool hasSkin = false;
  bool hasContact = false;
  bool hasMetal = false;
  bool hasPad = false;
  bool allocated = false;  // the seven arrays exist

  // Sets the element at [row][column] of every map from one boundary element: its feature
  // indices (-1 for none), the polarity code and, under a skin, its sheet resistance (Ohm) and
  // J0 (fA/cm2). The first call after construction or Free creates all seven arrays zeroed as
  // [rows][columns]; later calls keep that size. A first call with a size below 1, or a
  // column or row outside the size in force, sets nothing and returns an internal error.
  ErrorClass SetNode(int columns, int rows, int column, int row, int skinIndex, int polarityCode,
                     int contactIndex, int metalIndex, int padIndex, double sheetResistance, double j0Value);

  // Releases the seven arrays and clears all five flags, so a writer that tests the flags
  // writes nothing for this side afterwards. Freeing twice, or maps never created, is harmless.
  void Free();
};
