// The nonlinear solve of operating points on a detailed p-n diode in the dark: the initialisation
// phase with its continuation, later points from the scaled previous solution, the physics of the
// result (one current through every face, the exponential of low-injection recombination), and a
// point that cannot be solved, which ends with the solver's message and leaves the solver usable.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "electrical/BulkCellFixture.h"
#include "electrical/DetailedFDFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/ElectricalSolverFixture.h"
#include "electrical/ThrowingSilicon.h"
#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// Current density through every interior face of the solved column (A/cm2).
std::vector<double> FaceCurrents(ElectricalSolverClass& solver, DetailedColumn& column) {
  std::vector<double> currents;
  ExchangeUnknowns(solver, column, false);
  DetailedFDClass fd(&column.mesh);
  column.mesh.status.Reset();
  const ErrorClass status = column.Run(fd, false);
  EXPECT_FALSE(status.hasErrors) << FirstMessage(status);
  for (std::size_t k = 1; k + 1 < fd.electronFlux.size(); ++k) {
    currents.push_back(fd.electronFlux[k] + fd.holeFlux[k]);
  }
  return currents;
}

ErrorClass SolvePoint(ElectricalSolverClass& solver, DetailedColumn& column, double vintern, bool initPhase) {
  column.mesh.vintern = vintern;
  solver.initPhase = initPhase;
  return solver.SolveCarrierTransport();
}

TEST(ElectricalSolverSolveTest, DarkDiodeSolvesAtSeveralVoltages) {
  DetailedColumn column;
  DarkDiode(column);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);

  const ErrorClass first = SolvePoint(solver, column, 0.0, true);
  ASSERT_FALSE(first.hasErrors) << FirstMessage(first);
  EXPECT_EQ(column.mesh.continuationLambda, 1.0);
  EXPECT_EQ(column.mesh.continuationStep, 39);  // 40 steps in the robust mode
  // In equilibrium no current flows.
  for (const double j : FaceCurrents(solver, column)) EXPECT_LT(std::fabs(j), 1e-12);

  std::vector<double> terminal;
  const double voltages[] = {0.3, 0.35, 0.4};
  for (const double v : voltages) {
    SCOPED_TRACE(v);
    // The first of these starts from the 0 V solution, which cannot be scaled to a new voltage.
    const ErrorClass point = SolvePoint(solver, column, v, false);
    ASSERT_FALSE(point.hasErrors) << FirstMessage(point);
    EXPECT_TRUE(point.warnings.empty()) << point.warnings[0];
    EXPECT_EQ(solver.solvedVintern, v);
    EXPECT_LT(solver.balanceError, 1e-6);
    const std::vector<double> currents = FaceCurrents(solver, column);
    ASSERT_FALSE(currents.empty());
    const auto [low, high] = std::minmax_element(currents.begin(), currents.end());
    // One current through every face; forward bias drives it from p to n.
    EXPECT_GT(*low, 0.0);
    EXPECT_LT((*high - *low) / *high, 1e-6);
    terminal.push_back(currents.front());
  }
  // The contacts do not recombine minority carriers, so the dark current is the recombination
  // current of the quasi-neutral regions at low injection: it grows by exp(dV / Vt), ideality 1.
  const double vt = column.mesh.nodes[0].thermalVoltage;
  for (std::size_t k = 1; k < terminal.size(); ++k) {
    const double ideality = (voltages[k] - voltages[k - 1]) / (vt * std::log(terminal[k] / terminal[k - 1]));
    EXPECT_NEAR(ideality, 1.0, 0.05) << "between " << voltages[k - 1] << " and " << voltages[k] << " V";
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

TEST(ElectricalSolverSolveTest, VerboseSolveReportsItsStartAndItsDuration) {
  DetailedColumn column;
  DarkDiode(column);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  solver.verbose = true;
  testing::internal::CaptureStdout();
  const ErrorClass point = SolvePoint(solver, column, 0.2, true);
  const std::string output = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(point.hasErrors) << FirstMessage(point);
  EXPECT_EQ(output.rfind("solving carrier transport ...\n", 0), 0u) << output;
  const std::size_t finished = output.find("solving carrier transport finished (");
  ASSERT_NE(finished, std::string::npos) << output;
  ASSERT_GE(output.size(), 4u);
  EXPECT_EQ(output.substr(output.size() - 4), " s)\n") << output;
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

TEST(ElectricalSolverSolveTest, UnsolvablePointEndsWithTheSolversMessageAndTheNextPointSolves) {
  DetailedColumn column;
  DarkDiode(column);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_FALSE(SolvePoint(solver, column, 0.3, true).hasErrors);
  // Four kilovolts forward from the 0.3 V solution, scaled by more than ten thousand (the direct
  // linear solve takes the diode to a few hundred volts): the Newton steps either stall or run the
  // densities out of range, and either ends as the solver's failure.
  const ErrorClass absurd = SolvePoint(solver, column, 4000.0, false);
  ASSERT_TRUE(absurd.hasErrors);
  const std::string message = FirstMessage(absurd);
  EXPECT_TRUE(
      message ==
          "electrical solver didn't converge (with pre-initialization); sanity check your settings or "
          "report bug" ||
      message ==
          "Electrical solver didn't converge, sanity check settings or report bug (internal: NaN or Inf "
          "residual detected)")
      << message;
  // A fresh start at a sound voltage solves again.
  const ErrorClass again = SolvePoint(solver, column, 0.3, true);
  ASSERT_FALSE(again.hasErrors) << FirstMessage(again);
  EXPECT_LT(solver.balanceError, 1e-6);
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// Solves the dark bulk cell at equilibrium from its initial guess, then at each voltage in turn
// from the point before; `currents` receives the terminal current of each voltage.
void SolveDarkBulkCellAlong(const std::vector<double>& voltages, std::vector<double>& currents,
                            double stepLimit = 0.5) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(DarkBulkCell(s));
  BulkMeshClass mesh;
  const ErrorClass meshed = CreateAndAssign(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstMessage(meshed);
  ElectricalSolverClass solver(mesh);
  ASSERT_FALSE(solver.Create().hasErrors);
  solver.quasiFermiStepLimit = stepLimit;
  mesh.vintern = 0.0;
  solver.initPhase = true;
  const ErrorClass equilibrium = solver.SolveCarrierTransport();
  ASSERT_FALSE(equilibrium.hasErrors) << FirstMessage(equilibrium);
  EXPECT_EQ(solver.terminalCurrent, 0.0);
  currents.clear();
  for (const double v : voltages) {
    SCOPED_TRACE(v);
    mesh.vintern = v;
    solver.initPhase = false;
    const ErrorClass point = solver.SolveCarrierTransport();
    ASSERT_FALSE(point.hasErrors) << FirstMessage(point);
    EXPECT_TRUE(point.warnings.empty());
    EXPECT_LT(solver.balanceError, 1e-5);
    EXPECT_GT(solver.terminalCurrent, 0.0);
    currents.push_back(solver.terminalCurrent);
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

TEST(ElectricalSolverSolveTest, DarkBulkCellSolvesFromEquilibriumToForwardBias) {
  // The first point starts from the 0 V solution, which cannot be scaled to a new voltage.
  const std::vector<double> voltages = {0.5, 0.55};
  std::vector<double> current;
  ASSERT_NO_FATAL_FAILURE(SolveDarkBulkCellAlong(voltages, current));
  // Low injection in the bulk and J0 skins: the dark current grows by exp(dV / Vt).
  const double vt = 300.0 * 1.380649e-23 / 1.602176634e-19;
  const double ideality = (voltages[1] - voltages[0]) / (vt * std::log(current[1] / current[0]));
  EXPECT_NEAR(ideality, 1.0, 0.05);
}

// Far in forward bias the exact Newton step from a distant neighbour moves the quasi-Fermi levels
// by volts, to splittings where the quasi-neutral statistics have no solution, and the splitting
// tables are extended far beyond the splittings of the solution. The point must still solve, and
// to one current whatever path reached it.
TEST(ElectricalSolverSolveTest, LargeForwardStepSolvesToTheCurrentOfSmallSteps) {
  // One point, 3 V forward, reached along three paths: one jump from equilibrium, one from a
  // solution near the knee, and small steps (each started from the scaled neighbour).
  const std::vector<std::vector<double>> paths = {
      {3.0}, {0.5, 3.0}, {0.5, 0.6, 0.7, 0.8, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0}};
  std::vector<double> atThreeVolts;
  for (const std::vector<double>& path : paths) {
    SCOPED_TRACE(path.size());
    std::vector<double> currents;
    ASSERT_NO_FATAL_FAILURE(SolveDarkBulkCellAlong(path, currents));
    atThreeVolts.push_back(currents.back());
  }
  for (const double current : atThreeVolts)
    EXPECT_NEAR(current, atThreeVolts.back(), 1e-6 * atThreeVolts.back());
  // Without the step limit the jump's trial points leave the statistics; the line search takes
  // each such trial as a step too long and shortens it, instead of the point failing.
  std::vector<double> unlimited;
  ASSERT_NO_FATAL_FAILURE(SolveDarkBulkCellAlong({3.0}, unlimited, 1e30));
  EXPECT_NEAR(unlimited.back(), atThreeVolts.back(), 1e-6 * atThreeVolts.back());
}

// Solves the dark bulk cell at 0.5 V from the guess built from the physics, then at 0.55 V from
// that point; `first` is the terminal current of the first point.
ErrorClass SolveForwardPair(ElectricalSolverClass& solver, BulkMeshClass& mesh, double& first) {
  mesh.vintern = 0.5;
  solver.initPhase = true;
  ErrorClass point = solver.SolveCarrierTransport();
  if (point.hasErrors) return point;
  first = solver.terminalCurrent;
  mesh.vintern = 0.55;
  solver.initPhase = false;
  return solver.SolveCarrierTransport();
}

// The three-dimensional cell's Krylov solve stops on its true residual and its Newton solve only
// once its step has settled, so its current does not depend on how good the preconditioner is:
// the solver's own two-level preconditioner, the incomplete factorisation alone, Jacobi (far
// weaker) and a direct factorisation agree to 1e-6, with the metal at one potential and with the
// metal solved by finite differences (a metal node and a pad at each surface). A preconditioner
// named on the command line is the one the solve runs with.
TEST(ElectricalSolverSolveTest, ThreeDimensionalCurrentDoesNotDependOnThePreconditioner) {
  struct Case {
    const char* why;
    const char* pcType;        // nullptr: the solver's own choice
    const char* expectedType;  // the preconditioner the solve ran with
  };
  // The solver's own is the two-level one: the cell has skins and metal at both surfaces.
  const Case cases[] = {{"the solver's own", nullptr, PCMG},
                        {"the incomplete factorisation alone", "ilu", PCILU},
                        {"Jacobi", "jacobi", PCJACOBI},
                        {"direct", "lu", PCLU}};
  for (const bool metalNodes : {false, true}) {
    SCOPED_TRACE(metalNodes ? "finite-difference metal" : "metal at one potential");
    double reference = 0.0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      SettingsClass s;
      ASSERT_NO_FATAL_FAILURE(DarkBulkCell3D(s, metalNodes));
      BulkMeshClass mesh;
      const ErrorClass meshed = CreateAndAssign(mesh, s);
      ASSERT_FALSE(meshed.hasErrors) << FirstMessage(meshed);
      ASSERT_EQ(mesh.dimension, 3);
      ASSERT_EQ(mesh.electricalModel, MeshClass::kQuasiNeutralModel);
      ASSERT_EQ(mesh.front.hasMetalNode, metalNodes);
      if (c.pcType != nullptr) {
        ASSERT_EQ(PetscOptionsSetValue(nullptr, "-pc_type", c.pcType), 0);
      }
      ElectricalSolverClass solver(mesh);
      ASSERT_FALSE(solver.Create().hasErrors);
      double first = 0.0;
      const ErrorClass point = SolveForwardPair(solver, mesh, first);
      if (c.pcType != nullptr) {
        ASSERT_EQ(PetscOptionsClearValue(nullptr, "-pc_type"), 0);
      }
      ASSERT_FALSE(point.hasErrors) << FirstMessage(point);
      PC pc = nullptr;
      ASSERT_EQ(KSPGetPC(solver.ksp, &pc), 0);
      PetscBool expected = PETSC_FALSE;
      ASSERT_EQ(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(pc), c.expectedType, &expected), 0);
      EXPECT_TRUE(expected) << c.expectedType;
      EXPECT_GT(solver.terminalCurrent, 0.0);
      if (c.pcType == nullptr) reference = solver.terminalCurrent;
      EXPECT_NEAR(solver.terminalCurrent, reference, 1e-6 * reference);
      EXPECT_FALSE(solver.Destroy().hasErrors);
    }
  }
}

// The 3-D cell with its metal solved by finite differences and pads over the whole metal is the
// cell with metal at one potential plus the pads' contact resistance in series: the finger's pad
// (rho / finger area) and the rear pad (rho / cell area). The lateral drop in the metal is far
// smaller (the pads take the current where it enters the metal). A series resistance R lowers the
// dark current at a fixed terminal voltage by dI = (dI/dV) I R to first order; the relative drop
// here is below 1e-4, so the second order is below 1e-8 of the current and the whole difference is
// the first-order drop. dI/dV is I times the slope of ln I, taken between the two points: exact
// for a diode of one ideality, and the ideality of this cell barely moves between 0.5 and 0.55 V.
// The difference must have the sign of a loss and the first-order size within 2%: the rear pad
// is 5% of the series resistance and the finger's pad 95%, so leaving out or doubling either breaks it.
TEST(ElectricalSolverSolveTest, ThreeDimensionalFiniteDifferenceMetalAddsThePadResistance) {
  double firstCurrent[2] = {0.0, 0.0};
  double secondCurrent[2] = {0.0, 0.0};
  double padResistance = 0.0;  // ohm
  for (const bool metalNodes : {false, true}) {
    SCOPED_TRACE(metalNodes ? "finite-difference metal" : "metal at one potential");
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(DarkBulkCell3D(s, metalNodes));
    if (metalNodes) {
      // The finger lies at the west side: half its width is in the cell, over the cell's length.
      const double fingerArea = 0.5 * s.metalFeatures[0].geometry.sizeX * s.wy;
      const double rearArea = s.wx * s.wy;
      padResistance =
          s.padFeatures[0].contactResistivity / fingerArea + s.padFeatures[1].contactResistivity / rearArea;
    }
    BulkMeshClass mesh;
    const ErrorClass meshed = CreateAndAssign(mesh, s);
    ASSERT_FALSE(meshed.hasErrors) << FirstMessage(meshed);
    ElectricalSolverClass solver(mesh);
    ASSERT_FALSE(solver.Create().hasErrors);
    const auto k = static_cast<std::size_t>(metalNodes);
    const ErrorClass point = SolveForwardPair(solver, mesh, firstCurrent[k]);
    ASSERT_FALSE(point.hasErrors) << FirstMessage(point);
    secondCurrent[k] = solver.terminalCurrent;
    EXPECT_FALSE(solver.Destroy().hasErrors);
  }
  ASSERT_GT(firstCurrent[0], 0.0);
  ASSERT_GT(padResistance, 0.0);
  const double slope = std::log(secondCurrent[0] / firstCurrent[0]) / 0.05;  // 1/V
  const double expectedDrop = slope * secondCurrent[0] * secondCurrent[0] * padResistance;
  EXPECT_GT(secondCurrent[0] - secondCurrent[1], 0.0);
  EXPECT_NEAR(secondCurrent[0] - secondCurrent[1], expectedDrop, 0.02 * expectedDrop);
  // The drop is small: the two metal models describe one cell.
  EXPECT_LT(expectedDrop, 1e-3 * secondCurrent[0]);
}

// A damped start far from the solution stops on the relative tolerance with a residual well above
// the absolute one; the solve must not hand such a point on as converged. Started from the
// physical guess at a forward voltage, the point ends at the absolute tolerance, and solved again
// there it ends at once with the same current.
TEST(ElectricalSolverSolveTest, SamePointMayEndAtOnceAMovedPointTakesANewtonStep) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(DarkBulkCell(s));
  BulkMeshClass mesh;
  const ErrorClass meshed = CreateAndAssign(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstMessage(meshed);
  ElectricalSolverClass solver(mesh);
  ASSERT_FALSE(solver.Create().hasErrors);
  mesh.vintern = 0.55;
  solver.initPhase = true;
  const ErrorClass cold = solver.SolveCarrierTransport();
  ASSERT_FALSE(cold.hasErrors) << FirstMessage(cold);
  Vec residual = nullptr;
  PetscReal norm = 0.0;
  ASSERT_EQ(SNESGetFunction(solver.snes, &residual, nullptr, nullptr), 0);
  ASSERT_EQ(VecNorm(residual, NORM_2, &norm), 0);
  EXPECT_LE(norm, 3e-8);
  const double coldCurrent = solver.terminalCurrent;
  // The same point again from the converged solution, not in the initialisation phase.
  solver.initPhase = false;
  const ErrorClass warm = solver.SolveCarrierTransport();
  ASSERT_FALSE(warm.hasErrors) << FirstMessage(warm);
  EXPECT_NEAR(coldCurrent, solver.terminalCurrent, 1e-7 * std::fabs(solver.terminalCurrent));
  PetscInt iterations = -1;
  ASSERT_EQ(SNESGetIterationNumber(solver.snes, &iterations), 0);
  EXPECT_EQ(iterations, 0);
  // A point moved by so little that its start already meets the absolute tolerance still takes
  // a Newton step and reports a current of its own, larger at the larger voltage; the same point
  // again may end at once.
  const struct {
    double move;  // V
    bool stepped;
  } cases[] = {{2e-7, true}, {2e-7, true}, {0.0, false}};
  double previous = solver.terminalCurrent;
  for (const auto& c : cases) {
    mesh.vintern += c.move;
    const ErrorClass solved = solver.SolveCarrierTransport();
    ASSERT_FALSE(solved.hasErrors) << FirstMessage(solved);
    ASSERT_EQ(SNESGetIterationNumber(solver.snes, &iterations), 0);
    EXPECT_EQ(iterations >= 1, c.stepped) << "move " << c.move << " V";
    if (c.move > 0.0) {
      // A dark diode's current grows by J/(n kT/q) per volt: about 4e-6 of itself over 2e-7 V.
      EXPECT_GT(solver.terminalCurrent - previous, 1e-6 * std::fabs(previous)) << "move " << c.move << " V";
    } else {
      EXPECT_EQ(solver.terminalCurrent, previous);
    }
    previous = solver.terminalCurrent;
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// An exception inside a callback never crosses PETSc: the callback returns an error code, the
// solve reports the exception with the callback's name, and the solver (its arrays handed back)
// solves the next point.
TEST(ElectricalSolverSolveTest, ExceptionInACallbackEndsTheSolveWithItsMessage) {
  DetailedColumn column;
  DarkDiode(column);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_FALSE(SolvePoint(solver, column, 0.3, true).hasErrors);
  MaterialCopy kept = MakeNodeThrow(column.mesh, 30);
  ASSERT_TRUE(column.mesh.nodes[30].material);
  // The solve itself, from the solved point: only the callbacks evaluate the node.
  solver.initPhase = false;
  const ErrorClass failed = solver.Solve();
  EXPECT_EQ(failed.errors,
            (std::vector<std::string>{
                "unexpected problem detected in electrical solver; sanity check your settings and report bug",
                "FormFunctionDetailed_All: exception: mobility table unavailable"}));
  RestoreMaterial(column.mesh, 30, std::move(kept));
  const ErrorClass again = SolvePoint(solver, column, 0.3, true);
  ASSERT_FALSE(again.hasErrors) << FirstMessage(again);
  EXPECT_LT(solver.balanceError, 1e-6);
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

}  // namespace
