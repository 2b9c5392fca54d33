#pragma once

#include "core/ErrorClass.h"

class ElectricalSolverClass;
class DetailedFDClass;

// Writable unknown arrays of the solver's detailed solution vector: Open scatters the vector into
// the context's local vectors of every member the composite holds and takes the arrays of the
// fields that fd solves; Close gathers the local vectors back into the solution (or, after a
// failure, only restores the arrays, leaving the solution as it was). The ion arrays exist only
// in a transient, where the ions are unknowns.
class DetailedUnknowns {
 public:
  DetailedUnknowns(ElectricalSolverClass& solver, const DetailedFDClass& fd) : solver_(solver), fd_(fd) {}
  DetailedUnknowns(const DetailedUnknowns&) = delete;
  DetailedUnknowns& operator=(const DetailedUnknowns&) = delete;
  ~DetailedUnknowns() = default;

  // On a failure the arrays taken so far are handed back.
  ErrorClass Open();
  ErrorClass Close(bool gather);

  double* qfp = nullptr;  // u_n, u_p per node
  double* psi = nullptr;
  double* ion = nullptr;  // anion, cation per node
  double* trap = nullptr;

 private:
  ErrorClass TakeArrays();

  ElectricalSolverClass& solver_;
  const DetailedFDClass& fd_;
};
