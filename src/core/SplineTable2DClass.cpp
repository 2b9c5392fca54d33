#include "core/SplineTable2DClass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

namespace {

// Repeated b values (a row sampled twice at one point) would make the row spline fail; each
// repeat is moved up a little, by more for later indices, so a run becomes ascending. The
// comparison is with the value as supplied, before its predecessor was moved.
std::vector<double> RaiseRepeats(const std::vector<double>& x) {
  std::vector<double> adjusted = x;
  for (std::size_t k = 1; k < x.size(); ++k) {
    if (x[k] != x[k - 1]) continue;
    const double index = static_cast<double>(k);
    adjusted[k] = x[k] == 0.0 ? index * 1e-30 : x[k] + std::fabs(x[k]) * 1e-5 * index;
  }
  return adjusted;
}

}  // namespace

ErrorClass SplineTable2DClass::AddRow(double key, const std::vector<double>& x, const std::vector<double>& y,
                                      int position) {
  std::vector<double> adjusted = RaiseRepeats(x);
  // Built aside, so that a row that can not be built leaves the table as it was.
  SplineClass spline;
  ErrorClass status = ConstructSpline(spline, adjusted, y);
  if (status.hasErrors) return status;

  rowKeys.push_back(key);
  rowX.push_back(std::move(adjusted));
  rowY.push_back(y);
  rows.push_back(std::move(spline));
  ++nRows;
  if (position == -1) {
    // The new row goes first; the others keep their order.
    std::rotate(rowKeys.begin(), rowKeys.end() - 1, rowKeys.end());
    std::rotate(rowX.begin(), rowX.end() - 1, rowX.end());
    std::rotate(rowY.begin(), rowY.end() - 1, rowY.end());
    std::rotate(rows.begin(), rows.end() - 1, rows.end());
  }
  return status;
}

bool SplineTable2DClass::SelectRows(double a, ErrorClass& status) {
  if (nRows < 3) {
    status.AddError("internal: a two-dimensional spline table needs at least three rows, it has " +
                    std::to_string(nRows));
    return false;
  }
  // c: the last row whose key is below a. Its neighbours on both sides are used, or the first or
  // last three rows at the ends of the table.
  int c = 0;
  for (int i = 0; i < nRows; ++i) {
    if (rowKeys[static_cast<std::size_t>(i)] < a) c = i;
  }
  int first = c - 1;
  if (c == 0) first = 0;
  if (c == nRows - 1) first = c - 2;
  for (int k = 0; k < 3; ++k) {
    usedRows_[k] = first + k;
    usedKeys_[static_cast<std::size_t>(k)] = rowKeys[static_cast<std::size_t>(first + k)];
  }
  return true;
}

double SplineTable2DClass::RowValue(int row, double b, bool linear) const {
  const SplineClass& spline = rows[static_cast<std::size_t>(row)];
  if (b > spline.XMax()) return spline.YAtMax();
  if (b < spline.XMin()) return spline.YAtMin();
  return linear ? spline.EvaluateLinear(b) : spline.Evaluate(b);
}

ErrorClass SplineTable2DClass::Evaluate(double a, double b, double& out) {
  ErrorClass status;
  if (!SelectRows(a, status)) return status;
  for (int k = 0; k < 3; ++k) rowValues_[static_cast<std::size_t>(k)] = RowValue(usedRows_[k], b, false);
  status.Merge(InterpolateSplineAt(acrossSpline_, usedKeys_, rowValues_, a, out));
  return status;
}

ErrorClass SplineTable2DClass::EvaluateDerivatives(double a, double b, double& dA, double& dB) {
  ErrorClass status;
  if (!SelectRows(a, status)) return status;
  for (int k = 0; k < 3; ++k) {
    const std::size_t slot = static_cast<std::size_t>(k);
    rowValues_[slot] = RowValue(usedRows_[k], b, false);
    rowSlopes_[slot] = rows[static_cast<std::size_t>(usedRows_[k])].EvaluateDerivative(b);
  }
  // The derivatives of Evaluate itself: the cubic across the rows is linear in the row values,
  // so d/db passes the row slopes through the same cubic, and d/da is that cubic's slope. A
  // Newton solve whose Jacobian takes these matches the differences of its residual.
  status.Merge(InterpolateSplineDerivativeAt(acrossSpline_, usedKeys_, rowValues_, a, dA));
  if (status.hasErrors) return status;
  status.Merge(InterpolateSplineAt(acrossSpline_, usedKeys_, rowSlopes_, a, dB));
  return status;
}

void SplineTable2DClass::ClearRows() {
  rowKeys.clear();
  rowX.clear();
  rowY.clear();
  rows.clear();
  nRows = 0;
}

bool SplineTable2DClass::BadRow(int row, ErrorClass& status) const {
  if (row >= 0 && row < nRows) return false;
  status.AddError("internal: row " + std::to_string(row) + " of a two-dimensional spline table with " +
                  std::to_string(nRows) + " rows");
  return true;
}

ErrorClass SplineTable2DClass::InsertPoint(int row, double x, double y) {
  ErrorClass status;
  if (BadRow(row, status)) return status;
  std::vector<double>& xs = rowX[static_cast<std::size_t>(row)];
  std::vector<double>& ys = rowY[static_cast<std::size_t>(row)];
  const auto at = std::upper_bound(xs.begin(), xs.end(), x);
  const std::ptrdiff_t slot = at - xs.begin();
  xs.insert(at, x);
  ys.insert(ys.begin() + slot, y);
  return status;
}

ErrorClass SplineTable2DClass::RebuildRow(int row) {
  ErrorClass status;
  if (BadRow(row, status)) return status;
  const std::size_t r = static_cast<std::size_t>(row);
  rowX[r] = RaiseRepeats(rowX[r]);
  SplineClass spline;
  status.Merge(ConstructSpline(spline, rowX[r], rowY[r]));
  if (!status.hasErrors) rows[r] = std::move(spline);
  return status;
}

ErrorClass SplineTable2DClass::EvaluateRow(int row, double b, double& out) const {
  ErrorClass status;
  if (BadRow(row, status)) return status;
  out = RowValue(row, b, false);
  return status;
}
