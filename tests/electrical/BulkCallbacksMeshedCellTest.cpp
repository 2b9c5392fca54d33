// The bulk callbacks on a cell meshed from its settings, as the meshing step builds it: a
// two-dimensional p-type cell with a contacted n-type front skin under a finger and a fully
// contacted p-type rear skin.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "electrical/BulkCallbacksFixture.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// A front finger stripe of `width` cm at the west side of a 2-D cell.
FeatureGeometry FrontStripe(double width) {
  FeatureGeometry g = Geometry(FeatureGeometry::kFront, FeatureGeometry::kRectangle);
  g.sizeX = width;
  g.positionX = 0.0;
  g.sizeY = 10.0;
  g.positionY = 0.0;
  return g;
}

// 180 um thick, 500 um wide, NA = 1e16 cm-3, constant mobilities and a fixed lifetime.
void MeshedCell(SettingsClass& s) {
  SetDomain(s, 2, 0.018, 0.05);
  s.bulkCarrierTransport = ElectricalModelSettings::kQuasiNeutral;
  ASSERT_NO_FATAL_FAILURE(ParseLines(
      s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';",
          "Bulk.Electrical.BackgroundDoping.NA = 1e16;", "Bulk.Electrical.BackgroundDoping.ND = 0;",
          "Bulk.Electrical.Recombination.Type = 'fixed-lifetime';",
          "Bulk.Electrical.Recombination.FixedLifetime = 300;", "Material.Si.BGNModel = 'off';",
          "Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = 1200;",
          "Material.Si.HoleMobility = 450;"}));
  const ErrorClass materials = s.ReadMaterials();
  ASSERT_FALSE(materials.hasErrors) << FirstError(materials);
  s.electricalEnabled = true;
  s.skinFeatures = {
      LumpedSkin(FeatureGeometry::kFront, 1e-4, LumpedSkinElectricalSettings::kNType, 100.0, 1e-14, 1e-12),
      LumpedSkin(FeatureGeometry::kRear, 2e-4, LumpedSkinElectricalSettings::kPType, 50.0, 2e-14, 5e-13)};
  s.contactFeatures = {ContactOn(FrontStripe(0.005)),
                       ContactOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull))};
  s.contactFeatures[0].type.ohmicResistivity = 1e-3;
  s.contactFeatures[1].type.ohmicResistivity = 2e-3;
  s.metalFeatures = {
      MetalOn(FrontStripe(0.005)),
      MetalOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull), MetalFeatureSettings::kPType)};
}

TEST(BulkCallbacksMeshedCellTest, DarkCellSolvesAndItsJacobianMatchesFiniteDifferences) {
  for (const bool metalNodes : {false, true}) {
    SCOPED_TRACE(metalNodes ? "finite-difference metals with pads" : "metals at one potential");
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(MeshedCell(s));
    if (metalNodes) {
      s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
      s.padFeatures = {
          MetalOn(FrontStripe(0.005), MetalFeatureSettings::kNType),
          MetalOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull), MetalFeatureSettings::kPType)};
      s.padFeatures[0].contactResistivity = 0.01;
      s.padFeatures[1].contactResistivity = 0.01;
      s.metalFeatures[0].rsheet = 0.005;  // ohm/sq
      s.metalFeatures[1].rsheet = 0.01;
    }
    BulkMeshClass mesh;
    const ErrorClass created = CreateAndAssign(mesh, s);
    ASSERT_FALSE(created.hasErrors) << FirstError(created);
    // The splitting tables grow while they are evaluated; without them every evaluation is exact.
    mesh.bulkNode.useMobilityTables = false;
    mesh.bulkNode.useBGNTables = false;
    mesh.continuation = false;
    const double voltage = 0.55;
    mesh.vintern = voltage;
    BareSnes solve(mesh);
    ASSERT_TRUE(solve.ok());
    solve.SetRelativeTolerance(1e-9);
    std::vector<double> u(static_cast<std::size_t>(solve.Size()), 0.0);
    for (std::size_t k = 0; k < u.size(); k += 2) u[k] = voltage;
    std::vector<std::vector<double>> assembled;
    std::vector<std::vector<double>> differences;
    ASSERT_EQ(solve.Jacobian(u, assembled), 0) << (mesh.status.errors.empty() ? "" : mesh.status.errors[0]);
    ASSERT_EQ(solve.FiniteDifferenceJacobian(u, differences), 0);
    std::string where;
    EXPECT_LT(WorstRelativeDifference(assembled, differences, where), 1e-6) << where;

    solve.SetSolution(u);
    SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
    ASSERT_EQ(solve.Solve(reason), 0) << (mesh.status.errors.empty() ? "" : mesh.status.errors[0]);
    EXPECT_GT(reason, 0);
    // Current balance: what enters through the front contact leaves through the rear.
    double front = 0.0;
    double rear = 0.0;
    for (int iy = 0; iy < mesh.ny; ++iy) {
      StencilClass top(&mesh);
      solve.EvaluateAt(top, mesh.nx - 1, iy, 0);
      front += top.flux[StencilClass::kFaceXPlus].electron + top.flux[StencilClass::kFaceXPlus].hole;
      StencilClass bottom(&mesh);
      solve.EvaluateAt(bottom, 0, iy, 0);
      rear += bottom.flux[StencilClass::kFaceXMinus].electron + bottom.flux[StencilClass::kFaceXMinus].hole;
    }
    EXPECT_GT(std::fabs(front), 0.0);
    EXPECT_NEAR(front, rear, 1e-6 * std::fabs(front));
    EXPECT_EQ(mesh.front.hasMetalNode, metalNodes);
    EXPECT_FALSE(mesh.status.hasErrors);
  }
}

}  // namespace
