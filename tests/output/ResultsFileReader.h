/*
 * Opens an HDF5 file read-only and returns its links, attributes and datasets as plain C++ values,
 * so that tests can compare them directly. Failed attribute and dataset reads are recorded as
 * non-fatal test failures and still return a placeholder or an empty value, while the existence
 * queries just answer false. The free functions compare value lists in which NaN marks a missing
 * result, and fill a settings object, first with its base values and then, if wanted, with a
 * sweep.
 */
#pragma once

// Reads a written results file back with the HDF5 library, independent of the writer, and
// builds the settings a results writer starts from.

#include <gtest/gtest.h>
#include <hdf5.h>
#include <hdf5_hl.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "core/H5Handle.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

class ResultsFileReader {
 public:
  explicit ResultsFileReader(const std::string& path) {
    // Turns off HDF5's automatic error printing, since probing for absent links and attributes is
    // normal here. The setting belongs to the library, not to this object, so it outlasts the
    // reader.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // Nothing is asserted when the open fails, so callers check Valid() before they read.
    file_ = H5File(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
  }
  bool Valid() const { return file_.Valid(); }
  hid_t Get() const { return file_.Get(); }

  // H5Lexists reports an error, not "absent", when a parent group is missing, so each prefix is
  // tested in turn: "/Curves/Sweep(2,1)/J" checks "/Curves", then "/Curves/Sweep(2,1)", then the
  // full path.
  bool Exists(const std::string& path) const {
    std::string walked;
    std::size_t start = 1;
    while (start <= path.size()) {
      std::size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      walked += "/" + path.substr(start, end - start);
      if (H5Lexists(file_.Get(), walked.c_str(), H5P_DEFAULT) <= 0) return false;
      start = end + 1;
    }
    return true;
  }
  bool HasAttribute(const std::string& object, const std::string& name) const {
    // Zero (absent) and negative (error, such as a missing object) both become false.
    return H5Aexists_by_name(file_.Get(), object.c_str(), name.c_str(), H5P_DEFAULT) > 0;
  }
  int IntAttribute(const std::string& object, const std::string& name) const {
    // Returned unchanged when the read fails, so a later comparison fails visibly too; EXPECT is
    // used because ASSERT can not appear in a function that returns a value.
    int value = -12345;
    EXPECT_GE(H5LTget_attribute_int(file_.Get(), object.c_str(), name.c_str(), &value), 0)
        << object << " " << name;
    return value;
  }
  double DoubleAttribute(const std::string& object, const std::string& name) const {
    double value = -12345.0;
    EXPECT_GE(H5LTget_attribute_double(file_.Get(), object.c_str(), name.c_str(), &value), 0)
        << object << " " << name;
    return value;
  }
  // A fixed-length text attribute; `storedSize` receives the size of its string type.
  std::string TextAttribute(const std::string& object, const std::string& name,
                            std::size_t* storedSize = nullptr, bool* nullTerminated = nullptr) const {
    const H5Attribute attribute(
        H5Aopen_by_name(file_.Get(), object.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT));
    EXPECT_TRUE(attribute.Valid()) << object << " " << name;
    // On this path the two output arguments keep the caller's values.
    if (!attribute.Valid()) return "";
    const H5Type type(H5Aget_type(attribute.Get()));
    const std::size_t size = H5Tget_size(type.Get());
    if (storedSize != nullptr) *storedSize = size;
    if (nullTerminated != nullptr) *nullTerminated = H5Tget_strpad(type.Get()) == H5T_STR_NULLTERM;
    std::vector<char> buffer(size + 1, '\0');
    EXPECT_GE(H5Aread(attribute.Get(), type.Get(), buffer.data()), 0);
    // Cuts the text at its first NUL: a stored size of 8 holding "mA/cm2" and two NULs gives 6
    // characters, while storedSize still reports 8.
    return std::string(buffer.data(), size).c_str();
  }
  std::vector<hsize_t> Extents(const std::string& path) const {
    const H5Dataset dataset(H5Dopen2(file_.Get(), path.c_str(), H5P_DEFAULT));
    EXPECT_TRUE(dataset.Valid()) << path;
    if (!dataset.Valid()) return {};
    const H5Space space(H5Dget_space(dataset.Get()));
    // A scalar dataset has rank 0 and gives an empty list.
    std::vector<hsize_t> dims(static_cast<std::size_t>(H5Sget_simple_extent_ndims(space.Get())));
    H5Sget_simple_extent_dims(space.Get(), dims.data(), nullptr);
    return dims;
  }
  // Returns all elements flattened in row-major order: in a 2 x 3 dataset, element [1][0] is at
  // index 3. HDF5 converts other numeric types to double while reading.
  std::vector<double> Doubles(const std::string& path) const {
    const H5Dataset dataset(H5Dopen2(file_.Get(), path.c_str(), H5P_DEFAULT));
    EXPECT_TRUE(dataset.Valid()) << path;
    if (!dataset.Valid()) return {};
    const H5Space space(H5Dget_space(dataset.Get()));
    std::vector<double> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space.Get())));
    if (!values.empty()) {
      EXPECT_GE(H5Dread(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
    }
    return values;
  }
  std::string Unit(const std::string& path, std::size_t* storedSize = nullptr,
                   bool* nullTerminated = nullptr) const {
    return TextAttribute(path, "Unit", storedSize, nullTerminated);
  }

 private:
  H5File file_;
};

// The value of an element that no saved point has written.
inline const double kNoResult = std::numeric_limits<double>::quiet_NaN();

// Element-wise equality in which NaN equals NaN: the elements of points without a result.
inline ::testing::AssertionResult SameValues(const std::vector<double>& actual,
                                             const std::vector<double>& expected) {
  bool same = actual.size() == expected.size();
  for (std::size_t i = 0; same && i < actual.size(); ++i) {
    // Numbers must match exactly, without tolerance. A NaN matches only an expected NaN, so {0.7,
    // 0} differs from {0.7, NaN}.
    same = std::isnan(expected[i]) ? std::isnan(actual[i]) : actual[i] == expected[i];
  }
  if (same) return ::testing::AssertionSuccess();
  auto text = [](const std::vector<double>& values) {
    std::string joined;
    for (const double value : values) joined += (joined.empty() ? "" : ", ") + std::to_string(value);
    return "{" + joined + "}";
  };
  return ::testing::AssertionFailure() << "values " << text(actual) << ", expected " << text(expected);
}

// A settings object for a results writer: the settings file, a solution type and the
// dimensions; no sweep.
inline void ConfigureSettings(SettingsClass& settings, const std::string& settingsFile,
                              std::int32_t solutionType = SolverSettings::kLightJV,
                              std::int32_t dimensions = 1) {
  settings.settingsFile = settingsFile;
  settings.solutionType = solutionType;
  settings.dimensions = dimensions;
  // One value per group makes a single point. These counts overwrite those of ConfigureSweep,
  // which therefore has to be called second.
  settings.sweepValueCount = {1, 1};
  settings.sweepParameterCount = {0, 0};
}

// A sweep of one parameter per group: group A `Thermal.T` over nA values, group B (when nB is
// above 0) `Domain.Wz` over nB values.
inline void ConfigureSweep(SettingsClass& settings, int nA, int nB) {
  settings.sweepEnabled = true;
  settings.sweepGroupCount = nB > 0 ? 2 : 1;
  // An unused group B still counts one value, so the product of the counts stays nA.
  settings.sweepValueCount = {nA, nB > 0 ? nB : 1};
  settings.sweepParameterCount = {1, nB > 0 ? 1 : 0};
  settings.sweepParameterNames[0][0] = "Thermal.T";
  // Cleared first because a settings object may be configured repeatedly, and the values are
  // appended.
  settings.sweepValues[0][0].clear();
  // nA = 3 gives 290, 300 and 310.
  for (int i = 0; i < nA; ++i) settings.sweepValues[0][0].push_back(290.0 + 10.0 * i);
  if (nB > 0) {
    settings.sweepParameterNames[1][0] = "Domain.Wz";
    settings.sweepValues[1][0].clear();
    // Starts at 0.01, not zero: nB = 2 gives 0.01 and 0.02.
    for (int i = 0; i < nB; ++i) settings.sweepValues[1][0].push_back(0.01 * (i + 1));
  }
}
