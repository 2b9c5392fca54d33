// Node mobilities, conductivities and recombination: each recombination model against its
// formula (SRH with n1 and p1, its low-injection limit dn/tau_n, the defect parameterisations,
// the general defect's capture rates against the physical forms, the lifetime models and the
// trapping rate), evaluated on nodes whose densities the carrier statistics gave.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/RecombinationSettings.h"
#include "device/SrhDefectSettings.h"
#include "model/NodeState.h"
#include "model/NodeStateFixture.h"

namespace {

constexpr std::int32_t kQN = NodeState::kQuasiNeutral;
constexpr std::int32_t kDD = NodeState::kDriftDiffusion;

double RelativeDifference(double value, double expected) { return std::fabs(value / expected - 1.0); }

// A cross-section defect: tau_n = 1 / (vth sigman Nt) = 1e-5 s, tau_p = 1e-4 s at Nt = 1e12.
SrhDefectSettings CrossSectionDefect(double Et, std::int32_t type = SrhDefectSettings::kSigmaEtNt) {
  SrhDefectSettings defect;
  defect.type = type;
  defect.Nt = 1e12;
  defect.sigman = 1e-14;
  defect.sigmap = 1e-15;
  defect.vth = 1e7;
  defect.Et_Ei = Et;
  return defect;
}

// Sets the node to the splitting u (quasi-neutral) or to the excess density dn (drift-diffusion)
// and evaluates it.
void Inject(NodeState& node, double amount) {
  if (node.carrierModel == kQN) {
    node.quantities.qfpElectron = amount;
    ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
  } else {
    ASSERT_FALSE(node.SetQuasiFermiLevelsFromDensities(amount).hasErrors);
  }
  node.UpdateMobilities();
  node.UpdateRecombination();
}

// Radiative plus Auger rate of the node's material at the node's densities.
double IntrinsicRate(const NodeState& node) {
  const CarrierQuantities& q = node.quantities;
  double radiative = 0.0;
  double auger = 0.0;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
  node.material->GetRadiativeRecombination(q.electronConcentration, q.holeConcentration, q.deltan,
                                           q.effectiveIntrinsicDensity, q.electronConcentration0,
                                           q.holeConcentration0, radiative, a, b, c, d);
  node.material->GetAugerRecombination(q.electronConcentration, q.holeConcentration, q.deltan,
                                       q.effectiveIntrinsicDensity, q.electronConcentration0,
                                       q.holeConcentration0, auger, a, b, c, d);
  return radiative + auger;
}

// SRH of one level: (np - ni^2) / (tau_p (n + n1) + tau_n (p + p1)), n1 = ni exp(Et/Vt),
// p1 = ni exp(-Et/Vt).
double SrhRate(const NodeState& node, double tauN, double tauP, double Et) {
  const CarrierQuantities& q = node.quantities;
  const double ni = q.effectiveIntrinsicDensity;
  const double n1 = ni * std::exp(Et / node.thermalVoltage);
  const double p1 = ni * std::exp(-Et / node.thermalVoltage);
  return (q.electronConcentration * q.holeConcentration - ni * ni) /
         (tauP * (q.electronConcentration + n1) + tauN * (q.holeConcentration + p1));
}

struct ModelCase {
  const char* why;
  std::function<void(RecombinationSettings&, NodeState&)> configure;
  std::function<double(const NodeState&)> total;
  bool simplified;  // simplifiedSrh carries a rate
};

TEST(NodeStateRecombination, EachModelSumsItsChannels) {
  const auto fixed = [](RecombinationSettings& r, NodeState&) { r.fixedLifetime = 2e-4; };
  const auto oneDefect = [](RecombinationSettings& r, NodeState&) { r.defects = {CrossSectionDefect(0.1)}; };
  const auto fixedRate = [](const NodeState& n) { return n.quantities.deltan / 2e-4; };
  const auto defectRate = [](const NodeState& n) { return SrhRate(n, 1e-5, 1e-4, 0.1); };
  const ModelCase cases[] = {
      {"off", [](RecombinationSettings& r, NodeState&) { r.type = RecombinationSettings::kOff; },
       [](const NodeState&) { return 0.0; }, false},
      {"fixed lifetime",
       [&](RecombinationSettings& r, NodeState& n) {
         r.type = RecombinationSettings::kFixedLifetime;
         fixed(r, n);
       },
       fixedRate, true},
      {"intrinsic", [](RecombinationSettings& r, NodeState&) { r.type = RecombinationSettings::kIntrinsic; },
       IntrinsicRate, false},
      {"intrinsic plus SRH",
       [&](RecombinationSettings& r, NodeState& n) {
         r.type = RecombinationSettings::kIntrinsicPlusSrh;
         oneDefect(r, n);
       },
       [&](const NodeState& n) { return IntrinsicRate(n) + defectRate(n); }, false},
      {"intrinsic plus fixed lifetime",
       [&](RecombinationSettings& r, NodeState& n) {
         r.type = RecombinationSettings::kIntrinsicPlusFixedLifetime;
         fixed(r, n);
       },
       [&](const NodeState& n) { return IntrinsicRate(n) + fixedRate(n); }, true},
      {"all: fixed lifetime, intrinsic and SRH, but not the lifetime-file rate",
       [&](RecombinationSettings& r, NodeState& n) {
         r.type = RecombinationSettings::kAll;
         fixed(r, n);
         oneDefect(r, n);
         n.lifetime = 1e-9;
         n.lifetimeMode = 2;
         n.lifetimeN = 1e-9;
         n.lifetimeP = 1e-9;
       },
       [&](const NodeState& n) { return fixedRate(n) + IntrinsicRate(n) + defectRate(n); }, true},
      {"lifetime file, one lifetime",
       [](RecombinationSettings& r, NodeState& n) {
         r.type = RecombinationSettings::kLifetimeFile;
         n.lifetime = 3e-5;
       },
       [](const NodeState& n) { return IntrinsicRate(n) + n.quantities.deltan / 3e-5; }, true},
      {"lifetime file, electron and hole lifetimes: SRH at mid-gap",
       [](RecombinationSettings& r, NodeState& n) {
         r.type = RecombinationSettings::kLifetimeFile;
         n.lifetimeMode = 2;
         n.lifetimeN = 2e-5;
         n.lifetimeP = 7e-4;
       },
       [](const NodeState& n) { return IntrinsicRate(n) + SrhRate(n, 2e-5, 7e-4, 0.0); }, true},
  };
  for (const ModelCase& c : cases) {
    for (const std::int32_t model : {kQN, kDD}) {
      SCOPED_TRACE(std::string(c.why) + (model == kQN ? ", quasi-neutral" : ", drift-diffusion"));
      NodeSetup setup(kPlainSilicon);
      NodeState node;
      c.configure(setup.recombination, node);
      ASSERT_FALSE(setup.Make(node, model, 0.0, 1e16).hasErrors);
      Inject(node, model == kQN ? 0.55 : 3e14);
      const double expected = c.total(node);
      const RecombinationQuantities& r = node.recombination;
      if (expected == 0.0) {
        EXPECT_EQ(r.total, 0.0);
        EXPECT_EQ(r.auger, 0.0);
        EXPECT_EQ(r.radiative, 0.0);
      } else {
        EXPECT_LT(RelativeDifference(r.total, expected), 1e-12);
      }
      EXPECT_EQ(r.simplifiedSrh != 0.0, c.simplified);
      EXPECT_EQ(r.generalSrhElectron, 0.0);
      EXPECT_EQ(r.generalSrhHole, 0.0);
    }
  }
}

// At low injection in p-type material the electron capture limits SRH: R = dn / tau_n.
TEST(NodeStateRecombination, SrhAtLowInjectionInPTypeIsTheExcessOverTheElectronLifetime) {
  struct Case {
    const char* why;
    SrhDefectSettings defect;
    double tauN;
  };
  SrhDefectSettings tauEt;
  tauEt.type = SrhDefectSettings::kTauEt;
  tauEt.taun = 3e-6;
  tauEt.taup = 3e-5;
  const Case cases[] = {
      {"cross sections, mid-gap: tau_n = 1/(vth sigman Nt)", CrossSectionDefect(0.0), 1e-5},
      {"cross sections, level below mid-gap", CrossSectionDefect(-0.15), 1e-5},
      {"lifetimes given", tauEt, 3e-6},
  };
  for (const Case& c : cases) {
    for (const std::int32_t model : {kQN, kDD}) {
      SCOPED_TRACE(std::string(c.why) + (model == kQN ? ", quasi-neutral" : ", drift-diffusion"));
      NodeSetup setup(kPlainSilicon);
      setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
      setup.recombination.defects = {c.defect};
      NodeState node;
      ASSERT_FALSE(setup.Make(node, model, 0.0, 1e16).hasErrors);
      Inject(node, model == kQN ? 0.36 : 1e10);
      const double dn = node.quantities.deltan;
      ASSERT_GT(dn, 1e9);
      // The corrections dn/p, tau_p (n + n1)/(tau_n p) and p1/p are below 4e-4 here.
      EXPECT_NEAR(node.recombination.srh[0] * c.tauN / dn, 1.0, 1e-3);
    }
  }
}

// The full formula at several trap levels and injections, and the occupied density
// Nt f with the steady-state f = (n tau_p + p1 tau_n) / (tau_p (n + n1) + tau_n (p + p1)).
TEST(NodeStateRecombination, SrhWithTrapLevelsAgainstTheFullFormula) {
  for (const double Et : {-0.4, -0.2, 0.0, 0.1, 0.35}) {
    for (const double splitting : {0.2, 0.5, 0.75}) {
      for (const double donors : {0.0, 3e15}) {
        SCOPED_TRACE("Et " + std::to_string(Et) + " u " + std::to_string(splitting) + " ND " +
                     std::to_string(donors));
        NodeSetup setup(kPlainSilicon);
        setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
        setup.recombination.defects = {CrossSectionDefect(Et)};
        NodeState node;
        ASSERT_FALSE(setup.Make(node, kQN, donors, donors == 0.0 ? 1e16 : 0.0).hasErrors);
        Inject(node, splitting);
        const CarrierQuantities& q = node.quantities;
        const double R = SrhRate(node, 1e-5, 1e-4, Et);
        EXPECT_LT(RelativeDifference(node.recombination.srh[0], R), 1e-12);
        EXPECT_LT(RelativeDifference(node.recombination.total, R + IntrinsicRate(node)), 1e-12);
        const double ni = q.effectiveIntrinsicDensity;
        const double n1 = ni * std::exp(Et / node.thermalVoltage);
        const double p1 = ni * std::exp(-Et / node.thermalVoltage);
        const double f = (q.electronConcentration * 1e-4 + p1 * 1e-5) /
                         (1e-4 * (q.electronConcentration + n1) + 1e-5 * (q.holeConcentration + p1));
        EXPECT_LT(RelativeDifference(node.recombination.occupiedTrapDensity, 1e12 * f), 1e-10);
      }
    }
  }
}

TEST(NodeStateRecombination, DefectParameterisations) {
  struct Case {
    const char* why;
    std::vector<SrhDefectSettings> defects;
    double donors;
    double ionizedDonors;
    // The expected SRH rate of defect 0 and the occupied density.
    std::function<double(const NodeState&)> rate;
    std::function<double(const NodeState&)> occupied;
  };
  SrhDefectSettings boron;
  boron.type = SrhDefectSettings::kBoronOxygen;
  boron.BO_Oi = 7e17;
  boron.BO_m = 2.0;
  boron.BO_DeactivationFraction = 0.4;
  SrhDefectSettings boronDeactivated = boron;
  boronDeactivated.BO_DeactivationFraction = 1.0;
  SrhDefectSettings precipitates;
  precipitates.type = SrhDefectSettings::kPhosphorusPrecipitates;
  precipitates.sigmap = 7.5e-18;
  SrhDefectSettings noDensity = CrossSectionDefect(0.0);
  noDensity.Nt = 0.0;
  SrhDefectSettings tauEt;
  tauEt.taun = 1e-5;
  tauEt.taup = 1e-5;
  const auto zero = [](const NodeState&) { return 0.0; };
  const Case cases[] = {
      {"boron-oxygen: tau_n = 4.02024e39 Oi^-1.748 NA^-0.824 m/(1-f), tau_p = 10 tau_n, Et = Eg/2 - 0.41",
       {boron},
       0.0,
       0.0,
       [](const NodeState& n) {
         const double tauN = 4.02024e39 * std::pow(7e17, -1.748) * std::pow(1e16, -0.824) * 2.0 / 0.6;
         return SrhRate(n, tauN, 10.0 * tauN, n.quantities.effectiveBandGap / 2.0 - 0.41);
       },
       zero},
      {"boron-oxygen fully deactivated: no recombination", {boronDeactivated}, 0.0, 0.0, zero, zero},
      // Without acceptors the lifetimes are infinite: no rate, and no 0 x inf occupied density.
      {"boron-oxygen in n-type material: no recombination", {boron}, 1e16, 1e16, zero, zero},
      {"phosphorus precipitates: tau_p = 1/(sigmap 1.56e7 Nt') of the inactive phosphorus, tau_n = 0",
       {precipitates},
       1e17,
       9e16,
       [](const NodeState& n) { return SrhRate(n, 0.0, 1.0 / (7.5e-18 * 1.56e7 * 1e16), 0.0); },
       [](const NodeState& n) {
         // f = n tau_p / (tau_p (n + n1)) with n1 = ni.
         const CarrierQuantities& q = n.quantities;
         return 1e16 * q.electronConcentration / (q.electronConcentration + q.effectiveIntrinsicDensity);
       }},
      {"phosphorus precipitates with all phosphorus ionised: none", {precipitates}, 1e17, 1e17, zero, zero},
      {"cross sections without density: none", {noDensity}, 0.0, 0.0, zero, zero},
      {"lifetimes given: no occupied density (no Nt)",
       {tauEt},
       0.0,
       0.0,
       [](const NodeState& n) { return SrhRate(n, 1e-5, 1e-5, 0.0); },
       zero},
      {"two defects with rates: no single occupied density",
       {CrossSectionDefect(0.0), CrossSectionDefect(0.2)},
       0.0,
       0.0,
       [](const NodeState& n) { return SrhRate(n, 1e-5, 1e-4, 0.0); },
       zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup(kPlainSilicon);
    setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
    setup.recombination.defects = c.defects;
    NodeState node;
    // The n-type cases are given with their ionised share; the others are p-type 1e16.
    if (c.donors > 0.0) {
      node.fixedIonization = true;
      node.donors = c.donors;
      node.ionizedDonors = c.ionizedDonors;
      ASSERT_FALSE(
          node.SetMaterial("Si", kQN, &setup.recombination, &setup.trapping, &setup.settings).hasErrors);
      ASSERT_FALSE(node.UpdateEquilibrium().hasErrors);
    } else {
      ASSERT_FALSE(setup.Make(node, kQN, 0.0, 1e16).hasErrors);
    }
    Inject(node, 0.5);
    const double expected = c.rate(node);
    if (expected == 0.0) {
      EXPECT_EQ(node.recombination.srh[0], 0.0);
    } else {
      EXPECT_LT(RelativeDifference(node.recombination.srh[0], expected), 1e-12);
    }
    EXPECT_NEAR(node.recombination.occupiedTrapDensity, c.occupied(node), 1e-12 * c.occupied(node));
    double sum = IntrinsicRate(node);
    for (const double rate : node.recombination.srh) sum += rate;
    EXPECT_LT(RelativeDifference(node.recombination.total, sum), 1e-12);
  }
}

// The defect whose occupation f = nt/Nt is an unknown of the detailed model: its electron and
// hole capture rates are (n (1 - f) - n1 f)/tau_n and (p f - p1 (1 - f))/tau_p, zero in
// equilibrium, and kept out of the total.
TEST(NodeStateRecombination, GeneralDefectCaptureRates) {
  struct Case {
    const char* why;
    double Et;
    double excess;    // cm-3; 0 is equilibrium
    double fraction;  // occupied fraction; negative: the equilibrium one
  };
  const Case cases[] = {
      {"equilibrium, mid-gap", 0.0, 0.0, -1.0}, {"equilibrium, upper half", 0.25, 0.0, -1.0},
      {"injected, f 0.3", 0.1, 1e13, 0.3},      {"injected, f 0.9, lower half", -0.3, 5e14, 0.9},
      {"high injection", 0.05, 1e17, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup(kPlainSilicon);
    setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
    setup.recombination.defects = {CrossSectionDefect(c.Et),
                                   CrossSectionDefect(c.Et, SrhDefectSettings::kSigmaEtNtGeneral)};
    setup.recombination.hasGeneralDefect = true;
    setup.recombination.generalDefectIndex = 1;
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kDD, 0.0, 1e16).hasErrors);
    const CarrierQuantities& q = node.quantities;
    const double Vt = node.thermalVoltage;
    const double ni = q.effectiveIntrinsicDensity;
    const double n1 = ni * std::exp(c.Et / Vt);
    const double p1 = ni * std::exp(-c.Et / Vt);
    if (c.excess > 0.0) {
      ASSERT_FALSE(node.SetQuasiFermiLevelsFromDensities(c.excess).hasErrors);
    } else {
      ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
    }
    // f = 1/(1 + n1/n0) in equilibrium; the trap unknown is Vt ln(1 + f).
    const double f = c.fraction >= 0.0 ? c.fraction : 1.0 / (1.0 + n1 / q.electronConcentration0);
    node.quantities.trapPotential = Vt * std::log1p(f);
    ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
    node.UpdateMobilities();
    node.UpdateRecombination();
    EXPECT_NEAR(q.trappedElectronDensity, 1e12 * f, 1e-12 * 1e12);
    const double n = q.electronConcentration;
    const double p = q.holeConcentration;
    const RecombinationQuantities& r = node.recombination;
    const double electronCapture = (n * (1.0 - f) - n1 * f) / 1e-5;
    const double holeCapture = (p * f - p1 * (1.0 - f)) / 1e-4;
    // Written about equilibrium, the rates differ from the physical forms by rounding of the
    // larger terms n0 (1 - f), p0 f only.
    EXPECT_NEAR(r.generalSrhElectron, electronCapture, 1e-12 * (n + n1) / 1e-5);
    EXPECT_NEAR(r.generalSrhHole, holeCapture, 1e-12 * (p + p1) / 1e-4);
    if (c.excess == 0.0) {
      // The equilibrium densities of the drift-diffusion node are neutral within 1e-4 ni.
      EXPECT_NEAR(r.generalSrhElectron, 0.0, 1e-4 * ni / 1e-5);
      EXPECT_NEAR(r.generalSrhHole, 0.0, 1e-4 * ni / 1e-4);
    }
    EXPECT_EQ(r.srh[1], std::min(r.generalSrhElectron, r.generalSrhHole));
    EXPECT_LT(RelativeDifference(r.total, IntrinsicRate(node) + r.srh[0]), 1e-12);
    EXPECT_EQ(r.generalDefectDensity, 1e12);
    EXPECT_NEAR(r.generalTauN, 1e-5, 1e-20);
    EXPECT_NEAR(r.generalTauP, 1e-4, 1e-19);
    EXPECT_LT(RelativeDifference(r.generalN1, n1), 1e-12);
    EXPECT_LT(RelativeDifference(r.generalP1, p1), 1e-12);
  }
}

// A depth profile may give the general defect no states at a node: no capture there, rather
// than 0/0.
TEST(NodeStateRecombination, GeneralDefectWithoutStatesAtTheNodeCapturesNothing) {
  NodeSetup setup(kPlainSilicon);
  setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
  setup.recombination.defects = {CrossSectionDefect(0.0, SrhDefectSettings::kSigmaEtNtGeneral)};
  setup.recombination.hasGeneralDefect = true;
  NodeState node;
  ASSERT_FALSE(setup.Make(node, kDD, 0.0, 1e16).hasErrors);
  node.recombination.defectDensities[0] = 0.0;
  node.computeDerivatives = true;
  node.quantities.trapPotential = 0.01;
  ASSERT_FALSE(node.SetQuasiFermiLevelsFromDensities(1e12).hasErrors);
  node.UpdateMobilities();
  node.UpdateRecombination();
  const RecombinationQuantities& r = node.recombination;
  EXPECT_EQ(r.generalSrhElectron, 0.0);
  EXPECT_EQ(r.generalSrhHole, 0.0);
  EXPECT_EQ(r.srh[0], 0.0);
  EXPECT_TRUE(std::isfinite(r.total));
  for (const RecombinationQuantities& d : node.recombinationDerivatives) {
    EXPECT_EQ(d.generalSrhElectron, 0.0);
    EXPECT_EQ(d.generalSrhHole, 0.0);
  }
}

// The lifetime curve holds the measured lifetimes; the node tabulates the extra lifetime
// 1 / max(1/tau_k - R_intrinsic/dn_k, 1 s-1) and reads it at the present excess.
TEST(NodeStateRecombination, LifetimeCurveTakesTheIntrinsicPartOut) {
  NodeSetup setup(kPlainSilicon);
  setup.recombination.type = RecombinationSettings::kLifetimeCurve;
  // The last measured lifetime exceeds the intrinsic limit at 1e17 cm-3: capped at 1 s.
  setup.recombination.lifetimeCurve.x = {1e12, 1e14, 1e16, 1e17};
  setup.recombination.lifetimeCurve.y = {2e-3, 1e-3, 2e-4, 1.0};
  NodeState node;
  ASSERT_FALSE(setup.Make(node, kQN, 0.0, 1e16).hasErrors);
  ASSERT_TRUE(node.lifetimeTable.Built());
  ASSERT_EQ(setup.recombination.type, RecombinationSettings::kLifetimeCurve);

  // Each sample against the rates of a node at that excess.
  NodeSetup reference(kPlainSilicon);
  reference.recombination.type = RecombinationSettings::kIntrinsic;
  for (std::size_t k = 0; k < 4; ++k) {
    const double dn = setup.recombination.lifetimeCurve.x[k];
    const double tau = setup.recombination.lifetimeCurve.y[k];
    SCOPED_TRACE(dn);
    NodeState intrinsic;
    ASSERT_FALSE(reference.Make(intrinsic, kQN, 0.0, 1e16).hasErrors);
    intrinsic.quantities.deltan = dn;
    intrinsic.quantities.electronConcentration = intrinsic.eqElectronConcentration + dn;
    intrinsic.quantities.holeConcentration = intrinsic.eqHoleConcentration + dn;
    intrinsic.UpdateRecombination();
    const double remaining = 1.0 / tau - intrinsic.recombination.total / dn;
    const double extra = k == 3 ? 1.0 : 1.0 / remaining;
    if (k == 3) {
      EXPECT_LT(remaining, 1.0);
    }
    EXPECT_LT(RelativeDifference(node.lifetimeTable.Evaluate(dn), extra), 1e-12);
  }

  // At 1e14 the node's rate is the intrinsic one plus dn over the extra lifetime; far beyond
  // the samples the end values hold (a linear continuation would turn negative).
  ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
  for (const double dn : {1e14, 1e11, 1e18}) {
    SCOPED_TRACE(dn);
    ASSERT_FALSE(node.SetQuasiFermiLevelsFromDensities(dn).hasErrors);
    node.UpdateRecombination();
    const double expectedLifetime =
        node.lifetimeTable.Evaluate(std::min(std::max(node.quantities.deltan, 1e12), 1e17));
    EXPECT_EQ(node.lifetime, expectedLifetime);
    EXPECT_GT(node.lifetime, 0.0);
    EXPECT_LT(RelativeDifference(node.recombination.total,
                                 IntrinsicRate(node) + node.quantities.deltan / node.lifetime),
              1e-12);
  }
}

TEST(NodeStateRecombination, LifetimeCurvesThatCanNotBeTabulatedAreRefused) {
  struct Case {
    const char* why;
    std::vector<double> x;
    std::vector<double> y;
    std::string error;
  };
  const Case cases[] = {
      {"zero excess density",
       {0.0, 1e15},
       {1e-3, 1e-4},
       "Recombination.LifetimeCurve: every excess carrier density must be above 0 cm-3 (found 0)"},
      {"negative lifetime",
       {1e14, 1e15},
       {1e-3, -2e-6},
       "Recombination.LifetimeCurve: every lifetime must be above 0 us (found -2 us)"},
      {"repeated excess density", {1e15, 1e15}, {1e-3, 1e-4}, "spline: X-values must be unique"},
      {"lengths differ",
       {1e14, 1e15},
       {1e-3},
       "spline interpolation error: X and Y data need to have same length"},
      {"no samples", {}, {}, "spline: at least one data point is needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup(kPlainSilicon);
    setup.recombination.type = RecombinationSettings::kLifetimeCurve;
    setup.recombination.lifetimeCurve.x = c.x;
    setup.recombination.lifetimeCurve.y = c.y;
    NodeState node;
    const ErrorClass status =
        node.SetMaterial("Si", kQN, &setup.recombination, &setup.trapping, &setup.settings);
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], c.error);
  }
}

// Trapping: capture (Ntrap - nt) Rpop n and release (nt n + nt^2) Rdep, with nt = Ntrap f.
TEST(NodeStateRecombination, TrappingRate) {
  for (const double f : {0.0, 0.2, 0.75}) {
    SCOPED_TRACE(f);
    NodeSetup setup(kPlainSilicon);
    setup.trapping.enable = true;
    setup.trapping.Ntrap = 4e15;
    setup.trapping.Rpop = 3e-10;
    setup.trapping.Rdep = 2e-9;
    NodeState node;
    ASSERT_FALSE(setup.Make(node, kDD, 0.0, 1e16).hasErrors);
    node.quantities.trapPotential = node.thermalVoltage * std::log1p(f);
    ASSERT_FALSE(node.SetQuasiFermiLevelsFromDensities(1e14).hasErrors);
    node.UpdateRecombination();
    // The trapped density is kept at 1 cm-3 at least.
    const double nt = std::max(4e15 * f, 1.0);
    EXPECT_NEAR(node.quantities.trappedElectronDensity, nt, 1e-12 * 4e15);
    const double n = node.quantities.electronConcentration;
    const double expected = (4e15 - nt) * 3e-10 * n - (nt * n + nt * nt) * 2e-9;
    EXPECT_NEAR(node.trapRate, expected, 1e-12 * (4e15 * 3e-10 * n + 2.0 * 4e15 * 4e15 * 2e-9));
  }
}

// Without tables the material gives the mobilities; sigma = q mu N for carriers and ions.
TEST(NodeStateRecombination, ConductivitiesAreChargeTimesMobilityTimesDensity) {
  NodeSetup setup;  // Schindler mobility depends on the densities
  NodeState node;
  ASSERT_FALSE(setup.Make(node, kQN, 0.0, 1e16).hasErrors);
  node.quantities.qfpElectron = 0.6;
  ASSERT_FALSE(node.UpdateCarrierStatistics().hasErrors);
  node.UpdateMobilities();
  const CarrierQuantities& q = node.quantities;
  double mun = 0.0;
  double mup = 0.0;
  ASSERT_EQ(node.material->GetMobilities(q.electronConcentration, q.holeConcentration, mun, mup), 0);
  EXPECT_EQ(q.electronMobility, mun);
  EXPECT_EQ(q.holeMobility, mup);
  EXPECT_LT(RelativeDifference(q.electronConductivity, kElementaryCharge * mun * q.electronConcentration),
            1e-15);
  EXPECT_LT(RelativeDifference(q.holeConductivity, kElementaryCharge * mup * q.holeConcentration), 1e-15);

  NodeSetup ionSetup;
  NodeState ions;
  ASSERT_FALSE(MakeIonNode(ions, ionSetup, 0.0, 1e17, 2e17).hasErrors);
  ions.quantities.pAnion = 0.02;
  ions.quantities.pCation = -0.03;
  ASSERT_FALSE(ions.UpdateCarrierStatistics().hasErrors);
  ions.UpdateMobilities();
  const CarrierQuantities& qi = ions.quantities;
  EXPECT_LT(RelativeDifference(qi.anionConductivity, kElementaryCharge * 2e-6 * qi.anionConcentration),
            1e-15);
  EXPECT_LT(RelativeDifference(qi.cationConductivity, kElementaryCharge * 5e-7 * qi.cationConcentration),
            1e-15);
}

}  // namespace
