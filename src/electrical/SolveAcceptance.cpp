/*
 * Turns the outcome of a steady-state solve into a status: errors reject the point, a warning
 * keeps it, and an empty status accepts it silently.
 */
#include "electrical/SolveAcceptance.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

constexpr const char* kNotConvergedInit =
    "electrical solver didn't converge (during initializiation); sanity check your settings or report bug";
constexpr const char* kNotConvergedLater =
    "electrical solver didn't converge (with pre-initialization); sanity check your settings or report bug";

// Default stream formatting keeps small values readable: 2e-7 prints as 2e-07, where
// std::to_string would give 0.000000.
std::string Number(const double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

}  // namespace

ErrorClass AcceptSteadyStateSolve(const SolveOutcome& outcome) {
  ErrorClass status;
  const double e = outcome.balanceError;
  const bool diverged = outcome.reason < 0;
  const std::string reason = "PETSc reason " + std::to_string(outcome.reason);
  // NaN compares false with both limits, so without the finite test it would be accepted. An error
  // of 5e-3 passes with reason 2 but fails with reason -6.
  if (!std::isfinite(e) || e > 1.0 || (diverged && e > kDivergedBalanceTolerance)) {
    status.AddError(outcome.initPhase ? kNotConvergedInit : kNotConvergedLater);
    // A converged solve rejected for its balance gets only the general message above.
    if (diverged) {
      status.AddError("electrical solver: the solve ended diverged (" + reason +
                      ") with a relative power-balance error of " + Number(e) + ", above the tolerance of " +
                      Number(kDivergedBalanceTolerance) + " for a point that is kept");
    }
    return status;
  }
  if (diverged) {
    status.AddWarning("electrical solver didn't converge (" + reason +
                      "); the point is kept with a relative power-balance error of " + Number(e));
  }
  return status;
}
