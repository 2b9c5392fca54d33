// Test entry: PETSc (and with it MPI) is initialised once for the whole test process, as the
// program does, since MPI can not be initialised twice in one process.

#include <gtest/gtest.h>
#include <petscsys.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery) needs no MPI.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (PetscInitializeNoArguments() != 0) return 2;
  const int result = RUN_ALL_TESTS();
  if (PetscFinalize() != 0) return 2;
  return result;
}
