// The bulk callbacks of a cell whose front emitter is a detailed skin coupled into the
// quasi-neutral bulk, meshed as a run meshes it: the assembled Jacobian against central
// differences of the residual, with the skin solvers answering both from their coupling grids.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "electrical/BulkCallbacksFixture.h"
#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"
#include "simulation/DomainClass.h"
#include "simulation/InitializeSolver.h"
#include "simulation/RunContext.h"
#include "simulation/SolveOperatingPoint.h"
#include "simulation/SweepFixture.h"
#include "skin/SkinSolverClass.h"

namespace {

// The bulk's own Jacobian is exact for constant mobilities without band-gap narrowing (its
// tests hold it there); the emitter's detailed mesh takes the same material.
const std::vector<std::string> kExactBulk = {"Material.Si.MobilityModel = 'user-const';",
                                             "Material.Si.ElectronMobility = 1200;",
                                             "Material.Si.HoleMobility = 450;",
                                             "Material.Si.BGNModel = 'off';",
                                             "Bulk.Mesh.Quality = 'coarse';",
                                             "Domain.Wx = 100;",
                                             "ContactFeature(2).Geometry.PositionX = 50;",
                                             "SkinFeature(3).Geometry.PositionX = 50;"};

// A boron back surface field simulated in detail on the rear of CoupledEmitter1D: a hole-majority
// skin on the rear plane.
const std::vector<std::string> kDetailedRear = {
    "SkinFeature(2).Geometry.DepthType = 'auto';",
    "SkinFeature(2).ElectricalModelType = 'detailed';",
    "SkinFeature(2).Detailed.Electrical.Multiscale.ModelType = 'injection dependent recombination';",
    "SkinFeature(2).Detailed.Electrical.Multiscale.TextureMultiplierContacted = 1;",
    "SkinFeature(2).Detailed.Layer(1).Name = 'boron diffusion';",
    "SkinFeature(2).Detailed.Layer(1).Type = 'near-surface';",
    "SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Type = 'erfc';",
    "SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.DopingType = 'p-type';",
    "SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Depth = 0.5;",
    "SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Npeak = 5e19;",
    "SkinFeature(2).Detailed.Electrical.Layer(1).DopingProfile.Offset = 0;",
    "SkinFeature(2).Detailed.Electrical.ContactedSurface.RecombinationModel = 'S';",
    "SkinFeature(2).Detailed.Electrical.ContactedSurface.Sn = 1e7;",
    "SkinFeature(2).Detailed.Electrical.ContactedSurface.Sp = 1e7;",
    "SkinFeature(2).Detailed.Electrical.ContactedSurface.Et_Ei = 0;"};

const std::vector<std::string> kExactBulk1D = {
    "Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = 1200;",
    "Material.Si.HoleMobility = 450;", "Material.Si.BGNModel = 'off';", "Bulk.Mesh.Quality = 'coarse';"};

std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

struct CoupledCell {
  const char* example;
  std::vector<std::string> extra;
  bool light;               // the generation of the run's illumination on the bulk and the skins
  std::size_t skinSolvers;  // one per combination of detailed skin, contact and metal
  double tolerance;         // of WorstRelativeDifference (small entries against 1e-3 of their row's largest)
  const char* why;
};

TEST(CoupledSkinJacobian, CoupledBulkJacobianMatchesFiniteDifferences) {
  // Narrow coarse cells keep the dense comparison small; the emitter and its coupling are the
  // examples' own.
  const std::vector<CoupledCell> cells = {
      // The control: the lumped twin of the same cell, where the bulk alone is at work.
      {"../tests/data/LumpedEmitterTwin2D", kExactBulk, false, 0, 1e-6, "2-D: the lumped emitter"},
      // The J0, conductance and their slopes over the QFPsplit from the grid's splines: central
      // differences of 1e-7 V reach them to 1e-7 of an entry.
      {"CoupledEmitter2D", kExactBulk, false, 2, 1e-6,
       "2-D: a contacted and a passivated emitter, injection-dependent"},
      // Finite-difference metal with pads: the contact between metal and emitter nodes is the
      // coupling's lumped contact resistivity.
      {"CoupledEmitter2D",
       With(kExactBulk,
            {"Solver.Electrical.MetalModelType = 'finite-differences';",
             "MetalFeature(1).Electrical.Rsheet = 0.004;", "MetalFeature(2).Electrical.Rsheet = 0.001;",
             "PadFeature(1).Name = 'front terminal';", "PadFeature(1).Geometry.Plane = 'front';",
             "PadFeature(1).Geometry.Shape = 'rectangle';", "PadFeature(1).Geometry.PositionX = 0;",
             "PadFeature(1).Geometry.SizeX = 40;", "PadFeature(1).Electrical.ContactResistivity = 1e-4;",
             "PadFeature(1).Electrical.Polarity = 'n-type';", "PadFeature(2).Name = 'rear terminal';",
             "PadFeature(2).Geometry.Plane = 'rear';", "PadFeature(2).Geometry.Shape = 'full';",
             "PadFeature(2).Electrical.ContactResistivity = 1e-4;",
             "PadFeature(2).Electrical.Polarity = 'p-type';", "PadFeature(2).Optical.ShadingFraction = 0;"}),
       false, 2, 1e-6, "2-D: injection-dependent, finite-difference metal"},
      // 1-D: the n-type emitter on the front and a p-type back surface field on the rear, both
      // coupled in detail.
      {"CoupledEmitter1D", With(kExactBulk1D, kDetailedRear), false, 2, 1e-6,
       "1-D: detailed front and rear skins"},
      {"CoupledEmitter1D", With(kExactBulk1D, kDetailedRear), true, 2, 1e-6,
       "1-D: the same skins under light"},
      // The tables over QFPsplit and drop: a remainder of 2e-5 of the scale (2e-8 of the row's
      // largest entry, a bulk node's electron row by its own hole potential) that does not shrink
      // with the difference step is left below this bound.
      {"CoupledEmitter2D",
       With(kExactBulk, {"SkinFeature(1).Detailed.Electrical.Multiscale.ModelType = 'full coupling';"}),
       false, 2, 1e-4, "2-D: the same emitters in full coupling"},
  };
  for (const CoupledCell& cell : cells) {
    SCOPED_TRACE(cell.why);
    SettingsClass s;
    RunContext context;
    ASSERT_NO_FATAL_FAILURE(ReadExample(s, context, cell.extra, cell.example));
    DomainClass domain;
    const ErrorClass meshed = domain.MeshDomain(s);
    ASSERT_FALSE(meshed.hasErrors) << meshed.errors.front();
    EXPECT_EQ(domain.skinSolverList.size(), cell.skinSolvers);
    auto* bulk = dynamic_cast<BulkMeshClass*>(domain.mainMesh);
    ASSERT_NE(bulk, nullptr);
    const bool finiteMetal = s.metalModelType == ElectricalModelSettings::kFiniteDifferences;
    EXPECT_EQ(bulk->front.hasMetalNode, finiteMetal);
    // The splitting tables grow while they are evaluated; without them every evaluation is exact.
    bulk->bulkNode.useMobilityTables = false;
    bulk->bulkNode.useBGNTables = false;
    bulk->continuation = false;
    if (cell.light) {
      // The optics of the point as a run prepares them, at the illumination's full scale.
      const ErrorClass prepared = InitializeSolver(domain);
      ASSERT_FALSE(prepared.hasErrors) << prepared.errors.front();
      domain.generationStale = true;
      const ErrorClass lit = SolveGeneration(domain);
      ASSERT_FALSE(lit.hasErrors) << lit.errors.front();
      const ErrorClass scaled = domain.SetGenerationScale(1.0);
      ASSERT_FALSE(scaled.hasErrors) << scaled.errors.front();
      for (const auto& skin : domain.skinSolverList) EXPECT_GT(skin->totalGeneration, 0.0);
    }
    const double voltage = 0.6;
    bulk->vintern = voltage;
    {
      BareSnes solve(*bulk);
      ASSERT_TRUE(solve.ok());
      ASSERT_LT(solve.Size(), 2500);
      // A state with a splitting that varies by 10 mV across the cell and majority drops of some
      // uV in the emitter and its contact, as near an operating point, so that every coupling
      // derivative is exercised.
      std::vector<double> u(static_cast<std::size_t>(solve.Size()), 0.0);
      for (int iy = 0; iy < bulk->ny; ++iy) {
        for (int ix = 0; ix < bulk->nx; ++ix) {
          const double depth = static_cast<double>(ix) / bulk->nx;
          const double lateral = static_cast<double>(iy) / bulk->ny;
          u[static_cast<std::size_t>(solve.Index(ix, iy, 0, 0))] = voltage - 1e-5 * lateral + 1e-6 * depth;
          u[static_cast<std::size_t>(solve.Index(ix, iy, 0, 1))] = 0.01 * lateral + 0.002 * depth;
        }
      }
      // The first evaluation opens the coupling grids around this state; the differences then
      // stay inside them.
      std::vector<double> residual;
      ASSERT_EQ(solve.Residual(u, residual), 0)
          << (bulk->status.errors.empty() ? "" : bulk->status.errors[0]);
      std::vector<std::vector<double>> assembled;
      std::vector<std::vector<double>> differences;
      ASSERT_EQ(solve.Jacobian(u, assembled), 0)
          << (bulk->status.errors.empty() ? "" : bulk->status.errors[0]);
      ASSERT_EQ(solve.FiniteDifferenceJacobian(u, differences), 0);
      std::string where;
      const double worst = WorstRelativeDifference(assembled, differences, where);
      EXPECT_LT(worst, cell.tolerance) << where;
      EXPECT_FALSE(bulk->status.hasErrors);
    }
    domain.Destroy();
  }
}

}  // namespace
