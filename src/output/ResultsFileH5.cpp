/*
 * Wraps HDF5 calls for attributes, link checks and dataspaces, turning the library's negative
 * status codes into false. The writers work on a file or dataset the caller keeps open. The two
 * space functions hand back a raw identifier that the caller must check and close, while handles
 * made inside a function sit in owning objects, so early returns release them.
 */
#include "output/ResultsFileH5.h"

#include <hdf5_hl.h>

#include <cstddef>

#include "core/H5Handle.h"

bool WriteIntAttribute(hid_t file, const std::string& objectPath, const std::string& name, int value) {
  return H5LTset_attribute_int(file, objectPath.c_str(), name.c_str(), &value, 1) >= 0;
}

bool WriteDoubleAttribute(hid_t file, const std::string& objectPath, const std::string& name, double value) {
  return H5LTset_attribute_double(file, objectPath.c_str(), name.c_str(), &value, 1) >= 0;
}

bool WriteTextAttribute(hid_t file, const std::string& objectPath, const std::string& name,
                        const std::string& text) {
  return H5LTset_attribute_string(file, objectPath.c_str(), name.c_str(), text.c_str()) >= 0;
}

bool WriteUnitAttribute(hid_t dataset, const std::string& unit) {
  const std::string stored = unit.empty() ? std::string(" ") : unit;
  const H5Type type(H5Tcopy(H5T_C_S1));
  if (!type.Valid() || H5Tset_size(type.Get(), stored.size()) < 0 ||
      H5Tset_strpad(type.Get(), H5T_STR_NULLTERM) < 0) {
    return false;
  }
  const H5Space space(H5Screate(H5S_SCALAR));
  if (!space.Valid()) return false;
  // H5Acreate2 fails on a name already present, so an earlier unit is deleted first.
  if (H5Aexists(dataset, "Unit") > 0 && H5Adelete(dataset, "Unit") < 0) return false;
  const H5Attribute attribute(H5Acreate2(dataset, "Unit", type.Get(), space.Get(), H5P_DEFAULT, H5P_DEFAULT));
  // One type describes both memory and file, so the bytes are stored without conversion.
  return attribute.Valid() && H5Awrite(attribute.Get(), type.Get(), stored.data()) >= 0;
}

bool LinkExists(hid_t file, const std::string& path) {
  std::string walked;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      walked += "/" + path.substr(start, end - start);
      // H5Lexists needs every parent link to exist, so the path is tested prefix by prefix:
      // "/Curves//Z" checks "/Curves", then "/Curves/Z". An empty path or "/" checks nothing and
      // gives true.
      if (H5Lexists(file, walked.c_str(), H5P_DEFAULT) <= 0) return false;
    }
    start = end + 1;
  }
  return true;
}

hid_t CreateVectorSpace(std::size_t count) {
  const hsize_t extent = count;
  return H5Screate_simple(1, &extent, nullptr);
}

hid_t CreateSpace(const std::vector<hsize_t>& extents) {
  return H5Screate_simple(static_cast<int>(extents.size()), extents.data(), nullptr);
}

std::vector<double> ScaledCopy(const std::vector<double>& values, double factor) {
  std::vector<double> scaled(values);
  for (double& value : scaled) value *= factor;
  return scaled;
}
