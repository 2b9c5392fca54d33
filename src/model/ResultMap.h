#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/Array3D.h"
#include "core/ErrorClass.h"

// One named spatial field of a sweep point's results ("ElectrostaticPotential", "JZElectron",
// "Generation", ...). The name is the key of the map that holds the entry, not a member. The
// field is created by its first write, which fixes its extents and its unit; the results writer
// releases the array after the point is saved (Free) and the entry stays for the next point.
//
// Indexing is in the settings' frame: values[iy][ix][iz] with the depth index iz fastest, so
// the array is ny blocks of nx rows of nz doubles in one contiguous run (values.Data()).
// A field on the faces of an axis has one more entry along that axis than there are nodes; its
// writer sets the face flag of that axis to 1 after storing the values.
struct ResultMap {
  std::string unit;        // written beside the field: "V", "mA/cm2", "cm-3", ...
  Array3D<double> values;  // [iy][ix][iz]; empty until the first write
  bool allocated = false;  // values exists with the extents below
  std::int32_t nz = 0;     // extent along the depth axis (innermost)
  std::int32_t nx = 0;     // extent along X
  std::int32_t ny = 0;     // extent along Y (outermost)
  std::int32_t faceZ = 0;  // 1: given on the depth faces (node count + 1 entries)
  std::int32_t faceX = 0;  // 1: given on the X faces
  std::int32_t faceY = 0;  // 1: given on the Y faces

  // Stores `value` at depth index iz, X index ix and Y index iy. The first write of the entry
  // (or the first after Free) creates the zeroed array of extents (nz, nx, ny) and takes
  // `unitText`; later writes keep both and ignore the extents and unit they pass, so the first
  // write decides the size. A first write with an extent below 1, or any write with an index
  // outside the extents in force, stores nothing and returns an internal error: a writer whose
  // first call had the wrong extents would otherwise write past the array.
  ErrorClass SetValue(std::int32_t nzFirst, std::int32_t nxFirst, std::int32_t nyFirst, std::int32_t iz,
                      std::int32_t ix, std::int32_t iy, double value, std::string unitText);

  // Releases the array and makes the entry read like a fresh one (no array, extents and face
  // flags 0), so that the next point's first write sets it up anew. The unit stays until then.
  // Freeing twice is harmless.
  void Free();
};

// The spatial fields of a domain, iterated in name order (byte order of the names), which is
// the order in which the results writer writes them.
using SpatialFieldMap = std::map<std::string, ResultMap>;
