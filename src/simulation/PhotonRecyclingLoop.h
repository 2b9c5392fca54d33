#pragma once

#include <cstdint>

#include "core/ErrorClass.h"

// The convergence test of the photon-recycling iteration of one operating point: every pass
// re-absorbs the luminescence of the last solve and solves again, until the total re-absorbed
// generation changes by at most 0.1 % between two passes. The two starting totals (1 and 1e-20)
// differ so much that at least two passes always run. A device whose recycling never settles
// would otherwise solve for ever, so the passes are bounded by `Solver.PhotonRecycling.Iterations`
// (at least two); stopping at the bound is a warning, and the last pass is kept.
class PhotonRecyclingLoop {
 public:
  explicit PhotonRecyclingLoop(std::int32_t passLimit);

  // Whether another pass is due: the totals have not settled and the bound is not reached.
  bool NeedsPass() const;
  // The re-absorbed generation total (A/cm2) of the pass just made.
  void Record(double recycledTotal);
  bool Settled() const;
  std::int32_t Passes() const { return passes_; }
  std::int32_t PassLimit() const { return passLimit_; }
  // The warning of a loop that stopped at its bound without settling; empty otherwise.
  ErrorClass Outcome() const;

 private:
  double previous_ = 1.0;
  double current_ = 1e-20;
  std::int32_t passes_ = 0;
  std::int32_t passLimit_ = 2;
};
