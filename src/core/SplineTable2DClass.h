#pragma once

#include <cstdint>
#include <vector>

#include "core/ErrorClass.h"
#include "core/SplineClass.h"

// A function of two variables f(a, b) tabulated as rows: each row belongs to one value of a (its
// key) and holds a spline over b. A value at (a, b) comes from the three rows nearest to a,
// evaluated at b, with a natural cubic through those three values across a (continued linearly
// outside the keys). Used for the full-coupling tables of a skin over two operating variables.
//
// The row containers are public because the skin solver extends a row's samples point by point
// and rebuilds its spline with ConstructSpline. Invariant: rowKeys, rowX, rowY and rows all hold
// nRows entries, row i built from (rowX[i], rowY[i]); callers keep the keys ascending.
class SplineTable2DClass {
 public:
  SplineTable2DClass() = default;
  SplineTable2DClass(const SplineTable2DClass&) = delete;
  SplineTable2DClass& operator=(const SplineTable2DClass&) = delete;
  SplineTable2DClass(SplineTable2DClass&&) noexcept = default;
  SplineTable2DClass& operator=(SplineTable2DClass&&) noexcept = default;

  // Adds a row built from the samples x (b values) and y: first when position is -1, last
  // otherwise. A b value equal to the one supplied before it is raised first (to b + |b| 1e-5 k,
  // or to k 1e-30 when it is 0, k its index), so repeated samples become ascending. When the row
  // spline can not be built its error is returned and the table is left as it was.
  ErrorClass AddRow(double key, const std::vector<double>& x, const std::vector<double>& y, int position);

  // f(a, b). Outside a row's b range the row gives its end value, so f is constant in b there.
  // Needs at least three rows; with fewer the error "internal: a two-dimensional spline table
  // needs at least three rows, it has N" (N the count) and out is left as it was.
  ErrorClass Evaluate(double a, double b, double& out);
  // The derivatives of Evaluate: dA = df/da, the slope of the cubic across the three rows' values;
  // dB = df/db, the rows' slopes passed through the same cubic (outside a row's b range its end
  // slope, while the value stays constant there). The same three-row rule and error.
  ErrorClass EvaluateDerivatives(double a, double b, double& dA, double& dB);

  // Removes every row.
  void ClearRows();

  // --- Row access and growth (the skin's full coupling extends rows point by point) ---------
  // Inserts the sample (x, y) into row `row` where its x belongs, so the samples stay sorted
  // (before the first point for an x below it, after the last for one above). The row spline is
  // not rebuilt: call RebuildRow once the row's new samples are in. An index out of range is
  // the error "internal: row R of a two-dimensional spline table with N rows".
  ErrorClass InsertPoint(int row, double x, double y);
  // Rebuilds the spline of row `row` from its samples, repeats raised as in AddRow; on a
  // construction error the row keeps its previous spline.
  ErrorClass RebuildRow(int row);
  // The spline of row `row` alone at b, with its end values outside its range.
  ErrorClass EvaluateRow(int row, double b, double& out) const;
  // The first and last sample of a row (the row must exist).
  double FirstX(int row) const { return rowX[static_cast<std::size_t>(row)].front(); }
  double LastX(int row) const { return rowX[static_cast<std::size_t>(row)].back(); }
  double FirstY(int row) const { return rowY[static_cast<std::size_t>(row)].front(); }
  double LastY(int row) const { return rowY[static_cast<std::size_t>(row)].back(); }

  std::vector<double> rowKeys;
  std::vector<std::vector<double>> rowX;
  std::vector<std::vector<double>> rowY;
  std::vector<SplineClass> rows;
  std::int32_t nRows = 0;

 private:
  // Picks the three rows around a into usedRows_ and their keys into usedKeys_; false (with the
  // error in status) when the table has fewer than three rows.
  bool SelectRows(double a, ErrorClass& status);
  // A row's value or slope at b, with the row's end values outside its range.
  double RowValue(int row, double b, bool linear) const;
  // The row error of InsertPoint, RebuildRow and EvaluateRow; false when `row` is valid.
  bool BadRow(int row, ErrorClass& status) const;

  SplineClass acrossSpline_;  // scratch: the cubic across the three rows
  int usedRows_[3] = {0, 0, 0};
  std::vector<double> rowValues_ = std::vector<double>(3, 0.0);
  std::vector<double> usedKeys_ = std::vector<double>(3, 0.0);
  std::vector<double> rowSlopes_ = std::vector<double>(3, 0.0);
};
