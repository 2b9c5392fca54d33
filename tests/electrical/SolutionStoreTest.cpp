// The stored copy of a solution and its voltage, the mean ion densities of the ion layers and
// the per-node splitting of a detailed mesh.

#include <gtest/gtest.h>
#include <petscdmda.h>

#include <string>
#include <vector>

#include "electrical/DetailedFDFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "model/DetailedMeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// A solver on a bulk mesh with a one-dimensional grid of 4 nodes and 2 unknowns per node; the
// solver's owners hold the grid and the vectors and release them with the solver.
class StoredGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DMDACreate1d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, 4, 2, 0, nullptr, solver.dm.Out()), 0);
    ASSERT_EQ(DMSetUp(solver.dm), 0);
    ASSERT_EQ(DMCreateGlobalVector(solver.dm, solver.solution.Out()), 0);
  }
  void Fill(double value) { ASSERT_EQ(VecSet(solver.solution, value), 0); }
  double First() {
    const PetscScalar* a = nullptr;
    EXPECT_EQ(VecGetArrayRead(solver.solution, &a), 0);
    const double value = a[0];
    EXPECT_EQ(VecRestoreArrayRead(solver.solution, &a), 0);
    return value;
  }

  BulkMeshClass mesh;
  ElectricalSolverClass solver{mesh};
};

TEST_F(StoredGrid, LoadBeforeStoreChangesNothing) {
  Fill(0.25);
  solver.solvedVintern = 0.4;
  mesh.vintern = 0.4;
  const ErrorClass status = solver.LoadSolution();
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(status.errors[0], "internal electrical solver: no stored solution to load");
  EXPECT_DOUBLE_EQ(First(), 0.25);
  EXPECT_DOUBLE_EQ(mesh.vintern, 0.4);
  EXPECT_DOUBLE_EQ(solver.solvedVintern, 0.4);
}

TEST_F(StoredGrid, StoreTwiceKeepsOneVectorAndTheSecondPoint) {
  Fill(1.0);
  solver.solvedVintern = 0.5;
  ASSERT_FALSE(solver.StoreSolution().hasErrors);
  const Vec first = solver.storedSolution;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(solver.hasStoredSolution);

  Fill(2.0);
  solver.solvedVintern = 0.6;
  ASSERT_FALSE(solver.StoreSolution().hasErrors);
  EXPECT_EQ(solver.storedSolution, first);
  EXPECT_DOUBLE_EQ(solver.storedVintern, 0.6);

  // Move on, then return to the stored point: solution and both voltages come back.
  Fill(3.0);
  solver.solvedVintern = 0.7;
  mesh.vintern = 0.7;
  ASSERT_FALSE(solver.LoadSolution().hasErrors);
  EXPECT_DOUBLE_EQ(First(), 2.0);
  EXPECT_DOUBLE_EQ(solver.solvedVintern, 0.6);
  EXPECT_DOUBLE_EQ(mesh.vintern, 0.6);
}

// A stored vector of another layout (3 entries for the grid's 8): the copy fails in PETSc, and the
// report names the call and carries PETSc's own text.
TEST_F(StoredGrid, LoadIntoAnotherLayoutNamesTheFailingCall) {
  Fill(1.0);
  ASSERT_EQ(VecCreateSeq(PETSC_COMM_SELF, 3, solver.storedSolution.Out()), 0);
  solver.hasStoredSolution = true;
  const ErrorClass status = solver.LoadSolution();
  ASSERT_EQ(status.nErrors, 2);
  EXPECT_EQ(status.errors[0], "Petsc error");
  EXPECT_EQ(status.errors[1].rfind("VecCopy: ", 0), 0u) << status.errors[1];
  EXPECT_NE(status.errors[1].find("Incompatible vector"), std::string::npos) << status.errors[1];
  EXPECT_DOUBLE_EQ(First(), 1.0);
}

TEST(SolutionStoreTest, IonTotalsAreMeansOverTheIonLayers) {
  // Nine nodes in three layers (last nodes 2, 5, 8); only the middle layer carries ions. The
  // first node of a layer belongs to that layer.
  DetailedColumn column;
  std::vector<double> x(9);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 1e-5 * static_cast<double>(i * (i + 3));
  column.Build(x, std::vector<double>(9, 1e16), std::vector<double>(9, 1.0));
  DetailedMeshClass& mesh = column.mesh;
  mesh.layerLastNode = {2, 5, 8};
  mesh.layerIons = {false, true, false};
  double thickness = 0.0;
  for (std::size_t i = 3; i <= 5; ++i) thickness += mesh.controlWidthX[i];
  mesh.ionLayerThickness = thickness;
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    NodeState& node = mesh.nodes[i];
    node.material->mobileAnions = true;
    node.material->mobileCations = i % 2 == 0;  // cations move only at even nodes
    node.quantities.anionConcentration = 1e17 * static_cast<double>(i + 1);
    node.quantities.cationConcentration = 3e16 * static_cast<double>(i + 1);
  }
  ElectricalSolverClass solver(mesh);
  ASSERT_FALSE(solver.ComputeIonTotals().hasErrors);
  double anions = 0.0;
  double cations = 0.0;
  for (std::size_t i = 3; i <= 5; ++i) {
    anions += 1e17 * static_cast<double>(i + 1) * mesh.controlWidthX[i] / thickness;
    if (i % 2 == 0) cations += 3e16 * static_cast<double>(i + 1) * mesh.controlWidthX[i] / thickness;
  }
  EXPECT_NEAR(solver.anionTotal, anions, 1e-12 * anions);
  EXPECT_NEAR(solver.cationTotal, cations, 1e-12 * cations);
  // The fixed ion charge follows the present distribution in the ion layer only.
  EXPECT_DOUBLE_EQ(mesh.nodes[3].anionBackground, 4e17);
  EXPECT_DOUBLE_EQ(mesh.nodes[4].cationBackground, 1.5e17);
  EXPECT_DOUBLE_EQ(mesh.nodes[3].cationBackground, 0.0);
  EXPECT_DOUBLE_EQ(mesh.nodes[2].anionBackground, 0.0);
  EXPECT_DOUBLE_EQ(mesh.nodes[6].anionBackground, 0.0);
}

TEST(SolutionStoreTest, DetailedSplittingFromTheNodeStates) {
  DetailedColumn column;
  BuildJunction(column, 11, 5e-4, 1e16, 1e16);
  DetailedMeshClass& mesh = column.mesh;
  ElectricalSolverClass solver(mesh);
  const ErrorClass missing = solver.StoreQFPSplitting();
  ASSERT_TRUE(missing.hasErrors);
  EXPECT_EQ(missing.errors[0],
            "internal electrical solver: no splitting map to store the quasi-Fermi-level splitting in");

  mesh.splittingMap = Array3D<double>(mesh.nx, 1, 1, 0.0);
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    mesh.nodes[i].quantities.qfpElectron = 0.3 + 0.01 * static_cast<double>(i);
    mesh.nodes[i].quantities.qfpHole = -0.2;
  }
  ASSERT_FALSE(solver.StoreQFPSplitting().hasErrors);
  for (int i = 0; i < mesh.nx; ++i) EXPECT_DOUBLE_EQ(mesh.splittingMap[0][0][i], 0.5 + 0.01 * i);
}

TEST(SolutionStoreTest, BulkSplittingFromTheLocalSolution) {
  // A 2-D quasi-neutral cell: the splitting map takes phiN - phiP of every node as the local
  // solution holds it.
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
  mesh.splittingMap = Array3D<double>(mesh.nx, mesh.ny, mesh.nz, -1.0);
  ElectricalSolverClass solver(mesh);
  solver.ownCommunicator = true;
  const ErrorClass made = solver.Create();
  ASSERT_FALSE(made.hasErrors) << made.errors[0];
  const auto splitting = [](int ix, int iy) { return 0.4 + 0.01 * ix + 0.002 * iy; };
  PetscScalar** u = nullptr;
  ASSERT_EQ(DMDAVecGetArray(solver.dm, solver.solution, &u), 0);
  for (int iy = 0; iy < mesh.ny; ++iy) {
    for (int ix = 0; ix < mesh.nx; ++ix) {
      u[iy][2 * ix] = 0.3 + splitting(ix, iy);
      u[iy][2 * ix + 1] = 0.3;
    }
  }
  ASSERT_EQ(DMDAVecRestoreArray(solver.dm, solver.solution, &u), 0);
  ASSERT_EQ(DMGlobalToLocalBegin(solver.dm, solver.solution, INSERT_VALUES, solver.localSolution), 0);
  ASSERT_EQ(DMGlobalToLocalEnd(solver.dm, solver.solution, INSERT_VALUES, solver.localSolution), 0);
  const ErrorClass stored = solver.StoreQFPSplitting();
  EXPECT_FALSE(stored.hasErrors) << (stored.errors.empty() ? "" : stored.errors[0]);
  for (int iy = 0; iy < mesh.ny; ++iy) {
    for (int ix = 0; ix < mesh.nx; ++ix) EXPECT_NEAR(mesh.splittingMap[0][iy][ix], splitting(ix, iy), 1e-15);
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

}  // namespace
