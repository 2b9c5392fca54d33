// Set-up of a node state: its material copy, the equilibrium with band-gap narrowing, the
// drift-diffusion Fermi level, single-type doping and the quasi-Fermi levels of a given excess
// density. The per-evaluation carrier statistics are in NodeStateCarriers.cpp, mobilities and
// recombination in NodeStateRecombination.cpp.

#include "model/NodeState.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/CurveFitClass.h"
#include "core/PhysicalConstants.h"
#include "device/RecombinationSettings.h"
#include "device/TrappingSettings.h"
#include "model/SiMaterialClass.h"
#include "settings/SettingsClass.h"

namespace {

// The equilibrium narrowing iteration stops when the gap changes by no more than this fraction.
constexpr double kGapTolerance = 1e-5;
// A narrowing that makes the iteration oscillate must not hang the set-up.
constexpr int kMaxNarrowingPasses = 100;
// Extra lifetimes of the lifetime curve start from "no extra recombination".
constexpr double kNoExtraRecombinationLifetime = 1e20;  // s
// The remaining inverse lifetime of a lifetime-curve sample is at least 1 s-1.
constexpr double kMinimumInverseLifetime = 1.0;  // s-1
// The quasi-Fermi-level fit stops when every density is within about 1e-4 of its target.
const double kFitTolerance = std::log(0.9999) * std::log(0.9999);
constexpr double kFitLevelBound = 2.0;  // V, on both quasi-Fermi levels

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

}  // namespace

std::unique_ptr<MaterialClass> MaterialCopy::Copy(const MaterialClass& source) { return source.Clone(); }

double NodeState::NetDopingNow() const {
  double charge = ionizedDonors - ionizedAcceptors;
  if (mobileIons || fixedIons) charge += cationBackground - anionBackground;
  return charge;
}

void NodeState::EquilibriumDensities(double netCharge, double ni, double& n0, double& p0) {
  const double root = std::sqrt(netCharge * netCharge / 4.0 + ni * ni);
  n0 = netCharge / 2.0 + root;
  p0 = root - netCharge / 2.0;
  if (n0 > p0) {
    p0 = ni * ni / n0;
  } else if (p0 > n0) {
    n0 = ni * ni / p0;
  }
}

void NodeState::WriteDopingToMaterial(double ionisedAcceptors, double ionisedDonors) {
  material->acceptors = acceptors;
  material->donors = donors;
  material->ionizedAcceptors = ionisedAcceptors;
  material->ionizedDonors = ionisedDonors;
}

void NodeState::EvaluateBands() {
  material->GetEffectiveDensityOfStates(Nc, Nv);
  if (!fixedIonization) {
    material->UpdateIonizedDopants(Nc, Nv);
    ionizedAcceptors = material->ionizedAcceptors;
    ionizedDonors = material->ionizedDonors;
  }
  material->GetBandGap(bandGap);
}

ErrorClass NodeState::SetMaterial(const std::string& name, std::int32_t model,
                                  const RecombinationSettings* recombinationRecord,
                                  const TrappingSettings* trappingRecord, const SettingsClass* settings) {
  ErrorClass status;
  if (name != "Si" && name != "MAPbI3") {
    status.AddError("unsupported material '" + name + "' (electrical solver)");
    return status;
  }
  if (recombinationRecord == nullptr || trappingRecord == nullptr || settings == nullptr) {
    status.AddError("internal: SetMaterial needs the recombination and trapping records and the settings");
    return status;
  }
  if (model != kQuasiNeutral && model != kDriftDiffusion) {
    status.AddError("internal: carrier model " + std::to_string(model) +
                    " is neither 1 (quasi-neutral) nor 2 (drift-diffusion)");
    return status;
  }
  const auto entry = settings->materials.find(name);
  if (entry == settings->materials.end() || !entry->second) {
    status.AddError("material '" + name +
                    "' is not available: no \".Material\" setting names it (electrical solver)");
    return status;
  }
  std::unique_ptr<MaterialClass> copy = MaterialCopy::Copy(*entry->second);
  if (!copy) {
    status.AddError("internal: material '" + name + "' can not be copied into a node state");
    return status;
  }
  const std::size_t defectCount = recombinationRecord->defects.size();
  if (recombinationRecord->hasGeneralDefect &&
      (recombinationRecord->generalDefectIndex < 0 ||
       static_cast<std::size_t>(recombinationRecord->generalDefectIndex) >= defectCount)) {
    status.AddError("internal: the general SRH defect index " +
                    std::to_string(recombinationRecord->generalDefectIndex) + " lies outside the list of " +
                    std::to_string(defectCount) + " defects");
    return status;
  }

  // The previous copy goes; the region's records are linked.
  material.reset();
  ownsMaterial = false;
  materialName = name;
  material = MaterialCopy(std::move(copy));
  ownsMaterial = true;
  recombinationSettings = recombinationRecord;
  trappingSettings = trappingRecord;
  trapping = trappingRecord->enable;
  defectTrapping = recombinationRecord->hasGeneralDefect;
  trapDefectIndex = recombinationRecord->generalDefectIndex;
  recombination.srh.assign(defectCount, 0.0);
  recombination.defectDensities.resize(defectCount);
  for (std::size_t i = 0; i < defectCount; ++i)
    recombination.defectDensities[i] = recombinationRecord->defects[i].Nt;
  carrierModel = model;

  // Temperature and doping into the material. Without fixed ionisation the densities given
  // are the totals that the material ionises; node and material hold the same totals.
  temperature = settings->temperature;
  thermalVoltage = temperature * kBoltzmannConstant / kElementaryCharge;
  material->thermalVoltage = thermalVoltage;
  material->temperature = temperature;
  material->ionTransport = mobileIons;
  if (!fixedIonization) {
    acceptors = ionizedAcceptors;
    donors = ionizedDonors;
  }
  WriteDopingToMaterial(ionizedAcceptors, ionizedDonors);

  // Band structure and ionisation.
  EvaluateBands();
  pType = ionizedDonors < ionizedAcceptors ? 1 : 0;
  trapRate = 0.0;
  trapRateDerivatives = {0.0, 0.0, 0.0, 0.0};

  // The extra lifetimes of a lifetime curve.
  if (recombinationRecord->type == RecombinationSettings::kLifetimeCurve) status.Merge(BuildLifetimeTable());
  return status;
}

// The measured lifetime tau_k at excess density dn_k contains the intrinsic recombination R_k;
// what remains, 1/tau_k - R_k/dn_k, is the extra recombination the curve adds. It is bounded
// below by 1 s-1, so no extra lifetime exceeds 1 s.
ErrorClass NodeState::BuildLifetimeTable() {
  ErrorClass status;
  const ProfileInput& curve = recombinationSettings->lifetimeCurve;
  if (curve.x.size() != curve.y.size()) {
    // The spline names the mismatch.
    status.Merge(lifetimeTable.Construct(curve.x, curve.y));
    return status;
  }
  for (std::size_t k = 0; k < curve.x.size(); ++k) {
    if (!(curve.x[k] > 0.0)) {
      status.AddError(
          "Recombination.LifetimeCurve: every excess carrier density must be above 0 cm-3 (found " +
          Number(curve.x[k]) + ")");
      return status;
    }
    if (!(curve.y[k] > 0.0)) {
      status.AddError("Recombination.LifetimeCurve: every lifetime must be above 0 us (found " +
                      Number(curve.y[k] * 1e6) + " us)");
      return status;
    }
  }

  status.Merge(UpdateEquilibrium());
  if (status.hasErrors) return status;
  lifetime = kNoExtraRecombinationLifetime;
  std::vector<double> extraLifetimes(curve.x.size(), 0.0);
  for (std::size_t k = 0; k < curve.x.size(); ++k) {
    const double dn = curve.x[k];
    quantities.deltan = dn;
    quantities.electronConcentration = dn + eqElectronConcentration;
    quantities.holeConcentration = dn + eqHoleConcentration;
    quantities.npProduct = quantities.electronConcentration * quantities.holeConcentration;
    UpdateRecombinationOfType(RecombinationSettings::kIntrinsic);
    const double remaining = 1.0 / curve.y[k] - recombination.total / dn;
    extraLifetimes[k] = 1.0 / std::max(remaining, kMinimumInverseLifetime);
  }
  // Beyond its samples the curve keeps its end values: a linear continuation of a falling
  // lifetime would reach zero and negative lifetimes.
  lifetimeTable.clampEnds = true;
  status.Merge(lifetimeTable.Construct(curve.x, extraLifetimes));
  return status;
}

ErrorClass NodeState::InitEquilibrium() {
  ErrorClass status;
  if (!material) {
    status.AddError("internal: InitEquilibrium of a node state without material");
    return status;
  }
  useMobilityTables = false;
  useBGNTables = false;
  computeDerivatives = false;
  WriteDopingToMaterial(acceptors, donors);
  status.Merge(UpdateEquilibrium());
  return status;
}

ErrorClass NodeState::UpdateEquilibrium() {
  ErrorClass status;
  if (!material) {
    status.AddError("internal: UpdateEquilibrium of a node state without material");
    return status;
  }
  CarrierQuantities& q = quantities;
  // Ions present count with their backgrounds.
  if (mobileIons) {
    q.anionConcentration = anionBackground;
    q.cationConcentration = cationBackground;
  }
  netDoping = NetDopingNow();

  // Band structure at the temperature.
  thermalVoltage = temperature * kBoltzmannConstant / kElementaryCharge;
  material->thermalVoltage = thermalVoltage;
  material->temperature = temperature;
  EvaluateBands();
  material->GetIntrinsicDensity(Nc, Nv, bandGap, intrinsicDensity);

  // The narrowing depends on n0 and p0, which depend on the narrowed gap: iterate. The first
  // pass always runs (the previous value 0 differs by the whole gap).
  double gap = bandGap;
  double previous = 0.0;
  for (int pass = 0;; ++pass) {
    eqBandGap = gap;
    if (!(std::fabs(gap - previous) / gap > kGapTolerance)) break;
    if (pass == kMaxNarrowingPasses) {
      status.AddWarning("equilibrium band-gap narrowing did not converge in " +
                        std::to_string(kMaxNarrowingPasses) + " passes (band gap " + Number(gap) + " eV)");
      break;
    }
    material->GetIntrinsicDensity(Nc, Nv, gap, eqIntrinsicDensity);
    EquilibriumDensities(netDoping, eqIntrinsicDensity, eqElectronConcentration, eqHoleConcentration);
    material->eqElectronConcentration = eqElectronConcentration;
    material->eqHoleConcentration = eqHoleConcentration;
    material->GetBandGapNarrowing(eqElectronConcentration, eqHoleConcentration, eqConductionBandNarrowing,
                                  eqValenceBandNarrowing);
    previous = gap;
    gap = bandGap - eqConductionBandNarrowing - eqValenceBandNarrowing;
  }

  // The present values start from equilibrium; tables sampled before no longer hold.
  tablesStale = true;
  q.effectiveBandGap = eqBandGap;
  q.effectiveIntrinsicDensity = eqIntrinsicDensity;
  q.conductionBandNarrowing = eqConductionBandNarrowing;
  q.valenceBandNarrowing = eqValenceBandNarrowing;
  q.electronConcentration0 = eqElectronConcentration;
  q.electronConcentration = eqElectronConcentration;
  q.holeConcentration0 = eqHoleConcentration;
  q.holeConcentration = eqHoleConcentration;

  // Non-degenerate Fermi level from the intrinsic level: n0 = ni exp(psi/Vt).
  eqFermiLevel = thermalVoltage * std::asinh(netDoping / (2.0 * eqIntrinsicDensity));

  // The drift-diffusion densities follow Fermi-Dirac statistics and the band edges: solve for
  // the neutral potential. A search that ends at its limits keeps its last potential.
  if (carrierModel == kDriftDiffusion) {
    q.qfpElectron = 0.0;
    q.qfpHole = 0.0;
    q.electrostaticPotential = eqFermiLevel;
    static_cast<void>(SolveFermiLevel());
    eqFermiLevel = q.electrostaticPotential;
  }

  // Equilibrium mobilities and resistivity, rho = 1 / (q (mu_n n + mu_p p)).
  material->GetMobilities(q.electronConcentration, q.holeConcentration, q.electronMobility, q.holeMobility);
  q.electronConductivity = kElementaryCharge * q.electronMobility * q.electronConcentration;
  q.holeConductivity = kElementaryCharge * q.holeMobility * q.holeConcentration;
  eqResistivity = 1.0 / (q.electronConductivity + q.holeConductivity);
  return status;
}

// Charge neutrality p - n + ND+ - NA- (+ fixed ions) = 0, scaled by ni, at the trial potential,
// with the equilibrium narrowing as the start of every gap solve.
double NodeState::ChargeResidual(double x, void* data, ErrorClass&) {
  NodeState& node = *static_cast<NodeState*>(data);
  CarrierQuantities& q = node.quantities;
  q.conductionBandNarrowing = node.eqConductionBandNarrowing;
  q.valenceBandNarrowing = node.eqValenceBandNarrowing;
  q.effectiveBandGap = node.eqBandGap;
  q.electrostaticPotential = x;
  static_cast<void>(node.UpdateCarrierStatistics());
  double charge = q.holeConcentration - q.electronConcentration + node.ionizedDonors - node.ionizedAcceptors;
  if (node.fixedIons || node.mobileIons) charge += node.cationBackground - node.anionBackground;
  return charge / q.effectiveIntrinsicDensity;
}

ErrorClass NodeState::SolveFermiLevel() {
  SolveSettings solver;
  solver.step = 0.01;  // V
  solver.absoluteStep = true;
  solver.maxStep = 0.01;  // V
  solver.funTolerance = 1e-4;
  solver.maxIterations = 350;
  solver.verbose = false;
  solver.inverseSpline = false;
  const double lower = (-eqBandGap / 2.0 - quantities.qfpElectron) * 20.0;
  const double upper = (eqBandGap / 2.0 - quantities.qfpHole) * 20.0;
  double psi = quantities.electrostaticPotential;
  ErrorClass status = solver.SingleSolve(&ChargeResidual, psi, 0.0, lower, upper, this);
  quantities.electrostaticPotential = psi;
  return status;
}

ErrorClass NodeState::SetDoping(double doping, double& resistivity) {
  ErrorClass status;
  if (!material) {
    status.AddError("internal: SetDoping of a node state without material");
    return status;
  }
  // The other dopant at 1 cm-3, not 0: the densities stay positive.
  if (pType != 0) {
    acceptors = doping;
    donors = 1.0;
  } else {
    acceptors = 1.0;
    donors = doping;
  }
  WriteDopingToMaterial(acceptors, donors);
  ionizedAcceptors = acceptors;
  ionizedDonors = donors;
  status.Merge(UpdateEquilibrium());
  if (status.hasErrors) return status;
  quantities.qfpElectron = 0.0;
  quantities.qfpHole = 0.0;
  status.Merge(UpdateCarrierStatistics());
  if (status.hasErrors) return status;
  UpdateMobilities();
  resistivity = 1.0 / (quantities.holeConductivity + quantities.electronConductivity);
  return status;
}

// Model of the quasi-Fermi-level fit: the densities relative to their targets at abscissae 1
// and 2, with the narrowing of the densities found kept for the next call.
ErrorClass NodeState::QuasiFermiLevelModel(std::vector<double> params, std::vector<double>& x,
                                           std::vector<double>& y, void* data) {
  NodeState& node = *static_cast<NodeState*>(data);
  CarrierQuantities& q = node.quantities;
  q.qfpElectron = params[0];
  q.qfpHole = params[1];
  ErrorClass status;
  if (node.carrierModel == kDriftDiffusion) {
    // The drift-diffusion densities depend on the narrowing parts themselves; with the parts of
    // the previous call the model would not be a function of its parameters, and the fit would
    // wander at high injection. The self-consistent narrowing at the trial levels is.
    status = node.SolveGap();
    if (status.hasErrors) return status;
  } else {
    node.UpdateDensities();
    node.material->GetBandGapNarrowing(q.electronConcentration, q.holeConcentration,
                                       q.conductionBandNarrowing, q.valenceBandNarrowing);
  }
  x.assign({1.0, 2.0});
  y.assign({q.electronConcentration / node.targetElectronConcentration,
            q.holeConcentration / node.targetHoleConcentration});
  return status;
}

ErrorClass NodeState::SetQuasiFermiLevelsFromDensities(double excessDensity) {
  ErrorClass status;
  if (!material) {
    status.AddError("internal: SetQuasiFermiLevelsFromDensities of a node state without material");
    return status;
  }
  CarrierQuantities& q = quantities;
  targetDeltan = excessDensity;
  targetElectronConcentration = excessDensity + q.electronConcentration0;
  targetHoleConcentration = excessDensity + q.holeConcentration0;
  if (!(targetElectronConcentration > 0.0 && targetHoleConcentration > 0.0)) {
    status.AddError("excess carrier density " + Number(excessDensity) +
                    " cm-3 leaves no positive electron and hole density");
    return status;
  }

  // Start from the non-degenerate inversion n = Nc exp((qfpElectron - Ec)/Vt),
  // p = Nv exp((Ev - qfpHole)/Vt) at the present band edges. The quasi-neutral densities depend
  // on the splitting alone, which makes the fit's normal matrix singular: there the start must
  // be the answer, the splitting u with n p = ni^2 exp(u/Vt) at the ni the model evaluates with
  // (band edges left from another evaluation would not give it).
  const double Vt = thermalVoltage;
  std::vector<double> start = {q.conductionBandEdge + Vt * std::log(targetElectronConcentration / Nc),
                               q.valenceBandEdge - Vt * std::log(targetHoleConcentration / Nv)};
  if (carrierModel == kQuasiNeutral) {
    double ni = 0.0;
    material->GetIntrinsicDensity(Nc, Nv, q.effectiveBandGap, ni);
    start[0] = start[1] + Vt * std::log(targetElectronConcentration * targetHoleConcentration / (ni * ni));
  }
  CurveFitClass fitter;
  fitter.tolerance = kFitTolerance;
  fitter.initialDamping = 1.0;
  fitter.verbose = false;
  status.Merge(fitter.nlsqfit(&QuasiFermiLevelModel, start, {kFitLevelBound, kFitLevelBound},
                              {-kFitLevelBound, -kFitLevelBound}, {1.0, 2.0}, {1.0, 1.0}, this));
  if (!status.hasErrors && fitter.oneMinusR2 > kFitTolerance) {
    status.AddWarning(
        "quasi-Fermi levels for the excess carrier density " + Number(excessDensity) +
        " cm-3 not found: the densities are off their targets (1 - R2 = " + Number(fitter.oneMinusR2) + ")");
  }
  // The densities are those of the last model evaluation; the gap and ni reported for this
  // injection are those of its narrowing.
  q.effectiveBandGap = bandGap - q.conductionBandNarrowing - q.valenceBandNarrowing;
  material->GetIntrinsicDensity(Nc, Nv, q.effectiveBandGap, q.effectiveIntrinsicDensity);
  return status;
}
