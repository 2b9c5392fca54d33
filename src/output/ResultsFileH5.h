#pragma once

#include <hdf5.h>

#include <cstddef>
#include <string>
#include <vector>

// Small writers of the results file's attributes and datasets on an open file. Each returns
// false when a library call fails; the caller names the file and object in its message.

// One-element attributes of the object at `objectPath` (native int, native double) and
// null-terminated fixed-length text attributes of the text's length plus one; each replaces an
// attribute of that name.
bool WriteIntAttribute(hid_t file, const std::string& objectPath, const std::string& name, int value);
bool WriteDoubleAttribute(hid_t file, const std::string& objectPath, const std::string& name, double value);
bool WriteTextAttribute(hid_t file, const std::string& objectPath, const std::string& name,
                        const std::string& text);

// The "Unit" attribute of an open dataset: a scalar text of exactly the unit's length (no
// terminator stored) with the null-terminated string kind. A string type can not be empty, so
// an empty unit is stored as " ", the text of a quantity without a unit.
bool WriteUnitAttribute(hid_t dataset, const std::string& unit);

// Whether every link on the path exists (empty components skipped); a link below an object that
// is not a group counts as missing.
bool LinkExists(hid_t file, const std::string& path);

// A one-dimensional dataspace of `count` elements.
hid_t CreateVectorSpace(std::size_t count);
// A simple dataspace of the given extents, slowest first.
hid_t CreateSpace(const std::vector<hsize_t>& extents);

// A copy of the values times `factor` (lengths from cm to the coordinate output unit).
std::vector<double> ScaledCopy(const std::vector<double>& values, double factor);
