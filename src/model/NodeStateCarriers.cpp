// Carrier, ion and trap densities of a node at its present unknowns, and the self-consistent
// effective band gap (the narrowing depends on n and p, which depend on the narrowed gap). The
// quasi-neutral bulk tabulates narrowing and mobilities over the quasi-Fermi-level splitting,
// so that most evaluations need no gap solve.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/SpecialFunctions.h"
#include "device/RecombinationSettings.h"
#include "device/TrappingSettings.h"
#include "model/NodeState.h"

namespace {

// Densities that the model could drive to zero are kept at 1 cm-3 at least.
constexpr double kMinimumDensity = 1.0;  // cm-3
// The gap residual ln(G/x) is bounded below at ln(1e-11).
constexpr double kMinimumGapRatio = 1e-11;
// Grid of the splitting tables, samples per volt (0.01 V).
constexpr double kSamplesPerVolt = 100.0;
// Rounding may leave a grid point on the wrong side of the splitting; a few further grid points
// always pass it (and far out, where grid points no longer differ, nothing loops for ever).
constexpr int kMaxCorrectionSamples = 3;

const char* const kGapSolveError = "error solving carrier statistics (try switching off BGN)";

}  // namespace

bool NodeState::UsesSplittingTables() const {
  return useBGNTables && useMobilityTables && carrierModel == kQuasiNeutral;
}

void NodeState::UpdateDensities() {
  CarrierQuantities& q = quantities;
  const double Vt = thermalVoltage;
  const bool derivatives = computeDerivatives;
  CarrierQuantities& byElectron = quantityDerivatives[kByQfpElectron];
  CarrierQuantities& byHole = quantityDerivatives[kByQfpHole];
  CarrierQuantities& byPotential = quantityDerivatives[kByPotential];

  // ni of the present gap, and the equilibrium densities that the excess refers to, from the
  // same ni: n0 p0 = ni^2, so equal quasi-Fermi levels give no excess whatever node was
  // evaluated before.
  material->GetIntrinsicDensity(Nc, Nv, q.effectiveBandGap, q.effectiveIntrinsicDensity);
  const double ni = q.effectiveIntrinsicDensity;
  netDoping = NetDopingNow();
  EquilibriumDensities(netDoping, ni, q.electronConcentration0, q.holeConcentration0);
  const double n0 = q.electronConcentration0;
  const double p0 = q.holeConcentration0;

  if (carrierModel == kQuasiNeutral) {
    // Quasi-neutral: equal excess of electrons and holes: (n0 + dn)(p0 + dn) = np = ni^2 exp(u/Vt), so
    // dn = (sqrt(D) - s)/2 with s = n0 + p0 and D = s^2 - 4 (n0 p0 - np). Written as
    // 2 (np - n0 p0)/(sqrt(D) + s) with np - n0 p0 = ni^2 expm1(u/Vt) + (ni^2 - n0 p0), which keeps
    // its precision at low injection where sqrt(D) and s agree to many digits.
    const double x = (q.qfpElectron - q.qfpHole) / Vt;
    const double ni2 = ni * ni;
    const double np = ni2 * std::exp(x);
    const double excessProduct = ni2 * std::expm1(x) + (ni2 - n0 * p0);
    const double s = n0 + p0;
    const double rootD = std::sqrt(s * s + 4.0 * excessProduct);
    q.deltan = 2.0 * excessProduct / (rootD + s);
    q.electronConcentration = n0 + q.deltan;
    q.holeConcentration = p0 + q.deltan;
    q.npProduct = np;
    if (derivatives) {
      const double g = (np / Vt) / rootD;
      byElectron.electronConcentration = g;
      byElectron.holeConcentration = g;
      byElectron.deltan = g;
      byElectron.npProduct = np / Vt;
      byHole.electronConcentration = -g;
      byHole.holeConcentration = -g;
      byHole.deltan = -g;
      byHole.npProduct = -np / Vt;
      // The potential is no unknown of this model.
      byPotential.electronConcentration = 0.0;
      byPotential.holeConcentration = 0.0;
      byPotential.deltan = 0.0;
      byPotential.npProduct = 0.0;
    }
  } else {
    // Drift-diffusion: band edges from the unnarrowed gap and the present narrowing parts, and Fermi-Dirac
    // statistics of order 1/2.
    const double psi = q.electrostaticPotential;
    const double Eg = bandGap;
    q.conductionBandEdge = Eg / 2.0 - psi - q.conductionBandNarrowing;
    q.valenceBandEdge = q.valenceBandNarrowing - (psi + Eg / 2.0);
    const double n = Nc * FermiDiracHalf((q.qfpElectron - q.conductionBandEdge) / Vt);
    const double p = Nv * FermiDiracHalf((q.valenceBandEdge - q.qfpHole) / Vt);
    q.electronConcentration = n;
    q.holeConcentration = p;
    q.npProduct = n * p;
    // The excess of the minority carrier.
    const bool electronsMinority = p > n;
    q.deltan = electronsMinority ? std::max(n - n0, 0.0) : std::max(p - p0, 0.0);
    if (derivatives) {
      // Non-degenerate forms: n ~ exp((qfpElectron + psi)/Vt), p ~ exp(-(qfpHole + psi)/Vt).
      byElectron.electronConcentration = n / Vt;
      byElectron.holeConcentration = 0.0;
      byElectron.npProduct = n * p / Vt;
      byElectron.deltan = electronsMinority ? n / Vt : 0.0;
      byHole.electronConcentration = 0.0;
      byHole.holeConcentration = -p / Vt;
      byHole.npProduct = -n * p / Vt;
      byHole.deltan = electronsMinority ? 0.0 : -p / Vt;
      byPotential.electronConcentration = n / Vt;
      byPotential.holeConcentration = -p / Vt;
      byPotential.npProduct = 0.0;
      byPotential.deltan = electronsMinority ? n / Vt : -p / Vt;
    }
  }

  // Ions: Boltzmann densities in the potential and their quasi-Fermi potentials. With fixed
  // ions only, the densities keep the values they hold.
  if (mobileIons) {
    const double psi = q.electrostaticPotential;
    CarrierQuantities& byAnion = quantityDerivatives[kByAnionPotential];
    CarrierQuantities& byCation = quantityDerivatives[kByCationPotential];
    double anionSlope = 0.0;
    double cationSlope = 0.0;
    if (material->mobileAnions) {
      q.anionConcentration = std::max(N0Anion * std::exp((q.pAnion + psi) / Vt), kMinimumDensity);
      anionSlope = q.anionConcentration / Vt;
    } else {
      q.anionConcentration = anionBackground;
    }
    if (material->mobileCations) {
      q.cationConcentration = std::max(N0Cation * std::exp(-(q.pCation + psi) / Vt), kMinimumDensity);
      cationSlope = -q.cationConcentration / Vt;
    } else {
      q.cationConcentration = cationBackground;
    }
    if (derivatives) {
      byAnion.anionConcentration = anionSlope;
      byPotential.anionConcentration = anionSlope;
      byCation.cationConcentration = cationSlope;
      byPotential.cationConcentration = cationSlope;
    }
  } else if (!fixedIons) {
    q.anionConcentration = 0.0;
    q.cationConcentration = 0.0;
  }

  // Traps: the trap unknown is Vt ln(1 + f), so nt = Nt f = Nt (exp(u/Vt) - 1).
  if (trapping || defectTrapping) {
    const double u = q.trapPotential / Vt;
    if (trapping) {
      const double Ntrap = trappingSettings->Ntrap;
      q.trappedElectronDensity = std::max(Ntrap * std::expm1(u), kMinimumDensity);
      if (derivatives)
        quantityDerivatives[kByTrapPotential].trappedElectronDensity = Ntrap * std::exp(u) / Vt;
    }
    if (defectTrapping) {
      // The node's own density of the defect (a depth profile writes it per node).
      const double Nt = recombination.defectDensities[static_cast<std::size_t>(trapDefectIndex)];
      q.trappedElectronDensity = Nt * std::expm1(u);
      if (derivatives) quantityDerivatives[kByTrapPotential].trappedElectronDensity = Nt * std::exp(u) / Vt;
    }
  }
}

// ln(G(x)/x) with G(x) the gap that the densities at gap x narrow to.
double NodeState::GapResidual(double x, void* data, ErrorClass& status) {
  NodeState& node = *static_cast<NodeState*>(data);
  CarrierQuantities& q = node.quantities;
  q.effectiveBandGap = x;
  node.UpdateDensities();
  node.material->GetBandGapNarrowing(q.electronConcentration, q.holeConcentration, q.conductionBandNarrowing,
                                     q.valenceBandNarrowing);
  if (std::isnan(q.conductionBandNarrowing) || std::isnan(q.valenceBandNarrowing)) {
    status.AddError(kGapSolveError);
    return std::numeric_limits<double>::quiet_NaN();
  }
  q.effectiveBandGap = node.bandGap - q.conductionBandNarrowing - q.valenceBandNarrowing;
  return std::log(std::max(q.effectiveBandGap / x, kMinimumGapRatio));
}

ErrorClass NodeState::SolveGap() {
  // Step -0.01 relative to the start, at most 20 evaluations, inverse cubic-spline steps.
  gapSolver.step = -0.01;
  gapSolver.absoluteStep = false;
  gapSolver.maxIterations = 20;
  gapSolver.inverseSpline = true;
  gapSolver.verbose = false;
  const double lower = 0.2 * bandGap;
  const double upper = 1.5 * bandGap;
  const auto solveFrom = [&](double gap) {
    ErrorClass status = gapSolver.SingleSolve(&GapResidual, gap, 0.0, lower, upper, this);
    gapSolver.xHistory.clear();
    gapSolver.fHistory.clear();
    gapSolver.dfHistory.clear();
    // Far above the gap the narrowing runs away (it raises the densities, which raise it): the
    // solve can stop on a step with a "gap" of minus several eV, which is no solution.
    const double solved = quantities.effectiveBandGap;
    if (!status.hasErrors && !(solved >= lower && solved <= upper)) status.AddError(kGapSolveError);
    return status;
  };
  // The node state is shared by all nodes: the start is the gap of whatever was solved last. A
  // start that is not sound (left by an earlier failure) is replaced by the unnarrowed gap, from
  // which the narrowing only lowers it; so is a start from which the solve fails.
  double start = quantities.effectiveBandGap;
  if (!(start >= lower && start <= upper)) start = bandGap;
  ErrorClass status = solveFrom(start);
  if (status.hasErrors && start != bandGap) status = solveFrom(bandGap);
  // A failed solve leaves the gap of its last trial; the next one starts from a sound gap.
  if (status.hasErrors) quantities.effectiveBandGap = start;
  return status;
}

void NodeState::DerivePotentialFromDensities() {
  CarrierQuantities& q = quantities;
  const double Vt = thermalVoltage;
  const double ni = q.effectiveIntrinsicDensity;
  // n = ni exp((qfpElectron + psi)/Vt), p = ni exp(-(qfpHole + psi)/Vt); the majority carrier
  // gives the better-conditioned inversion.
  const double r = q.electronConcentration > q.holeConcentration
                       ? q.qfpElectron - Vt * std::log(q.electronConcentration / ni)
                       : q.qfpHole + Vt * std::log(q.holeConcentration / ni);
  q.electrostaticPotential = -r;
  q.conductionBandEdge = bandGap / 2.0 - q.electrostaticPotential - q.conductionBandNarrowing;
  q.valenceBandEdge = q.valenceBandNarrowing - (bandGap / 2.0 + q.electrostaticPotential);
}

ErrorClass NodeState::UpdateCarrierStatistics() {
  ErrorClass status;
  if (!material) {
    status.AddError("internal: UpdateCarrierStatistics of a node state without material");
    return status;
  }
  if (UsesSplittingTables()) return UpdateFromSplittingTables();
  status = SolveGap();
  if (status.hasErrors) return status;
  if (carrierModel == kQuasiNeutral) DerivePotentialFromDensities();
  return status;
}

ErrorClass NodeState::AddSplittingSample(double splitting, double holeLevel, bool atFront) {
  CarrierQuantities& q = quantities;
  q.qfpElectron = holeLevel + splitting;
  ErrorClass status = SolveGap();
  if (status.hasErrors) return status;
  material->GetMobilities(q.electronConcentration, q.holeConcentration, q.electronMobility, q.holeMobility);
  if (atFront) {
    splittingSamples.insert(splittingSamples.begin(), splitting);
    conductionNarrowingSamples.insert(conductionNarrowingSamples.begin(), q.conductionBandNarrowing);
    valenceNarrowingSamples.insert(valenceNarrowingSamples.begin(), q.valenceBandNarrowing);
    electronMobilitySamples.insert(electronMobilitySamples.begin(), q.electronMobility);
    holeMobilitySamples.insert(holeMobilitySamples.begin(), q.holeMobility);
  } else {
    splittingSamples.push_back(splitting);
    conductionNarrowingSamples.push_back(q.conductionBandNarrowing);
    valenceNarrowingSamples.push_back(q.valenceBandNarrowing);
    electronMobilitySamples.push_back(q.electronMobility);
    holeMobilitySamples.push_back(q.holeMobility);
  }
  return status;
}

ErrorClass NodeState::UpdateFromSplittingTables() {
  ErrorClass status;
  CarrierQuantities& q = quantities;
  const double electronLevel = q.qfpElectron;
  const double holeLevel = q.qfpHole;
  const double u = electronLevel - holeLevel;

  // New samples on the 0.01 V grid (grid indices are whole numbers held as doubles), each
  // solved from the gap of the sample before.
  bool added = false;
  const auto add = [&](double index, bool atFront) {
    status.Merge(AddSplittingSample(index / kSamplesPerVolt, holeLevel, atFront));
    added = true;
    return !status.hasErrors;
  };
  bool ok = true;
  if (tablesStale || splittingSamples.empty()) {
    splittingSamples.clear();
    conductionNarrowingSamples.clear();
    valenceNarrowingSamples.clear();
    electronMobilitySamples.clear();
    holeMobilitySamples.clear();
    tablesStale = false;
    const double base = std::floor(kSamplesPerVolt * u);
    ok = add(base - 1.0, false) && add(base, false) && add(base + 1.0, false);
    double top = base + 1.0;
    for (int k = 0; ok && k < kMaxCorrectionSamples && splittingSamples.back() < u; ++k)
      ok = add(++top, false);
    double bottom = base - 1.0;
    for (int k = 0; ok && k < kMaxCorrectionSamples && splittingSamples.front() > u; ++k)
      ok = add(--bottom, true);
  } else if (u > splittingSamples.back()) {
    double index = std::ceil(kSamplesPerVolt * u);
    ok = add(index, false);
    for (int k = 0; ok && k < kMaxCorrectionSamples && splittingSamples.back() < u; ++k)
      ok = add(++index, false);
  } else if (u < splittingSamples.front()) {
    double index = std::floor(kSamplesPerVolt * u);
    ok = add(index, true);
    for (int k = 0; ok && k < kMaxCorrectionSamples && splittingSamples.front() > u; ++k)
      ok = add(--index, true);
  }

  // The unknowns as they came; tables of the grown sample vectors.
  q.qfpElectron = electronLevel;
  if (!ok) {
    // The tables no longer match their samples: the next evaluation starts them again.
    tablesStale = true;
    return status;
  }
  if (added) {
    status.Merge(conductionNarrowingTable.Construct(splittingSamples, conductionNarrowingSamples));
    status.Merge(valenceNarrowingTable.Construct(splittingSamples, valenceNarrowingSamples));
    status.Merge(electronMobilityTable.Construct(splittingSamples, electronMobilitySamples));
    status.Merge(holeMobilityTable.Construct(splittingSamples, holeMobilitySamples));
    if (status.hasErrors) {
      tablesStale = true;
      return status;
    }
  }

  // Narrowing from the tables, then densities, potential and band edges.
  q.conductionBandNarrowing = conductionNarrowingTable.Evaluate(u);
  q.valenceBandNarrowing = valenceNarrowingTable.Evaluate(u);
  q.effectiveBandGap = bandGap - q.conductionBandNarrowing - q.valenceBandNarrowing;
  UpdateDensities();
  DerivePotentialFromDensities();
  return status;
}
