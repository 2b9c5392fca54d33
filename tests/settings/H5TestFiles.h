#pragma once

// HDF5 fixtures that the tests write themselves with the library's C API, independent of the
// routines under test, into a scratch directory of each test.

#include <gtest/gtest.h>
#include <hdf5.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/H5Handle.h"

// A fresh directory under the test temporary directory, named after the running test, removed
// again when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::path(::testing::TempDir()) /
            ("kelvor3-" + std::string(info->test_suite_name()) + "-" + info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() { std::filesystem::remove_all(path_); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The directory with its final separator, as the settings directory is kept.
  std::string Dir() const { return path_.string() + "/"; }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Opens the file for writing, creating it and its directory when they do not exist yet.
inline H5File OpenForWriting(const std::string& file) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  if (std::filesystem::exists(file)) return H5File(H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT));
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  return H5File(H5Fcreate(file.c_str(), H5F_ACC_EXCL, H5P_DEFAULT, H5P_DEFAULT));
}

// A double dataset of the given extents, its values in stored order; the groups on the path are
// created as needed.
inline void WriteTestDataset(const std::string& file, const std::string& path,
                             const std::vector<hsize_t>& dims, const std::vector<double>& values) {
  const H5File f = OpenForWriting(file);
  ASSERT_TRUE(f.Valid()) << file;
  const H5PropertyList links(H5Pcreate(H5P_LINK_CREATE));
  ASSERT_TRUE(links.Valid());
  ASSERT_GE(H5Pset_create_intermediate_group(links.Get(), 1), 0);
  const H5Space space(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr));
  ASSERT_TRUE(space.Valid());
  const H5Dataset dataset(
      H5Dcreate2(f.Get(), path.c_str(), H5T_IEEE_F64LE, space.Get(), links.Get(), H5P_DEFAULT, H5P_DEFAULT));
  ASSERT_TRUE(dataset.Valid()) << path;
  if (!values.empty()) {
    ASSERT_GE(H5Dwrite(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
  }
}

inline void WriteTestVector(const std::string& file, const std::string& path,
                            const std::vector<double>& values) {
  WriteTestDataset(file, path, {static_cast<hsize_t>(values.size())}, values);
}

inline void WriteTestGroup(const std::string& file, const std::string& path) {
  const H5File f = OpenForWriting(file);
  ASSERT_TRUE(f.Valid()) << file;
  const H5Group group(H5Gcreate2(f.Get(), path.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  ASSERT_TRUE(group.Valid()) << path;
}

// An int attribute of `count` values, all equal to `value`.
inline void WriteTestIntAttribute(const std::string& file, const std::string& object, const std::string& name,
                                  int value, hsize_t count = 1) {
  const H5File f = OpenForWriting(file);
  ASSERT_TRUE(f.Valid()) << file;
  const H5Space space(H5Screate_simple(1, &count, nullptr));
  const H5Attribute attribute(H5Acreate_by_name(f.Get(), object.c_str(), name.c_str(), H5T_STD_I32LE,
                                                space.Get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  ASSERT_TRUE(attribute.Valid()) << object << " " << name;
  const std::vector<int> values(count, value);
  ASSERT_GE(H5Awrite(attribute.Get(), H5T_NATIVE_INT, values.data()), 0);
}

// What the test needs to know of one dataset of a file: its extents and values; `found` stays
// false when it does not open.
struct TestDataset {
  bool found = false;
  std::vector<hsize_t> dims;
  std::vector<double> values;
};

inline TestDataset ReadTestDataset(const std::string& file, const std::string& path) {
  TestDataset result;
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const H5File f(H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
  if (!f.Valid() || H5Lexists(f.Get(), path.c_str(), H5P_DEFAULT) <= 0) return result;
  const H5Dataset dataset(H5Dopen2(f.Get(), path.c_str(), H5P_DEFAULT));
  const H5Space space(dataset.Valid() ? H5Dget_space(dataset.Get()) : -1);
  if (!space.Valid()) return result;
  const int rank = H5Sget_simple_extent_ndims(space.Get());
  if (rank < 0) return result;
  result.dims.assign(static_cast<std::size_t>(rank), 0);
  if (rank > 0) H5Sget_simple_extent_dims(space.Get(), result.dims.data(), nullptr);
  result.values.resize(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space.Get())));
  if (!result.values.empty() &&
      H5Dread(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, result.values.data()) < 0) {
    return result;
  }
  result.found = true;
  return result;
}

// Whether a link of that path exists; every group on the path must exist.
inline bool TestLinkExists(const std::string& file, const std::string& path) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const H5File f(H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
  return f.Valid() && H5Lexists(f.Get(), path.c_str(), H5P_DEFAULT) > 0;
}
