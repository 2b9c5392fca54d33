// Every derivative a node state gives the solver against a central finite difference of its
// value: densities, mobilities, conductivities, recombination rates, capture rates, trap rate,
// ion and trap densities, by each unknown, over dopings, injections, both carrier models and the
// recombination models. The drift-diffusion derivatives use the non-degenerate forms, which
// differ from the Fermi-Dirac values by about the degeneracy n/Nc; the SRH derivative keeps its
// denominator fixed and has its own test.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "device/RecombinationSettings.h"
#include "device/SrhDefectSettings.h"
#include "model/NodeState.h"
#include "model/NodeStateFixture.h"

namespace {

constexpr std::int32_t kQN = NodeState::kQuasiNeutral;
constexpr std::int32_t kDD = NodeState::kDriftDiffusion;
constexpr std::size_t kNoRate = std::numeric_limits<std::size_t>::max();

// A quantity of the node and where its derivative by an unknown is kept.
struct Output {
  const char* name;
  double CarrierQuantities::*carrier;
  double RecombinationQuantities::*rate;  // used when carrier is null; both null: trapRate
};

const Output kOutputs[] = {
    {"n", &CarrierQuantities::electronConcentration, nullptr},
    {"p", &CarrierQuantities::holeConcentration, nullptr},
    {"deltan", &CarrierQuantities::deltan, nullptr},
    {"np", &CarrierQuantities::npProduct, nullptr},
    {"electron mobility", &CarrierQuantities::electronMobility, nullptr},
    {"hole mobility", &CarrierQuantities::holeMobility, nullptr},
    {"electron conductivity", &CarrierQuantities::electronConductivity, nullptr},
    {"hole conductivity", &CarrierQuantities::holeConductivity, nullptr},
    {"anion density", &CarrierQuantities::anionConcentration, nullptr},
    {"cation density", &CarrierQuantities::cationConcentration, nullptr},
    {"anion conductivity", &CarrierQuantities::anionConductivity, nullptr},
    {"cation conductivity", &CarrierQuantities::cationConductivity, nullptr},
    {"trapped electrons", &CarrierQuantities::trappedElectronDensity, nullptr},
    {"total rate", nullptr, &RecombinationQuantities::total},
    {"electron capture", nullptr, &RecombinationQuantities::generalSrhElectron},
    {"hole capture", nullptr, &RecombinationQuantities::generalSrhHole},
    {"trap rate", nullptr, nullptr},
};

const char* const kUnknownNames[] = {"qfpElectron", "qfpHole", "potential",
                                     "pAnion",      "pCation", "trapPotential"};

double& Unknown(NodeState& node, std::size_t k) {
  CarrierQuantities& q = node.quantities;
  switch (k) {
    case NodeState::kByQfpElectron:
      return q.qfpElectron;
    case NodeState::kByQfpHole:
      return q.qfpHole;
    case NodeState::kByPotential:
      return q.electrostaticPotential;
    case NodeState::kByAnionPotential:
      return q.pAnion;
    case NodeState::kByCationPotential:
      return q.pCation;
    default:
      return q.trapPotential;
  }
}

// The rate records hold the carrier unknowns and the trap unknown; the rates do not depend on
// the ion potentials.
std::size_t RateIndex(std::size_t k) {
  switch (k) {
    case NodeState::kByQfpElectron:
      return NodeState::kRateByQfpElectron;
    case NodeState::kByQfpHole:
      return NodeState::kRateByQfpHole;
    case NodeState::kByPotential:
      return NodeState::kRateByPotential;
    case NodeState::kByTrapPotential:
      return NodeState::kRateByTrapPotential;
    default:
      return kNoRate;
  }
}

double Value(const NodeState& node, const Output& o) {
  if (o.carrier != nullptr) return node.quantities.*o.carrier;
  if (o.rate != nullptr) return node.recombination.*o.rate;
  return node.trapRate;
}

double Derivative(const NodeState& node, const Output& o, std::size_t k) {
  if (o.carrier != nullptr) return node.quantityDerivatives[k].*o.carrier;
  const std::size_t r = RateIndex(k);
  if (r == kNoRate) return 0.0;
  if (o.rate != nullptr) return node.recombinationDerivatives[r].*o.rate;
  return node.trapRateDerivatives[r];
}

// One evaluation as the solver runs it; the lifetime-curve case hands in the slope of its table.
void Evaluate(NodeState& node, bool derivatives, bool curveSlope) {
  node.computeDerivatives = derivatives;
  ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
  if (curveSlope) node.lifetimeSlope = node.lifetimeTable.EvaluateDerivative(node.quantities.deltan);
  node.UpdateMobilities();
  node.UpdateRecombination();
}

struct DerivativeCase {
  const char* why;
  std::int32_t model;
  double donors;
  double acceptors;
  double amount;  // splitting in V (quasi-neutral) or excess density in cm-3 (drift-diffusion)
  std::vector<std::string> lines;
  std::function<void(NodeSetup&, NodeState&)> configure;
  bool tables = false;
  bool curveSlope = false;
  bool ions = false;  // the constant material with mobile ions in place of silicon
};

void FixedAndIntrinsic(NodeSetup& setup, NodeState&) {
  setup.recombination.type = RecombinationSettings::kIntrinsicPlusFixedLifetime;
  setup.recombination.fixedLifetime = 3e-4;
}

void Intrinsic(NodeSetup& setup, NodeState&) { setup.recombination.type = RecombinationSettings::kIntrinsic; }

void TwoLifetimes(NodeSetup& setup, NodeState& node) {
  setup.recombination.type = RecombinationSettings::kLifetimeFile;
  node.lifetimeMode = 2;
  node.lifetimeN = 4e-5;
  node.lifetimeP = 9e-4;
}

void LifetimeCurve(NodeSetup& setup, NodeState&) {
  setup.recombination.type = RecombinationSettings::kLifetimeCurve;
  setup.recombination.lifetimeCurve.x = {1e11, 1e13, 1e15, 1e16, 1e17};
  setup.recombination.lifetimeCurve.y = {3e-3, 2e-3, 6e-4, 1e-4, 2e-5};
}

SrhDefectSettings GeneralDefect() {
  SrhDefectSettings defect;
  defect.type = SrhDefectSettings::kSigmaEtNtGeneral;
  defect.Nt = 3e12;
  defect.sigman = 2e-14;
  defect.sigmap = 5e-16;
  defect.vth = 1e7;
  defect.Et_Ei = 0.12;
  return defect;
}

void GeneralDefectAndTraps(NodeSetup& setup, NodeState& node) {
  setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
  setup.recombination.defects = {GeneralDefect()};
  setup.recombination.hasGeneralDefect = true;
  node.quantities.trapPotential = node.thermalVoltage * std::log1p(0.4);
}

void TrappingModel(NodeSetup& setup, NodeState& node) {
  setup.recombination.type = RecombinationSettings::kIntrinsic;
  // Away from the floor of 1 cm-3, where the trapped density has no derivative.
  node.quantities.trapPotential = node.thermalVoltage * std::log1p(0.3);
  setup.trapping.enable = true;
  setup.trapping.Ntrap = 2e15;
  setup.trapping.Rpop = 4e-10;
  setup.trapping.Rdep = 1e-9;
}

// Central differences with a step of 1e-5 V: truncation (h/Vt)^2/6 ~ 3e-8, rounding ~ 1e-12.
constexpr double kStep = 1e-5;  // V

TEST(NodeStateDerivatives, EveryDerivativeAgainstACentralDifference) {
  // Without tables the mobilities' dependence on the densities stays out of the Jacobian: the
  // cases without tables take constant mobilities.
  const std::vector<std::string> bgnOff = {"Material.Si.BGNModel = 'off';"};
  std::vector<std::string> altermatt = kPlainSilicon;
  altermatt.push_back("Material.Si.AugerModel = 'Si-Altermatt2011';");
  std::vector<std::string> sinton = kPlainSilicon;
  sinton.push_back("Material.Si.AugerModel = 'Si-Sinton1987';");
  const DerivativeCase cases[] = {
      {"quasi-neutral p-type, fixed lifetime and Richter Auger", kQN, 0.0, 1e16, 0.3, kPlainSilicon,
       FixedAndIntrinsic},
      {"quasi-neutral n-type, high injection", kQN, 1e15, 0.0, 0.68, kPlainSilicon, FixedAndIntrinsic},
      {"quasi-neutral below equilibrium", kQN, 0.0, 1e16, -0.02, kPlainSilicon, FixedAndIntrinsic},
      {"quasi-neutral, Schindler mobility from the splitting tables", kQN, 0.0, 1e16, 0.455, bgnOff,
       FixedAndIntrinsic, true},
      {"quasi-neutral, tables at high injection", kQN, 2e15, 0.0, 0.705, bgnOff, Intrinsic, true},
      {"quasi-neutral, Altermatt Auger", kQN, 0.0, 1e16, 0.5, altermatt, Intrinsic},
      {"quasi-neutral, Sinton Auger", kQN, 1e16, 0.0, 0.55, sinton, Intrinsic},
      {"quasi-neutral, lifetime file with two lifetimes", kQN, 0.0, 1e16, 0.4, kPlainSilicon, TwoLifetimes},
      {"quasi-neutral, lifetime curve with its slope", kQN, 0.0, 1e16, 0.62, kPlainSilicon, LifetimeCurve,
       false, true},
      {"drift-diffusion p-type, fixed lifetime and Auger", kDD, 0.0, 1e16, 1e12, kPlainSilicon,
       FixedAndIntrinsic},
      {"drift-diffusion n-type", kDD, 1e15, 0.0, 1e13, kPlainSilicon, FixedAndIntrinsic},
      {"drift-diffusion, moderate injection", kDD, 0.0, 5e15, 1e14, kPlainSilicon, FixedAndIntrinsic},
      {"drift-diffusion, lifetime file with two lifetimes", kDD, 1e15, 0.0, 3e13, kPlainSilicon,
       TwoLifetimes},
      {"drift-diffusion, general defect", kDD, 0.0, 1e16, 1e13, kPlainSilicon, GeneralDefectAndTraps},
      {"drift-diffusion, trapping model", kDD, 0.0, 1e16, 1e13, kPlainSilicon, TrappingModel},
      {"drift-diffusion, mobile ions", kDD, 0.0, 1e15, 0.0, {}, Intrinsic, false, false, true},
  };
  for (const DerivativeCase& c : cases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup(c.lines);
    NodeState node;
    node.temperature = 300.0;
    node.thermalVoltage = ThermalVoltage(300.0);
    c.configure(setup, node);
    if (c.ions) {
      ASSERT_FALSE(MakeIonNode(node, setup, c.acceptors, 3e16, 1e16).hasErrors);
      node.quantities.qfpElectron = 0.12;
      node.quantities.qfpHole = -0.08;
      node.quantities.pAnion = 0.03;
      node.quantities.pCation = -0.05;
    } else {
      ASSERT_FALSE(setup.Make(node, c.model, c.donors, c.acceptors).hasErrors);
      node.useBGNTables = c.tables;
      node.useMobilityTables = c.tables;
      if (c.model == kQN) {
        node.quantities.qfpElectron = c.amount;
      } else {
        ASSERT_FALSE(node.SetQuasiFermiLevelsFromDensities(c.amount).hasErrors);
      }
    }
    Evaluate(node, false, c.curveSlope);

    std::array<double, 6> saved;
    for (std::size_t k = 0; k < 6; ++k) saved[k] = Unknown(node, k);
    const auto restore = [&]() {
      for (std::size_t k = 0; k < 6; ++k) Unknown(node, k) = saved[k];
    };
    const std::size_t unknowns = c.model == kQN ? 3 : 6;
    std::vector<std::array<double, std::size(kOutputs)>> differences(unknowns);
    for (std::size_t k = 0; k < unknowns; ++k) {
      std::array<double, std::size(kOutputs)> up;
      std::array<double, std::size(kOutputs)> down;
      for (const double sign : {1.0, -1.0}) {
        restore();
        Unknown(node, k) += sign * kStep;
        Evaluate(node, false, c.curveSlope);
        for (std::size_t o = 0; o < std::size(kOutputs); ++o)
          (sign > 0.0 ? up : down)[o] = Value(node, kOutputs[o]);
      }
      for (std::size_t o = 0; o < std::size(kOutputs); ++o)
        differences[k][o] = (up[o] - down[o]) / (2.0 * kStep);
    }
    restore();
    Evaluate(node, true, c.curveSlope);

    const double Vt = node.thermalVoltage;
    // The non-degenerate drift-diffusion derivatives are off by about the degeneracy.
    const CarrierQuantities& q = node.quantities;
    const double degeneracy =
        c.model == kDD ? std::max(q.electronConcentration / node.Nc, q.holeConcentration / node.Nv) : 0.0;
    const double tolerance = 1e-6 + 2.0 * degeneracy;
    for (std::size_t k = 0; k < unknowns; ++k) {
      for (std::size_t o = 0; o < std::size(kOutputs); ++o) {
        const Output& output = kOutputs[o];
        SCOPED_TRACE(std::string(output.name) + " by " + kUnknownNames[k]);
        const double analytic = Derivative(node, output, k);
        const double difference = differences[k][o];
        // A derivative that vanishes is judged against the change the value would show over Vt.
        const double bound = tolerance * (std::max(std::fabs(analytic), std::fabs(difference)) +
                                          std::fabs(Value(node, output)) / Vt);
        EXPECT_NEAR(analytic, difference, bound) << "value " << Value(node, output);
      }
    }
  }
}

// SRH keeps its denominator out of the Jacobian: d_k R = d_k(np) / (tau_p (n + n1) + tau_n (p + p1)).
TEST(NodeStateDerivatives, SrhDerivativeKeepsTheDenominatorFixed) {
  for (const std::int32_t model : {kQN, kDD}) {
    SCOPED_TRACE(model == kQN ? "quasi-neutral" : "drift-diffusion");
    NodeSetup setup(kPlainSilicon);
    setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
    SrhDefectSettings defect;
    defect.type = SrhDefectSettings::kTauEt;
    defect.taun = 1e-5;
    defect.taup = 4e-5;
    defect.Et_Ei = -0.1;
    setup.recombination.defects = {defect};
    NodeState node;
    ASSERT_FALSE(setup.Make(node, model, 0.0, 1e16).hasErrors);
    if (model == kQN) {
      node.quantities.qfpElectron = 0.5;
    } else {
      ASSERT_FALSE(node.SetQuasiFermiLevelsFromDensities(1e13).hasErrors);
    }
    // The intrinsic part's derivative alone, from a node without the defect.
    NodeState intrinsicOnly = node;
    RecombinationSettings intrinsic = setup.recombination;
    intrinsic.type = RecombinationSettings::kIntrinsic;
    intrinsicOnly.recombinationSettings = &intrinsic;
    for (NodeState* n : {&node, &intrinsicOnly}) Evaluate(*n, true, false);
    const CarrierQuantities& q = node.quantities;
    const double ni = q.effectiveIntrinsicDensity;
    const double denominator = 4e-5 * (q.electronConcentration + ni * std::exp(-0.1 / node.thermalVoltage)) +
                               1e-5 * (q.holeConcentration + ni * std::exp(0.1 / node.thermalVoltage));
    for (std::size_t k = 0; k < (model == kQN ? 2u : 3u); ++k) {
      SCOPED_TRACE(kUnknownNames[k]);
      const double srh =
          node.recombinationDerivatives[k].total - intrinsicOnly.recombinationDerivatives[k].total;
      const double expected = node.quantityDerivatives[k].npProduct / denominator;
      EXPECT_NEAR(srh, expected,
                  1e-12 * (std::fabs(expected) + q.npProduct / node.thermalVoltage / denominator));
    }
  }
}

}  // namespace
