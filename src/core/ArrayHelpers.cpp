/*
 * Builds filled arrays and does small vector, integer and string chores, keeping no state between
 * calls. The allocators pass their extents straight to the array constructors and differ in
 * element type and fill value. The least common multiple is derived from the greatest common
 * divisor, so it screens its arguments before calling it.
 */
#include "core/ArrayHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

Array2D<double> Allocate2D(int rowLength, int rows) { return Array2D<double>(rowLength, rows, 0.0); }

Array2D<std::int32_t> Allocate2DInt(int rowLength, int rows) {
  return Array2D<std::int32_t>(rowLength, rows, 0);
}

Array3D<double> Allocate3D(int inner, int middle, int outer) {
  return Array3D<double>(inner, middle, outer, 0.0);
}

Array3D<std::int32_t> Allocate3DInt(int inner, int middle, int outer) {
  return Array3D<std::int32_t>(inner, middle, outer, -1);
}

Array3D<std::uint8_t> Allocate3DBool(int inner, int middle, int outer) {
  return Array3D<std::uint8_t>(inner, middle, outer, 0);
}

std::vector<double> ScaleVector(std::vector<double> values, double factor) {
  for (double& v : values) v *= factor;
  return values;
}

std::vector<double> SpacedVector(double a, double b, int count, const std::string& mode) {
  std::vector<double> values;
  if (count <= 0) return values;
  values.reserve(static_cast<std::size_t>(count));
  values.push_back(a);
  if (count == 1) return values;
  const bool logarithmic = (mode == "log");
  // Three log values from 1 to 100 get the step (2 - 0) / 2 = 1 and come out as 1, 10, 100. A
  // count of 1 must have returned by now, or this would divide by zero.
  const double step = logarithmic ? (std::log10(b) - std::log10(a)) / (count - 1) : (b - a) / (count - 1);
  double v = a;
  for (int i = 1; i < count; ++i) {
    v = logarithmic ? std::pow(10.0, std::log10(v) + step) : v + step;
    values.push_back(v);
  }
  return values;
}

int GreatestCommonDivisor(int m, int n) {
  int larger = std::max(m, n);
  int smaller = std::min(m, n);
  if (smaller <= 0) return smaller;
  // For 18 and 12 the pairs run (18, 12), (12, 6), (6, 0), and 6 is returned.
  while (smaller > 0) {
    const int rest = larger % smaller;
    larger = smaller;
    smaller = rest;
  }
  return larger;
}

int LeastCommonMultiple(int m, int n) {
  if (m <= 0 || n <= 0) return 0;
  // The smallest number both divide, which counting up from the larger one would also find.
  const long long multiple = static_cast<long long>(m / GreatestCommonDivisor(m, n)) * n;
  // The product is formed in long long so that one too large for int is caught here; 4 and 6 give
  // 4 / 2 * 6 = 12.
  return multiple > INT_MAX ? 0 : static_cast<int>(multiple);
}

std::string& RemoveCharacters(std::string& text, const std::string& set) {
  if (set.empty()) return text;
  text.erase(
      std::remove_if(text.begin(), text.end(), [&set](char c) { return set.find(c) != std::string::npos; }),
      text.end());
  return text;
}

void SortUnique(std::vector<std::int32_t>& values) {
  std::sort(values.begin(), values.end());
  // unique drops only adjacent repeats, so the sort must come first.
  values.erase(std::unique(values.begin(), values.end()), values.end());
}
