// Which steady-state Newton solves are kept as operating points: a converged solve whose power
// balance closes, and a diverged one only when its balance error is within the tolerance (a line
// search stalled at round-off); a diverged point with a large balance error fails as not
// converged, and every diverged solve that is kept says so.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "electrical/SolveAcceptance.h"

namespace {

TEST(SolveAcceptance, DivergedPointsOutsideTheBalanceToleranceFail) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* why;
    int reason;
    bool initPhase;
    double balance;
    bool fails;
    bool warns;
  };
  const Case cases[] = {
      {"converged, balance closes", 2, false, 1e-6, false, false},
      {"converged, balance error as large as the inaccuracy warnings report", 3, false, 0.02, false, false},
      {"converged but the balance is off by more than its whole value", 2, false, 1.5, true, false},
      {"converged with a balance that is not a number", 2, false, nan, true, false},
      {"line search stalled at round-off: kept, with a warning", -6, false, 3e-6, false, true},
      {"diverged at the tolerance: kept", -6, true, kDivergedBalanceTolerance, false, true},
      {"diverged just above the tolerance", -6, false, 1.01 * kDivergedBalanceTolerance, true, false},
      {"diverged with a 74 % balance error", -5, false, 0.74, true, false},
      {"diverged in the initialisation phase", -3, true, 0.2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SolveOutcome outcome;
    outcome.reason = c.reason;
    outcome.initPhase = c.initPhase;
    outcome.balanceError = c.balance;
    const ErrorClass status = AcceptSteadyStateSolve(outcome);
    EXPECT_EQ(status.hasErrors, c.fails);
    EXPECT_EQ(status.hasWarnings, c.warns);
    if (c.fails) {
      ASSERT_GE(status.nErrors, 1);
      EXPECT_EQ(status.errors[0], c.initPhase
                                      ? "electrical solver didn't converge (during initializiation); "
                                        "sanity check your settings or report bug"
                                      : "electrical solver didn't converge (with pre-initialization); "
                                        "sanity check your settings or report bug");
      if (c.reason < 0) {
        // The second line names the reason, the balance error and the tolerance.
        ASSERT_EQ(status.nErrors, 2);
        EXPECT_NE(status.errors[1].find("PETSc reason " + std::to_string(c.reason)), std::string::npos);
        EXPECT_NE(status.errors[1].find("0.001"), std::string::npos) << status.errors[1];
      }
    }
    if (c.warns) {
      EXPECT_NE(status.warnings[0].find("PETSc reason -6"), std::string::npos) << status.warnings[0];
    }
  }
}

}  // namespace
