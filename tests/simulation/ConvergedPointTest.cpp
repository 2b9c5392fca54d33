// A converged solve is the operating point: the same point solved from starts of every quality
// (its neighbour, a neighbour far away, the guess built from the physics, potentials collapsed
// to 0 V) gives one terminal current, whichever of PETSc's tests ended the solve. The cell is a
// 2-D quasi-neutral cross-section with a local rear contact at short circuit, where a solve from
// collapsed potentials once stopped on the relative fall of its residual 0.08 % off.

#include <gtest/gtest.h>
#include <petscsnes.h>

#include <cmath>
#include <string>
#include <vector>

#include "electrical/ElectricalSolverClass.h"
#include "settings/SettingsClass.h"
#include "simulation/DomainClass.h"
#include "simulation/InitializeSolver.h"
#include "simulation/RunContext.h"
#include "simulation/SolveOperatingPoint.h"
#include "simulation/SweepFixture.h"

namespace {

struct LocalContactCell {
  LocalContactCell() = default;
  LocalContactCell(const LocalContactCell&) = delete;
  LocalContactCell& operator=(const LocalContactCell&) = delete;
  ~LocalContactCell() { domain.Destroy(); }

  // Meshed and lit as a run prepares it; false (the test failed) when that fails.
  bool Prepare() {
    RunContext context;
    ReadExample(s, context, {}, "../tests/data/LocalContact2D");
    if (::testing::Test::HasFatalFailure()) return false;
    ErrorClass status = domain.MeshDomain(s);
    if (!status.hasErrors) status.Merge(InitializeSolver(domain));
    if (!status.hasErrors) {
      domain.generationStale = true;
      status.Merge(SolveGeneration(domain));
    }
    EXPECT_FALSE(status.hasErrors) << (status.errors.empty() ? "" : status.errors.front());
    return !status.hasErrors;
  }

  // Solves at `vintern`, from the physics guess or from what the solver holds; false (the test
  // failed) when the point does not solve.
  bool SolveAt(double vintern, bool fromGuess) {
    domain.vintern = vintern;
    domain.initialisation = fromGuess;
    const ErrorClass status = domain.SolveOperatingPoint();
    EXPECT_FALSE(status.hasErrors) << (status.errors.empty() ? "" : status.errors.front());
    return !status.hasErrors;
  }

  // PETSc's verdict on the last solve.
  std::string Reason() {
    SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
    EXPECT_EQ(SNESGetConvergedReason(domain.electricalSolver->snes, &reason), 0);
    return SNESConvergedReasons[reason];
  }

  SettingsClass s;
  DomainClass domain;
};

TEST(ConvergedPoint, ShortCircuitGivesOneCurrentFromEveryStart) {
  LocalContactCell cell;
  ASSERT_TRUE(cell.Prepare());
  ASSERT_TRUE(cell.SolveAt(0.01, true));
  ASSERT_TRUE(cell.SolveAt(0.0, false));
  const double reference = cell.domain.jterm;
  EXPECT_LT(reference, -0.03);  // A/cm2: most of the 40 mA/cm2 of generation is collected
  const std::string referenceReason = cell.Reason();

  enum Start { kCollapsed, kPhysicsGuess, kFarNeighbour };
  struct Case {
    const char* why;
    Start start;
  };
  const Case cases[] = {
      // The start a step to 0 V used to get when the potentials were scaled by the voltage ratio.
      {"every quasi-Fermi potential at 0 V", kCollapsed},
      {"the guess built from the physics, with its continuation", kPhysicsGuess},
      {"a neighbour at 0.6 V", kFarNeighbour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ElectricalSolverClass& solver = *cell.domain.electricalSolver;
    bool fromGuess = false;
    switch (c.start) {
      case kCollapsed:
        ASSERT_EQ(VecSet(solver.solution, 0.0), 0);
        solver.solvedVintern = 0.0;
        break;
      case kPhysicsGuess:
        fromGuess = true;
        break;
      case kFarNeighbour:
        ASSERT_TRUE(cell.SolveAt(0.6, false));
        break;
    }
    ASSERT_TRUE(cell.SolveAt(0.0, fromGuess));
    EXPECT_NEAR(cell.domain.jterm, reference, 1e-6 * std::fabs(reference))
        << "ended by " << cell.Reason() << ", the reference by " << referenceReason;
  }
}

}  // namespace
