// A lumped skin on a lateral side of the quasi-neutral bulk (east or west in 2-D, south in 3-D)
// recombining through Seff: the solved point's power balance closes, and the skin's recombination
// current is q Seff dn integrated over its surface. Without a depth of its own the skin's plane
// nodes have no lateral width, so their depth faces have no area: a balance that gates the plane
// nodes on that area loses the whole surface term.

#include <gtest/gtest.h>
#include <petscvec.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <string>

#include "core/PhysicalConstants.h"
#include "electrical/BulkCellFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/BulkMeshClass.h"
#include "simulation/SolveOperatingPoint.h"

namespace {

double Entry(const std::map<std::string, double>& terms, const std::string& name) {
  const auto it = terms.find(name);
  return it == terms.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

struct SurfaceLoss {
  double current = 0.0;  // A
  double power = 0.0;    // W
};

// q Seff dn over the non-edge nodes of the lateral plane `plane`, and the same times each node's
// splitting; dn from the node state at the node's solved quasi-Fermi levels. The surface element
// of a plane node is its face across the plane.
SurfaceLoss LateralSurfaceLoss(BulkMeshClass& mesh, Vec solution, int plane, double seff) {
  const PetscScalar* u = nullptr;
  EXPECT_EQ(VecGetArrayRead(solution, &u), 0);
  SurfaceLoss total;
  // The nodes where the lateral plane meets the front and rear skin planes are edges.
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      for (int ix = 1; ix + 1 < mesh.nx; ++ix) {
        const bool on = (plane == FeatureGeometry::kWest && iy == 0) ||
                        (plane == FeatureGeometry::kEast && iy == mesh.ny - 1) ||
                        (plane == FeatureGeometry::kSouth && iz == 0);
        if (!on) continue;
        const auto k = static_cast<std::size_t>(2 * ((iz * mesh.ny + iy) * mesh.nx + ix));
        mesh.bulkNode.quantities.qfpElectron = u[k];
        mesh.bulkNode.quantities.qfpHole = u[k + 1];
        EXPECT_FALSE(mesh.bulkNode.UpdateCarrierStatistics().hasErrors);
        const double dx = mesh.controlWidthX[static_cast<std::size_t>(ix)];
        const double dy = mesh.controlWidthY[static_cast<std::size_t>(iy)];
        const double dz = mesh.controlWidthZ[static_cast<std::size_t>(iz)];
        const double area = plane == FeatureGeometry::kSouth ? dx * dy : dx * dz;
        const double current = kElementaryCharge * seff * mesh.bulkNode.quantities.deltan * area;
        total.current += current;
        total.power += current * (u[k] - u[k + 1]);
      }
    }
  }
  EXPECT_EQ(VecRestoreArrayRead(solution, &u), 0);
  return total;
}

TEST(LateralSkinBalanceTest, SeffSkinOnALateralSideClosesTheBalance) {
  struct Case {
    const char* name;
    int dimensions;
    int plane;
    double depth;  // cm; 0 gives the skin's plane nodes no lateral width
  };
  const Case cases[] = {
      {"2-D west, no depth", 2, FeatureGeometry::kWest, 0.0},
      {"2-D east, no depth", 2, FeatureGeometry::kEast, 0.0},
      {"2-D west, 1 um deep", 2, FeatureGeometry::kWest, 1e-4},
      {"3-D south, no depth", 3, FeatureGeometry::kSouth, 0.0},
  };
  const double seff = 1e4;  // cm/s
  const double voltage = 0.55;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsClass s;
    if (c.dimensions == 3) {
      ASSERT_NO_FATAL_FAILURE(DarkBulkCell3D(s, false));
    } else {
      ASSERT_NO_FATAL_FAILURE(DarkBulkCell(s));
    }
    // A passivated edge: no sheet, no contact, recombining through Seff only.
    SkinFeatureSettings edge =
        LumpedSkin(c.plane, c.depth, LumpedSkinElectricalSettings::kNType, 100.0, 0.0, 0.0);
    edge.name = "edge";
    edge.lumped.rsheetEnable = false;
    edge.lumped.nonContactedRecombination.modelType = SurfaceRecombinationSettings::kSeff;
    edge.lumped.nonContactedRecombination.seff = seff;
    s.skinFeatures.push_back(edge);
    BulkMeshClass mesh;
    const ErrorClass meshed = CreateAndAssign(mesh, s);
    ASSERT_FALSE(meshed.hasErrors) << FirstMessage(meshed);
    ElectricalSolverClass solver(mesh);
    ASSERT_FALSE(solver.Create().hasErrors);
    mesh.vintern = 0.0;
    solver.initPhase = true;
    const ErrorClass equilibrium = solver.SolveCarrierTransport();
    ASSERT_FALSE(equilibrium.hasErrors) << FirstMessage(equilibrium);
    mesh.vintern = voltage;
    solver.initPhase = false;
    const ErrorClass point = solver.SolveCarrierTransport();
    ASSERT_FALSE(point.hasErrors) << FirstMessage(point);

    // The run's own acceptance: no inaccuracy warning, and a balance at the solve's tolerance.
    EXPECT_TRUE(InaccuracyWarning(solver.balanceError, voltage).warnings.empty()) << solver.balanceError;
    EXPECT_LT(solver.balanceError, 1e-6);
    const auto& p = solver.powerTerms;
    const double scale = std::fabs(solver.terminalPower);
    EXPECT_NEAR(Entry(p, "Domain: Balance") / scale, 0.0, 1e-6);

    // The edge's recombination current against q Seff dn over its surface, and its power loss
    // against that current times the local splitting (mA/cm2 and mW/cm2 of device area).
    const double Z = 1000.0 / (mesh.wy * mesh.wz);
    const SurfaceLoss expected = LateralSurfaceLoss(mesh, solver.solution, c.plane, seff);
    const std::string name = "edge (NonContacted): TotalRecombination";
    const double current = Entry(solver.currentTerms, name);
    EXPECT_NEAR(current, expected.current * Z, 1e-9 * expected.current * Z);
    EXPECT_NEAR(Entry(p, name), expected.power * Z, 1e-9 * expected.power * Z);
    // A skin that takes a noticeable share of the dark current, so that losing it shows.
    EXPECT_GT(current, 0.1 * solver.terminalCurrent * Z);
    EXPECT_FALSE(solver.Destroy().hasErrors);
  }
}

}  // namespace
