#pragma once

#include <map>
#include <string>
#include <vector>

// One named curve of a sweep point (JV points, luminescence and QE wavelengths, time, ...),
// written under "/Curves". Writers take it through the map's insert-or-find access.
struct CurveEntry {
  std::string unit;
  std::vector<double> values;
};

// Curves in name order (byte order of the names), the order in which they are written.
using CurveMap = std::map<std::string, CurveEntry>;
