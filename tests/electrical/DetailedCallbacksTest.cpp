// The residual and Jacobian callbacks of the detailed model on the solver's composite: the
// assembled matrix against central differences of the assembled residual, the residual against
// the discretisation's own node residuals, for the field layouts the composite can hold.

#include <gtest/gtest.h>
#include <petscsnes.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "electrical/CompositeJacobianCheck.h"
#include "electrical/DetailedFDFixture.h"
#include "electrical/DetailedFormFunctions.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/ElectricalSolverFixture.h"
#include "electrical/ThrowingSilicon.h"

namespace {

// Builds small node columns by hand and calls the residual and Jacobian callbacks directly,
// without a Newton solve. Each test builds a column, passes it through AsDetailedCell, lets
// CreateDetailed set up the composite and then uses ExchangeUnknowns to write the column's arrays
// into the solver's solution. Column and solver share one mesh, so the column's own Evaluate can
// serve as the reference for the same state, and errors of a callback appear in that mesh's
// status.
void Contact(DetailedBoundary& end, std::int32_t type, std::int32_t model) {
  end.type = type;
  end.surface.currentTransportModel = model;
}

// The residual callback at the solver's solution against the discretisation's own residuals of
// every node, member by member.
void CheckResidualLayout(ElectricalSolverClass& solver, DetailedColumn& column) {
  // The residual takes the layout of the solution, so ExchangeUnknowns can split it into the same
  // fields below.
  Vec f = nullptr;
  ASSERT_EQ(VecDuplicate(solver.solution, &f), 0);
  ASSERT_EQ(FormFunctionDetailed_All(solver.snes, solver.solution, f, solver.detailedContext), 0);
  // Read the residual back through the column's arrays.
  DetailedColumn& out = column;
  // Reading the residual back overwrites the column's unknowns. They are saved here and restored
  // before Evaluate, which must see the state that the callback evaluated.
  const std::vector<double> qfp = out.qfp;
  const std::vector<double> psi = out.psi;
  const std::vector<double> ion = out.ion;
  const std::vector<double> trap = out.trap;
  ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, out, false, f));
  std::vector<double> fQfp = out.qfp, fPsi = out.psi, fIon = out.ion, fTrap = out.trap;
  out.qfp = qfp;
  out.psi = psi;
  out.ion = ion;
  out.trap = trap;
  VecDestroy(&f);
  // Evaluate takes the previous-step records from column.previous, so callers copy
  // mesh.transientNodes there first; otherwise a transient reference would start from other
  // records.
  const ColumnEvaluation reference = column.Evaluate(false);
  ASSERT_FALSE(reference.status.hasErrors) << FirstMessage(reference.status);
  const DetailedContext& context = *solver.detailedContext;
  for (std::size_t i = 0; i < column.psi.size(); ++i) {
    EXPECT_DOUBLE_EQ(fPsi[i], reference.residuals[i][DetailedFDClass::kRowPsi]);
    // A null grid means that the composite has no such field, so there is nothing to compare. The
    // qfp and ion arrays interleave two values per node: for node 2 the electron value is at index
    // 4 and the hole value at 5.
    if (context.qfpGrid != nullptr) {
      EXPECT_DOUBLE_EQ(fQfp[2 * i], reference.residuals[i][DetailedFDClass::kRowElectron]);
      EXPECT_DOUBLE_EQ(fQfp[2 * i + 1], reference.residuals[i][DetailedFDClass::kRowHole]);
    }
    if (context.ionGrid != nullptr) {
      EXPECT_DOUBLE_EQ(fIon[2 * i], reference.residuals[i][DetailedFDClass::kRowAnion]);
      EXPECT_DOUBLE_EQ(fIon[2 * i + 1], reference.residuals[i][DetailedFDClass::kRowCation]);
    }
    // With poissonOnly the traps are held, so the callback must give zero here whatever trap
    // residual the discretisation computes.
    if (context.trapGrid != nullptr) {
      const double expected =
          column.mesh.poissonOnly ? 0.0 : reference.residuals[i][DetailedFDClass::kRowTrap];
      EXPECT_DOUBLE_EQ(fTrap[i], expected);
    }
  }
}

// configure acts on a column already built and passed through AsDetailedCell, so a case states
// just its differences from that common cell. The poissonOnly flag it may set also decides later
// whether qfp is randomised and whether rows are held.
struct CallbackCase {
  std::string name;
  std::size_t nodes;
  std::function<void(DetailedColumn&)> configure;  // before the solver is created
};

TEST(DetailedCallbacksTest, CompositeJacobianAgreesWithDifferencesOfTheResidual) {
  const CallbackCase cases[] = {
      {"pn cell with an ideal contact at each end", 6,
       [](DetailedColumn& c) {
         // BuildJunction puts the acceptors in the lower half and the donors in the upper half,
         // hence the hole contact at the bottom and the electron contact at the top.
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kIdeal);
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kIdeal);
         c.mesh.bottomBoundary.surface.recombinationModel = SurfaceSettings::kS;
         // The two values lie far apart, so a derivative that exchanged them would disagree with
         // the differences.
         c.mesh.bottomBoundary.surface.SnA = 3e3;
         c.mesh.bottomBoundary.surface.SpA = 70.0;
         c.mesh.contacted = true;
       }},
      {"pn cell with resistive contacts", 7,
       [](DetailedColumn& c) {
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kResistive);
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kResistive);
         // Four different resistivities expose a derivative that takes the value of the wrong end
         // or the wrong carrier.
         c.mesh.bottomBoundary.surface.ohmicHoleResistivity = 0.3;
         c.mesh.bottomBoundary.surface.ohmicElectronResistivity = 0.02;
         c.mesh.topBoundary.surface.ohmicHoleResistivity = 0.5;
         c.mesh.topBoundary.surface.ohmicElectronResistivity = 0.01;
         c.mesh.contacted = true;
       }},
      {"potential only", 6,
       [](DetailedColumn& c) {
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kIdeal);
         c.mesh.poissonOnly = true;
       }},
      {"trapping model: the trap field after psi", 6,
       [](DetailedColumn& c) {
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kIdeal);
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kIdeal);
         c.mesh.contacted = true;
         c.mesh.trapping = true;
         for (NodeState& node : c.mesh.nodes) node.trapping = true;
         // Randomise does not shift the trap unknowns, so this nonzero start is the value at which
         // the trap derivatives are checked.
         for (double& u : c.trap) u = 0.01;
       }},
      {"potential only with the trap field held", 5,
       [](DetailedColumn& c) {
         // The composite holds psi first and the traps after it: with five nodes, rows 0 to 4 are
         // solved and rows 5 to 9 are held.
         c.mesh.poissonOnly = true;
         c.mesh.trapping = true;
         for (NodeState& node : c.mesh.nodes) node.trapping = true;
         for (double& u : c.trap) u = 0.01;
       }},
      {"one node between two non-contacted ends", 1, [](DetailedColumn&) {}},
  };
  for (const CallbackCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    DetailedColumn column;
    // The setup has to be complete before the column is built, because Build makes every node
    // state from it.
    column.setup.recombination.type = RecombinationSettings::kIntrinsic;
    column.setup.trapping.enable = true;
    column.setup.trapping.Ntrap = 1e13;
    column.setup.trapping.Rpop = 1e-9;
    column.setup.trapping.Rdep = 3e-10;
    // BuildJunction divides by the node count less one, so a single node goes straight to Build,
    // which gives it a control width of 1e-4 cm. With no neighbour, its Jacobian has centre
    // entries only.
    if (testCase.nodes == 1) {
      column.Build({0.0}, {3e13}, {1.0});
    } else {
      BuildJunction(column, testCase.nodes, 4e-4, 3e13, 2e13);
    }
    AsDetailedCell(column);
    testCase.configure(column);
    column.mesh.vintern = 0.04;
    // The offsets move the column away from the equilibrium of Build, where terms can vanish and
    // hide a wrong derivative. The fixed seed repeats the same state on every run.
    column.Randomise(11, 0.03, !column.mesh.poissonOnly);
    ElectricalSolverClass solver(column.mesh);
    const ErrorClass created = solver.CreateDetailed();
    ASSERT_FALSE(created.hasErrors) << FirstMessage(created);
    // Copied after CreateDetailed, so that the reference starts from the records the mesh holds by
    // then.
    column.previous = column.mesh.transientNodes;
    ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, true));
    CheckResidualLayout(solver, column);
    // Only the two flags together give held rows. They start right after the psi rows, at the node
    // count; -1 has every row compared with the differences.
    const bool held = column.mesh.poissonOnly && column.mesh.trapping;
    CheckCompositeJacobian(solver, held ? static_cast<PetscInt>(column.psi.size()) : -1);
    EXPECT_FALSE(solver.Destroy().hasErrors);
  }
}

// Covers the ion rows in a transient, including a node whose ions cannot move.
TEST(DetailedCallbacksTest, IonTransientBlocksAgreeWithDifferences) {
  DetailedColumn column;
  BuildJunction(column, 5, 2e-4, 1e13, 1e13);
  for (std::size_t i = 0; i < column.mesh.nodes.size(); ++i) {
    NodeState& node = column.mesh.nodes[i];
    // The junction supplies the coordinates and array sizes only; its silicon states are cleared
    // and replaced by ion nodes.
    node = NodeState();
    const ErrorClass status = MakeIonNode(node, column.setup, 1e13, 2e14, 1e14);
    ASSERT_FALSE(status.hasErrors);
    node.material->relativePermittivity = 24.0;
    // Ramps with different slopes keep neighbours and the two ion species apart. At node 4, psi
    // lies 0.04 above the equilibrium level, and the ion unknowns are -psi + 0.02 and -psi -
    // 0.016.
    column.psi[i] = node.eqFermiLevel + 0.01 * static_cast<double>(i);
    column.ion[2 * i] = -column.psi[i] + 0.005 * static_cast<double>(i);
    column.ion[2 * i + 1] = -column.psi[i] - 0.004 * static_cast<double>(i);
  }
  AsDetailedCell(column);
  column.mesh.ionTransport = true;
  column.mesh.transient = true;
  // At 0.5 both the new and the previous terms carry weight; at 1 an entry that lacked the factor
  // theta would go unnoticed.
  column.mesh.theta = 0.5;
  column.mesh.timeStep = 1e-3;
  ElectricalSolverClass solver(column.mesh);
  const ErrorClass created = solver.CreateDetailed();
  ASSERT_FALSE(created.hasErrors) << FirstMessage(created);
  // A node without mobile ions keeps its ion rows pinned and gets no ion-psi coupling.
  column.mesh.nodes[3].mobileIons = false;
  // This change follows CreateDetailed, so the ion fields still have entries for node 3 and its
  // rows are checked like the others.
  column.mesh.nodes[3].fixedIons = true;
  // Nonzero records bring the previous step into the residual. They do not depend on the unknowns,
  // so they cancel in the central differences.
  for (TransientNodeRecord& r : column.mesh.transientNodes) {
    r.electronDensity = r.holeDensity = 1e13;
    r.anionDensity = 2e14;
    r.cationDensity = 1.2e14;
    r.anionTerm = 1e-9;
    r.cationTerm = -2e-9;
  }
  // This has to follow the loop above, or the reference would use outdated records.
  column.previous = column.mesh.transientNodes;
  // Only psi and qfp move here; the ion unknowns keep the values set in the first loop.
  column.Randomise(9, 0.02);
  ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, true));
  CheckResidualLayout(solver, column);
  CheckCompositeJacobian(solver);
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// Entries that happen to be zero at the first state must be stored as well, since a later state
// may fill them.
TEST(DetailedCallbacksTest, SecondJacobianKeepsThePatternOfTheFirst) {
  DetailedColumn column;
  column.setup.recombination.type = RecombinationSettings::kIntrinsic;
  BuildJunction(column, 6, 4e-4, 3e13, 2e13);
  AsDetailedCell(column);
  Contact(column.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kIdeal);
  Contact(column.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kIdeal);
  column.mesh.contacted = true;
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  // The first assembly runs at the state from Build, with u = 0 and neutral potentials, where
  // couplings are most likely to vanish.
  ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, true));
  ASSERT_EQ(FormJacobianDetailed_All(solver.snes, solver.solution, solver.jacobian, solver.jacobian,
                                     solver.detailedContext),
            0);
  MatInfo first{};
  ASSERT_EQ(MatGetInfo(solver.jacobian, MAT_LOCAL, &first), 0);
  column.Randomise(3, 0.05);
  ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, true));
  // The pattern is frozen now: a position outside it would fail the evaluation.
  ASSERT_EQ(FormJacobianDetailed_All(solver.snes, solver.solution, solver.jacobian, solver.jacobian,
                                     solver.detailedContext),
            0);
  MatInfo second{};
  ASSERT_EQ(MatGetInfo(solver.jacobian, MAT_LOCAL, &second), 0);
  EXPECT_EQ(first.nz_used, second.nz_used);
  // Six carrier entries and three psi entries per carrier row, three psi and two carrier entries
  // per psi row, less the missing neighbours of the two end nodes.
  const double n = 6.0;
  // For six nodes each carrier has 32 carrier and 16 psi entries, 96 for both carriers; the psi
  // rows have 16 + 12 = 28, which makes 124 in total.
  EXPECT_EQ(second.nz_used, 2.0 * (6.0 * n - 4.0 + 3.0 * n - 2.0) + (3.0 * n - 2.0 + 2.0 * n));
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// A node error is reported through the status, not thrown, and still has to end the callback with
// -1.
TEST(DetailedCallbacksTest, NodeErrorsTravelInTheMeshStatus) {
  DetailedColumn column;
  BuildJunction(column, 4, 2e-4, 3e13, 2e13);
  AsDetailedCell(column);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  // The NaN is placed before the exchange, so it reaches the callback through the solution vector.
  column.psi[2] = std::nan("");
  ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, true));
  // Cleared so that an error found afterwards can only come from the call below.
  column.mesh.status.Reset();
  Vec f = nullptr;
  ASSERT_EQ(VecDuplicate(solver.solution, &f), 0);
  EXPECT_EQ(FormFunctionDetailed_All(solver.snes, solver.solution, f, solver.detailedContext), -1);
  EXPECT_TRUE(column.mesh.status.hasErrors);
  VecDestroy(&f);
  // The failing call leaves its arrays taken; the solver is still released completely.
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// An exception of an evaluation is caught in the callback: it returns -1 with the exception in the
// mesh status under the callback's name, and hands back what it took, so that the next evaluation
// runs.
TEST(DetailedCallbacksTest, ExceptionsEndInTheMeshStatus) {
  DetailedColumn column;
  BuildJunction(column, 4, 2e-4, 3e13, 2e13);
  AsDetailedCell(column);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, true));
  Vec f = nullptr;
  ASSERT_EQ(VecDuplicate(solver.solution, &f), 0);
  // The name labels the trace and is also the expected prefix of the second message, so it must
  // match the name the callback reports.
  struct Case {
    const char* callback;
    std::function<PetscErrorCode()> call;
  };
  const Case cases[] = {
      {"FormFunctionDetailed_All",
       [&]() { return FormFunctionDetailed_All(solver.snes, solver.solution, f, solver.detailedContext); }},
      {"FormJacobianDetailed_All",
       [&]() {
         return FormJacobianDetailed_All(solver.snes, solver.solution, solver.jacobian, solver.jacobian,
                                         solver.detailedContext);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callback);
    // The original material is kept for RestoreMaterial: node 2 must be whole again before the
    // second call and before the next case.
    MaterialCopy kept = MakeNodeThrow(column.mesh, 2);
    column.mesh.status.Reset();
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(
        column.mesh.status.errors,
        (std::vector<std::string>{
            "unexpected problem detected in electrical solver; sanity check your settings and report bug",
            std::string(c.callback) + ": exception: mobility table unavailable"}));
    RestoreMaterial(column.mesh, 2, std::move(kept));
    // The messages of the failing call are cleared, so a failure of the repeated call would show
    // its own.
    column.mesh.status.Reset();
    EXPECT_EQ(c.call(), 0) << FirstMessage(column.mesh.status);
  }
  VecDestroy(&f);
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

}  // namespace
