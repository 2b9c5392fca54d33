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
  std::vector<std::size_t> order(x.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&x](std::size_t a, std::size_t b) { return x[a] < x[b]; });
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (x[order[k]] != x[order[k - 1]]) continue;
    // The stable order keeps equal values in file order: the later one is named.
    status.AddError(TableValue(xName, order[k], x[order[k]]) + " repeats value " +
                    std::to_string(order[k - 1] + 1) + "; the X values must be unique");
    return status;
  }
  return status;
}
