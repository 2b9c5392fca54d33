// Mobilities, conductivities and recombination of a node after its densities (NodeStateCarriers.cpp),
// with the partial derivatives that the Jacobians of the electrical solver take. Rates in
// cm-3 s-1; d_k below is the derivative record of unknown k, k running over qfpElectron, qfpHole
// and the electrostatic potential.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/PhysicalConstants.h"
#include "device/RecombinationSettings.h"
#include "device/SrhDefectSettings.h"
#include "device/TrappingSettings.h"
#include "model/NodeState.h"

namespace {

// Unknowns whose derivative records carry the carrier densities.
constexpr std::size_t kCarrierUnknowns = 3;

// Boron-oxygen defect after Altermatt (2011): tau_n = 4.02024e39 Oi^-1.748 NA^-0.824 m / (1 - f)
// (s, densities in cm-3), tau_p = 10 tau_n, level 0.41 eV below mid-gap.
constexpr double kBoronOxygenPrefactor = 4.02024e39;
constexpr double kBoronOxygenOxygenExponent = -1.748;
constexpr double kBoronOxygenAcceptorExponent = -0.824;
constexpr double kBoronOxygenHoleRatio = 10.0;
constexpr double kBoronOxygenLevelBelowMidgap = 0.41;  // eV
// Phosphorus precipitates capture holes at tau_p = 1 / (sigmap vth Nt'), with the thermal
// velocity of the parameterisation.
constexpr double kPrecipitateThermalVelocity = 1.56e7;  // cm/s

bool HasFixedLifetime(std::int32_t type) {
  return type == RecombinationSettings::kFixedLifetime ||
         type == RecombinationSettings::kIntrinsicPlusFixedLifetime || type == RecombinationSettings::kAll;
}

bool HasIntrinsic(std::int32_t type) {
  return type == RecombinationSettings::kIntrinsic || type == RecombinationSettings::kIntrinsicPlusSrh ||
         type == RecombinationSettings::kIntrinsicPlusFixedLifetime ||
         type == RecombinationSettings::kLifetimeFile || type == RecombinationSettings::kLifetimeCurve ||
         type == RecombinationSettings::kAll;
}

bool HasDefects(std::int32_t type) {
  return type == RecombinationSettings::kIntrinsicPlusSrh || type == RecombinationSettings::kAll;
}

}  // namespace

void NodeState::UpdateMobilities() {
  CarrierQuantities& q = quantities;
  const bool derivatives = computeDerivatives;

  // In the quasi-neutral bulk the mobilities depend on the unknowns only through the
  // splitting u = qfpElectron - qfpHole: d/dqfpElectron = dmu/du, d/dqfpHole = -dmu/du.
  if (UsesSplittingTables()) {
    const double u = q.qfpElectron - q.qfpHole;
    q.electronMobility = electronMobilityTable.Evaluate(u);
    q.holeMobility = holeMobilityTable.Evaluate(u);
    if (derivatives) {
      const double electronSlope = electronMobilityTable.EvaluateDerivative(u);
      const double holeSlope = holeMobilityTable.EvaluateDerivative(u);
      quantityDerivatives[kByQfpElectron].electronMobility = electronSlope;
      quantityDerivatives[kByQfpElectron].holeMobility = holeSlope;
      quantityDerivatives[kByQfpHole].electronMobility = -electronSlope;
      quantityDerivatives[kByQfpHole].holeMobility = -holeSlope;
      quantityDerivatives[kByPotential].electronMobility = 0.0;
      quantityDerivatives[kByPotential].holeMobility = 0.0;
    }
  } else {
    // The dependence of the mobility on the densities is not carried into the Jacobian.
    material->GetMobilities(q.electronConcentration, q.holeConcentration, q.electronMobility, q.holeMobility);
    if (derivatives) {
      for (std::size_t k = 0; k < kCarrierUnknowns; ++k) {
        quantityDerivatives[k].electronMobility = 0.0;
        quantityDerivatives[k].holeMobility = 0.0;
      }
    }
  }

  // sigma = q mu N.
  q.electronConductivity = kElementaryCharge * q.electronMobility * q.electronConcentration;
  q.holeConductivity = kElementaryCharge * q.holeMobility * q.holeConcentration;
  if (derivatives) {
    for (std::size_t k = 0; k < kCarrierUnknowns; ++k) {
      CarrierQuantities& d = quantityDerivatives[k];
      d.electronConductivity = kElementaryCharge * (q.electronMobility * d.electronConcentration +
                                                    q.electronConcentration * d.electronMobility);
      d.holeConductivity =
          kElementaryCharge * (q.holeMobility * d.holeConcentration + q.holeConcentration * d.holeMobility);
    }
  }

  // Ions.
  if (mobileIons) {
    material->GetIonMobilities(q.anionConcentration, q.cationConcentration, q.anionMobility,
                               q.cationMobility);
    q.anionConductivity = kElementaryCharge * q.anionMobility * q.anionConcentration;
    q.cationConductivity = kElementaryCharge * q.cationMobility * q.cationConcentration;
    if (derivatives) {
      CarrierQuantities& byPotential = quantityDerivatives[kByPotential];
      CarrierQuantities& byAnion = quantityDerivatives[kByAnionPotential];
      CarrierQuantities& byCation = quantityDerivatives[kByCationPotential];
      byPotential.anionConductivity = kElementaryCharge * q.anionMobility * byPotential.anionConcentration;
      byPotential.cationConductivity = kElementaryCharge * q.cationMobility * byPotential.cationConcentration;
      byAnion.anionConductivity = kElementaryCharge * q.anionMobility * byAnion.anionConcentration;
      byCation.cationConductivity = kElementaryCharge * q.cationMobility * byCation.cationConcentration;
    }
  }
}

void NodeState::UpdateRecombination() {
  UpdateRecombinationOfType(recombinationSettings != nullptr ? recombinationSettings->type
                                                             : RecombinationSettings::kOff);
}

void NodeState::UpdateRecombinationOfType(std::int32_t type) {
  const CarrierQuantities& q = quantities;
  RecombinationQuantities& r = recombination;
  const bool derivatives = computeDerivatives;

  // Rates and derivative records start from zero.
  r.total = 0.0;
  r.auger = 0.0;
  r.radiative = 0.0;
  r.simplifiedSrh = 0.0;
  r.generalSrhElectron = 0.0;
  r.generalSrhHole = 0.0;
  for (RecombinationQuantities& d : recombinationDerivatives) {
    d.total = 0.0;
    d.generalSrhElectron = 0.0;
    d.generalSrhHole = 0.0;
  }

  // Fixed lifetime: R = dn / tau. Its derivatives are always written.
  if (HasFixedLifetime(type)) {
    const double tau = recombinationSettings->fixedLifetime;
    r.simplifiedSrh = q.deltan / tau;
    r.total = r.simplifiedSrh;
    for (std::size_t k = 0; k < kCarrierUnknowns; ++k) {
      recombinationDerivatives[k].total = quantityDerivatives[k].deltan / tau;
    }
  }

  // Radiative and Auger; the material gives the partial derivatives with n, p, np and dn as
  // independent variables.
  if (HasIntrinsic(type)) {
    const double ni = q.effectiveIntrinsicDensity;
    const double n0 = q.electronConcentration0;
    const double p0 = q.holeConcentration0;
    double dRdn = 0.0;
    double dRdp = 0.0;
    double dRdnp = 0.0;
    double dRddn = 0.0;
    const auto addDerivatives = [&]() {
      if (!derivatives) return;
      for (std::size_t k = 0; k < kCarrierUnknowns; ++k) {
        const CarrierQuantities& d = quantityDerivatives[k];
        recombinationDerivatives[k].total += dRdn * d.electronConcentration + dRdnp * d.npProduct +
                                             dRdp * d.holeConcentration + dRddn * d.deltan;
      }
    };
    material->GetRadiativeRecombination(q.electronConcentration, q.holeConcentration, q.deltan, ni, n0, p0,
                                        r.radiative, dRdn, dRdp, dRdnp, dRddn);
    r.total += r.radiative;
    addDerivatives();
    material->GetAugerRecombination(q.electronConcentration, q.holeConcentration, q.deltan, ni, n0, p0,
                                    r.auger, dRdn, dRdp, dRdnp, dRddn);
    r.total += r.auger;
    addDerivatives();
  }

  // SRH defects.
  if (HasDefects(type)) AddDefectRecombination();

  // Lifetime file and lifetime curve.
  if (type == RecombinationSettings::kLifetimeFile && lifetimeMode == 2) {
    // SRH with a mid-gap level: R = (np - ni^2) / D, D = tau_p (n + ni) + tau_n (p + ni), with
    // the full derivative.
    const double ni = q.effectiveIntrinsicDensity;
    const double D = lifetimeP * (q.electronConcentration + ni) + lifetimeN * (q.holeConcentration + ni);
    const double numerator = q.npProduct - ni * ni;
    const double R = numerator / D;
    r.simplifiedSrh = R;
    r.total += R;
    if (derivatives) {
      for (std::size_t k = 0; k < kCarrierUnknowns; ++k) {
        const CarrierQuantities& d = quantityDerivatives[k];
        recombinationDerivatives[k].total +=
            d.npProduct / D -
            (lifetimeP * d.electronConcentration + lifetimeN * d.holeConcentration) * numerator / (D * D);
      }
    }
  } else if (type == RecombinationSettings::kLifetimeFile || type == RecombinationSettings::kLifetimeCurve) {
    // R = dn / tau(dn); the slope of tau enters through lifetimeSlope.
    if (type == RecombinationSettings::kLifetimeCurve) lifetime = lifetimeTable.Evaluate(q.deltan);
    const double tau = lifetime;
    const double R = q.deltan / tau;
    r.simplifiedSrh = R;
    r.total += R;
    if (derivatives) {
      for (std::size_t k = 0; k < kCarrierUnknowns; ++k) {
        const double ddn = quantityDerivatives[k].deltan;
        recombinationDerivatives[k].total += ddn / tau - (q.deltan / (tau * tau)) * lifetimeSlope * ddn;
      }
    }
  }

  // Trapping: capture (Ntrap - nt) Rpop n, release (nt n + nt^2) Rdep.
  if (trapping) {
    const double Ntrap = trappingSettings->Ntrap;
    const double Rpop = trappingSettings->Rpop;
    const double Rdep = trappingSettings->Rdep;
    const double n = q.electronConcentration;
    const double nt = q.trappedElectronDensity;
    trapRate = (Ntrap - nt) * Rpop * n - (nt * n + nt * nt) * Rdep;
    if (derivatives) {
      for (std::size_t k = 0; k < kCarrierUnknowns; ++k) {
        trapRateDerivatives[k] =
            ((Ntrap - nt) * Rpop - nt * Rdep) * quantityDerivatives[k].electronConcentration;
      }
      trapRateDerivatives[kRateByTrapPotential] =
          -(Rpop * n + (n + 2.0 * nt) * Rdep) * quantityDerivatives[kByTrapPotential].trappedElectronDensity;
    }
  }
}

void NodeState::AddDefectRecombination() {
  const CarrierQuantities& q = quantities;
  RecombinationQuantities& r = recombination;
  const bool derivatives = computeDerivatives;
  const double n = q.electronConcentration;
  const double p = q.holeConcentration;
  const double n0 = q.electronConcentration0;
  const double p0 = q.holeConcentration0;
  const double ni = q.effectiveIntrinsicDensity;
  const double Vt = thermalVoltage;
  const std::vector<SrhDefectSettings>& defects = recombinationSettings->defects;
  const std::size_t count = std::min(defects.size(), r.srh.size());

  // The occupied density is reported for a single defect with a rate; a second one sets it to 0.
  bool firstWithRate = true;
  r.occupiedTrapDensity = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const SrhDefectSettings& defect = defects[i];
    double tauN = 0.0;
    double tauP = 0.0;
    double Et = defect.Et_Ei;  // eV from the intrinsic level
    double Nt = 0.0;
    switch (defect.type) {
      case SrhDefectSettings::kTauEt:
        tauN = defect.taun;
        tauP = defect.taup;
        break;
      case SrhDefectSettings::kSigmaEtNt:
      case SrhDefectSettings::kSigmaEtNtGeneral:
        // tau = 1 / (vth sigma Nt).
        Nt = r.defectDensities[i];
        if (Nt != 0.0) {
          tauN = 1.0 / (defect.vth * defect.sigman * Nt);
          tauP = 1.0 / (defect.vth * defect.sigmap * Nt);
        }
        break;
      case SrhDefectSettings::kBoronOxygen: {
        const double f = defect.BO_DeactivationFraction;
        if (f != 1.0) {
          tauN = kBoronOxygenPrefactor * std::pow(std::max(1.0, defect.BO_Oi), kBoronOxygenOxygenExponent) *
                 std::pow(ionizedAcceptors, kBoronOxygenAcceptorExponent) * defect.BO_m / (1.0 - f);
          tauP = kBoronOxygenHoleRatio * tauN;
        }
        Et = q.effectiveBandGap / 2.0 - kBoronOxygenLevelBelowMidgap;
        break;
      }
      case SrhDefectSettings::kPhosphorusPrecipitates:
        // The inactive phosphorus.
        Nt = donors - ionizedDonors;
        if (Nt > 0.0) tauP = 1.0 / (defect.sigmap * kPrecipitateThermalVelocity * Nt);
        Et = 0.0;
        break;
      default:
        break;
    }
    const double n1 = ni * std::exp(Et / Vt);
    const double p1 = ni * std::exp(-Et / Vt);

    if (defect.type == SrhDefectSettings::kSigmaEtNtGeneral) {
      // Occupation f_t = nt / Nt is an unknown: electron capture (n (1 - f) - n1 f) / tau_n and
      // hole capture (p f - p1 (1 - f)) / tau_p, written about equilibrium (f_t0 = n0/(n0 + n1)).
      r.generalDefectDensity = Nt;
      r.generalTauN = tauN;
      r.generalTauP = tauP;
      r.generalN1 = n1;
      r.generalP1 = p1;
      if (Nt <= 0.0) {
        // No defect states at this node: no capture (f_t would be 0/0).
        r.srh[i] = 0.0;
        continue;
      }
      const double ft = q.trappedElectronDensity / Nt;
      const double ft0 = 1.0 / (n1 / n0 + 1.0);
      const double A = ft - ft0;
      r.generalSrhElectron += ((n - n0) * (1.0 - ft) - (n0 + n1) * A) / tauN;
      r.generalSrhHole += ((p - p0) * ft + (p0 + p1) * A) / tauP;
      r.srh[i] = std::min(r.generalSrhElectron, r.generalSrhHole);
      if (derivatives) {
        for (std::size_t k = 0; k < kCarrierUnknowns; ++k) {
          const CarrierQuantities& d = quantityDerivatives[k];
          recombinationDerivatives[k].generalSrhElectron += (1.0 - ft) * d.electronConcentration / tauN;
          recombinationDerivatives[k].generalSrhHole += ft * d.holeConcentration / tauP;
        }
        const double g = quantityDerivatives[kByTrapPotential].trappedElectronDensity;
        recombinationDerivatives[kRateByTrapPotential].generalSrhElectron +=
            (-(n - n0) * g / Nt - (n0 + n1) * g / Nt) / tauN;
        recombinationDerivatives[kRateByTrapPotential].generalSrhHole +=
            ((p0 + p1) * g / Nt + (p - p0) * g / Nt) / tauP;
      }
      continue;
    }

    if (tauN == 0.0 && tauP == 0.0) {
      r.srh[i] = 0.0;
      continue;
    }
    // R = (np - ni^2) / (tau_p (n + n1) + tau_n (p + p1)); the Jacobian keeps the denominator
    // fixed.
    const double denominator = tauP * (n + n1) + tauN * (p + p1);
    const double R = (q.npProduct - ni * ni) / denominator;
    r.srh[i] = R;
    r.total += R;
    // Steady-state occupation f = (n tau_p + p1 tau_n) / denominator, written as
    // (1 - tau_n R / n) / (1 + n1 / n).
    // A defect without a density (tau-Et, boron-oxygen) has no occupied density; this also keeps
    // an infinite lifetime from giving 0 x inf.
    r.occupiedTrapDensity = firstWithRate && Nt != 0.0 ? Nt * (1.0 - tauN * R / n) / (1.0 + n1 / n) : 0.0;
    firstWithRate = false;
    if (derivatives) {
      for (std::size_t k = 0; k < kCarrierUnknowns; ++k) {
        recombinationDerivatives[k].total += quantityDerivatives[k].npProduct / denominator;
      }
    }
  }
}
