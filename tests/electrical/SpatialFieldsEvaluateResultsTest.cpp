// The evaluation of a solved point of a detailed pn cell into its result record: the power
// balance tables with their units, the scalars, and spatial fields in which the total current
// is the same through every face (continuity at a converged point) and equals the terminal
// current.

#include <gtest/gtest.h>
#include <petscdmda.h>

#include <cmath>
#include <string>

#include "core/PhysicalConstants.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/PowerBalanceFixture.h"
#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// The local vectors that the result evaluation scatters the composite solution into.
class LocalParts {
 public:
  explicit LocalParts(CompositeSolution& composite) : context_(composite.context) {
    EXPECT_EQ(DMCreateLocalVector(composite.qfpGrid, &context_.qfpLocal), 0);
    EXPECT_EQ(DMCreateLocalVector(composite.psiGrid, &context_.psiLocal), 0);
  }
  LocalParts(const LocalParts&) = delete;
  LocalParts& operator=(const LocalParts&) = delete;
  ~LocalParts() {
    VecDestroy(&context_.qfpLocal);
    VecDestroy(&context_.psiLocal);
  }

 private:
  DetailedContext& context_;
};

TEST(SpatialFieldsEvaluateResultsTest, SolvedPnCellInTheDark) {
  SolvedDetailed cell;
  ASSERT_NO_FATAL_FAILURE(BuildPnCell(cell));
  ASSERT_NO_FATAL_FAILURE(cell.SolveAt(0.55));
  const LocalParts parts(cell.composite);
  ResultsClass results;
  results.saveSpatial = true;
  results.fela["Domain: Balance"] = {"old", 99.0};
  ElectricalSolverClass& solver = cell.solver;
  const ErrorClass status = solver.EvaluateResults(results);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];

  // The balance tables, overwriting what was there.
  ASSERT_FALSE(solver.powerTerms.empty());
  for (const auto& term : solver.powerTerms) {
    SCOPED_TRACE(term.first);
    ASSERT_EQ(results.fela.count(term.first), 1u);
    EXPECT_EQ(results.fela.at(term.first).unit, "mW/cm2");
    EXPECT_EQ(results.fela.at(term.first).value, term.second);
  }
  for (const auto& term : solver.currentTerms) {
    SCOPED_TRACE(term.first);
    EXPECT_EQ(results.cla.at(term.first).unit, "mA/cm2");
    EXPECT_EQ(results.cla.at(term.first).value, term.second);
  }
  EXPECT_EQ(results.fela.at("Domain: Balance").unit, "mW/cm2");
  // Scalars: the mean excess density always, no generation in the dark, no bulk-side density
  // on a cell.
  EXPECT_EQ(results.scalars.at("DeltanAvg").unit, "cm-3");
  EXPECT_EQ(results.scalars.at("DeltanAvg").value, solver.deltanAvg);
  EXPECT_EQ(results.scalars.count("Gavg"), 0u);
  EXPECT_EQ(results.scalars.count("DeltanBulk"), 0u);

  // Current continuity: Jn + Jp is the same through every face between nodes, and it is the
  // terminal current (mA/cm2).
  const int n = static_cast<int>(cell.column.psi.size());
  const ResultMap& jn = results.spatial.at("JXElectron");
  const ResultMap& jp = results.spatial.at("JXHole");
  ASSERT_EQ(jn.nz, n + 1);
  const double total = jn.values[0][0][1] + jp.values[0][0][1];
  const double terminal = 1000.0 * solver.terminalCurrent;
  EXPECT_GT(std::fabs(total), 1e-6);
  // The column is solved to steps below 1e-13 V: the face currents agree to about 1e-8.
  EXPECT_NEAR(std::fabs(total), std::fabs(terminal), 1e-6 * std::fabs(terminal));
  for (int k = 1; k < n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(jn.values[0][0][k] + jp.values[0][0][k], total, 1e-6 * std::fabs(total));
  }
}

TEST(SpatialFieldsEvaluateResultsTest, GenerationAndBulkSideScalars) {
  SolvedDetailed cell;
  ASSERT_NO_FATAL_FAILURE(BuildPnCell(cell));
  const double rate = 1e20;  // cm-3 s-1
  cell.Illuminate(rate);
  ASSERT_NO_FATAL_FAILURE(cell.SolveAt(0.3));
  DetailedMeshClass& mesh = cell.column.mesh;
  mesh.innerWx = mesh.wx;
  mesh.totalGeneration = kElementaryCharge * rate * mesh.wx;  // A/cm2
  ResultsClass results;
  ASSERT_FALSE(cell.solver.EvaluateResults(results).hasErrors);
  // Gavg is the mean generation rate over the inner width.
  EXPECT_EQ(results.scalars.at("Gavg").unit, "cm-3s-1");
  EXPECT_NEAR(results.scalars.at("Gavg").value, rate, 1e-12 * rate);
  // Without spatial output nothing spatial is written.
  EXPECT_TRUE(results.spatial.empty());
  EXPECT_EQ(results.scalars.count("DeltanBulk"), 0u);
}

TEST(SpatialFieldsEvaluateResultsTest, BalanceErrorsEndTheEvaluation) {
  // A cell whose solution vector is missing: the balance fails and nothing is written.
  SolvedDetailed cell;
  ASSERT_NO_FATAL_FAILURE(BuildPnCell(cell));
  ResultsClass results;
  results.saveSpatial = true;
  cell.column.mesh.nodeDependentPhysics = true;
  const ErrorClass status = cell.solver.EvaluateResults(results);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_TRUE(results.scalars.empty());
  EXPECT_TRUE(results.fela.empty());
  EXPECT_TRUE(results.spatial.empty());
  // The node-dependent physics switch is back after the failed balance.
  EXPECT_TRUE(cell.column.mesh.nodeDependentPhysics);
}

TEST(SpatialFieldsEvaluateResultsTest, TwoDimensionalBulkPointWithProbe) {
  // A 2-D quasi-neutral cell with lumped J0 skins, both quasi-Fermi potentials changing along the
  // depth and with the lateral position; spatial output, maps and one probe on a front node.
  SettingsClass s;
  SetDomain(s, 2, 0.018, 0.04);
  ASSERT_NO_FATAL_FAILURE(SetQuasiNeutral(s));
  ASSERT_NO_FATAL_FAILURE(ParseLines(
      s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';",
          "Bulk.Electrical.BackgroundDoping.NA = 1e16;", "Bulk.Electrical.BackgroundDoping.ND = 0;"}));
  ASSERT_FALSE(s.ReadMaterials().hasErrors);
  s.electricalEnabled = true;
  s.skinFeatures = {
      LumpedSkin(FeatureGeometry::kFront, 1e-4, LumpedSkinElectricalSettings::kNType, 80.0, 1e-14, 1e-14),
      LumpedSkin(FeatureGeometry::kRear, 1e-4, LumpedSkinElectricalSettings::kPType, 80.0, 1e-14, 1e-14)};
  BulkMeshClass mesh;
  const ErrorClass created = CreateAndAssign(mesh, s);
  ASSERT_FALSE(created.hasErrors) << created.errors[0];
  ElectricalSolverClass solver(mesh);
  solver.ownCommunicator = true;
  const ErrorClass made = solver.Create();
  ASSERT_FALSE(made.hasErrors) << made.errors[0];
  const auto phi = [&](int ix, int iy) {
    return 0.2 * mesh.x[static_cast<std::size_t>(ix)] / mesh.wx + 0.1 * mesh.y[static_cast<std::size_t>(iy)];
  };
  // A splitting that grows along the depth, so that neighbouring nodes differ in density.
  const auto hole = [&](int ix, int iy) {
    return phi(ix, iy) - 0.01 - 0.3 * mesh.x[static_cast<std::size_t>(ix)] / mesh.wx;
  };
  PetscScalar** u = nullptr;
  ASSERT_EQ(DMDAVecGetArray(solver.dm, solver.solution, &u), 0);
  for (int iy = 0; iy < mesh.ny; ++iy) {
    for (int ix = 0; ix < mesh.nx; ++ix) {
      u[iy][2 * ix] = phi(ix, iy);
      u[iy][2 * ix + 1] = hole(ix, iy);
    }
  }
  ASSERT_EQ(DMDAVecRestoreArray(solver.dm, solver.solution, &u), 0);
  const int column = mesh.ny / 2;
  ProbeSettings probe;
  probe.name = "Centre";
  probe.plane = 0;
  probe.x = mesh.y[static_cast<std::size_t>(column)];
  s.probes = {probe};

  ResultsClass results;
  results.saveSpatial = true;
  results.saveMaps = true;
  const ErrorClass status = solver.EvaluateResults(results);
  EXPECT_FALSE(status.hasErrors) << (status.errors.empty() ? "" : status.errors[0]);
  EXPECT_EQ(results.spatial.at("JXElectron").nx, mesh.ny + 1);
  EXPECT_EQ(results.spatial.at("QFPElectron").nz, mesh.nx);
  EXPECT_EQ(results.localCountZ, mesh.nx);
  EXPECT_EQ(results.localCountX, mesh.ny);
  EXPECT_DOUBLE_EQ(results.spatial.at("QFPElectron").values[0][column][mesh.nx - 1],
                   phi(mesh.nx - 1, column));
  // The probe sits on the front skin node of its column.
  EXPECT_DOUBLE_EQ(results.scalars.at("Centre: skin potential").value, phi(mesh.nx - 1, column));
  // The carrier density of every bulk node is its own, also with the conductivity store on (its
  // restore does not re-evaluate the node state): the uniform bulk evaluated at the node's
  // potentials gives the field's entry.
  ASSERT_TRUE(mesh.nodeDependentPhysics);
  const ResultMap& deltan = results.spatial.at("DeltanBulk");
  for (int ix = 2; ix < mesh.nx - 2; ++ix) {
    SCOPED_TRACE(ix);
    mesh.bulkNode.quantities.qfpElectron = phi(ix, column);
    mesh.bulkNode.quantities.qfpHole = hole(ix, column);
    ASSERT_FALSE(mesh.bulkNode.UpdateCarrierStatistics().hasErrors);
    EXPECT_NEAR(deltan.values[0][column][ix], mesh.bulkNode.quantities.deltan,
                1e-9 * mesh.bulkNode.quantities.deltan);
  }
  EXPECT_TRUE(results.hasDissipatedPower);
  EXPECT_EQ(results.dissipatedPower.Rows(), 1);
  EXPECT_EQ(results.dissipatedPower.RowLength(), mesh.ny);
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

}  // namespace
