// Node carrier statistics: set-up of the material copy, equilibrium against the closed forms
// (n0 p0 = ni^2 without cancellation, charge neutrality, the Boltzmann limit of the Fermi-Dirac
// densities), quasi-neutral injection np = ni^2 exp(u/Vt), the splitting tables, the gap solve,
// the quasi-Fermi-level fit and single-type doping.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "device/RecombinationSettings.h"
#include "device/SrhDefectSettings.h"
#include "model/MaterialClass.h"
#include "model/NodeState.h"
#include "model/NodeStateFixture.h"
#include "model/SiMaterialClass.h"

namespace {

constexpr std::int32_t kQN = NodeState::kQuasiNeutral;
constexpr std::int32_t kDD = NodeState::kDriftDiffusion;

double RelativeDifference(double value, double expected) { return std::fabs(value / expected - 1.0); }

TEST(NodeState, SetMaterialRefusesWhatItCanNotSetUpAndKeepsThePreviousMaterial) {
  struct Case {
    const char* why;
    std::string name;
    bool withRecords;
    bool badGeneralIndex;
    std::string error;
  };
  const Case cases[] = {
      {"unknown material", "Ge", true, false, "unsupported material 'Ge' (electrical solver)"},
      {"names are case-sensitive", "si", true, false, "unsupported material 'si' (electrical solver)"},
      {"a supported material that no setting names", "MAPbI3", true, false,
       "material 'MAPbI3' is not available: no \".Material\" setting names it (electrical solver)"},
      {"region records missing", "Si", false, false,
       "internal: SetMaterial needs the recombination and trapping records and the settings"},
      {"general defect index beyond the list", "Si", true, true,
       "internal: the general SRH defect index 1 lies outside the list of 1 defects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup(kPlainSilicon);
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kQN, 1e16, 0.0).hasErrors);
    const MaterialClass* before = node.material.get();
    RecombinationSettings bad;
    bad.defects.resize(1);
    bad.hasGeneralDefect = c.badGeneralIndex;
    bad.generalDefectIndex = 1;
    const ErrorClass status = c.withRecords
                                  ? node.SetMaterial(c.name, kQN, &bad, &setup.trapping, &setup.settings)
                                  : node.SetMaterial(c.name, kQN, nullptr, nullptr, &setup.settings);
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], c.error);
    EXPECT_EQ(node.material.get(), before);
    EXPECT_TRUE(node.ownsMaterial);
    EXPECT_EQ(node.materialName, "Si");
    EXPECT_EQ(node.recombinationSettings, &setup.recombination);
  }
}

TEST(NodeState, SetMaterialTakesItsOwnCopyAndTheRegionRecords) {
  NodeSetup setup(kPlainSilicon, 310.0);
  setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
  setup.recombination.defects.resize(2);
  setup.recombination.defects[0].Nt = 3e11;
  setup.recombination.defects[1].Nt = 7e12;
  setup.recombination.hasGeneralDefect = true;
  setup.recombination.generalDefectIndex = 1;
  setup.trapping.enable = true;
  NodeState node;
  node.ionizedAcceptors = 2e16;
  node.ionizedDonors = 5e15;
  ASSERT_FALSE(node.SetMaterial("Si", kDD, &setup.recombination, &setup.trapping, &setup.settings).hasErrors);

  const MaterialClass* registry = setup.settings.materials.at("Si").get();
  ASSERT_NE(node.material.get(), nullptr);
  EXPECT_NE(node.material.get(), registry);
  ASSERT_NE(dynamic_cast<const SiMaterialClass*>(node.material.get()), nullptr);
  node.material->electronAffinity = 0.0;
  EXPECT_EQ(registry->electronAffinity, 4.05);

  EXPECT_TRUE(node.ownsMaterial);
  EXPECT_EQ(node.carrierModel, kDD);
  EXPECT_EQ(node.temperature, 310.0);
  EXPECT_NEAR(node.thermalVoltage, ThermalVoltage(310.0), 1e-16);
  EXPECT_EQ(node.material->temperature, 310.0);
  EXPECT_EQ(node.material->thermalVoltage, node.thermalVoltage);
  // Without fixed ionisation the given densities are the totals.
  EXPECT_EQ(node.acceptors, 2e16);
  EXPECT_EQ(node.donors, 5e15);
  EXPECT_EQ(node.pType, 1);
  double Nc = 0.0;
  double Nv = 0.0;
  double Eg = 0.0;
  ASSERT_EQ(node.material->GetEffectiveDensityOfStates(Nc, Nv), 0);
  ASSERT_EQ(node.material->GetBandGap(Eg), 0);
  EXPECT_EQ(node.Nc, Nc);
  EXPECT_EQ(node.Nv, Nv);
  EXPECT_EQ(node.bandGap, Eg);
  EXPECT_EQ(node.recombination.srh.size(), 2u);
  EXPECT_EQ(node.recombination.defectDensities, (std::vector<double>{3e11, 7e12}));
  EXPECT_TRUE(node.trapping);
  EXPECT_TRUE(node.defectTrapping);
  EXPECT_EQ(node.trapDefectIndex, 1);
}

// With incomplete ionisation the material ionises the totals, unless the mesh gave the
// ionised densities itself.
TEST(NodeState, FixedIonizationKeepsTheGivenIonisedDensities) {
  std::vector<std::string> lines = kPlainSilicon;
  lines.push_back("Material.Si.IncompleteIonizationModel = 'Si-Altermatt2006';");
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed" : "material ionises");
    NodeSetup setup(lines);
    NodeState node;
    node.fixedIonization = fixed;
    node.ionizedDonors = 1e19;
    node.donors = 3e19;
    ASSERT_FALSE(
        node.SetMaterial("Si", kQN, &setup.recombination, &setup.trapping, &setup.settings).hasErrors);
    if (fixed) {
      EXPECT_EQ(node.ionizedDonors, 1e19);
      EXPECT_EQ(node.donors, 3e19);
    } else {
      EXPECT_EQ(node.donors, 1e19);
      EXPECT_LT(node.ionizedDonors, 1e19);
      EXPECT_GT(node.ionizedDonors, 0.5e19);
    }
  }
}

// Meshes keep node states in vectors that grow and copy; each copy owns its material.
TEST(NodeState, CopiesOwnTheirMaterialAndEvaluateAlike) {
  NodeSetup setup(kPlainSilicon);
  std::vector<NodeState> nodes(1);
  ASSERT_FALSE(setup.Make(nodes[0], kQN, 0.0, 1e16).hasErrors);
  for (int k = 0; k < 40; ++k) nodes.push_back(nodes.back());
  std::vector<NodeState> assigned(3);
  assigned[1] = nodes[7];
  nodes.push_back(assigned[1]);
  for (const NodeState& node : nodes) ASSERT_TRUE(node.material);
  EXPECT_NE(nodes[3].material.get(), nodes[4].material.get());
  EXPECT_NE(assigned[1].material.get(), nodes[7].material.get());

  NodeState& copy = nodes.back();
  copy.quantities.qfpElectron = 0.4;
  nodes[0].quantities.qfpElectron = 0.4;
  ASSERT_FALSE(copy.UpdateCarrierStatistics().hasErrors);
  ASSERT_FALSE(nodes[0].UpdateCarrierStatistics().hasErrors);
  EXPECT_EQ(copy.quantities.deltan, nodes[0].quantities.deltan);
  copy.material->temperature = 1.0;
  EXPECT_EQ(nodes[0].material->temperature, 300.0);
}

TEST(NodeState, CopiesAnyMaterialByItsOwnType) {
  // A node copies its material through the material's own Clone, so a material the node state
  // does not know by name is copied whole as well.
  NodeSetup setup;
  NodeState node;
  UseConstantMaterial(node, setup, kQN);
  node.material->temperature = 321.0;
  const NodeState copy = node;
  ASSERT_TRUE(copy.material);
  EXPECT_NE(copy.material.get(), node.material.get());
  EXPECT_NE(dynamic_cast<const ConstantMaterial*>(copy.material.get()), nullptr);
  EXPECT_EQ(copy.material->temperature, 321.0);
}

struct EquilibriumCase {
  const char* why;
  double donors;
  double acceptors;
};

const EquilibriumCase kEquilibriumCases[] = {
    {"intrinsic", 0.0, 0.0},
    {"n-type 1e16", 1e16, 0.0},
    {"p-type 1e15", 0.0, 1e15},
    {"compensated, net n-type 1e14", 1.1e15, 1e15},
    {"n-type 1e20: the minority density must not cancel away", 1e20, 0.0},
    {"p-type 1e21", 0.0, 1e21},
};

TEST(NodeState, QuasiNeutralEquilibriumAgainstClosedForm) {
  for (const EquilibriumCase& c : kEquilibriumCases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup(kPlainSilicon);
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kQN, c.donors, c.acceptors).hasErrors);
    const double N = c.donors - c.acceptors;
    double ni = 0.0;
    ASSERT_EQ(node.material->GetIntrinsicDensity(node.Nc, node.Nv, node.bandGap, ni), 0);
    EXPECT_EQ(node.eqIntrinsicDensity, ni);  // no narrowing
    EXPECT_EQ(node.eqBandGap, node.bandGap);
    EXPECT_EQ(node.netDoping, N);
    double n0 = 0.0;
    double p0 = 0.0;
    ClosedFormEquilibrium(N, ni, n0, p0);
    EXPECT_LT(RelativeDifference(node.eqElectronConcentration, n0), 1e-14);
    EXPECT_LT(RelativeDifference(node.eqHoleConcentration, p0), 1e-14);
    EXPECT_GT(node.eqHoleConcentration, 0.0);
    EXPECT_GT(node.eqElectronConcentration, 0.0);
    EXPECT_NEAR(node.eqElectronConcentration * node.eqHoleConcentration / (ni * ni), 1.0, 1e-14);
    EXPECT_EQ(node.quantities.electronConcentration, node.eqElectronConcentration);
    EXPECT_EQ(node.quantities.holeConcentration0, node.eqHoleConcentration);
    // n0 = ni exp(psi/Vt) and p0 = ni exp(-psi/Vt) with n0 - p0 = N: psi = Vt asinh(N / 2 ni).
    EXPECT_NEAR(node.eqFermiLevel, node.thermalVoltage * std::asinh(N / (2.0 * ni)), 1e-14);
    if (N == 0.0) {
      EXPECT_EQ(node.eqFermiLevel, 0.0);
      EXPECT_NEAR(node.eqElectronConcentration / ni, 1.0, 1e-15);
    }
    // rho = 1 / (q (mu_n n0 + mu_p p0)) with the constant mobilities.
    EXPECT_LT(RelativeDifference(node.eqResistivity, 1.0 / (kElementaryCharge * (1200.0 * n0 + 450.0 * p0))),
              1e-14);
  }
}

// With narrowing the equilibrium gap is the fixed point Eg' = Eg - dEc(n0, p0) - dEv(n0, p0).
TEST(NodeState, EquilibriumNarrowingIsSelfConsistent) {
  for (const EquilibriumCase& c : kEquilibriumCases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup;  // default silicon: Schenk narrowing
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kQN, c.donors, c.acceptors).hasErrors);
    double dEc = 0.0;
    double dEv = 0.0;
    ASSERT_EQ(
        node.material->GetBandGapNarrowing(node.eqElectronConcentration, node.eqHoleConcentration, dEc, dEv),
        0);
    EXPECT_GT(dEc + dEv, 0.0);
    // The iteration stops at a change of 1e-5 of the gap.
    EXPECT_NEAR(node.eqBandGap, node.bandGap - dEc - dEv, 2e-5 * node.bandGap);
    double ni = 0.0;
    ASSERT_EQ(node.material->GetIntrinsicDensity(node.Nc, node.Nv, node.eqBandGap, ni), 0);
    EXPECT_LT(RelativeDifference(node.eqIntrinsicDensity, ni), 1e-3);
    EXPECT_GE(node.eqIntrinsicDensity, node.intrinsicDensity);
    EXPECT_NEAR(node.eqElectronConcentration * node.eqHoleConcentration /
                    (node.eqIntrinsicDensity * node.eqIntrinsicDensity),
                1.0, 1e-14);
    EXPECT_EQ(node.quantities.effectiveBandGap, node.eqBandGap);
  }
}

// Drift-diffusion equilibrium: Fermi-Dirac densities n = Nc F((psi - Eg/2)/Vt) and
// p = Nv F((-psi - Eg/2)/Vt) at the solved potential make the node neutral, and where they are
// not degenerate the potential is the Boltzmann one of the closed-form majority density.
TEST(NodeState, DriftDiffusionEquilibriumIsNeutralAndHasTheBoltzmannLimit) {
  for (const EquilibriumCase& c : kEquilibriumCases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup(kPlainSilicon);
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kDD, c.donors, c.acceptors).hasErrors);
    const CarrierQuantities& q = node.quantities;
    const double N = c.donors - c.acceptors;
    const double Vt = node.thermalVoltage;
    const double ni = node.eqIntrinsicDensity;
    EXPECT_EQ(q.electrostaticPotential, node.eqFermiLevel);
    // The search stops within 1e-4 ni of neutrality.
    EXPECT_LE(std::fabs(q.holeConcentration - q.electronConcentration + N), 1e-4 * ni);
    double n0 = 0.0;
    double p0 = 0.0;
    ClosedFormEquilibrium(N, ni, n0, p0);
    const double Eg = node.bandGap;
    const bool nType = N >= 0.0;
    const double majority = nType ? n0 : p0;
    const double dos = nType ? node.Nc : node.Nv;
    const double sign = nType ? 1.0 : -1.0;
    // Boltzmann: n0 = Nc exp((psi - Eg/2)/Vt), p0 = Nv exp((-psi - Eg/2)/Vt).
    const double boltzmann = sign * (Eg / 2.0 + Vt * std::log(majority / dos));
    const double degeneracy = majority / dos;
    if (degeneracy < 1e-3) {
      // F(x) = exp(x) (1 - exp(x)/2^1.5 + ...): the potentials differ by about Vt N/(2.8 Nc).
      EXPECT_NEAR(node.eqFermiLevel, boltzmann, Vt * degeneracy + 1e-9);
      EXPECT_LT(RelativeDifference(q.electronConcentration * q.holeConcentration, ni * ni),
                2.0 * degeneracy + 1e-6);
    } else {
      // Degenerate: the Fermi-Dirac integral falls below the exponential, so the same density
      // needs the Fermi level further into the band.
      EXPECT_GT(sign * (node.eqFermiLevel - boltzmann), 0.1 * Vt);
      EXPECT_LT(q.electronConcentration * q.holeConcentration, ni * ni);
    }
  }
}

struct InjectionCase {
  double donors;
  double acceptors;
  double splitting;  // V
};

// Quasi-neutral injection: np = ni^2 exp(u/Vt) and equal excess densities, dn the positive root
// of (n0 + dn)(p0 + dn) = ni^2 exp(u/Vt).
TEST(NodeState, QuasiNeutralInjectionAgainstClosedForm) {
  const InjectionCase cases[] = {
      {0.0, 1e16, 0.0},  {0.0, 1e16, 1e-4}, {0.0, 1e16, -1e-3}, {0.0, 1e16, 0.3},
      {0.0, 1e16, 0.65}, {1e15, 0.0, 2e-4}, {1e15, 0.0, 0.5},   {1e15, 0.0, 0.75},
      {1e19, 0.0, 1e-3}, {1e19, 0.0, 0.6},  {0.0, 0.0, 0.01},   {0.0, 0.0, 0.4},
  };
  for (const InjectionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.donors) + " " + std::to_string(c.acceptors) + " u " +
                 std::to_string(c.splitting));
    NodeSetup setup(kPlainSilicon);
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kQN, c.donors, c.acceptors).hasErrors);
    // Only the splitting counts.
    node.quantities.qfpElectron = 0.1 + c.splitting;
    node.quantities.qfpHole = 0.1;
    ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
    const CarrierQuantities& q = node.quantities;
    const double ni = q.effectiveIntrinsicDensity;
    const double x = c.splitting / node.thermalVoltage;
    EXPECT_LT(RelativeDifference(q.npProduct, ni * ni * std::exp(x)), 1e-13);
    EXPECT_LT(RelativeDifference(q.electronConcentration * q.holeConcentration, ni * ni * std::exp(x)),
              1e-12);
    const double n0 = q.electronConcentration0;
    const double p0 = q.holeConcentration0;
    EXPECT_EQ(q.electronConcentration, n0 + q.deltan);
    EXPECT_EQ(q.holeConcentration, p0 + q.deltan);
    // The quadratic, as dn (n0 + p0 + dn) = ni^2 (exp(x) - 1): exact also at low injection.
    const double product = ni * ni * std::expm1(x);
    EXPECT_NEAR(q.deltan * (n0 + p0 + q.deltan), product, 1e-12 * (std::fabs(product) + ni * ni));
    const double s = n0 + p0;
    const double closedForm = (-s + std::sqrt(s * s + 4.0 * ni * ni * std::expm1(x))) / 2.0;
    // The textbook form loses digits where sqrt and s agree; compare it where it keeps them.
    if (closedForm > 1e-6 * s) {
      EXPECT_LT(RelativeDifference(q.deltan, closedForm), 1e-9);
    }
    // The potential follows from the majority carrier: n = ni exp((qfpElectron + psi)/Vt).
    const bool electronsMajority = q.electronConcentration > q.holeConcentration;
    const double fromDensity =
        electronsMajority ? node.thermalVoltage * std::log(q.electronConcentration / ni) - q.qfpElectron
                          : -node.thermalVoltage * std::log(q.holeConcentration / ni) - q.qfpHole;
    EXPECT_NEAR(q.electrostaticPotential, fromDensity, 1e-14);
    EXPECT_NEAR(q.conductionBandEdge - q.valenceBandEdge, q.effectiveBandGap, 1e-14);
  }
}

// A bulk mesh evaluates one node state for node after node: equal quasi-Fermi levels give no
// excess whatever was evaluated before (the equilibrium densities come from the present ni).
TEST(NodeState, EqualQuasiFermiLevelsGiveNoExcessAfterAnInjectedNode) {
  for (const bool tables : {false, true}) {
    SCOPED_TRACE(tables ? "splitting tables" : "gap solve");
    NodeSetup setup;  // Schenk narrowing depends on the injection
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kQN, 0.0, 1e16).hasErrors);
    node.useBGNTables = tables;
    node.useMobilityTables = tables;
    node.quantities.qfpElectron = 0.8;
    ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
    const double injectedNi = node.quantities.effectiveIntrinsicDensity;
    node.quantities.qfpElectron = 0.0;
    ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
    const CarrierQuantities& q = node.quantities;
    ASSERT_GT(injectedNi, 1.01 * q.effectiveIntrinsicDensity);  // the narrowing did change
    const double minority = q.effectiveIntrinsicDensity * q.effectiveIntrinsicDensity / 1e16;
    EXPECT_LE(std::fabs(q.deltan), 1e-9 * minority);
    EXPECT_NEAR(q.electronConcentration / q.electronConcentration0, 1.0, 1e-12);
    EXPECT_NEAR(q.holeConcentration / q.holeConcentration0, 1.0, 1e-15);
  }
}

// Without tables the gap solve ends at the fixed point of the narrowing of its own densities.
TEST(NodeState, GapSolveIsSelfConsistent) {
  for (const double splitting : {0.0, 0.4, 0.65, 0.8}) {
    SCOPED_TRACE(splitting);
    NodeSetup setup;
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kQN, 1e15, 0.0).hasErrors);
    node.quantities.qfpElectron = splitting;
    const ErrorClass status = node.UpdateCarrierStatistics();
    ASSERT_FALSE(status.hasErrors);
    EXPECT_FALSE(status.hasWarnings) << (status.warnings.empty() ? "" : status.warnings[0]);
    const CarrierQuantities& q = node.quantities;
    double dEc = 0.0;
    double dEv = 0.0;
    ASSERT_EQ(node.material->GetBandGapNarrowing(q.electronConcentration, q.holeConcentration, dEc, dEv), 0);
    // The solve stops at 1e-7 on ln(G/x).
    EXPECT_NEAR(q.effectiveBandGap, node.bandGap - dEc - dEv, 1e-6);
    double ni = 0.0;
    ASSERT_EQ(node.material->GetIntrinsicDensity(node.Nc, node.Nv, q.effectiveBandGap, ni), 0);
    EXPECT_LT(RelativeDifference(q.effectiveIntrinsicDensity, ni), 1e-5);
  }
}

// A Newton step of a failed linear solve can ask for a splitting far above the gap, where the
// narrowing runs away and the gap solve fails. The node state is shared by all nodes of a mesh:
// the failure must leave no trace in the next evaluation at a physical splitting, with the gap
// solve and with the splitting tables alike.
TEST(NodeState, FailedGapSolveLeavesNoTraceInTheNextEvaluation) {
  for (const bool tables : {false, true}) {
    SCOPED_TRACE(tables ? "splitting tables" : "gap solve");
    NodeSetup setup;  // Schenk narrowing
    NodeState fresh;
    NodeState node;
    ASSERT_FALSE(setup.Make(fresh, kQN, 0.0, 1.5e16).hasErrors);
    ASSERT_FALSE(setup.Make(node, kQN, 0.0, 1.5e16).hasErrors);
    for (NodeState* state : {&fresh, &node}) {
      state->useBGNTables = tables;
      state->useMobilityTables = tables;
    }
    fresh.quantities.qfpElectron = 0.68;
    ASSERT_FALSE(fresh.UpdateCarrierStatistics().hasErrors);
    // Up through the runaway, where the narrowing raises the densities without end (from about
    // 1.1 V), as the trial points of a broken Newton step go.
    int failures = 0;
    for (double splitting = 0.6; splitting < 1.5; splitting += 0.05) {
      node.quantities.qfpElectron = splitting;
      const ErrorClass failed = node.UpdateCarrierStatistics();
      if (!failed.hasErrors) continue;
      ++failures;
      EXPECT_EQ(failed.errors[0], "error solving carrier statistics (try switching off BGN)");
    }
    EXPECT_GT(failures, 0);
    node.quantities.qfpElectron = 0.68;
    const ErrorClass status = node.UpdateCarrierStatistics();
    ASSERT_FALSE(status.hasErrors) << status.errors[0];
    EXPECT_LT(
        RelativeDifference(node.quantities.electronConcentration, fresh.quantities.electronConcentration),
        1e-4);
    EXPECT_LT(RelativeDifference(node.quantities.effectiveBandGap, fresh.quantities.effectiveBandGap), 1e-6);
  }
}

// The densities of a node are a function of its unknowns alone: evaluated at the same unknowns
// after a far-away evaluation, after a near one or from a fresh node, a degenerate emitter node
// with Schenk's narrowing (which depends on n and p) gives the same densities and narrowing to
// rounding. A gap search that stops at its tolerances leaves them depending on where it started,
// and the electrical solver's line search then stalls on that noise.
TEST(NodeState, NarrowedDensitiesDoNotDependOnTheNodesHistory) {
  struct Case {
    const char* why;
    double donors, acceptors, qfpElectron, qfpHole, psi;
  };
  const Case cases[] = {
      {"degenerate n+ emitter", 1e20, 0.0, 0.35, 0.3, 0.62},
      {"degenerate p+ layer", 0.0, 3e19, 0.2, 0.25, -0.55},
      {"moderately doped base under injection", 0.0, 1e16, 0.33, -0.31, -0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup;  // Schenk narrowing
    NodeState fresh, far, near;
    for (NodeState* node : {&fresh, &far, &near})
      ASSERT_FALSE(setup.Make(*node, kDD, c.donors, c.acceptors).hasErrors);
    const auto evaluate = [&c](NodeState& node, double shift) {
      node.quantities.qfpElectron = c.qfpElectron + shift;
      node.quantities.qfpHole = c.qfpHole - shift;
      node.quantities.electrostaticPotential = c.psi + 0.5 * shift;
      return node.UpdateCarrierStatistics();
    };
    ASSERT_FALSE(evaluate(far, 0.15).hasErrors);
    ASSERT_FALSE(evaluate(near, 1e-6).hasErrors);
    for (NodeState* node : {&fresh, &far, &near}) ASSERT_FALSE(evaluate(*node, 0.0).hasErrors);
    for (const NodeState* node : {&far, &near}) {
      const CarrierQuantities& q = node->quantities;
      const CarrierQuantities& r = fresh.quantities;
      EXPECT_LT(RelativeDifference(q.electronConcentration, r.electronConcentration), 1e-13);
      EXPECT_LT(RelativeDifference(q.holeConcentration, r.holeConcentration), 1e-13);
      EXPECT_NEAR(q.conductionBandNarrowing, r.conductionBandNarrowing, 5e-15);
      EXPECT_NEAR(q.valenceBandNarrowing, r.valenceBandNarrowing, 5e-15);
    }
    // And the narrowing reproduces itself at those densities.
    double conduction = 0.0, valence = 0.0;
    fresh.material->GetBandGapNarrowing(fresh.quantities.electronConcentration,
                                        fresh.quantities.holeConcentration, conduction, valence);
    EXPECT_NEAR(fresh.quantities.conductionBandNarrowing, conduction, 5e-15);
    EXPECT_NEAR(fresh.quantities.valenceBandNarrowing, valence, 5e-15);
  }
}

TEST(NodeState, NarrowingThatIsNotANumberIsReported) {
  NodeSetup setup;
  NodeState node;
  ASSERT_FALSE(setup.Make(node, kQN, 0.0, 1e16).hasErrors);
  node.quantities.qfpElectron = std::numeric_limits<double>::quiet_NaN();
  const ErrorClass status = node.UpdateCarrierStatistics();
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "error solving carrier statistics (try switching off BGN)");
}

TEST(NodeState, EquilibriumIterationThatDoesNotSettleEndsWithAWarning) {
  NodeSetup setup;
  NodeState node;
  UseConstantMaterial(node, setup, kQN, true);
  node.ionizedDonors = 1e16;
  const ErrorClass status = node.UpdateEquilibrium();
  EXPECT_FALSE(status.hasErrors);
  ASSERT_EQ(status.nWarnings, 1);
  EXPECT_EQ(status.warnings[0].rfind("equilibrium band-gap narrowing did not converge in 100 passes", 0), 0u)
      << status.warnings[0];
}

// Drift-diffusion excess: that of the minority carrier, never below 0.
TEST(NodeState, DriftDiffusionExcessIsThatOfTheMinorityCarrier) {
  struct Case {
    const char* why;
    double donors;
    double acceptors;
    double qfpElectron;
    double qfpHole;
  };
  const Case cases[] = {
      {"p-type, electrons injected", 0.0, 1e16, 0.2, 0.0},
      {"p-type, electrons extracted: floored at 0", 0.0, 1e16, -0.1, 0.0},
      {"n-type, holes injected", 1e16, 0.0, 0.0, -0.2},
      {"n-type, holes extracted: floored at 0", 1e16, 0.0, 0.0, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup(kPlainSilicon);
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kDD, c.donors, c.acceptors).hasErrors);
    node.quantities.qfpElectron = c.qfpElectron;
    node.quantities.qfpHole = c.qfpHole;
    ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
    const CarrierQuantities& q = node.quantities;
    const double excess = c.acceptors > 0.0 ? q.electronConcentration - q.electronConcentration0
                                            : q.holeConcentration - q.holeConcentration0;
    EXPECT_EQ(q.deltan, std::max(excess, 0.0));
    if (c.qfpElectron - c.qfpHole > 0.0) {
      // At the equilibrium potential the minority density grows by exp(u/Vt), up to the
      // degeneracy of the majority band and the neutrality of the equilibrium search.
      const double minority = std::min(q.electronConcentration0, q.holeConcentration0);
      EXPECT_NEAR(q.deltan / (minority * std::expm1((c.qfpElectron - c.qfpHole) / node.thermalVoltage)), 1.0,
                  1e-3);
    }
  }
}

// Ions follow Boltzmann statistics in the potential, n_an = N0an exp((pAnion + psi)/Vt) and
// n_cat = N0cat exp(-(pCation + psi)/Vt), kept at 1 cm-3 at least; fixed ions keep their
// densities; their backgrounds count as charge.
TEST(NodeState, IonDensities) {
  struct Case {
    const char* why;
    bool mobile;
    bool fixed;
    bool mobileCations;
    double pAnion;
  };
  const Case cases[] = {
      {"both species mobile", true, false, true, 0.03},
      {"immobile cations keep the background", true, false, false, 0.03},
      {"anions far below their reference: at least 1 cm-3", true, false, true, -2.0},
      {"fixed ions keep their densities", false, true, true, 0.03},
      {"no ions", false, false, true, 0.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup;
    NodeState node;
    UseConstantMaterial(node, setup, kDD);
    node.material->mobileCations = c.mobileCations;
    node.fixedIonization = true;
    node.ionizedAcceptors = 1e15;
    node.mobileIons = c.mobile;
    node.fixedIons = c.fixed;
    node.N0Anion = 3e16;
    node.N0Cation = 1e16;
    node.anionBackground = 2.5e16;
    node.cationBackground = 1.5e16;
    ASSERT_FALSE(node.UpdateEquilibrium().hasErrors);
    EXPECT_EQ(node.netDoping, c.mobile || c.fixed ? -1e15 + 1.5e16 - 2.5e16 : -1e15);
    CarrierQuantities& q = node.quantities;
    q.anionConcentration = 123.0;
    q.cationConcentration = 456.0;
    q.pAnion = c.pAnion;
    q.pCation = -0.05;
    ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
    const double psi = q.electrostaticPotential;
    const double Vt = node.thermalVoltage;
    if (c.mobile) {
      EXPECT_NEAR(q.anionConcentration, std::max(3e16 * std::exp((c.pAnion + psi) / Vt), 1.0), 1e-12 * 3e16);
      const double cations = c.mobileCations ? 1e16 * std::exp((0.05 - psi) / Vt) : 1.5e16;
      EXPECT_NEAR(q.cationConcentration, cations, 1e-12 * cations);
    } else if (c.fixed) {
      EXPECT_EQ(q.anionConcentration, 123.0);
      EXPECT_EQ(q.cationConcentration, 456.0);
    } else {
      EXPECT_EQ(q.anionConcentration, 0.0);
      EXPECT_EQ(q.cationConcentration, 0.0);
    }
  }
}

// The trap unknown is Vt ln(1 + f): the trapped density is Nt (exp(u/Vt) - 1) = Nt f, of the
// trapping record (at least 1 cm-3) or of the node's own density of the trapping defect.
TEST(NodeState, TrappedDensities) {
  for (const double f : {0.0, 1e-9, 0.3}) {
    for (const bool defect : {false, true}) {
      SCOPED_TRACE(std::string(defect ? "defect " : "trapping ") + std::to_string(f));
      NodeSetup setup(kPlainSilicon);
      setup.trapping.enable = !defect;
      setup.trapping.Ntrap = 2e15;
      if (defect) {
        setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
        setup.recombination.defects.resize(2);
        setup.recombination.defects[1].type = SrhDefectSettings::kSigmaEtNtGeneral;
        setup.recombination.defects[1].Nt = 1e13;
        setup.recombination.hasGeneralDefect = true;
        setup.recombination.generalDefectIndex = 1;
      }
      NodeState node;
      ASSERT_FALSE(setup.Make(node, kDD, 0.0, 1e16).hasErrors);
      // A depth profile writes the node's own density of the defect.
      if (defect) node.recombination.defectDensities[1] = 4e12;
      node.quantities.trapPotential = node.thermalVoltage * std::log1p(f);
      ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
      const double expected = defect ? 4e12 * f : std::max(2e15 * f, 1.0);
      EXPECT_NEAR(node.quantities.trappedElectronDensity, expected, 1e-12 * expected + 1e-300);
    }
  }
}

std::vector<double> Rounded(const std::vector<double>& values) {
  std::vector<double> rounded;
  for (const double v : values) rounded.push_back(std::round(v * 100.0) / 100.0);
  return rounded;
}

// Every point of the 0.01 V grid from `first` to `last`.
std::vector<double> Grid(double first, double last) {
  std::vector<double> points;
  for (long k = std::lround(first * 100.0); k <= std::lround(last * 100.0); ++k) points.push_back(k / 100.0);
  return points;
}

// The bulk tabulates narrowing and mobilities over the splitting on a 0.01 V grid and solves the
// gap only for new samples; a splitting beyond the table fills the grid up to it, so the table
// never interpolates across a gap (whose interpolation would depend on where the solver went).
TEST(NodeState, SplittingTablesGrowOnlyWhereTheSplittingLeavesThem) {
  NodeSetup setup;
  NodeState node;
  ASSERT_FALSE(setup.Make(node, kQN, 0.0, 1e16).hasErrors);
  node.useBGNTables = true;
  node.useMobilityTables = true;
  struct Step {
    const char* why;
    double splitting;
    std::vector<double> samples;
  };
  const Step steps[] = {
      {"first evaluation: three samples around the splitting", 0.305, {0.29, 0.30, 0.31}},
      {"inside the range: none", 0.298, {0.29, 0.30, 0.31}},
      {"0.045 V above the last: the grid up to the first point not below", 0.355, Grid(0.29, 0.36)},
      {"below the first: the grid down to it", 0.254, Grid(0.25, 0.36)},
      {"on a grid point", 0.36, Grid(0.25, 0.36)},
      {"negative splitting", -0.012, Grid(-0.02, 0.36)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    node.quantities.qfpHole = -0.2;
    node.quantities.qfpElectron = -0.2 + step.splitting;
    ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
    EXPECT_EQ(node.quantities.qfpElectron, -0.2 + step.splitting);
    ASSERT_EQ(node.splittingSamples.size(), step.samples.size());
    EXPECT_EQ(Rounded(node.splittingSamples), step.samples);
    for (std::size_t k = 0; k < step.samples.size(); ++k)
      EXPECT_NEAR(node.splittingSamples[k], step.samples[k], 1e-15);
    EXPECT_EQ(node.conductionNarrowingSamples.size(), step.samples.size());
    EXPECT_EQ(node.holeMobilitySamples.size(), step.samples.size());
  }
  // A new equilibrium starts the tables again.
  ASSERT_FALSE(node.UpdateEquilibrium().hasErrors);
  node.quantities.qfpElectron = -0.2 + 0.501;
  ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
  EXPECT_EQ(Rounded(node.splittingSamples), (std::vector<double>{0.49, 0.50, 0.51}));
}

// Between the samples the tables interpolate what the gap solve gives, when the splitting moves
// on the way a sweep moves it (a jump fills the grid up to the new splitting).
TEST(NodeState, SplittingTablesAgreeWithTheGapSolve) {
  NodeSetup setup;  // Schenk narrowing, Schindler mobility
  NodeState tabulated;
  NodeState solved;
  ASSERT_FALSE(setup.Make(tabulated, kQN, 0.0, 1e16).hasErrors);
  ASSERT_FALSE(setup.Make(solved, kQN, 0.0, 1e16).hasErrors);
  tabulated.useBGNTables = true;
  tabulated.useMobilityTables = true;
  for (double splitting = -0.05; splitting < 0.8; splitting += 0.0037) {
    SCOPED_TRACE(splitting);
    for (NodeState* node : {&tabulated, &solved}) {
      node->quantities.qfpElectron = splitting;
      ASSERT_FALSE(node->UpdateCarrierStatistics().hasErrors);
      node->UpdateMobilities();
    }
    const CarrierQuantities& t = tabulated.quantities;
    const CarrierQuantities& s = solved.quantities;
    EXPECT_LT(RelativeDifference(t.effectiveIntrinsicDensity, s.effectiveIntrinsicDensity), 1e-4);
    EXPECT_LT(RelativeDifference(t.electronConcentration, s.electronConcentration), 1e-4);
    EXPECT_LT(RelativeDifference(t.holeConcentration, s.holeConcentration), 1e-4);
    EXPECT_LT(RelativeDifference(t.electronMobility, s.electronMobility), 1e-4);
    EXPECT_LT(RelativeDifference(t.holeMobility, s.holeMobility), 1e-4);
  }
}

// The fit reproduces n0 + dn and p0 + dn and reports the gap and ni of that injection.
TEST(NodeState, QuasiFermiLevelsFromDensitiesRoundTrip) {
  for (const std::int32_t model : {kQN, kDD}) {
    for (const double dn : {1e10, 1e15, 1e18}) {
      SCOPED_TRACE(std::string(model == kQN ? "quasi-neutral " : "drift-diffusion ") + std::to_string(dn));
      NodeSetup setup;
      NodeState node;
      // Straight after the equilibrium, before any evaluation.
      ASSERT_FALSE(setup.Make(node, model, 0.0, 1e16).hasErrors);
      const double n0 = node.quantities.electronConcentration0;
      const double p0 = node.quantities.holeConcentration0;
      const ErrorClass status = node.SetQuasiFermiLevelsFromDensities(dn);
      ASSERT_FALSE(status.hasErrors) << status.errors[0];
      EXPECT_FALSE(status.hasWarnings) << status.warnings[0];
      const CarrierQuantities& q = node.quantities;
      EXPECT_EQ(node.targetDeltan, dn);
      EXPECT_EQ(node.targetElectronConcentration, n0 + dn);
      // The fit stops with both ratios within about 1e-4 of 1.
      EXPECT_LT(RelativeDifference(q.electronConcentration, n0 + dn), 1e-4);
      EXPECT_LT(RelativeDifference(q.holeConcentration, p0 + dn), 1e-4);
      double dEc = 0.0;
      double dEv = 0.0;
      ASSERT_EQ(node.material->GetBandGapNarrowing(q.electronConcentration, q.holeConcentration, dEc, dEv),
                0);
      EXPECT_NEAR(q.effectiveBandGap, node.bandGap - dEc - dEv, 1e-12);
      double ni = 0.0;
      ASSERT_EQ(node.material->GetIntrinsicDensity(node.Nc, node.Nv, q.effectiveBandGap, ni), 0);
      EXPECT_LT(RelativeDifference(q.effectiveIntrinsicDensity, ni), 1e-12);
    }
  }
}

TEST(NodeState, QuasiFermiLevelsOfANegativeDensityAreRefused) {
  NodeSetup setup(kPlainSilicon);
  NodeState node;
  ASSERT_FALSE(setup.Make(node, kQN, 0.0, 1e16).hasErrors);
  const ErrorClass status = node.SetQuasiFermiLevelsFromDensities(-2e16);
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0],
            "excess carrier density -2e+16 cm-3 leaves no positive electron and hole density");
}

// Single-type doping keeps the conduction type, puts 1 cm-3 of the other dopant and returns the
// equilibrium resistivity 1 / (q (mu_n n0 + mu_p p0)).
TEST(NodeState, SetDopingGivesTheEquilibriumResistivity) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    double donors;
    double acceptors;
    double doping;
  };
  const Case cases[] = {
      {"p-type stays p-type", kPlainSilicon, 0.0, 1e16, 3e15},
      {"n-type", kPlainSilicon, 1e15, 0.0, 2e18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup(c.lines);
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kQN, c.donors, c.acceptors).hasErrors);
    const bool pType = c.acceptors > c.donors;
    double resistivity = 0.0;
    ASSERT_FALSE(node.SetDoping(c.doping, resistivity).hasErrors);
    EXPECT_EQ(node.pType, pType ? 1 : 0);
    EXPECT_EQ(node.acceptors, pType ? c.doping : 1.0);
    EXPECT_EQ(node.donors, pType ? 1.0 : c.doping);
    EXPECT_EQ(node.ionizedAcceptors, node.acceptors);
    double n0 = 0.0;
    double p0 = 0.0;
    ClosedFormEquilibrium(node.donors - node.acceptors, node.eqIntrinsicDensity, n0, p0);
    const double expected = 1.0 / (kElementaryCharge * (1200.0 * n0 + 450.0 * p0));
    EXPECT_LT(RelativeDifference(resistivity, expected), 1e-12);
    EXPECT_LT(RelativeDifference(node.eqResistivity, expected), 1e-12);
  }
}

// Published Klaassen mobilities at 300 K: 1e15 cm-3 of phosphorus gives about 4.58 ohm cm.
TEST(NodeState, SetDopingWithKlaassenMobilityMatchesThePublishedResistivity) {
  NodeSetup setup({"Material.Si.MobilityModel = 'Si-Klaassen1992';"});
  NodeState node;
  ASSERT_FALSE(setup.Make(node, kQN, 1e15, 0.0).hasErrors);
  double resistivity = 0.0;
  ASSERT_FALSE(node.SetDoping(1e15, resistivity).hasErrors);
  EXPECT_NEAR(resistivity, 4.58, 0.03);
}

}  // namespace
