/*
 * Checks the columns of an input table before they are interpolated and words the messages for a
 * bad value. CheckTableValues looks for non-finite numbers first and then hands X to
 * CheckValuesUnique; both stop at the first fault they find.
 */
#include "settings/TableValuesCheck.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numeric>

std::string ShownNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string TableValue(const std::string& column, std::size_t index, double value) {
  return column + " value " + std::to_string(index + 1) + " (" + ShownNumber(value) + ")";
}

ErrorClass CheckValuesUnique(const std::string& name, const std::vector<double>& values,
                             const std::string& rule) {
  ErrorClass status;
  // Sorting indices instead of values keeps each position for the message and leaves the input
  // untouched. For 5, 2, 5, 2 the order is 1, 3, 0, 2, so value 4 is reported as repeating value
  // 2.
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&values](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (values[order[k]] != values[order[k - 1]]) continue;
    // The stable order keeps equal values in file order: the later one is named.
    status.AddError(TableValue(name, order[k], values[order[k]]) + " repeats value " +
                    std::to_string(order[k - 1] + 1) + "; " + rule);
    return status;
  }
  return status;
}

ErrorClass CheckTableValues(const std::string& xName, const std::string& yName, const std::vector<double>& x,
                            const std::vector<double>& y) {
  ErrorClass status;
  for (const auto* column : {&x, &y}) {
    const std::string& name = column == &x ? xName : yName;
    for (std::size_t i = 0; i < column->size(); ++i) {
      if (std::isfinite((*column)[i])) continue;
      status.AddError(TableValue(name, i, (*column)[i]) + " is not a finite number");
      return status;
    }
  }
  // Comes last because the sort needs comparable numbers: a NaN would break its ordering.
  return CheckValuesUnique(xName, x, "the X values must be unique");
}
