// The power balance of the detailed model against physics: at converged operating points of a
// one-dimensional pn cell and of a skin, the generated power equals the recombination, transport
// and contact losses less the terminal power; in equilibrium nothing is lost; an ohmic resistor
// dissipates I^2 R = V I; and the lumped skin values stay defined where their quotients are not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "electrical/PowerBalanceFixture.h"
#include "model/BulkMeshClass.h"

namespace {

double Entry(const std::map<std::string, double>& terms, const std::string& name) {
  const auto it = terms.find(name);
  return it == terms.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

// Solved points of the pn cell: dark and under uniform generation, at short circuit, in forward
// bias and in reverse bias.
TEST(PowerBalanceDetailedTest, BalanceClosesAtSolvedPointsOfAPnCell) {
  struct Case {
    const char* name;
    double generation;  // cm-3 s-1
    double voltage;     // V
    std::int32_t frontModel;
  };
  const Case cases[] = {
      {"dark, forward", 0.0, 0.55, SurfaceSettings::kIdeal},
      {"dark, reverse", 0.0, -0.3, SurfaceSettings::kIdeal},
      {"light, short circuit", 1e20, 0.0, SurfaceSettings::kIdeal},
      {"light, forward", 1e20, 0.5, SurfaceSettings::kIdeal},
      {"dark, forward, resistive front contact", 0.0, 0.5, SurfaceSettings::kResistive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolvedDetailed cell;
    BuildPnCell(cell, c.frontModel);
    cell.Illuminate(c.generation);
    cell.SolveAt(c.voltage);
    ElectricalSolverClass& solver = cell.solver;
    const ErrorClass status = solver.PowerBalanceDetailed(true);
    ASSERT_FALSE(status.hasErrors) << status.errors[0];

    const auto& p = solver.powerTerms;
    const double generated = Entry(p, "Domain: GeneratedPower");
    const double recombined = Entry(p, "Domain: Recombination");
    const double transport = Entry(p, "Domain: CurrentTransport");
    const double terminal = 1000.0 * c.voltage * solver.terminalCurrent;
    // A converged point closes the balance to the solver's precision (round-off of the sums).
    EXPECT_LT(solver.balanceError, 1e-6);
    EXPECT_EQ(solver.epsFELA, solver.balanceError);
    const double scale = std::max({std::fabs(generated), std::fabs(terminal), 1e-10});
    EXPECT_NEAR(Entry(p, "Domain: Balance") / scale, 0.0, 1e-6);
    EXPECT_NEAR((generated - recombined - transport + terminal) / scale, 0.0, 1e-6);
    // The generated power is the splitting-weighted generation: zero in the dark.
    if (c.generation == 0.0) {
      EXPECT_EQ(generated, 0.0);
    } else {
      EXPECT_GT(generated, 0.0);
    }
    // Every loss is a loss.
    EXPECT_GT(transport, 0.0);
    // The domain totals are the sums of their parts.
    EXPECT_NEAR(cell.Sum(": TotalRecombination"), recombined, 1e-12 * std::fabs(recombined) + 1e-300);
    EXPECT_NEAR(cell.Sum("Transport"), transport, 1e-12 * transport);
    // Continuity: the terminal current is the recombination less the generation current.
    const double jgen = kElementaryCharge * c.generation * cell.column.mesh.wx;
    EXPECT_NEAR(solver.terminalCurrent, solver.recombinationCurrent - solver.generationCurrent,
                1e-8 * std::max(jgen, std::fabs(solver.terminalCurrent)));
    EXPECT_NEAR(solver.generationCurrent, jgen, 1e-12 * jgen + 1e-300);
    EXPECT_NEAR(Entry(solver.currentTerms, "Domain: Recombination"), 1000.0 * solver.recombinationCurrent,
                1e-9 * std::fabs(1000.0 * solver.recombinationCurrent) + 1e-300);
    // The layers name their entries: the bulk layer alone, the others after their skin.
    EXPECT_TRUE(p.count("Base: TotalRecombination"));
    EXPECT_TRUE(p.count("Emitter skin, Emitter: ElectronTransport"));
    EXPECT_TRUE(p.count("Front contact: CurrentTransport"));
    EXPECT_TRUE(p.count("Base: SRH(1)") || c.voltage <= 0.0);
    EXPECT_DOUBLE_EQ(cell.column.mesh.previousVintern, c.voltage);
    EXPECT_EQ(solver.contactPolarityCode, 0);
    EXPECT_DOUBLE_EQ(cell.column.mesh.topBoundary.contactPotential, c.voltage / 2.0);
  }
}

TEST(PowerBalanceDetailedTest, NothingIsLostInEquilibrium) {
  SolvedDetailed cell;
  BuildPnCell(cell);
  cell.SolveAt(0.0);
  ElectricalSolverClass& solver = cell.solver;
  // Entries of an earlier point are reset, not left standing.
  solver.powerTerms["Base: AugerRecombination"] = 7.0;
  const ErrorClass status = solver.PowerBalanceDetailed(true);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  for (const auto& entry : solver.powerTerms) {
    SCOPED_TRACE(entry.first);
    // Losses at the scale of the equilibrium residual currents (A/cm2 times a few volts).
    EXPECT_NEAR(entry.second, 0.0, 1e-15);
  }
  EXPECT_NEAR(solver.terminalCurrent, 0.0, 1e-15);
  // The Fermi-Dirac densities of the emitter settle a few hundred nanovolts away from a zero
  // splitting, where their recombination vanishes.
  EXPECT_NEAR(solver.qfpSplitMax, 0.0, 1e-6);
  EXPECT_NEAR(solver.deltanAvg / 1e16, 0.0, 1e-12);
  // G, L and f all vanish: the floor of the denominator keeps the error finite and small.
  EXPECT_TRUE(std::isfinite(solver.balanceError));
  EXPECT_LT(solver.balanceError, 1e-3);
}

// A uniform n-type slab between two resistive contacts: the discretisation is exact for a
// resistor, so the current is V / R with R the sum of the cell resistances and the contact
// resistivities, and all of V I is dissipated in transport.
TEST(PowerBalanceDetailedTest, OhmicResistorDissipatesVI) {
  SolvedDetailed slab;
  DetailedColumn& column = slab.column;
  const std::size_t n = 21;
  const double doping = 1e16;
  column.Build(GradedPositions(n, 50e-4), std::vector<double>(n, doping), std::vector<double>(n, 1.0));
  DetailedMeshClass& m = column.mesh;
  m.meshKind = MeshClass::kDetailedCell;
  m.contacted = true;
  m.wx = 0.0;
  for (const double w : m.controlWidthX) m.wx += w;
  const double rhoC = 0.01;  // ohm cm2
  for (DetailedBoundary* end : {&m.bottomBoundary, &m.topBoundary}) {
    end->surface.currentTransportModel = SurfaceSettings::kResistive;
    end->surface.ohmicElectronResistivity = rhoC;
    end->surface.ohmicHoleResistivity = rhoC;
  }
  m.bottomBoundary.type = DetailedBoundary::kHoleContact;
  m.topBoundary.type = DetailedBoundary::kElectronContact;
  slab.Layers({"Bulk"}, {static_cast<int>(n) - 1}, 0);
  slab.NameFeatures("Front skin", "Rear skin", "Front contact");
  const double V = 0.2;
  slab.SolveAt(V);
  ElectricalSolverClass& solver = slab.solver;
  const ErrorClass status = solver.PowerBalanceDetailed(true);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];

  // Ohm's law cell by cell: the flux of an edge is its harmonic-mean conductivity times the
  // potential step, and the end nodes reach their contacts over half their control width.
  const std::vector<double>& w = m.controlWidthX;
  const auto sigma = [&](std::size_t i) { return m.nodes[i].quantities.electronConductivity; };
  double bulk = 0.0;
  for (std::size_t k = 1; k < n; ++k) {
    const double edge = (w[k - 1] + w[k]) / (w[k - 1] / sigma(k - 1) + w[k] / sigma(k));
    bulk += (m.x[k] - m.x[k - 1]) / edge;
  }
  const double frontContact = rhoC + w[n - 1] / 2.0 / sigma(n - 1);
  const double rearContact = rhoC + w[0] / 2.0 / sigma(0);
  const double resistance = bulk + frontContact + rearContact;
  // Holes are minority carriers at ni^2/N: their share of the current is far below 1e-10.
  EXPECT_NEAR(solver.terminalCurrent, V / resistance, 1e-10 * V / resistance);
  const double dissipated = 1000.0 * V * solver.terminalCurrent;
  EXPECT_NEAR(Entry(solver.powerTerms, "Domain: CurrentTransport"), dissipated, 1e-10 * dissipated);
  const double I = solver.terminalCurrent;
  EXPECT_NEAR(Entry(solver.powerTerms, "Bulk: ElectronTransport"), 1000.0 * I * I * bulk, 1e-9 * dissipated);
  EXPECT_NEAR(Entry(solver.powerTerms, "Front contact: CurrentTransport"), 1000.0 * I * I * frontContact,
              1e-9 * dissipated);
  EXPECT_NEAR(Entry(solver.powerTerms, "Rear skin: CurrentTransport"), 1000.0 * I * I * rearContact,
              1e-9 * dissipated);
  EXPECT_LT(solver.balanceError, 1e-9);
  EXPECT_EQ(Entry(solver.powerTerms, "Domain: Recombination"), 0.0);
}

TEST(PowerBalanceDetailedTest, WithoutEntriesOnlyTheValuesChange) {
  SolvedDetailed cell;
  BuildPnCell(cell);
  cell.Illuminate(1e20);
  cell.SolveAt(0.45);
  ElectricalSolverClass& solver = cell.solver;
  solver.powerTerms = {{"Old: Entry", 3.0}};
  solver.currentTerms = {{"Old: Entry", 4.0}};
  const ErrorClass status = solver.PowerBalanceDetailed(false);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(solver.powerTerms, (std::map<std::string, double>{{"Old: Entry", 3.0}}));
  EXPECT_EQ(solver.currentTerms, (std::map<std::string, double>{{"Old: Entry", 4.0}}));
  EXPECT_LT(solver.balanceError, 1e-6);
  EXPECT_GT(solver.recombinationCurrent, 0.0);
  const double error = solver.balanceError;
  ASSERT_FALSE(solver.PowerBalanceDetailed(true).hasErrors);
  EXPECT_EQ(solver.balanceError, error);
  EXPECT_EQ(Entry(solver.powerTerms, "Old: Entry"), 0.0);
}

// A skin: an n+ layer on an n-type bulk side, its inner end held at the bulk's quasi-Fermi
// potentials, its outer surface an electron contact or non-contacted.
void BuildSkin(SolvedDetailed& skin, std::int32_t top, double majorityDrop) {
  DetailedColumn& column = skin.column;
  column.setup.recombination.type = RecombinationSettings::kIntrinsic;
  const std::size_t n = 25;
  const double length = 1e-4;
  const std::vector<double> x = GradedPositions(n, length);
  std::vector<double> donors(n);
  for (std::size_t i = 0; i < n; ++i) donors[i] = 1e16 + 1e19 * std::exp(-(length - x[i]) / 0.2e-4);
  column.Build(x, donors, std::vector<double>(n, 1.0));
  DetailedMeshClass& m = column.mesh;
  m.meshKind = MeshClass::kDetailedSkin;
  m.contacted = top != DetailedBoundary::kNonContacted;
  m.majorityDrop = majorityDrop;
  m.wx = 0.0;
  for (const double w : m.controlWidthX) m.wx += w;
  m.bottomBoundary.type = DetailedBoundary::kInnerEnd;
  m.bottomBoundary.boundaryPotential = m.nodes[0].eqFermiLevel;
  m.topBoundary.type = top;
  m.topBoundary.surface.currentTransportModel = SurfaceSettings::kIdeal;
  m.topBoundary.surface.recombinationModel = SurfaceSettings::kS;
  m.topBoundary.surface.SnA = 1e4;
  m.topBoundary.surface.SpA = 1e4;
  skin.Layers({"Emitter"}, {static_cast<int>(n) - 1}, -1);
  skin.NameFeatures("Phosphorus", "Rear skin", "Fingers");
  ASSERT_LT(SolveColumn(column), 1e-12);
}

TEST(PowerBalanceDetailedTest, SkinBalanceClosesAndGivesLumpedValues) {
  struct Case {
    const char* name;
    std::int32_t top;
    double majorityDrop;  // V
    double V;             // V
  };
  const Case cases[] = {{"contacted, no drop", DetailedBoundary::kElectronContact, 0.0, 0.5},
                        {"contacted, majority drop", DetailedBoundary::kElectronContact, 0.01, 0.55},
                        {"non-contacted", DetailedBoundary::kNonContacted, 0.0, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolvedDetailed skin;
    BuildSkin(skin, c.top, c.majorityDrop);
    DetailedMeshClass& m = skin.column.mesh;
    // The neutral bulk side at the inner end's electron level: the potential falls as it rises.
    const double electronLevel =
        c.V / 2.0 - (c.top == DetailedBoundary::kElectronContact ? c.majorityDrop : 0.0);
    m.bottomBoundary.boundaryPotential = m.nodes[0].eqFermiLevel - electronLevel;
    skin.SolveAt(c.V);
    ElectricalSolverClass& solver = skin.solver;
    const ErrorClass status = solver.PowerBalanceDetailed(true);
    ASSERT_FALSE(status.hasErrors) << status.errors[0];
    if (c.top == DetailedBoundary::kNonContacted) {
      // A mesh without contact holds its hole level through the outer surface; the current that
      // takes that path is dissipated in the half cell of the surface node, and only that part is
      // missing from the balance.
      DetailedFDClass fd(&m);
      ASSERT_FALSE(skin.column.Run(fd, false).hasErrors);
      const std::size_t last = m.nodes.size() - 1;
      const double reference = 1000.0 * fd.holeFlux[last + 1] * fd.holeFlux[last + 1] *
                               m.controlWidthX[last] / 2.0 / m.nodes[last].quantities.holeConductivity;
      const double generated = solver.powerTerms.at("Domain: GeneratedPower");
      const double scale = std::max(std::fabs(1000.0 * c.V * solver.skinElectronCurrent), generated);
      EXPECT_NEAR(solver.powerTerms.at("Domain: Balance") / scale, reference / scale, 1e-6);
    } else {
      EXPECT_LT(solver.balanceError, 1e-6);
    }
    EXPECT_TRUE(solver.powerTerms.count("Phosphorus, Emitter: TotalRecombination"));
    EXPECT_TRUE(solver.powerTerms.count("Phosphorus, Emitter: InterfaceRecombination"));

    // Sheet resistances are the inverse width-weighted conductivity sums.
    double conductance = 0.0;
    for (std::size_t j = 0; j < m.nodes.size(); ++j)
      conductance += m.controlWidthX[j] * m.nodes[j].quantities.electronConductivity;
    EXPECT_NEAR(solver.rsheetElectron * conductance, 1.0, 1e-12);
    EXPECT_EQ(solver.skinPolarity, 0);
    EXPECT_DOUBLE_EQ(solver.skinQFPsplit, c.V);
    EXPECT_EQ(solver.skinNieff, m.nodes[0].quantities.effectiveIntrinsicDensity);
    EXPECT_EQ(solver.lumpedNieff, solver.skinNieff);
    // J0 of the recombination current at the imposed splitting.
    const double Vt = m.nodes[0].thermalVoltage;
    EXPECT_NEAR(solver.skinJ0 * std::expm1(c.V / Vt), solver.skinRecombinationCurrent,
                1e-12 * solver.skinRecombinationCurrent);
    EXPECT_GT(solver.skinJ0, 0.0);
    EXPECT_NEAR(solver.skinSeff * m.nodes[0].quantities.deltan * kElementaryCharge,
                solver.recombinationCurrent, 1e-12 * solver.recombinationCurrent);
    if (c.top == DetailedBoundary::kElectronContact) {
      EXPECT_EQ(solver.contactPolarityCode, 0);
      EXPECT_NEAR(solver.majorityPotentialDrop, c.majorityDrop, 1e-15);
      EXPECT_NEAR(solver.bulkSideDrop + solver.contactSideDrop, solver.majorityPotentialDrop, 1e-15);
      // Holes are the minority: what enters from the bulk recombines in the skin.
      EXPECT_NEAR(solver.skinRecombinationCurrent, solver.generationCurrent + solver.skinHoleCurrent, 1e-20);
    } else {
      EXPECT_EQ(solver.contactPolarityCode, 3);
      EXPECT_EQ(solver.skinRecombinationCurrent, solver.recombinationCurrent);
    }
  }
}

// A uniform skin layer's sheet resistance is 1 / (q mu N t), its majority carriers being the
// donors.
TEST(PowerBalanceDetailedTest, UniformSkinHasTheSheetResistanceOfItsDoping) {
  SolvedDetailed skin;
  DetailedColumn& column = skin.column;
  const std::size_t n = 21;
  const double donors = 1e18;
  column.Build(GradedPositions(n, 0.5e-4), std::vector<double>(n, donors), std::vector<double>(n, 1.0));
  DetailedMeshClass& m = column.mesh;
  m.meshKind = MeshClass::kDetailedSkin;
  m.contacted = true;
  m.wx = 0.0;
  for (const double w : m.controlWidthX) m.wx += w;
  m.bottomBoundary.type = DetailedBoundary::kInnerEnd;
  m.bottomBoundary.boundaryPotential = m.nodes[0].eqFermiLevel;
  m.topBoundary.type = DetailedBoundary::kElectronContact;
  skin.Layers({"Layer"}, {static_cast<int>(n) - 1}, -1);
  ASSERT_LT(SolveColumn(column), 1e-12);
  // The bulk side is neutral: its potential is that of the neutral layer, shifted against the
  // electron level (the potential falls where the electron level rises).
  const double V = 0.3;
  m.bottomBoundary.boundaryPotential = column.psi[n / 2] - V / 2.0;
  skin.SolveAt(V);
  ASSERT_FALSE(skin.solver.PowerBalanceDetailed(true).hasErrors);
  const double mobility = 1200.0;  // cm2/Vs, the constant electron mobility of the silicon used
  const double expected = 1.0 / (kElementaryCharge * mobility * donors * m.wx);
  // The minority carriers and the band bending at the ends change the conductance by < 1e-4.
  EXPECT_NEAR(skin.solver.rsheetElectron / expected, 1.0, 1e-4);
  EXPECT_EQ(skin.solver.skinPolarity, 0);
}

// At a splitting of 0 V and without current the lumped quotients have no value: they keep the
// last defined one and never become infinite or NaN.
TEST(PowerBalanceDetailedTest, LumpedValuesStayDefinedAtZeroVoltsAndZeroCurrent) {
  SolvedDetailed skin;
  BuildSkin(skin, DetailedBoundary::kElectronContact, 0.0);
  skin.SolveAt(0.0);
  ElectricalSolverClass& solver = skin.solver;
  ASSERT_FALSE(solver.PowerBalanceDetailed(true).hasErrors);
  for (const double value :
       {solver.skinJ0, solver.skinSeff, solver.bulkSideResistivity, solver.contactSideResistivity,
        solver.rsheetElectron, solver.rsheetHole, solver.balanceError}) {
    EXPECT_TRUE(std::isfinite(value)) << value;
  }
  // A fresh solver has no earlier value.
  EXPECT_EQ(solver.skinJ0, 0.0);
  EXPECT_NEAR(solver.terminalCurrent, 0.0, 1e-12);

  // After a defined point the value is kept through the undefined one.
  skin.SolveAt(0.4);
  ASSERT_FALSE(solver.PowerBalanceDetailed(true).hasErrors);
  const double j0 = solver.skinJ0;
  EXPECT_GT(j0, 0.0);
  skin.SolveAt(0.0);
  ASSERT_FALSE(solver.PowerBalanceDetailed(true).hasErrors);
  EXPECT_EQ(solver.skinJ0, j0);
  EXPECT_TRUE(std::isfinite(solver.skinSeff));
}

// The solver's own composite (CreateDetailed) holds the unknowns in the layout the balance reads.
TEST(PowerBalanceDetailedTest, ReadsTheSolutionOfTheSolversComposite) {
  SolvedDetailed cell;
  BuildPnCell(cell);
  cell.Illuminate(1e20);
  cell.SolveAt(0.5);
  ElectricalSolverClass& solver = cell.solver;
  ASSERT_FALSE(solver.PowerBalanceDetailed(true).hasErrors);
  const std::map<std::string, double> expected = solver.powerTerms;
  const double error = solver.balanceError;

  CompositeSolution::Detach(solver);
  const ErrorClass created = solver.CreateDetailed();
  ASSERT_FALSE(created.hasErrors) << created.errors[0];
  std::vector<Vec> parts(2, nullptr);
  ASSERT_EQ(
      DMCompositeGetAccessArray(solver.detailedContext->composite, solver.solution, 2, nullptr, parts.data()),
      0);
  const std::vector<double>* values[2] = {&cell.column.qfp, &cell.column.psi};
  for (std::size_t k = 0; k < 2; ++k) {
    PetscScalar* a = nullptr;
    ASSERT_EQ(VecGetArray(parts[k], &a), 0);
    for (std::size_t i = 0; i < values[k]->size(); ++i) a[i] = (*values[k])[i];
    ASSERT_EQ(VecRestoreArray(parts[k], &a), 0);
  }
  ASSERT_EQ(DMCompositeRestoreAccessArray(solver.detailedContext->composite, solver.solution, 2, nullptr,
                                          parts.data()),
            0);
  const ErrorClass status = solver.PowerBalanceDetailed(true);
  EXPECT_FALSE(status.hasErrors) << (status.errors.empty() ? "" : status.errors[0]);
  EXPECT_EQ(solver.balanceError, error);
  EXPECT_EQ(solver.powerTerms, expected);
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

TEST(PowerBalanceDetailedTest, RefusesMeshesAndSolutionsItCannotRead) {
  {
    BulkMeshClass bulk;
    ElectricalSolverClass solver(bulk);
    const ErrorClass status = solver.PowerBalanceDetailed(true);
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], "internal: detailed power balance on a mesh that is not detailed");
  }
  {
    // No solution vector: the arrays can not be taken.
    SolvedDetailed cell;
    BuildPnCell(cell);
    const ErrorClass status = cell.solver.PowerBalanceDetailed(true);
    EXPECT_EQ(status.errors,
              (std::vector<std::string>{"Petsc error", "DMCompositeGetNumberDM: no composite grid"}));
    EXPECT_TRUE(cell.solver.powerTerms.count("Domain: GeneratedPower"));
  }
  {
    // A composite without the carrier member for a mesh that solves carriers.
    SolvedDetailed cell;
    BuildPnCell(cell);
    cell.composite.Create(static_cast<PetscInt>(cell.column.psi.size()), false);
    cell.composite.Attach(cell.solver, cell.column.mesh);
    const ErrorClass status = cell.solver.PowerBalanceDetailed(true);
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0],
              "internal: the detailed solution does not hold the unknowns of the mesh's equations");
  }
}

}  // namespace
