// The linked libraries work together in one process: PETSc runs sequentially with one rank, the
// serial HDF5 writes and reads a file while PETSc (which brings its own HDF5) is loaded, and
// LAPACKE and zlib answer.

#include <gtest/gtest.h>
#include <hdf5.h>
#include <lapacke.h>
#include <petscsys.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/H5Handle.h"

namespace {

TEST(Dependencies, PetscRunsOnOneProcess) {
  // Both start at values no working communicator gives (size 0, rank -1), so a call that reports
  // success without writing its result still fails the checks below.
  PetscMPIInt size = 0;
  PetscMPIInt rank = -1;
  ASSERT_EQ(MPI_Comm_size(PETSC_COMM_WORLD, &size), 0);
  ASSERT_EQ(MPI_Comm_rank(PETSC_COMM_WORLD, &rank), 0);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(rank, 0);
}

TEST(Dependencies, SerialHdf5RoundTripBesidePetsc) {
  // Compares the version of the HDF5 headers compiled in with the library actually linked; by
  // default HDF5 aborts the process on a mismatch instead of returning a negative value.
  ASSERT_GE(H5check_version(H5_VERS_MAJOR, H5_VERS_MINOR, H5_VERS_RELEASE), 0);
  const std::string path = (std::filesystem::path(testing::TempDir()) / "kelvor_dependencies.h5").string();
  const double written[3] = {1.5, -2.0, 3.25};
  {
    // The block ends the lives of set, space and file, in that order, before the path is opened
    // again for reading.
    H5File file(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
    ASSERT_TRUE(file.Valid());
    const hsize_t n = 3;
    H5Space space(H5Screate_simple(1, &n, nullptr));
    ASSERT_TRUE(space.Valid());
    H5Dataset set(
        H5Dcreate2(file.Get(), "/x", H5T_IEEE_F64LE, space.Get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    ASSERT_TRUE(set.Valid());
    ASSERT_GE(H5Dwrite(set.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, written), 0);
  }
  double read[3] = {0, 0, 0};
  {
    H5File file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
    ASSERT_TRUE(file.Valid());
    H5Dataset set(H5Dopen2(file.Get(), "/x", H5P_DEFAULT));
    ASSERT_TRUE(set.Valid());
    ASSERT_GE(H5Dread(set.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, read), 0);
  }
  // An ASSERT that fails above returns early and leaves the file behind; H5F_ACC_TRUNC lets the
  // next run overwrite it.
  std::remove(path.c_str());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read[i], written[i]);
}

TEST(Dependencies, LapackeInvertsAMatrix) {
  // [[4, 7], [2, 6]] has the inverse [[0.6, -0.7], [-0.2, 0.4]].
  double a[4] = {4, 2, 7, 6};  // column-major
  lapack_int pivots[2] = {0, 0};
  // dgetrf replaces a by its LU factors and fills pivots, and dgetri needs both, so the order is
  // fixed. Here the factor is 2/4 = 0.5 and the last diagonal entry 6 - 0.5 * 7 = 2.5.
  ASSERT_EQ(LAPACKE_dgetrf(LAPACK_COL_MAJOR, 2, 2, a, 2, pivots), 0);
  ASSERT_EQ(LAPACKE_dgetri(LAPACK_COL_MAJOR, 2, a, 2, pivots), 0);
  const double expected[4] = {0.6, -0.2, -0.7, 0.4};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], expected[i], 1e-14);
}

TEST(Dependencies, ZlibIsLinked) { EXPECT_NE(zlibVersion(), nullptr); }

}  // namespace
