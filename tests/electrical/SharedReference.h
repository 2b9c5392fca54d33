#pragma once

// Lending a test-owned PETSc object to a solver's owner: the object gets a second reference,
// which the owner releases (on Reset or with the solver) while the test releases its own.

#include <gtest/gtest.h>
#include <petscsys.h>

template <typename T>
T SharedReference(T object) {
  EXPECT_EQ(PetscObjectReference(reinterpret_cast<PetscObject>(object)), 0);
  return object;
}
