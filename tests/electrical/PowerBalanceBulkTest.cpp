// The power balance of the bulk models against physics: an ohmic resistor dissipates V I in its
// resistances, a sheet seen from above rhoc J^2 at its contacts; a solved quasi-neutral cell, dark
// or under uniform generation, with ideal or non-ideal skins, closes its balance; in equilibrium
// nothing is lost.

#include <gtest/gtest.h>
#include <petscdmda.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "electrical/BulkCallbacksFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/SharedReference.h"
#include "model/DetailedMeshClass.h"
#include "settings/ContactFeatureSettings.h"
#include "settings/SkinFeatureSettings.h"
#include "settings/SurfaceRecombinationSettings.h"

namespace {

double Entry(const std::map<std::string, double>& terms, const std::string& name) {
  const auto it = terms.find(name);
  return it == terms.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

// The structured grid and vectors of a bulk solver, filled with a solution of the bare solve.
class BulkSolution {
 public:
  BulkSolution() = default;
  BulkSolution(const BulkSolution&) = delete;
  BulkSolution& operator=(const BulkSolution&) = delete;
  ~BulkSolution() {
    VecDestroy(&local);
    VecDestroy(&global);
    DMDestroy(&da);
  }

  void Create(const BulkMeshClass& mesh) {
    const PetscInt dof = mesh.electricalModel == MeshClass::kOhmicModel ? 1 : 2;
    if (mesh.dimension == 1) {
      ASSERT_EQ(DMDACreate1d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, mesh.nx, dof, 1, nullptr, &da), 0);
    } else if (mesh.dimension == 2) {
      ASSERT_EQ(DMDACreate2d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE, DMDA_STENCIL_STAR, mesh.nx,
                             mesh.ny, PETSC_DECIDE, PETSC_DECIDE, dof, 1, nullptr, nullptr, &da),
                0);
    } else {
      ASSERT_EQ(DMDACreate3d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE,
                             DMDA_STENCIL_STAR, mesh.nx, mesh.ny, mesh.nz, 1, 1, 1, dof, 1, nullptr, nullptr,
                             nullptr, &da),
                0);
    }
    ASSERT_EQ(DMSetUp(da), 0);
    ASSERT_EQ(DMCreateGlobalVector(da, &global), 0);
    ASSERT_EQ(DMCreateLocalVector(da, &local), 0);
  }

  void Fill(const std::vector<double>& values) {
    PetscScalar* a = nullptr;
    ASSERT_EQ(VecGetArray(global, &a), 0);
    for (std::size_t k = 0; k < values.size(); ++k) a[k] = values[k];
    ASSERT_EQ(VecRestoreArray(global, &a), 0);
  }

  void Attach(ElectricalSolverClass& solver) const {
    solver.dm = OwnedDM(SharedReference(da));
    solver.solution = OwnedVec(SharedReference(global));
    solver.localSolution = OwnedVec(SharedReference(local));
  }
  static void Detach(ElectricalSolverClass& solver) {
    EXPECT_EQ(solver.dm.Reset(), 0);
    EXPECT_EQ(solver.solution.Reset(), 0);
    EXPECT_EQ(solver.localSolution.Reset(), 0);
  }

  DM da = nullptr;
  Vec global = nullptr;
  Vec local = nullptr;
};

// Solves the mesh at its internal voltage from `guess` and evaluates the balance of the solution.
ErrorClass SolveAndBalance(BulkMeshClass& mesh, const std::vector<double>& guess,
                           ElectricalSolverClass& solver, BulkSolution& grid) {
  BareSnes solve(mesh);
  EXPECT_TRUE(solve.ok());
  solve.SetSolution(guess);
  // Newton until the scaled residuals (volts) are at round-off: a step-size stop can come early,
  // and at round-off the line search may stop without a convergence reason of its own.
  double largest = 1.0;
  for (int attempt = 0; attempt < 4 && largest > 1e-13; ++attempt) {
    SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
    EXPECT_EQ(solve.Solve(reason), 0) << (mesh.status.errors.empty() ? "" : mesh.status.errors[0]);
    std::vector<double> residual;
    EXPECT_EQ(solve.Residual(solve.Solution(), residual), 0);
    largest = 0.0;
    for (const double r : residual) largest = std::max(largest, std::fabs(r));
  }
  EXPECT_LT(largest, 1e-13);
  grid.Create(mesh);
  grid.Fill(solve.Solution());
  grid.Attach(solver);
  const ErrorClass status = solver.PowerBalanceBulk();
  BulkSolution::Detach(solver);
  return status;
}

// Sum of the columns of the lateral power map, back in mW per cm2 of device area.
double LateralMapTotal(const BulkMeshClass& mesh) {
  double total = 0.0;
  for (int iz = 0; iz < mesh.nz; ++iz)
    for (int iy = 0; iy < mesh.ny; ++iy)
      total += mesh.lateralPowerMap[iz][iy] * mesh.controlWidthY[static_cast<std::size_t>(iy)] *
               mesh.controlWidthZ[static_cast<std::size_t>(iz)];
  return total / (mesh.wy * mesh.wz);
}

TEST(PowerBalanceBulkTest, OhmicResistorDissipatesVI) {
  struct Case {
    const char* name;
    int dimension;
    std::vector<double> widthsZ;
  };
  const Case cases[] = {{"2-D", 2, {1.0}}, {"3-D", 3, {0.004, 0.011}}};
  const double rho = 2.0;        // ohm cm
  const double rhoFront = 3e-3;  // ohm cm2
  const double rhoRear = 7e-3;
  const double voltage = 0.45;
  const std::vector<double> widthsX = {0.002, 0.005, 0.011, 0.004, 0.0007};
  const std::vector<double> widthsY = {0.01, 0.03, 0.002};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulkMeshClass mesh;
    BuildHandMesh(mesh, c.dimension, MeshClass::kOhmicModel, widthsX, widthsY, c.widthsZ);
    mesh.bulkNode.eqResistivity = rho;
    FullAreaContacts(mesh, rhoFront, rhoRear);
    mesh.vintern = voltage;
    ElectricalSolverClass solver(mesh);
    BulkSolution grid;
    const ErrorClass status = SolveAndBalance(
        mesh, std::vector<double>(static_cast<std::size_t>(mesh.nodeCount), 0.0), solver, grid);
    ASSERT_FALSE(status.hasErrors) << status.errors[0];

    const double area = mesh.wy * mesh.wz;
    double sum = 0.0;
    for (const double w : widthsX) sum += w;
    const double density = voltage / (rho * sum + rhoFront + rhoRear);  // A/cm2
    // The terminal current is the sum of the contact currents (A).
    EXPECT_NEAR(solver.terminalCurrent / area, density, 1e-9 * density);
    const double dissipated = 1000.0 * voltage * density;  // mW/cm2
    EXPECT_NEAR(solver.terminalPower, dissipated, 1e-9 * dissipated);
    EXPECT_NEAR(Entry(solver.powerTerms, "Domain: CurrentTransport"), dissipated, 1e-9 * dissipated);
    EXPECT_NEAR(Entry(solver.powerTerms, "Bulk: ElectronTransport"), 1000.0 * density * density * rho * sum,
                1e-9 * dissipated);
    EXPECT_EQ(Entry(solver.powerTerms, "Domain: CurrentTransport (Resistive)"),
              Entry(solver.powerTerms, "Domain: CurrentTransport"));
    EXPECT_LT(solver.balanceError, 1e-9);
    EXPECT_NEAR(LateralMapTotal(mesh), dissipated, 1e-9 * dissipated);
    // The ohmic model neither generates nor recombines.
    EXPECT_EQ(Entry(solver.powerTerms, "Domain: Recombination"), 0.0);
    EXPECT_EQ(Entry(solver.powerTerms, "Domain: GeneratedPower"), 0.0);
    EXPECT_EQ(solver.powerTerms.count("Bulk: TotalRecombination"), 0u);
    EXPECT_EQ(solver.powerTerms.count("Bulk: HoleTransport"), 0u);
  }
}

// A p-type bulk at 1e16 cm-3 between an n-type front skin and a p-type rear skin, both contacted
// through named contacts; silicon with constant mobilities, no narrowing and a fixed lifetime.
struct QuasiNeutralCell {
  NodeSetup setup{kPlainSilicon};
  SettingsClass settings;
  BulkMeshClass mesh;

  explicit QuasiNeutralCell(double lifetime) {
    setup.recombination.type = RecombinationSettings::kIntrinsicPlusFixedLifetime;
    setup.recombination.fixedLifetime = lifetime;
    EXPECT_FALSE(setup.Make(mesh.bulkNode, NodeState::kQuasiNeutral, 0.0, 1e16).hasErrors);
    std::vector<double> widthsX = {1e-4};
    for (int k = 0; k < 12; ++k) widthsX.push_back(0.0004 + 0.0001 * k);
    widthsX.push_back(1e-4);
    BuildHandMesh(mesh, 1, MeshClass::kQuasiNeutralModel, widthsX);
    mesh.innerWx = mesh.wx - 2e-4;
    mesh.innerWy = 1.0;
    mesh.innerWz = 1.0;
    mesh.settings = &settings;
    mesh.nodeDependentPhysics = true;
    ContactedLumpedSkins(mesh, 1e-3, 2e-3);
    settings.skinFeatures.resize(2);
    settings.skinFeatures[0].name = "Emitter";
    settings.skinFeatures[1].name = "BSF";
    settings.contactFeatures.resize(2);
    settings.contactFeatures[0].name = "Front contact";
    settings.contactFeatures[1].name = "Rear contact";
    ForEachElement(mesh.front, [](BoundaryElement& e) {
      e.skin = 0;
      e.contact = 0;
      e.j0 = 2e-14;
    });
    ForEachElement(mesh.rear, [](BoundaryElement& e) {
      e.skin = 1;
      e.contact = 1;
      e.j0 = 5e-14;
    });
  }

  // A rear skin joined to the bulk through finite couplings, recombining through Seff at the
  // bulk node next to it.
  void NonIdealRear() {
    ForEachElement(mesh.rear, [](BoundaryElement& e) {
      e.couplingConductanceA = 40.0;
      e.couplingConductanceB = 25.0;
      e.recombinationModel = SurfaceRecombinationSettings::kSeff;
      e.seff = 900.0;
    });
  }

  // A front skin coupled as one simulated in detail at fixed lumped values (no skin solver
  // refreshes them, the contact resistivity among them) whose collected electrons are the minority carrier at
  // its inner end: the half cell in front of it is a piece of their diffusion path, its conductance scaled by
  // (exp(u) - 1) / u at the drop across the face. 1 S/cm2 keeps that drop at some Vt under light.
  void DetailedMinorityFront() {
    ForEachElement(mesh.front, [](BoundaryElement& e) {
      e.skinModel = SkinFeatureSettings::kDetailed;
      e.minorityInnerEnd = true;
      e.couplingConductanceB = 1.0;
      e.contactResistivity = 1e-3;
    });
  }

  // Uniform generation `rate` (cm-3 s-1) as the optics stores it (A per cell); the skin at the
  // front collects `efficiency` of its part.
  void Illuminate(double rate, double efficiency) {
    settings.illumination = true;
    for (int ix = 0; ix < mesh.nx; ++ix)
      mesh.generation[0][0][ix] = 1.602176e-19 * rate * mesh.nodeVolume[0][0][ix];
    mesh.front.plane[0][0].collectionEfficiency = efficiency;
  }

  std::vector<double> Guess(double voltage) const {
    std::vector<double> guess(static_cast<std::size_t>(2 * mesh.nx), 0.0);
    for (int ix = 0; ix < mesh.nx; ++ix) guess[static_cast<std::size_t>(2 * ix)] = voltage;
    return guess;
  }
};

TEST(PowerBalanceBulkTest, BalanceClosesAtSolvedPointsOfAQuasiNeutralCell) {
  struct Case {
    const char* name;
    double generation;  // cm-3 s-1
    double voltage;     // V
    bool nonIdealRear;
    bool detailedFront;
    double closure;  // relative balance error of a converged point
  };
  const Case cases[] = {
      // Round-off of the sums.
      {"dark, forward", 0.0, 0.55, false, false, 1e-9},
      {"light, short circuit", 2e19, 0.0, false, false, 1e-9},
      {"light, forward", 2e19, 0.6, false, false, 1e-9},
      // A non-ideal skin recombines in the bulk node's balance but is counted at the splitting
      // extrapolated to the skin's face: the difference times its current stays open.
      {"light, forward, non-ideal rear skin", 2e19, 0.6, true, false, 1e-5},
      // The diffusive half cell in front of a skin coupled in detail dissipates the face's drop
      // less the coupling's: along the curve the balance closes as with a lumped non-ideal skin,
      // the same term left open. Paired with the half cell's resting conductance, the low-voltage
      // point would be 30 % off, the maximum-power point 2 %, the forward one 4e-4.
      {"light, low voltage, detailed front skin", 2e19, 0.3, false, true, 2e-5},
      {"light, maximum power, detailed front skin", 2e19, 0.5, false, true, 2e-5},
      {"light, forward, detailed front skin", 2e19, 0.6, false, true, 2e-5},
      {"dark, forward, detailed front skin", 0.0, 0.6, false, true, 2e-5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuasiNeutralCell cell(1e-3);
    if (c.nonIdealRear) cell.NonIdealRear();
    if (c.detailedFront) cell.DetailedMinorityFront();
    if (c.generation > 0.0) cell.Illuminate(c.generation, 0.9);
    BulkMeshClass& mesh = cell.mesh;
    mesh.vintern = c.voltage;
    ElectricalSolverClass solver(mesh);
    BulkSolution grid;
    const ErrorClass status = SolveAndBalance(mesh, cell.Guess(c.voltage), solver, grid);
    ASSERT_FALSE(status.hasErrors) << status.errors[0];

    const auto& p = solver.powerTerms;
    const double generated = Entry(p, "Domain: GeneratedPower");
    const double recombined = Entry(p, "Domain: Recombination");
    const double transport = Entry(p, "Domain: CurrentTransport");
    EXPECT_LT(solver.balanceError, c.closure);
    const double scale = std::max({std::fabs(generated), std::fabs(solver.terminalPower), 1e-6});
    EXPECT_NEAR((generated - recombined - transport + solver.terminalPower) / scale, 0.0, c.closure);
    EXPECT_NEAR(Entry(p, "Domain: Balance") / scale, 0.0, c.closure);
    EXPECT_NEAR(solver.terminalPower, 1000.0 * c.voltage * solver.terminalCurrent, 1e-12 * scale);
    if (c.generation == 0.0) {
      EXPECT_EQ(generated, 0.0);
    } else {
      EXPECT_GT(generated, 0.0);
    }
    EXPECT_GT(transport, 0.0);
    EXPECT_GT(Entry(p, "Bulk: TotalRecombination"), 0.0);
    EXPECT_GT(Entry(p, "Emitter (Contacted): TotalRecombination"), 0.0);
    EXPECT_TRUE(p.count("Front contact: CurrentTransport"));
    // The parts of the domain totals.
    double parts = 0.0;
    for (const char* name : {"Bulk: TotalRecombination", "Emitter (Contacted): TotalRecombination",
                             "BSF (Contacted): TotalRecombination"})
      parts += p.count(name) ? p.at(name) : 0.0;
    EXPECT_NEAR(parts, recombined, 1e-12 * std::fabs(recombined));
    // The transport split: resistive and diffusive parts add up to the transport.
    EXPECT_NEAR(
        Entry(p, "Domain: CurrentTransport (Resistive)") + Entry(p, "Domain: CurrentTransport (Diffusive)"),
        transport, 1e-12 * transport);
    // Continuity: the terminal current is the recombination less the collected generation.
    const double recombinationCurrent = Entry(solver.currentTerms, "Domain: Recombination") / 1000.0;
    double generation = 0.0;
    for (int ix = 0; c.generation > 0.0 && ix < mesh.nx; ++ix) generation += mesh.generation[0][0][ix];
    EXPECT_NEAR(solver.terminalCurrent, recombinationCurrent - generation,
                1e-8 * std::max(generation, std::fabs(solver.terminalCurrent)));
    // The lateral map holds every loss, and under light the thermalisation of the generated
    // carriers (the gap less the splitting) on top.
    if (c.generation == 0.0) {
      EXPECT_NEAR(LateralMapTotal(mesh), recombined + transport, 1e-9 * scale);
    } else {
      EXPECT_GT(LateralMapTotal(mesh), recombined + transport);
    }
    EXPECT_GT(solver.deltanAvg, 0.0);
    EXPECT_GT(solver.recombinationAvg, 0.0);
    EXPECT_DOUBLE_EQ(mesh.previousVintern, c.voltage);
  }
}

// A 2-D sheet seen from above (the north plane of a grid one centimetre deep along Z), fed by a
// contact strip on its last row and grounded through a resistive contact on its west edge: the
// current runs along Y, uniform in X, through rhoc / (Wx dy), the sheet Rsh (Wy - dy / 2) / Wx from
// the strip's centre to the edge, and rhoW / (Wx 1 cm). Each contact dissipates its own
// resistance times I^2 (integral rhoc J^2 over its area), the sheet the rest.
TEST(PowerBalanceBulkTest, SheetSeenFromAboveLosesRhocJSquaredAtBothContacts) {
  const double rsheet = 80.0;    // ohm/sq
  const double rhoNorth = 2e-5;  // ohm cm2
  const double rhoWest = 4e-4;   // ohm cm2
  const double voltage = 0.3;
  // Unequal widths, so that a face area taken on the wrong axis shows.
  const std::vector<double> widthsX = {0.002, 0.005, 0.003};
  const std::vector<double> widthsY = {0.004, 0.01, 0.006, 0.0015};
  BulkMeshClass mesh;
  BuildHandMesh(mesh, 2, MeshClass::kOhmicModel, widthsX, widthsY, {1.0});
  mesh.bulkNode.eqResistivity = 1e7;  // no bulk: the grid is the sheet's own plane
  SettingsClass settings;
  settings.skinFeatures.resize(1);
  settings.skinFeatures[0].name = "Sheet";
  settings.contactFeatures.resize(2);
  settings.contactFeatures[0].name = "Strip";
  settings.contactFeatures[1].name = "Edge";
  mesh.settings = &settings;
  mesh.contacted = true;
  mesh.north.hasSkinNode = true;
  const int last = mesh.ny - 1;
  for (int iy = 0; iy < mesh.ny; ++iy) {
    for (int ix = 0; ix < mesh.nx; ++ix) {
      BoundaryElement& e = mesh.north.plane[iy][ix];
      e.skin = 0;
      e.skinPolarity = BoundaryElement::kNType;
      e.electronSheetConductance = 1.0 / rsheet;
      e.couplingConductanceA = 1e30;
      e.couplingConductanceB = 1e30;
      if (iy != last) continue;
      e.contact = 0;
      e.skinContactState = BoundaryElement::kInternalTerminal;
      e.contactResistivity = rhoNorth;
    }
  }
  ForEachElement(mesh.west, [&](BoundaryElement& e) {
    e.contact = 1;
    e.skinContactState = BoundaryElement::kGroundedTerminal;
    e.contactResistivity = rhoWest;
  });
  mesh.vintern = voltage;
  ElectricalSolverClass solver(mesh);
  BulkSolution grid;
  const ErrorClass status =
      SolveAndBalance(mesh, std::vector<double>(static_cast<std::size_t>(mesh.nodeCount), 0.0), solver, grid);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];

  const double strip = rhoNorth / (mesh.wx * widthsY.back());  // ohm
  const double sheet = rsheet * (mesh.wy - 0.5 * widthsY.back()) / mesh.wx;
  const double edge = rhoWest / (mesh.wx * mesh.wz);
  const double current = voltage / (strip + sheet + edge);  // A
  const double Z = 1000.0 / (mesh.wy * mesh.wz);            // W to mW per cm2 of the grid
  const double dissipated = voltage * current * Z;
  // 1e-9: a linear system solved to round-off; the closed forms are those of the discretisation.
  EXPECT_NEAR(solver.terminalCurrent, current, 1e-9 * current);
  EXPECT_NEAR(solver.terminalPower, dissipated, 1e-9 * dissipated);
  EXPECT_NEAR(Entry(solver.powerTerms, "Strip: CurrentTransport"), current * current * strip * Z,
              1e-9 * dissipated);
  EXPECT_NEAR(Entry(solver.powerTerms, "Edge: CurrentTransport"), current * current * edge * Z,
              1e-9 * dissipated);
  EXPECT_NEAR(Entry(solver.powerTerms, "Sheet: LateralElectronTransport"), current * current * sheet * Z,
              1e-9 * dissipated);
  EXPECT_NEAR(Entry(solver.powerTerms, "Domain: CurrentTransport"), dissipated, 1e-9 * dissipated);
  EXPECT_NEAR(Entry(solver.powerTerms, "Domain: Balance"), 0.0, 1e-9 * dissipated);
  EXPECT_LT(solver.balanceError, 1e-9);
  EXPECT_NEAR(LateralMapTotal(mesh), dissipated, 1e-9 * dissipated);
}

TEST(PowerBalanceBulkTest, NothingIsLostInEquilibrium) {
  QuasiNeutralCell cell(1e-3);
  BulkMeshClass& mesh = cell.mesh;
  mesh.vintern = 0.0;
  ElectricalSolverClass solver(mesh);
  solver.powerTerms["Bulk: AugerRecombination"] = 5.0;
  BulkSolution grid;
  const ErrorClass status = SolveAndBalance(mesh, cell.Guess(0.0), solver, grid);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  for (const auto& entry : solver.powerTerms) {
    SCOPED_TRACE(entry.first);
    EXPECT_NEAR(entry.second, 0.0, 1e-15);
  }
  EXPECT_NEAR(solver.terminalCurrent, 0.0, 1e-15);
  EXPECT_TRUE(std::isfinite(solver.balanceError));
  EXPECT_LT(solver.balanceError, 1e-6);
}

TEST(PowerBalanceBulkTest, RefusesMeshesAndSolutionsItCannotRead) {
  {
    DetailedMeshClass detailed;
    ElectricalSolverClass solver(detailed);
    const ErrorClass status = solver.PowerBalanceBulk();
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], "internal: bulk power balance on a mesh that is not a bulk mesh");
  }
  {
    QuasiNeutralCell cell(1e-3);
    ElectricalSolverClass solver(cell.mesh);
    const ErrorClass status = solver.PowerBalanceBulk();
    EXPECT_EQ(status.errors, (std::vector<std::string>{"Petsc error",
                                                       "DMGlobalToLocalBegin: the solver's grid or solution "
                                                       "vectors do not exist"}));
  }
}

}  // namespace
