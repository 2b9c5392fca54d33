#pragma once

// The assembled Jacobian of a detailed solver against central differences of its residual
// callback, entry by entry at the scale of each row.

#include <gtest/gtest.h>
#include <petscsnes.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "electrical/DetailedFormFunctions.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/ElectricalSolverFixture.h"
#include "model/MeshClass.h"

// The assembled Jacobian at the solver's solution against central differences of the residual
// callback, entry by entry at the scale of each row.
// Rows from `heldFrom` on belong to members a Poisson-only evaluation holds fixed: a zero
// residual and a unit diagonal, so that their Newton step is zero.
inline void CheckCompositeJacobian(ElectricalSolverClass& solver, PetscInt heldFrom = -1, double h = 1e-6,
                                   double tolerance = 1e-5) {
  void* context = solver.detailedContext;
  Vec x = solver.solution;
  PetscInt n = 0;
  ASSERT_EQ(VecGetSize(x, &n), 0);
  ASSERT_EQ(FormJacobianDetailed_All(solver.snes, x, solver.jacobian, solver.jacobian, context), 0)
      << FirstMessage(solver.mesh->status);
  std::vector<double> analytic(static_cast<std::size_t>(n * n), 0.0);
  for (PetscInt r = 0; r < n; ++r) {
    for (PetscInt c = 0; c < n; ++c) {
      ASSERT_EQ(MatGetValues(solver.jacobian, 1, &r, 1, &c, &analytic[static_cast<std::size_t>(r * n + c)]),
                0);
    }
  }
  Vec shifted = nullptr;
  Vec plus = nullptr;
  Vec minus = nullptr;
  ASSERT_EQ(VecDuplicate(x, &shifted), 0);
  ASSERT_EQ(VecDuplicate(x, &plus), 0);
  ASSERT_EQ(VecDuplicate(x, &minus), 0);
  std::vector<double> differences(static_cast<std::size_t>(n * n), 0.0);
  for (PetscInt c = 0; c < n; ++c) {
    for (int sign : {1, -1}) {
      ASSERT_EQ(VecCopy(x, shifted), 0);
      ASSERT_EQ(VecSetValue(shifted, c, sign * h, ADD_VALUES), 0);
      ASSERT_EQ(VecAssemblyBegin(shifted), 0);
      ASSERT_EQ(VecAssemblyEnd(shifted), 0);
      ASSERT_EQ(FormFunctionDetailed_All(solver.snes, shifted, sign > 0 ? plus : minus, context), 0)
          << FirstMessage(solver.mesh->status);
    }
    const PetscScalar* p = nullptr;
    const PetscScalar* m = nullptr;
    ASSERT_EQ(VecGetArrayRead(plus, &p), 0);
    ASSERT_EQ(VecGetArrayRead(minus, &m), 0);
    for (PetscInt r = 0; r < n; ++r)
      differences[static_cast<std::size_t>(r * n + c)] = (p[r] - m[r]) / (2.0 * h);
    ASSERT_EQ(VecRestoreArrayRead(plus, &p), 0);
    ASSERT_EQ(VecRestoreArrayRead(minus, &m), 0);
  }
  for (PetscInt r = 0; r < n; ++r) {
    if (heldFrom >= 0 && r >= heldFrom) {
      for (PetscInt c = 0; c < n; ++c) {
        EXPECT_EQ(analytic[static_cast<std::size_t>(r * n + c)], r == c ? 1.0 : 0.0) << "held row " << r;
        EXPECT_EQ(differences[static_cast<std::size_t>(r * n + c)], 0.0) << "held row " << r;
      }
      continue;
    }
    double scale = 0.0;
    for (PetscInt c = 0; c < n; ++c) {
      const std::size_t k = static_cast<std::size_t>(r * n + c);
      scale = std::max({scale, std::fabs(analytic[k]), std::fabs(differences[k])});
    }
    for (PetscInt c = 0; c < n; ++c) {
      const std::size_t k = static_cast<std::size_t>(r * n + c);
      EXPECT_NEAR(analytic[k], differences[k], tolerance * scale + 1e-300) << "row " << r << " column " << c;
    }
  }
  VecDestroy(&shifted);
  VecDestroy(&plus);
  VecDestroy(&minus);
}
