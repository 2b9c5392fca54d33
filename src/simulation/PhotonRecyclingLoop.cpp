#include "simulation/PhotonRecyclingLoop.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Relative change between two passes that counts as settled.
constexpr double kSettledChange = 0.001;
// The starting totals already force one pass; the second is the first comparison of two passes.
constexpr std::int32_t kLeastPasses = 2;

}  // namespace

PhotonRecyclingLoop::PhotonRecyclingLoop(std::int32_t passLimit)
    : passLimit_(std::max(passLimit, kLeastPasses)) {}

bool PhotonRecyclingLoop::Settled() const {
  // Written without a division: two zero totals are settled, and a NaN total never is.
  return std::fabs(previous_ - current_) <= kSettledChange * std::fabs(current_);
}

bool PhotonRecyclingLoop::NeedsPass() const { return !Settled() && passes_ < passLimit_; }

void PhotonRecyclingLoop::Record(double recycledTotal) {
  previous_ = current_;
  current_ = recycledTotal;
  ++passes_;
}

ErrorClass PhotonRecyclingLoop::Outcome() const {
  ErrorClass status;
  if (!Settled()) {
    status.AddWarning("photon recycling did not settle within " + std::to_string(passLimit_) +
                      " iterations (Solver.PhotonRecycling.Iterations); the operating point keeps the "
                      "re-absorbed generation of the last iteration");
  }
  return status;
}
