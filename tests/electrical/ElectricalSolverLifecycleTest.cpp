// Creation, re-creation and release of the electrical solver's PETSc objects on bulk and
// detailed meshes: the grids and vectors each mesh gets, the lifecycle guards, the stored
// solution across Recreate and Destroy, and repeated cycles (run under the leak checker).

#include <gtest/gtest.h>
#include <petscdmcomposite.h>
#include <petscdmda.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "electrical/DetailedFDFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/ElectricalSolverFixture.h"
#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "simulation/ChildProcess.h"

namespace {

// Each test builds a bulk or detailed mesh by hand, sets the switches that choose the equation
// set, and takes an ElectricalSolverClass through Create or CreateDetailed, Recreate and Destroy,
// reading the public fields of solver and mesh after each step. Solver and mesh are coupled:
// creation writes the SNES handle, the continuation settings and the node records into the mesh,
// and Destroy has to take the handle back. The switches are set before creation, because the grids
// are laid out from them at that point. StoreCopy plays the part of the solution store, so that
// Recreate and Destroy can be told apart by what happens to the copy. The last test repeats the
// whole path and compares PETSc's memory count before and after, in a child process if this one
// lacks the tracking.
constexpr const char* kAlreadyCreated = "internal: trying to create an electrical solver already created";
constexpr const char* kNotCreated = "internal: trying to destroy a non-created electrical solver";

// A bulk cell of `dimensions` with full skins and contacts on both sides, meshed only.
void MeshBulkCell(SettingsClass& s, BulkMeshClass& mesh, int dimensions, int model) {
  SetDomain(s, dimensions, 0.018, 0.02, 0.015);
  // An ASSERT in a helper returns from that helper alone, so the nested call is wrapped here and
  // callers wrap MeshBulkCell in the same way; without it a test would go on with a half-built
  // mesh.
  if (model == MeshClass::kQuasiNeutralModel) {
    ASSERT_NO_FATAL_FAILURE(SetQuasiNeutral(s));
  }
  // Assigned after SetQuasiNeutral so that the requested model is the one in force when CreateCell
  // reads the settings, whatever the helper left in this field.
  s.bulkCarrierTransport = model;
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 2e-4)};
  s.contactFeatures = {ContactOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kFull)),
                       ContactOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull))};
  const ErrorClass status = mesh.CreateCell(s);
  ASSERT_FALSE(status.hasErrors) << FirstMessage(status);
}

// Fills the caller's column in place and returns that same object. The junction is 4 um long with
// ND = 3e13 and NA = 2e13 cm-3; it is marked as a detailed cell, but unlike IdealPnContacts this
// sets no contact types.
DetailedColumn& JunctionColumn(DetailedColumn& column, std::size_t nodes = 6) {
  column.setup.recombination.type = RecombinationSettings::kIntrinsic;
  BuildJunction(column, nodes, 4e-4, 3e13, 2e13);
  AsDetailedCell(column);
  return column;
}

// Global length of a vector. A function that returns a value cannot use ASSERT, so a failed call
// is recorded by EXPECT and the -1 left in place makes the caller's size comparison fail as well.
PetscInt VectorSize(Vec v) {
  PetscInt size = -1;
  EXPECT_EQ(VecGetSize(v, &size), 0);
  return size;
}

TEST(ElectricalSolverLifecycleTest, BulkGridsFollowDimensionAndModel) {
  struct Case {
    int dimensions;
    int model;
    bool nodeDependent;
    PetscInt dof;
  };
  // The quasi-neutral model carries two unknowns per node and the ohmic model one. The
  // node-dependent switch is varied independently of the model, so each model is run with and
  // without the stored conductivities.
  const Case cases[] = {
      {1, MeshClass::kQuasiNeutralModel, false, 2},
      {2, MeshClass::kQuasiNeutralModel, true, 2},
      {2, MeshClass::kOhmicModel, false, 1},
      {3, MeshClass::kOhmicModel, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("dimensions " + std::to_string(c.dimensions) + " model " + std::to_string(c.model));
    SettingsClass s;
    BulkMeshClass mesh;
    ASSERT_NO_FATAL_FAILURE(MeshBulkCell(s, mesh, c.dimensions, c.model));
    mesh.nodeDependentPhysics = c.nodeDependent;
    ElectricalSolverClass solver(mesh);
    solver.ownCommunicator = true;
    // The same solver object is cycled, so Destroy has to leave it in a state that Create accepts:
    // a created flag left up would end the second cycle with kAlreadyCreated.
    for (int cycle = 0; cycle < 3; ++cycle) {
      const ErrorClass created = solver.Create();
      ASSERT_FALSE(created.hasErrors) << FirstMessage(created);
      EXPECT_TRUE(solver.created);
      EXPECT_EQ(mesh.continuationSteps, 13);
      EXPECT_EQ(mesh.continuationIterations, 2);
      EXPECT_EQ(mesh.snes, solver.snes);
      EXPECT_EQ(solver.communicator, PETSC_COMM_SELF);
      PetscInt dimension = 0;
      PetscInt dof = 0;
      ASSERT_EQ(DMDAGetInfo(solver.dm, &dimension, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dof,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
                0);
      EXPECT_EQ(dimension, c.dimensions);
      EXPECT_EQ(dof, c.dof);
      // PETSc counts dof times the grid points, so the product holds for 1-D and 2-D too because
      // the unused directions count one node. A 2-D quasi-neutral mesh of 10 x 8 nodes, for
      // example, gives 2 * 10 * 8 * 1 = 160 entries.
      EXPECT_EQ(VectorSize(solver.solution), c.dof * mesh.nx * mesh.ny * mesh.nz);
      // The mesh's conductivity store is filled by Create for node-dependent physics and stays
      // empty otherwise; Destroy has to empty it again in both cases.
      EXPECT_EQ(mesh.storedElectronConductivity.Empty(), !c.nodeDependent);
      const ErrorClass destroyed = solver.Destroy();
      ASSERT_FALSE(destroyed.hasErrors) << FirstMessage(destroyed);
      EXPECT_EQ(solver.snes, nullptr);
      EXPECT_EQ(solver.solution, nullptr);
      // The mesh holds a copy of the solver's SNES handle, which would dangle after the release if
      // it were not cleared together with the solver's own.
      EXPECT_EQ(mesh.snes, nullptr);
      EXPECT_TRUE(mesh.storedElectronConductivity.Empty());
    }
  }
}

TEST(ElectricalSolverLifecycleTest, OhmicOneDimensionalBulkHasNoCallbacks) {
  SettingsClass s;
  BulkMeshClass mesh;
  ASSERT_NO_FATAL_FAILURE(MeshBulkCell(s, mesh, 1, MeshClass::kQuasiNeutralModel));
  // The cell is meshed as quasi-neutral and switched to ohmic afterwards, so the combination
  // without a grid is first met by the solver's Create and not by the meshing.
  mesh.electricalModel = MeshClass::kOhmicModel;
  ElectricalSolverClass solver(mesh);
  const ErrorClass created = solver.Create();
  ASSERT_TRUE(created.hasErrors);
  // The whole list is compared, since the general PETSc entry comes first and FirstMessage would
  // not show the reason in the second.
  EXPECT_EQ(created.errors, (std::vector<std::string>{
                                "Petsc error", "DMDACreate: no grid for the ohmic model in 1 dimension(s)"}));
  // Nothing is left behind; the solver is not created and holds no objects.
  EXPECT_FALSE(solver.created);
  EXPECT_EQ(solver.snes, nullptr);
  EXPECT_EQ(FirstMessage(solver.Destroy()), kNotCreated);
}

TEST(ElectricalSolverLifecycleTest, GuardsNameTheFault) {
  SettingsClass s;
  BulkMeshClass mesh;
  ASSERT_NO_FATAL_FAILURE(MeshBulkCell(s, mesh, 2, MeshClass::kQuasiNeutralModel));
  ElectricalSolverClass bulk(mesh);
  EXPECT_EQ(FirstMessage(bulk.Destroy()), kNotCreated);
  ASSERT_FALSE(bulk.Create().hasErrors);
  // Kept to show that a refused Create leaves the handles alone. Overwriting them would lose the
  // first SNES, and the Destroy below could no longer release it.
  SNES first = bulk.snes;
  EXPECT_EQ(FirstMessage(bulk.Create()), kAlreadyCreated);
  // The objects of the first creation stay in use (and are released once).
  EXPECT_EQ(bulk.snes, first);
  EXPECT_TRUE(bulk.created);
  EXPECT_FALSE(bulk.Destroy().hasErrors);
  EXPECT_EQ(FirstMessage(bulk.Destroy()), kNotCreated);

  DetailedColumn column;
  JunctionColumn(column);
  ElectricalSolverClass detailed(column.mesh);
  ASSERT_FALSE(detailed.CreateDetailed().hasErrors);
  EXPECT_EQ(FirstMessage(detailed.CreateDetailed()), kAlreadyCreated);
  EXPECT_FALSE(detailed.Destroy().hasErrors);

  // A second solver on the same column, possible because the first was destroyed above. The
  // refusal leaves it uncreated, so no Destroy follows.
  ElectricalSolverClass parallel(column.mesh);
  parallel.parallelMesh = true;
  EXPECT_EQ(FirstMessage(parallel.CreateDetailed()), "parallel mesh not supported in 1D");
  EXPECT_FALSE(parallel.created);
}

TEST(ElectricalSolverLifecycleTest, DetailedCompositeHoldsTheFieldsOfTheEquationSet) {
  struct Layout {
    std::string name;
    bool poissonOnly, ionTransport, transient, trapping;
    std::vector<std::vector<std::string>> fields;  // per member, in composite order
  };
  // The switches add or drop whole members. Potential only drops the quasi-Fermi pair, ions add a
  // member only when the run is also transient, and traps come last, in steady state as well.
  // MemberArrays in the fixture relies on this same order.
  const Layout layouts[] = {
      {"potential only", true, false, false, false, {{"psi"}}},
      {"carriers", false, false, false, false, {{"QFPel", "QFPhol"}, {"psi"}}},
      {"ions in steady state", false, true, false, false, {{"QFPel", "QFPhol"}, {"psi"}}},
      {"ion transient", false, true, true, false, {{"QFPel", "QFPhol"}, {"psi"}, {"Pan", "Pcat"}}},
      {"ion transient with traps",
       false,
       true,
       true,
       true,
       {{"QFPel", "QFPhol"}, {"psi"}, {"Pan", "Pcat"}, {"trap"}}},
      {"traps in steady state", false, false, false, true, {{"QFPel", "QFPhol"}, {"psi"}, {"trap"}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    DetailedColumn column;
    JunctionColumn(column, 5);
    column.mesh.poissonOnly = layout.poissonOnly;
    column.mesh.ionTransport = layout.ionTransport;
    column.mesh.transient = layout.transient;
    column.mesh.trapping = layout.trapping;
    ElectricalSolverClass solver(column.mesh);
    ASSERT_FALSE(solver.CreateDetailed().hasErrors);
    PetscInt members = 0;
    ASSERT_EQ(DMCompositeGetNumberDM(solver.detailedContext->composite, &members), 0);
    ASSERT_EQ(static_cast<std::size_t>(members), layout.fields.size());
    // DMCompositeGetEntriesArray writes one DM per member, so the member count is asserted first
    // to keep it within this array. The handles are borrowed from the composite and must not be
    // destroyed here.
    std::vector<DM> grids(layout.fields.size());
    ASSERT_EQ(DMCompositeGetEntriesArray(solver.detailedContext->composite, grids.data()), 0);
    PetscInt total = 0;
    for (std::size_t m = 0; m < grids.size(); ++m) {
      for (std::size_t f = 0; f < layout.fields[m].size(); ++f) {
        const char* name = nullptr;
        ASSERT_EQ(DMDAGetFieldName(grids[m], static_cast<PetscInt>(f), &name), 0);
        EXPECT_EQ(std::string(name), layout.fields[m][f]);
      }
      // Five nodes per field: the ion transient with traps has 2 + 1 + 2 + 1 = 6 fields and so 30
      // entries, the potential alone has 5.
      total += static_cast<PetscInt>(layout.fields[m].size()) * 5;
    }
    EXPECT_EQ(VectorSize(solver.solution), total);
    EXPECT_EQ(VectorSize(solver.residual), total);
    // The nodes are told about mobile ions from ionTransport alone, so the flag is up in the
    // steady-state layout too, where the composite has no ion member.
    for (const NodeState& node : column.mesh.nodes) EXPECT_EQ(node.mobileIons, layout.ionTransport);
    EXPECT_TRUE(column.mesh.continuation);
    EXPECT_EQ(column.mesh.continuationSteps, 40);
    EXPECT_EQ(column.mesh.continuationIterations, 70);
    EXPECT_FALSE(solver.Destroy().hasErrors);
    EXPECT_EQ(solver.detailedContext, nullptr);
  }
}

TEST(ElectricalSolverLifecycleTest, FreshDetailedSolverZeroesTheTransientTerms) {
  DetailedColumn column;
  JunctionColumn(column, 4);
  TransientNodeRecord used;
  used.electronTerm = 3.0;
  used.holeDensity = 7.0;
  used.trapTerm = 2.0;
  used.electronResistance = 0.25;
  used.holeResistance = 0.5;
  column.mesh.transientNodes.assign(2, used);  // shorter than the column: two records get added
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_EQ(column.mesh.transientNodes.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const TransientNodeRecord& r = column.mesh.transientNodes[i];
    const double first10[] = {r.electronTerm,   r.holeTerm,   r.electronDensity, r.holeDensity,
                              r.anionTerm,      r.cationTerm, r.anionDensity,    r.cationDensity,
                              r.trappedDensity, r.trapTerm};
    for (const double v : first10) EXPECT_EQ(v, 0.0) << "node " << i;
    // The resistances are not among the ten zeroed values: the two records that existed keep 0.25
    // and 0.5, while the two added for nodes 2 and 3 start at zero.
    EXPECT_EQ(r.electronResistance, i < 2 ? 0.25 : 0.0);
    EXPECT_EQ(r.holeResistance, i < 2 ? 0.5 : 0.0);
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// A stored copy of the solution, as the solution store keeps one.
void StoreCopy(ElectricalSolverClass& solver, double value) {
  // VecDuplicate needs a created solver, whose solution gives the layout; it copies no values,
  // hence the VecSet. The flag is raised last, once the vector it announces exists and is filled.
  ASSERT_EQ(VecDuplicate(solver.solution, solver.storedSolution.Out()), 0);
  ASSERT_EQ(VecSet(solver.storedSolution, value), 0);
  solver.hasStoredSolution = true;
}

TEST(ElectricalSolverLifecycleTest, StoredSolutionSurvivesRecreateOnly) {
  DetailedColumn column;
  JunctionColumn(column, 5);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_NO_FATAL_FAILURE(StoreCopy(solver, 0.5));
  for (int cycle = 0; cycle < 3; ++cycle) {
    const ErrorClass recreated = solver.Recreate();
    ASSERT_FALSE(recreated.hasErrors) << FirstMessage(recreated);
    EXPECT_FALSE(solver.recreating);
    ASSERT_TRUE(solver.hasStoredSolution);
    PetscScalar sum = 0.0;
    ASSERT_EQ(VecSum(solver.storedSolution, &sum), 0);
    // Five nodes with two quasi-Fermi levels and one potential make 15 entries, so an untouched
    // copy sums to 7.5 after every cycle.
    EXPECT_DOUBLE_EQ(sum, 0.5 * 15);
    // The stored copy fits the new vectors.
    ASSERT_EQ(VecCopy(solver.storedSolution, solver.solution), 0);
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
  EXPECT_FALSE(solver.hasStoredSolution);
  EXPECT_EQ(solver.storedSolution, nullptr);
}

TEST(ElectricalSolverLifecycleTest, StoredSolutionOfAnotherEquationSetIsDropped) {
  DetailedColumn column;
  JunctionColumn(column, 5);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_NO_FATAL_FAILURE(StoreCopy(solver, 1.0));
  // Switched to the potential alone while created: the release still finds every grid it made,
  // and the stored copy (three fields per node) no longer fits the new vectors (one).
  column.mesh.poissonOnly = true;
  const ErrorClass recreated = solver.Recreate();
  ASSERT_FALSE(recreated.hasErrors) << FirstMessage(recreated);
  EXPECT_EQ(VectorSize(solver.solution), 5);
  EXPECT_FALSE(solver.hasStoredSolution);
  EXPECT_EQ(solver.storedSolution, nullptr);
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

TEST(ElectricalSolverLifecycleTest, BulkRecreateKeepsTheStoredSolution) {
  SettingsClass s;
  BulkMeshClass mesh;
  ASSERT_NO_FATAL_FAILURE(MeshBulkCell(s, mesh, 2, MeshClass::kQuasiNeutralModel));
  ElectricalSolverClass solver(mesh);
  ASSERT_FALSE(solver.Create().hasErrors);
  ASSERT_NO_FATAL_FAILURE(StoreCopy(solver, 2.0));
  ASSERT_FALSE(solver.Recreate().hasErrors);
  EXPECT_TRUE(solver.hasStoredSolution);
  EXPECT_FALSE(solver.Destroy().hasErrors);
  EXPECT_FALSE(solver.hasStoredSolution);
}

}  // namespace

namespace {

// PETSc's own allocations are not seen by the leak checker (its suppressions cover the library),
// so the cycles are counted with PETSc's allocation tracking, which -malloc_debug turns on: the
// test's CTest properties set PETSC_OPTIONS="-malloc_debug" (tests/CMakeLists.txt).
// PETSc chooses its allocator once, when it starts: a process that started it without the
// allocation tracking runs this test again in a fresh process of the test binary that starts it
// with the tracking (PETSC_OPTIONS=-malloc_debug, as CTest gives it), and passes when that does.
void RunAgainWithAllocationTracking(const std::string& test) {
  char exe[4096] = {};
  // readlink does not terminate the string. Reading one byte less than the zero-filled buffer
  // holds leaves a terminator in place.
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  const char* given = std::getenv("PETSC_OPTIONS");
  // Options already in the environment are kept and the tracking switch is appended, so the child
  // runs with the same PETSc settings otherwise.
  const std::string options = std::string(given != nullptr ? given : "") + " -malloc_debug";
  const std::string out = ::testing::TempDir() + "kelvor3_lifecycle_tracked.txt";
  const std::string command = "PETSC_OPTIONS=" + ShellQuoted(options) + " " + ShellQuoted(exe) +
                              " --gtest_filter=" + ShellQuoted(test) + " >" + ShellQuoted(out) + " 2>&1";
  const int raw = std::system(command.c_str());
  const std::string text = ReadWhole(out);
  // std::system returns a wait status, not an exit code: -1 means that no child was started, and
  // WEXITSTATUS has a meaning only after WIFEXITED. The child's output is shown on failure.
  ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << text;
  // A filter that matches no test also ends with exit code 0, so the summary must report one
  // passed test. The name handed over has to follow any renaming of the test.
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

TEST(ElectricalSolverLifecycleTest, RepeatedCyclesReleaseEverythingPetscAllocated) {
  PetscBool tracking = PETSC_FALSE;
  ASSERT_EQ(PetscMallocGetDebug(&tracking, nullptr, nullptr), 0);
  // The child starts PETSc with tracking on and so takes the counting path below, which ends the
  // recursion after one step.
  if (!tracking) {
    RunAgainWithAllocationTracking(
        "ElectricalSolverLifecycleTest.RepeatedCyclesReleaseEverythingPetscAllocated");
    return;
  }
  DetailedColumn column;
  JunctionColumn(column, 8);
  column.mesh.trapping = true;
  SettingsClass s;
  BulkMeshClass bulk;
  ASSERT_NO_FATAL_FAILURE(MeshBulkCell(s, bulk, 2, MeshClass::kQuasiNeutralModel));
  bulk.nodeDependentPhysics = true;
  // A lambda, so that the two solvers left undestroyed go out of scope at its end and have
  // released their objects before the memory is read.
  auto cycle = [&]() {
    ElectricalSolverClass detailed(column.mesh);
    ASSERT_FALSE(detailed.CreateDetailed().hasErrors);
    ASSERT_FALSE(detailed.SetInitialGuess().hasErrors);
    ASSERT_FALSE(detailed.Solve().hasErrors);  // residual and Jacobian evaluations included
    ASSERT_NO_FATAL_FAILURE(StoreCopy(detailed, 1.0));
    ASSERT_FALSE(detailed.Recreate().hasErrors);
    ASSERT_FALSE(detailed.Destroy().hasErrors);
    ElectricalSolverClass grid(bulk);
    ASSERT_FALSE(grid.Create().hasErrors);
    ASSERT_FALSE(grid.Recreate().hasErrors);
    ASSERT_FALSE(grid.Destroy().hasErrors);
    // Solvers deleted while created, one with a stored solution: their owners release everything.
    ElectricalSolverClass droppedDetailed(column.mesh);
    ASSERT_FALSE(droppedDetailed.CreateDetailed().hasErrors);
    ASSERT_NO_FATAL_FAILURE(StoreCopy(droppedDetailed, 1.0));
    ElectricalSolverClass droppedBulk(bulk);
    ASSERT_FALSE(droppedBulk.Create().hasErrors);
  };
  ASSERT_NO_FATAL_FAILURE(cycle());  // first use registers PETSc's types for good
  PetscLogDouble before = 0.0;
  PetscLogDouble after = 0.0;
  ASSERT_EQ(PetscMallocGetCurrentUsage(&before), 0);
  for (int k = 0; k < 5; ++k) ASSERT_NO_FATAL_FAILURE(cycle());
  ASSERT_EQ(PetscMallocGetCurrentUsage(&after), 0);
  // The count is in bytes and compared exactly: a single object kept by any of the five cycles
  // would raise it.
  EXPECT_EQ(after, before);
}

}  // namespace
