// The checked HDF5 driver's operations land whole or not at all: an operation abandoned part way
// (or one whose write failed) is put back byte for byte at its close, and the file reads as it
// did before with the library's default driver.

#include <gtest/gtest.h>
#include <hdf5.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CheckedH5Driver.h"
#include "core/H5Handle.h"
#include "settings/H5TestFiles.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Writes a dataset of `count` doubles named `name` into the open file.
bool WriteDataset(hid_t file, const std::string& name, std::size_t count) {
  const hsize_t extent = count;
  const H5Space space(H5Screate_simple(1, &extent, nullptr));
  const H5Dataset dataset(
      H5Dcreate2(file, name.c_str(), H5T_NATIVE_DOUBLE, space.Get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  const std::vector<double> values(count, 1.5);
  return dataset.Valid() &&
         H5Dwrite(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
}

TEST(CheckedH5Driver, AnAbandonedOperationIsPutBackWhole) {
  const ScratchDirectory scratch;
  const std::string path = scratch.Path("file.h5");
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const H5PropertyList access(CreateCheckedFileAccess());
  ASSERT_TRUE(access.Valid());
  {
    ClearCheckedWriteError();
    H5File file(H5Fcreate(path.c_str(), H5F_ACC_EXCL, H5P_DEFAULT, access.Get()));
    ASSERT_TRUE(file.Valid());
    ASSERT_TRUE(WriteDataset(file.Get(), "/kept", 10));
    ASSERT_GE(file.Close(), 0);
    EXPECT_EQ(CheckedWriteError(), 0);
  }
  const std::string before = Bytes(path);
  // Small and large writes, some into the file as it was (its metadata), some beyond its end.
  for (const std::size_t count : {std::size_t{3}, std::size_t{100000}}) {
    SCOPED_TRACE(count);
    ClearCheckedWriteError();
    H5File file(H5Fopen(path.c_str(), H5F_ACC_RDWR, access.Get()));
    ASSERT_TRUE(file.Valid());
    ASSERT_TRUE(WriteDataset(file.Get(), "/dropped", count));
    ASSERT_GE(H5Fflush(file.Get(), H5F_SCOPE_LOCAL), 0);
    AbandonCheckedWrites();
    ASSERT_GE(file.Close(), 0);
    EXPECT_TRUE(CheckedFileRestored());
    EXPECT_EQ(Bytes(path), before);
    ClearCheckedWriteError();
    EXPECT_FALSE(CheckedFileRestored());
  }
  const H5File reread(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
  ASSERT_TRUE(reread.Valid());
  EXPECT_GT(H5Lexists(reread.Get(), "/kept", H5P_DEFAULT), 0);
  EXPECT_EQ(H5Lexists(reread.Get(), "/dropped", H5P_DEFAULT), 0);
}

}  // namespace
