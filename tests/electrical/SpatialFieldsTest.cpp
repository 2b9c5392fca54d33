// Spatial result fields of a solved state against physics: a detailed pn cell in equilibrium
// (no current, n p = ni^2, a neutral column whose field integrates to the built-in voltage), a
// uniform bar carrying Ohm's-law current, and the names, units and extents of the bulk fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/DetailedFDFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// Newton on the potential alone (quasi-Fermi potentials held) with the tridiagonal psi block.
void SolvePotential(DetailedColumn& column) {
  const std::size_t n = column.psi.size();
  for (int iteration = 0; iteration < 100; ++iteration) {
    const ColumnEvaluation e = column.Evaluate(true);
    ASSERT_FALSE(e.status.hasErrors);
    std::vector<double> lower(n), diagonal(n), upper(n), rhs(n);
    for (std::size_t i = 0; i < n; ++i) {
      const JacobianRow& row = e.rows[i][DetailedFDClass::kRowPsi];
      diagonal[i] = row.Centre(JacobianRow::kPsi);
      upper[i] = row.Upper(JacobianRow::kPsi);
      lower[i] = row.Lower(JacobianRow::kPsi);
      rhs[i] = -e.residuals[i][DetailedFDClass::kRowPsi];
    }
    for (std::size_t i = 1; i < n; ++i) {
      const double f = lower[i] / diagonal[i - 1];
      diagonal[i] -= f * upper[i - 1];
      rhs[i] -= f * rhs[i - 1];
    }
    std::vector<double> step(n);
    step[n - 1] = rhs[n - 1] / diagonal[n - 1];
    for (std::size_t i = n - 1; i-- > 0;) step[i] = (rhs[i] - upper[i] * step[i + 1]) / diagonal[i];
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double limited = std::max(-0.1, std::min(0.1, step[i]));
      column.psi[i] += limited;
      largest = std::max(largest, std::fabs(limited));
    }
    if (largest < 1e-13) return;
  }
  FAIL() << "the potential did not settle";
}

// Collects the detailed fields of the column's present unknowns.
ResultsClass CollectDetailed(DetailedColumn& column) {
  ResultsClass results;
  ElectricalSolverClass solver(column.mesh);
  DetailedFDClass fd(&column.mesh);
  fd.qfpValues = column.qfp.data();
  fd.psiValues = column.psi.data();
  fd.ionValues = column.ion.data();
  fd.trapValues = column.trap.data();
  fd.transientNodes = &column.previous;
  column.mesh.status.Reset();
  solver.CollectSpatialDetailed(results, fd);
  EXPECT_FALSE(column.mesh.status.hasErrors);
  return results;
}

double Value(const ResultsClass& results, const std::string& name, int iz) {
  return results.spatial.at(name).values[0][0][iz];
}

TEST(SpatialFieldsTest, DetailedPnCellInEquilibrium) {
  const double donors = 1e16;
  const double acceptors = 2e15;
  const double length = 12e-4;
  DetailedColumn column;
  column.setup.recombination.type = RecombinationSettings::kIntrinsic;
  BuildJunction(column, 81, length, donors, acceptors);
  ASSERT_NO_FATAL_FAILURE(SolvePotential(column));
  const ResultsClass results = CollectDetailed(column);
  const int n = static_cast<int>(column.psi.size());

  // Node fields have N entries along the depth, face fields N + 1 on the depth faces.
  const std::vector<std::string> nodeFields = {"QFPElectron",
                                               "QFPHole",
                                               "ElectrostaticPotential",
                                               "ConductionBandEdge",
                                               "ValenceBandEdge",
                                               "Deltan",
                                               "ElectronConcentration",
                                               "HoleConcentration",
                                               "ChargeDensity",
                                               "EffectiveBandGap",
                                               "TotalRecombination",
                                               "AugerRecombination",
                                               "RadiativeRecombination",
                                               "SRHRecombination",
                                               "EffectiveIntrinsicCarrierDensity",
                                               "ElectronConductivity",
                                               "HoleConductivity",
                                               "ElectronMobility",
                                               "HoleMobility"};
  const std::vector<std::string> faceFields = {"ElectricFieldX", "JXHole", "JXElectron"};
  std::set<std::string> expected(nodeFields.begin(), nodeFields.end());
  expected.insert(faceFields.begin(), faceFields.end());
  std::set<std::string> written;
  for (const auto& field : results.spatial) written.insert(field.first);
  // No traps, no ions: neither trap nor ion fields.
  EXPECT_EQ(written, expected);
  for (const std::string& name : nodeFields) {
    SCOPED_TRACE(name);
    const ResultMap& field = results.spatial.at(name);
    EXPECT_EQ(field.nz, n);
    EXPECT_EQ(field.nx, 1);
    EXPECT_EQ(field.ny, 1);
    EXPECT_EQ(field.faceZ, 0);
  }
  for (const std::string& name : faceFields) {
    SCOPED_TRACE(name);
    EXPECT_EQ(results.spatial.at(name).nz, n + 1);
    EXPECT_EQ(results.spatial.at(name).faceZ, 1);
  }
  EXPECT_EQ(results.spatial.at("JXElectron").unit, "mAcm-2");
  EXPECT_EQ(results.spatial.at("ChargeDensity").unit, "Ascm-3");
  EXPECT_EQ(results.spatial.at("ElectricFieldX").unit, "V/cm");
  EXPECT_EQ(results.spatial.at("ElectronMobility").unit, "cm2V-1s-1");

  // Flat quasi-Fermi levels: no current anywhere, and n p = ni^2 at every node (Fermi-Dirac
  // statistics differ from Boltzmann's by about exp(eta) / 2^1.5, below 1e-3 at 1e16 cm-3).
  double chargeSum = 0.0;
  for (int i = 0; i <= n; ++i) {
    EXPECT_EQ(Value(results, "JXElectron", i), 0.0);
    EXPECT_EQ(Value(results, "JXHole", i), 0.0);
  }
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const double ni = Value(results, "EffectiveIntrinsicCarrierDensity", i);
    EXPECT_NEAR(
        Value(results, "ElectronConcentration", i) * Value(results, "HoleConcentration", i) / (ni * ni), 1.0,
        1e-3);
    chargeSum += Value(results, "ChargeDensity", i) * column.mesh.controlWidthX[static_cast<std::size_t>(i)];
  }
  // A neutral column with uncharged ends.
  EXPECT_NEAR(chargeSum / (kElementaryCharge * donors * length), 0.0, 1e-9);
  // The field across the interior faces integrates to minus the built-in voltage.
  double fieldIntegral = 0.0;
  for (int k = 1; k < n; ++k) {
    const auto u = static_cast<std::size_t>(k);
    fieldIntegral += Value(results, "ElectricFieldX", k) * (column.mesh.x[u] - column.mesh.x[u - 1]);
  }
  const NodeState& rear = column.mesh.nodes.front();
  const double ni = rear.intrinsicDensity;
  const double builtIn =
      rear.thermalVoltage * (std::asinh(donors / (2.0 * ni)) + std::asinh(acceptors / (2.0 * ni)));
  EXPECT_NEAR(-fieldIntegral, builtIn, 1e-4 * builtIn);
}

TEST(SpatialFieldsTest, DetailedBarCarriesOhmicCurrent) {
  // A uniform n-type bar with a linear electron quasi-Fermi level and the potential shifted
  // with it, so that n stays uniform: Jn = sigma_n grad(phi_n) at every interior face, Jp = 0,
  // and the total current is the same through every face (continuity without sources).
  const int n = 21;
  const double donors = 1e16;
  const double gradient = 10.0;  // V/cm
  DetailedColumn column;
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i)
    x[static_cast<std::size_t>(i)] = 10e-4 * i / (n - 1) * (0.8 + 0.2 * i / (n - 1));
  column.Build(x, std::vector<double>(n, donors), std::vector<double>(n, 1.0));
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    column.qfp[2 * u] = gradient * x[u];
    column.psi[u] -= gradient * x[u];
  }
  const ResultsClass results = CollectDetailed(column);
  const double sigma = column.mesh.nodes[0].quantities.electronConductivity;
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    EXPECT_NEAR(Value(results, "QFPElectron", i), gradient * x[u], 1e-15);
    EXPECT_NEAR(column.mesh.nodes[u].quantities.electronConductivity / sigma, 1.0, 1e-12);
  }
  const double total = Value(results, "JXElectron", 1) + Value(results, "JXHole", 1);
  EXPECT_NEAR(total, sigma * gradient * 1000.0, 1e-12 * std::fabs(total));
  for (int k = 1; k < n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(Value(results, "JXElectron", k), sigma * gradient * 1000.0, 1e-12 * std::fabs(total));
    EXPECT_EQ(Value(results, "JXHole", k), 0.0);
    EXPECT_NEAR(Value(results, "JXElectron", k) + Value(results, "JXHole", k), total,
                1e-12 * std::fabs(total));
  }
}

// A bulk of `dimensions` dimensions, p-type 1 ohm cm; lumped skins on both surfaces in the
// quasi-neutral model, none in the ohmic one.
void BareBulk(SettingsClass& s, int dimensions, bool quasiNeutral) {
  SetDomain(s, dimensions, 0.018, 0.04);
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'dopingtype-resistivity';",
                     "Bulk.Electrical.BackgroundDoping.Resistivity = 1;",
                     "Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';"}));
  if (quasiNeutral) {
    ASSERT_NO_FATAL_FAILURE(SetQuasiNeutral(s));
    // The quasi-neutral model needs skins on both surfaces.
    s.skinFeatures = {
        LumpedSkin(FeatureGeometry::kFront, 1e-4, LumpedSkinElectricalSettings::kNType, 80.0, 1e-14, 1e-14),
        LumpedSkin(FeatureGeometry::kRear, 1e-4, LumpedSkinElectricalSettings::kPType, 80.0, 1e-14, 1e-14)};
  }
  const ErrorClass materials = s.ReadMaterials();
  ASSERT_FALSE(materials.hasErrors) << FirstError(materials);
  s.electricalEnabled = true;
}

TEST(SpatialFieldsTest, OneDimensionalQuasiNeutralBulk) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(BareBulk(s, 1, true));
  BulkMeshClass mesh;
  const ErrorClass created = CreateAndAssign(mesh, s);
  ASSERT_FALSE(created.hasErrors) << FirstError(created);
  if (mesh.nodeDependentPhysics) {
    ASSERT_FALSE(mesh.InitConductivityStore(mesh.nx, mesh.ny, mesh.nz).hasErrors);
  }
  // Both quasi-Fermi potentials rise linearly in depth (no splitting): each carrier carries
  // its share of Ohm's-law current, Jn + Jp = grad(phi) / rho.
  const double gradient = 2.0;  // V/cm
  std::vector<double> solution(2 * static_cast<std::size_t>(mesh.nx));
  for (int ix = 0; ix < mesh.nx; ++ix) {
    solution[2 * static_cast<std::size_t>(ix)] = gradient * mesh.x[static_cast<std::size_t>(ix)];
    solution[2 * static_cast<std::size_t>(ix) + 1] = gradient * mesh.x[static_cast<std::size_t>(ix)];
  }
  ElectricalSolverClass solver(mesh);
  StencilClass stencil(&mesh);
  stencil.solution1D = solution.data();
  DomainResultsClass target;
  mesh.status.Reset();
  solver.CollectSpatialBulk(target, stencil);
  ASSERT_FALSE(mesh.status.hasErrors) << FirstError(mesh.status);

  std::set<std::string> written;
  for (const auto& field : target.spatial) written.insert(field.first);
  const std::set<std::string> expected = {
      "QFPElectron",       "QFPHole", "JZElectron", "JZHole", "DeltanBulk", "ElectrostaticPotential",
      "TotalRecombination"};
  EXPECT_EQ(written, expected);
  const ResultMap& jn = target.spatial.at("JZElectron");
  const ResultMap& jp = target.spatial.at("JZHole");
  EXPECT_EQ(jn.nz, mesh.nx + 1);
  EXPECT_EQ(jn.faceZ, 1);
  EXPECT_EQ(jn.unit, "mA/cm2");
  EXPECT_EQ(target.spatial.at("QFPElectron").nz, mesh.nx);
  EXPECT_EQ(target.localCountZ, mesh.nx);
  EXPECT_EQ(target.localCountX, 1);
  // Between two bulk nodes the face current is that of the two half control volumes in
  // series, R = rho (w_a + w_b) / 2 per unit area; the skin nodes at both ends are left out.
  const double rho = mesh.bulkNode.eqResistivity;
  for (int k = 2; k < mesh.nx - 1; ++k) {
    SCOPED_TRACE(k);
    const auto a = static_cast<std::size_t>(k - 1);
    const auto b = static_cast<std::size_t>(k);
    const double ohmic = gradient * (mesh.x[b] - mesh.x[a]) /
                         (rho * 0.5 * (mesh.controlWidthX[a] + mesh.controlWidthX[b])) * 1000.0;
    // Quasi-neutral conductivities at zero splitting are those of equilibrium: 1e-6 relative.
    EXPECT_NEAR(jn.values[0][0][k] + jp.values[0][0][k], ohmic, 1e-6 * ohmic);
  }
  EXPECT_NEAR(target.spatial.at("QFPHole").values[0][0][mesh.nx - 1], gradient * mesh.x.back(), 1e-15);

  // A uniform splitting of 0.5 V: every bulk node recombines at the rate of a node state at
  // that splitting; the skin nodes carry their recombination as surface terms, so no volume rate.
  const double splitting = 0.5;  // V
  for (int ix = 0; ix < mesh.nx; ++ix) {
    solution[2 * static_cast<std::size_t>(ix)] = splitting;
    solution[2 * static_cast<std::size_t>(ix) + 1] = 0.0;
  }
  NodeState reference = mesh.bulkNode;
  reference.quantities.qfpElectron = splitting;
  reference.quantities.qfpHole = 0.0;
  reference.computeDerivatives = false;
  ASSERT_FALSE(reference.UpdateCarrierStatistics().hasErrors);
  reference.UpdateMobilities();
  reference.UpdateRecombination();
  ASSERT_GT(reference.recombination.total, 0.0);
  DomainResultsClass injected;
  solver.CollectSpatialBulk(injected, stencil);
  ASSERT_FALSE(mesh.status.hasErrors) << FirstError(mesh.status);
  const ResultMap& rate = injected.spatial.at("TotalRecombination");
  const ResultMap& excess = injected.spatial.at("DeltanBulk");
  EXPECT_EQ(rate.values[0][0][0], 0.0);
  EXPECT_EQ(rate.values[0][0][mesh.nx - 1], 0.0);
  for (int ix = 1; ix < mesh.nx - 1; ++ix) {
    SCOPED_TRACE(ix);
    EXPECT_NEAR(rate.values[0][0][ix], reference.recombination.total, 1e-12 * reference.recombination.total);
    EXPECT_NEAR(excess.values[0][0][ix], reference.quantities.deltan, 1e-12 * reference.quantities.deltan);
  }
}

TEST(SpatialFieldsTest, TwoDimensionalBulkFields) {
  for (const bool quasiNeutral : {false, true}) {
    SCOPED_TRACE(quasiNeutral ? "quasi-neutral" : "ohmic");
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(BareBulk(s, 2, quasiNeutral));
    BulkMeshClass mesh;
    const ErrorClass created = CreateAndAssign(mesh, s);
    ASSERT_FALSE(created.hasErrors) << FirstError(created);
    if (mesh.nodeDependentPhysics) {
      ASSERT_FALSE(mesh.InitConductivityStore(mesh.nx, mesh.ny, mesh.nz).hasErrors);
    }
    const double gradient = 2.0;  // V/cm along the depth
    const int pair = quasiNeutral ? 2 : 1;
    std::vector<std::vector<double>> values(static_cast<std::size_t>(mesh.ny),
                                            std::vector<double>(static_cast<std::size_t>(pair * mesh.nx)));
    std::vector<double*> rows(static_cast<std::size_t>(mesh.ny));
    for (int iy = 0; iy < mesh.ny; ++iy) {
      for (int ix = 0; ix < mesh.nx; ++ix) {
        for (int k = 0; k < pair; ++k) {
          values[static_cast<std::size_t>(iy)][static_cast<std::size_t>(pair * ix + k)] =
              gradient * mesh.x[static_cast<std::size_t>(ix)];
        }
      }
      rows[static_cast<std::size_t>(iy)] = values[static_cast<std::size_t>(iy)].data();
    }
    ElectricalSolverClass solver(mesh);
    StencilClass stencil(&mesh);
    if (quasiNeutral)
      stencil.solution2D = rows.data();
    else
      stencil.potential2D = rows.data();
    DomainResultsClass target;
    mesh.status.Reset();
    solver.CollectSpatialBulk(target, stencil);
    ASSERT_FALSE(mesh.status.hasErrors) << FirstError(mesh.status);

    std::set<std::string> written;
    for (const auto& field : target.spatial) written.insert(field.first);
    const std::set<std::string> expected =
        quasiNeutral
            ? std::set<std::string>{"QFPElectron",       "QFPHole", "JXElectron", "JXHole",
                                    "JZElectron",        "JZHole",  "DeltanBulk", "ElectrostaticPotential",
                                    "TotalRecombination"}
            : std::set<std::string>{"ElectrostaticPotential", "JX", "JY", "JZ"};
    EXPECT_EQ(written, expected);
    const std::string jx = quasiNeutral ? "JXElectron" : "JX";
    EXPECT_EQ(target.spatial.at(jx).nx, mesh.ny + 1);
    EXPECT_EQ(target.spatial.at(jx).faceX, 1);
    EXPECT_EQ(target.spatial.at(jx).nz, mesh.nx);
    if (!quasiNeutral) {
      // One layer of nodes along Y: two Y faces.
      EXPECT_EQ(target.spatial.at("JY").ny, 2);
      EXPECT_EQ(target.spatial.at("JY").faceY, 1);
      // A uniform slab with a depth gradient: Ohm's law through every inner depth face (the two
      // half control volumes in series), no lateral current.
      const double rho = mesh.bulkNode.eqResistivity;
      const ResultMap& jz = target.spatial.at("JZ");
      for (int iy = 0; iy < mesh.ny; ++iy) {
        for (int k = 1; k < mesh.nx; ++k) {
          const auto a = static_cast<std::size_t>(k - 1);
          const auto b = static_cast<std::size_t>(k);
          const double ohmic = gradient * (mesh.x[b] - mesh.x[a]) /
                               (rho * 0.5 * (mesh.controlWidthX[a] + mesh.controlWidthX[b])) * 1000.0;
          EXPECT_NEAR(jz.values[0][iy][k], ohmic, 1e-9 * ohmic);
        }
        for (int k = 0; k < mesh.nx; ++k) EXPECT_NEAR(target.spatial.at("JX").values[0][iy][k], 0.0, 1e-12);
      }
    }
  }
}

}  // namespace
