#pragma once

#include "core/ErrorClass.h"

// Whether a steady-state Newton solve is kept as the operating point.
//
// A solve that converged is kept unless its power balance is not a number or is off by more than
// the whole balance (the inaccuracy warnings of the operating point report smaller errors). A
// solve that ended diverged (PETSc reason below 0) is always reported: it is kept, with a warning,
// only when its relative power-balance error is at most kDivergedBalanceTolerance, which is where
// a line search stalls at the round-off floor of a solution that is in fact reached; above it the
// point fails as not converged, since its currents are not a solution of the device.
constexpr double kDivergedBalanceTolerance = 1e-3;

struct SolveOutcome {
  int reason = 0;             // PETSc's converged reason
  bool initPhase = false;     // started from the guess built from the physics
  double balanceError = 0.0;  // relative power-balance error of the solved point
};

ErrorClass AcceptSteadyStateSolve(const SolveOutcome& outcome);
