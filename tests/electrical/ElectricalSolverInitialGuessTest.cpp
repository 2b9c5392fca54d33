// Starting points of the nonlinear solve: the guess built from the node physics (charge neutral
// bulk regions, the built-in potential of a junction, the floor of the guess), the start of a
// point from its neighbour at a new voltage and the transient shifts, on detailed and bulk meshes.

#include <gtest/gtest.h>
#include <petscvec.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "electrical/DetailedFDFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/ElectricalSolverFixture.h"
#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// A p-n column: acceptors in the lower half, donors in the upper half, a hole contact at the
// bottom and an electron contact at the top.
void PnColumn(DetailedColumn& column, std::size_t nodes, double donors, double acceptors) {
  column.setup.recombination.type = RecombinationSettings::kIntrinsic;
  BuildJunction(column, nodes, 2e-3, donors, acceptors);
  IdealPnContacts(column);
}

// Net charge density over q (cm-3) of node k of the column at the solver's unknowns, evaluated
// with the drift-diffusion statistics the solve uses.
double NetCharge(DetailedColumn& column, std::size_t k) {
  NodeState& node = column.mesh.nodes[k];
  const double halfV = column.mesh.vintern / 2.0;
  node.carrierModel = NodeState::kDriftDiffusion;
  node.quantities.qfpElectron = column.qfp[2 * k] + halfV;
  node.quantities.qfpHole = column.qfp[2 * k + 1] - halfV;
  node.quantities.electrostaticPotential = column.psi[k];
  node.computeDerivatives = false;
  const ErrorClass status = node.UpdateCarrierStatistics();
  EXPECT_FALSE(status.hasErrors) << FirstMessage(status);
  return node.quantities.holeConcentration - node.quantities.electronConcentration + node.ionizedDonors -
         node.ionizedAcceptors;
}

// The potential at which node k is charge neutral under the drift-diffusion statistics, at the
// quasi-Fermi levels of the solver's unknowns.
double NeutralPotential(DetailedColumn& column, std::size_t k) {
  NodeState& node = column.mesh.nodes[k];
  const double halfV = column.mesh.vintern / 2.0;
  node.carrierModel = NodeState::kDriftDiffusion;
  node.quantities.qfpElectron = column.qfp[2 * k] + halfV;
  node.quantities.qfpHole = column.qfp[2 * k + 1] - halfV;
  const ErrorClass status = node.SolveFermiLevel();
  EXPECT_FALSE(status.hasErrors) << FirstMessage(status);
  return node.quantities.electrostaticPotential;
}

// The guess takes its potential from the quasi-neutral statistics (Boltzmann densities about the
// intrinsic density), the solve uses Fermi-Dirac densities about the band edges: the two neutral
// potentials differ by Vt/2 ln(Nc/Nv) and the degeneracy, about a millivolt in silicon.
constexpr double kStatisticsOffset = 2e-3;  // V

TEST(ElectricalSolverInitialGuessTest, JunctionGuessIsNeutralAwayFromTheJunctionWithTheBuiltInPotential) {
  const double doping[][2] = {{1e16, 1e16}, {5e17, 2e15}};
  for (const auto& d : doping) {
    SCOPED_TRACE("ND " + std::to_string(d[0]) + " NA " + std::to_string(d[1]));
    DetailedColumn column;
    PnColumn(column, 21, d[0], d[1]);
    column.mesh.vintern = 0.0;
    ElectricalSolverClass solver(column.mesh);
    ASSERT_FALSE(solver.CreateDetailed().hasErrors);
    const ErrorClass guess = solver.SetInitialGuess();
    ASSERT_FALSE(guess.hasErrors) << FirstMessage(guess);
    ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, false));
    const std::size_t n = column.psi.size();
    for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{2}, n - 3, n - 2, n - 1}) {
      const double doped = k < n / 2 ? d[1] : d[0];
      EXPECT_NEAR(column.psi[k], NeutralPotential(column, k), kStatisticsOffset) << "node " << k;
      EXPECT_LT(std::fabs(NetCharge(column, k)), 0.1 * doped) << "node " << k;
      EXPECT_DOUBLE_EQ(column.qfp[2 * k], 0.0);
      EXPECT_DOUBLE_EQ(column.qfp[2 * k + 1], 0.0);
    }
    // psi(n side) - psi(p side) = Vt ln(ND+ NA- / (ni,n ni,p)) in the non-degenerate limit.
    const NodeState& pSide = column.mesh.nodes[0];
    const NodeState& nSide = column.mesh.nodes[n - 1];
    const double builtIn =
        pSide.thermalVoltage * std::log(nSide.ionizedDonors * pSide.ionizedAcceptors /
                                        (nSide.eqIntrinsicDensity * pSide.eqIntrinsicDensity));
    EXPECT_NEAR(column.psi[n - 1] - column.psi[0], builtIn, 2e-3);
    EXPECT_FALSE(solver.Destroy().hasErrors);
  }
}

TEST(ElectricalSolverInitialGuessTest, DetailedGuessRespectsTheFloorOfThePotential) {
  struct Case {
    std::string floorLine;  // empty: key absent
    double vintern;
    double expectedU;  // u_n; u_p is its negative
  };
  const Case cases[] = {
      {"", -0.2, 0.0},
      {"Solver.MinPotentialGuess = 0.3;", 0.1, 0.1},  // phi_n = t/2, phi_p = -t/2
      {"Solver.MinPotentialGuess = 0.3;", 0.3, 0.0},
      {"Solver.MinPotentialGuess = 0.3;", 0.5, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.floorLine + " V " + std::to_string(c.vintern));
    DetailedColumn column;
    if (!c.floorLine.empty()) {
      ASSERT_FALSE(column.setup.settings.ParseSettingsLine(c.floorLine).hasErrors);
    }
    PnColumn(column, 7, 1e16, 1e16);
    column.mesh.vintern = c.vintern;
    ElectricalSolverClass solver(column.mesh);
    ASSERT_FALSE(solver.CreateDetailed().hasErrors);
    const ErrorClass guess = solver.SetInitialGuess();
    ASSERT_FALSE(guess.hasErrors) << FirstMessage(guess);
    ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, false));
    for (std::size_t k = 0; k < column.psi.size(); ++k) {
      EXPECT_NEAR(column.qfp[2 * k], c.expectedU, 1e-15);
      EXPECT_NEAR(column.qfp[2 * k + 1], -c.expectedU, 1e-15);
      EXPECT_NEAR(column.psi[k], NeutralPotential(column, k), kStatisticsOffset) << "node " << k;
    }
    EXPECT_FALSE(solver.Destroy().hasErrors);
  }
}

TEST(ElectricalSolverInitialGuessTest, UnreadableFloorEndsTheGuessWithTheReadersMessage) {
  DetailedColumn column;
  ASSERT_FALSE(column.setup.settings.ParseSettingsLine("Solver.MinPotentialGuess = 'abc';").hasErrors);
  PnColumn(column, 5, 1e16, 1e16);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  const ErrorClass guess = solver.SetInitialGuess();
  ASSERT_TRUE(guess.hasErrors);
  EXPECT_NE(FirstMessage(guess).find("Solver.MinPotentialGuess"), std::string::npos) << FirstMessage(guess);
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// A neighbour's detailed unknowns u_n = 0.15, u_p = -0.1 moved to a new voltage. With the
// contacts the unknowns, measured from the contact levels +-V/2, are kept (the quasi-Fermi
// potentials move by half the step each); at their own levels the potentials phi_n = u_n + V/2
// and phi_p = u_p - V/2 are kept. A steady point moves with its contacts unless the voltage rises
// by more than a quarter; "other start" is the second start of a point whose first one failed.
TEST(ElectricalSolverInitialGuessTest, DetailedStartsFromTheNeighbourAndTransientShifts) {
  enum Move { kWithContacts, kOwnLevels };
  struct Case {
    std::string name;
    bool transient, currentControlled, otherStart;
    double solved, previous, vintern;
    Move expected;
  };
  const Case cases[] = {
      {"a step down to 60 %", false, false, false, 0.5, 0.0, 0.3, kWithContacts},
      {"from 15 mV to 10 mV under light", false, false, false, 0.015, 0.0, 0.01, kWithContacts},
      {"a step across 0 V", false, false, false, 0.5, 0.0, -0.1, kWithContacts},
      {"0 V to 0 V", false, false, false, 0.0, 0.0, 0.0, kWithContacts},
      {"25 % up", false, false, false, 0.4, 0.0, 0.5, kWithContacts},
      {"0 V to 0.05 V", false, false, false, 0.0, 0.0, 0.05, kOwnLevels},
      {"1e-10 V to 0.5 V", false, false, false, 1e-10, 0.0, 0.5, kOwnLevels},
      {"0.1 V to 0.2 V", false, false, false, 0.1, 0.0, 0.2, kOwnLevels},
      {"the other start of a step down", false, false, true, 0.5, 0.0, 0.3, kOwnLevels},
      {"the other start of a large step up", false, false, true, 0.1, 0.0, 0.6, kWithContacts},
      {"voltage-driven transient step 0.5 V to 0.6 V", true, false, false, 0.5, 0.5, 0.6, kOwnLevels},
      {"current-controlled transient step", true, true, false, 0.5, 0.5, 0.6, kWithContacts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetailedColumn column;
    PnColumn(column, 5, 1e16, 1e16);
    column.mesh.transient = c.transient;
    column.mesh.currentControlled = c.currentControlled;
    ElectricalSolverClass solver(column.mesh);
    ASSERT_FALSE(solver.CreateDetailed().hasErrors);
    for (std::size_t k = 0; k < column.psi.size(); ++k) {
      column.qfp[2 * k] = 0.15;
      column.qfp[2 * k + 1] = -0.1;
      column.psi[k] = 0.01 * static_cast<double>(k);
    }
    ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, true));
    solver.solvedVintern = c.solved;
    column.mesh.previousVintern = c.previous;
    column.mesh.vintern = c.vintern;
    const ErrorClass moved = c.otherStart ? solver.MoveGuessToVoltage(!solver.GuessMovesWithContacts())
                                          : solver.ScaleGuessToVoltage();
    ASSERT_FALSE(moved.hasErrors) << FirstMessage(moved);
    ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, false));
    const double from = c.transient ? c.previous : c.solved;
    const double halfStep = (c.vintern - from) / 2.0;
    const double expectedElectron = c.expected == kWithContacts ? 0.15 : 0.15 - halfStep;
    const double expectedHole = c.expected == kWithContacts ? -0.1 : -0.1 + halfStep;
    for (std::size_t k = 0; k < column.psi.size(); ++k) {
      EXPECT_NEAR(column.qfp[2 * k], expectedElectron, 1e-15);
      EXPECT_NEAR(column.qfp[2 * k + 1], expectedHole, 1e-15);
      EXPECT_DOUBLE_EQ(column.psi[k], 0.01 * static_cast<double>(k));
    }
    if (c.expected == kOwnLevels) {
      // The quasi-Fermi potentials themselves do not move.
      EXPECT_NEAR(column.qfp[0] + c.vintern / 2.0, 0.15 + from / 2.0, 1e-15);
      EXPECT_NEAR(column.qfp[1] - c.vintern / 2.0, -0.1 - from / 2.0, 1e-15);
    } else if (!c.transient) {
      // The splitting changes by the voltage step.
      EXPECT_NEAR((column.qfp[0] - column.qfp[1] + c.vintern) - (0.25 + c.solved), c.vintern - c.solved,
                  1e-15);
    }
    EXPECT_FALSE(solver.Destroy().hasErrors);
  }
}

TEST(ElectricalSolverInitialGuessTest, TrapOccupationIsANoOpWithoutATrapField) {
  DetailedColumn column;
  PnColumn(column, 5, 1e16, 1e16);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_EQ(VecSet(solver.solution, 0.25), 0);
  ASSERT_FALSE(solver.InitializeTrapOccupation().hasErrors);
  PetscScalar sum = 0.0;
  ASSERT_EQ(VecSum(solver.solution, &sum), 0);
  EXPECT_DOUBLE_EQ(sum, 0.25 * 15);
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// The bulk solution as (first, second) unknown of every node, in node order.
std::vector<double> BulkValues(ElectricalSolverClass& solver) {
  PetscInt size = 0;
  EXPECT_EQ(VecGetSize(solver.solution, &size), 0);
  const PetscScalar* values = nullptr;
  EXPECT_EQ(VecGetArrayRead(solver.solution, &values), 0);
  std::vector<double> out(values, values + size);
  EXPECT_EQ(VecRestoreArrayRead(solver.solution, &values), 0);
  return out;
}

void MeshBulk(SettingsClass& s, BulkMeshClass& mesh, int dimensions, int model) {
  SetDomain(s, dimensions, 0.018, 0.02);
  if (model == MeshClass::kQuasiNeutralModel) {
    ASSERT_NO_FATAL_FAILURE(SetQuasiNeutral(s));
  }
  s.bulkCarrierTransport = model;
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 2e-4)};
  s.contactFeatures = {ContactOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kFull))};
  const ErrorClass status = mesh.CreateCell(s);
  ASSERT_FALSE(status.hasErrors) << FirstMessage(status);
}

TEST(ElectricalSolverInitialGuessTest, BulkGuessIsTheFlooredVoltage) {
  struct Case {
    std::string floorLine;
    int dimensions;
    int model;
    double vintern;
    double expected;
  };
  const Case cases[] = {
      {"", 1, MeshClass::kQuasiNeutralModel, -0.2, 0.0},
      {"Solver.MinPotentialGuess = 0.3;", 1, MeshClass::kQuasiNeutralModel, 0.1, 0.3},
      {"", 1, MeshClass::kQuasiNeutralModel, 0.5, 0.5},
      {"", 2, MeshClass::kOhmicModel, 0.4, 0.4},
      {"", 2, MeshClass::kQuasiNeutralModel, 0.45, 0.45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.floorLine + " V " + std::to_string(c.vintern));
    SettingsClass s;
    if (!c.floorLine.empty()) {
      ASSERT_FALSE(s.ParseSettingsLine(c.floorLine).hasErrors);
    }
    BulkMeshClass mesh;
    ASSERT_NO_FATAL_FAILURE(MeshBulk(s, mesh, c.dimensions, c.model));
    mesh.vintern = c.vintern;
    ElectricalSolverClass solver(mesh);
    ASSERT_FALSE(solver.Create().hasErrors);
    ASSERT_EQ(VecSet(solver.solution, -7.0), 0);
    const ErrorClass guess = solver.SetInitialGuess();
    ASSERT_FALSE(guess.hasErrors) << FirstMessage(guess);
    const std::vector<double> values = BulkValues(solver);
    ASSERT_FALSE(values.empty());
    const bool pairs = c.model == MeshClass::kQuasiNeutralModel;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double expected = (pairs && i % 2 == 1) ? 0.0 : c.expected;
      EXPECT_DOUBLE_EQ(values[i], expected) << "entry " << i;
    }
    EXPECT_FALSE(solver.Destroy().hasErrors);
  }
}

// A quasi-neutral bulk neighbour (electron level 0.5 V, hole level 0.6 V or 0.1 V at alternate
// nodes) moved to a new voltage: with the contacts the electron level shifts by the step, at its
// own levels it stays; 1-D and 2-D keep the hole level at or below the electron level.
TEST(ElectricalSolverInitialGuessTest, BulkStartsFromTheNeighbourKeepingTheHoleLevelBelowTheElectronLevel) {
  struct Case {
    const char* why;
    double solved, vintern;
    double electron;  // expected electron level
  };
  const Case cases[] = {
      {"a step down moves with the contacts", 0.5, 0.3, 0.3},
      {"from 10 mV to 0 V a lit splitting stays but for the step", 0.01, 0.0, 0.49},
      {"a step up by more than a quarter keeps the levels", 0.1, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    for (const int dimensions : {1, 2}) {
      SCOPED_TRACE(std::string(c.why) + ", " + std::to_string(dimensions) + "-D");
      SettingsClass s;
      BulkMeshClass mesh;
      ASSERT_NO_FATAL_FAILURE(MeshBulk(s, mesh, dimensions, MeshClass::kQuasiNeutralModel));
      ElectricalSolverClass solver(mesh);
      ASSERT_FALSE(solver.Create().hasErrors);
      PetscInt size = 0;
      ASSERT_EQ(VecGetSize(solver.solution, &size), 0);
      PetscScalar* values = nullptr;
      ASSERT_EQ(VecGetArray(solver.solution, &values), 0);
      for (PetscInt i = 0; i < size; i += 2) {
        values[i] = 0.5;                               // electron level
        values[i + 1] = (i / 2) % 2 == 0 ? 0.6 : 0.1;  // hole level, above it at every other node
      }
      ASSERT_EQ(VecRestoreArray(solver.solution, &values), 0);
      solver.solvedVintern = c.solved;
      mesh.vintern = c.vintern;
      ASSERT_FALSE(solver.ScaleGuessToVoltage().hasErrors);
      const std::vector<double> moved = BulkValues(solver);
      for (std::size_t i = 0; i < moved.size(); i += 2) {
        EXPECT_NEAR(moved[i], c.electron, 1e-15);
        EXPECT_NEAR(moved[i + 1], std::min((i / 2) % 2 == 0 ? 0.6 : 0.1, c.electron), 1e-15);
      }
      EXPECT_FALSE(solver.Destroy().hasErrors);
    }
  }
}

}  // namespace

namespace {

// With the occupation of the general defect at its steady state, the defect captures electrons
// and holes at the same rate at every node.
TEST(ElectricalSolverInitialGuessTest, TrapOccupationBalancesElectronAndHoleCapture) {
  DetailedColumn column;
  SrhDefectSettings defect;
  defect.type = SrhDefectSettings::kSigmaEtNtGeneral;
  defect.Nt = 1e12;
  defect.sigman = 1e-14;
  defect.sigmap = 1e-15;
  defect.vth = 1e7;
  defect.Et_Ei = 0.12;
  column.setup.recombination.defects = {defect};
  column.setup.recombination.hasGeneralDefect = true;
  column.setup.recombination.generalDefectIndex = 0;
  PnColumn(column, 6, 1e16, 3e15);
  column.setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;  // the nodes' record
  column.mesh.trapDynamics = true;
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_NE(solver.detailedContext->trapGrid, nullptr);
  for (NodeState& node : column.mesh.nodes) {
    node.quantities.qfpElectron = 0.15;
    node.quantities.qfpHole = -0.12;
    ASSERT_FALSE(node.SolveFermiLevel().hasErrors);
    ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
  }
  const ErrorClass initialised = solver.InitializeTrapOccupation();
  ASSERT_FALSE(initialised.hasErrors) << FirstMessage(initialised);
  ASSERT_NO_FATAL_FAILURE(ExchangeUnknowns(solver, column, false));
  for (std::size_t k = 0; k < column.mesh.nodes.size(); ++k) {
    NodeState& node = column.mesh.nodes[k];
    EXPECT_EQ(column.trap[k], node.quantities.trapPotential);
    EXPECT_GT(node.quantities.trappedElectronDensity, 0.0);
    EXPECT_LT(node.quantities.trappedElectronDensity, defect.Nt);
    ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
    node.UpdateMobilities();
    node.UpdateRecombination();
    const RecombinationQuantities& r = node.recombination;
    EXPECT_GT(r.generalSrhElectron, 0.0) << "node " << k;
    // The rates are written about equilibrium: their rounding is that of the capture terms of
    // the majority carrier.
    const double n = node.quantities.electronConcentration;
    const double p = node.quantities.holeConcentration;
    const double rounding = 1e-12 * ((n + r.generalN1) / r.generalTauN + (p + r.generalP1) / r.generalTauP);
    EXPECT_NEAR(r.generalSrhElectron, r.generalSrhHole, rounding) << "node " << k;
    EXPECT_GT(r.generalSrhElectron, 1e3 * rounding) << "node " << k;
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

}  // namespace
