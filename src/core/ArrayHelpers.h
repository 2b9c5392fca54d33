#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Array2D.h"
#include "core/Array3D.h"

// Small stateless helpers shared by every subsystem. Extents of 0 or below give an empty array.

Array2D<double> Allocate2D(int rowLength, int rows);           // every element 0.0
Array2D<std::int32_t> Allocate2DInt(int rowLength, int rows);  // every element 0
Array3D<double> Allocate3D(int inner, int middle, int outer);  // every element 0.0
// Every element -1: the meshes use -1 where a node has no feature.
Array3D<std::int32_t> Allocate3DInt(int inner, int middle, int outer);
// One-byte flags, every element 0 (false).
Array3D<std::uint8_t> Allocate3DBool(int inner, int middle, int outer);

template <typename T>
void Free3D(Array3D<T>& array) {
  array.Clear();
}

// Multiplies every element by the factor and hands the vector back without copying.
std::vector<double> ScaleVector(std::vector<double> values, double factor);

// `count` values from a towards b, each made from the one before it: multiplied by
// (b/a)^(1/(count-1)) in log10 steps when mode is exactly "log", otherwise increased by
// (b-a)/(count-1). b itself is never stored; a count of 1 gives {a}, of 0 or less {}.
std::vector<double> SpacedVector(double a, double b, int count, const std::string& mode);

// Euclid by remainders; when the smaller argument is 0 or negative, that argument is returned.
int GreatestCommonDivisor(int m, int n);
// The least common multiple of two positive ints; 0 when an argument is 0 or negative or when
// the multiple does not fit in an int.
int LeastCommonMultiple(int m, int n);

// Removes from `text` every character that occurs in `set`, keeping the order of the others.
std::string& RemoveCharacters(std::string& text, const std::string& set);

// Sorts ascending and keeps each value once.
void SortUnique(std::vector<std::int32_t>& values);
