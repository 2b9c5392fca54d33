#pragma once

#include <petscsnes.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "electrical/DetailedFDClass.h"

// The Jacobian rows of the detailed model's last residual evaluation that SNES counted, kept so
// that the Jacobian SNES asks for next, at the same point, is assembled without evaluating the
// node states, fluxes and sources a second time (they are most of the cost of an evaluation).
//
// SNES evaluates the residual at a point before it asks for the Jacobian there (the start of a
// solve, the point a line search accepts), and nothing of the mesh changes in between. The rows
// are taken only when that is plainly so: the same SNES, no evaluation counted by it since the
// residual (SNES counts an evaluation after the callback returns), and the same unknowns bit
// for bit. Any other Jacobian (a direct call, another point) evaluates the model afresh.
struct DetailedJacobianStore {
  // The rows of one node present in the store, in DetailedFDClass row order; `rowOf[r]` is the
  // place of row r among them, -1 when the evaluation has no such row.
  std::array<int, 6> rowOf{{-1, -1, -1, -1, -1, -1}};
  std::size_t rowsPerNode = 0;
  std::vector<JacobianRow> rows;  // rowsPerNode per node, in node order
  std::vector<double> point;      // the unknowns (the global vector) they belong to
  SNES snes = nullptr;
  PetscInt evaluation = -1;  // SNES's count of residual evaluations while the rows were made
  bool fromResidual = false;
  // Where each entry of the assembly goes in the values of a compressed-row matrix, in the order
  // the assembly visits them, valid for the matrix, the nonzero pattern (PETSc's nonzero state)
  // and the layout it was read for.
  std::vector<PetscInt> positions;
  Mat positionsMatrix = nullptr;
  PetscObjectState positionsState = -1;
  unsigned positionsLayout = 0;
  // The evaluation object of the callbacks, kept with its vectors between evaluations.
  std::unique_ptr<DetailedFDClass> evaluator;

  const JacobianRow& Row(std::size_t node, std::size_t row) const {
    return rows[node * rowsPerNode + static_cast<std::size_t>(rowOf[row])];
  }
};
