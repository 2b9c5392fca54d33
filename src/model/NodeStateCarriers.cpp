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
// The longest stretch of the grid that one evaluation fills in: 5 V.
constexpr double kMaxFillSamples = 500.0;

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
    const double etaElectron = (q.qfpElectron - q.conductionBandEdge) / Vt;
    const double etaHole = (q.valenceBandEdge - q.qfpHole) / Vt;
    const double n = Nc * FermiDiracHalf(etaElectron);
    const double p = Nv * FermiDiracHalf(etaHole);
    q.electronConcentration = n;
    q.holeConcentration = p;
    q.npProduct = n * p;
    // The excess of the minority carrier.
    const bool electronsMinority = p > n;
    const double excess = electronsMinority ? n - n0 : p - p0;
    q.deltan = std::max(excess, 0.0);
    if (derivatives) {
      // The slopes of the Fermi-Dirac densities themselves: the Boltzmann slopes n/Vt and p/Vt
      // are up to twice too large in degenerate layers, which makes Newton's method converge
      // linearly there. The band edges move with -psi, so psi shifts both reduced energies.
      const double dn = Nc * FermiDiracHalfDerivative(etaElectron) / Vt;
      const double dp = -Nv * FermiDiracHalfDerivative(etaHole) / Vt;
      byElectron.electronConcentration = dn;
      byElectron.holeConcentration = 0.0;
      byElectron.npProduct = dn * p;
      byHole.electronConcentration = 0.0;
      byHole.holeConcentration = dp;
      byHole.npProduct = n * dp;
      byPotential.electronConcentration = dn;
      byPotential.holeConcentration = dp;
      byPotential.npProduct = dn * p + n * dp;
      // The excess is held at zero below equilibrium, where it does not move.
      const bool clamped = excess < 0.0;
      byElectron.deltan = electronsMinority && !clamped ? dn : 0.0;
      byHole.deltan = !electronsMinority && !clamped ? dp : 0.0;
      byPotential.deltan = clamped ? 0.0 : (electronsMinority ? dn : dp);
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

// The slopes of the narrowing model, in closed form where the material has them, else by central
// differences: a and b are the slopes of the conduction part by n and p, c and d those of the
// valence part.
void NodeState::NarrowingSlopes(double n, double p, double& a, double& b, double& c, double& d) const {
  if (material->GetBandGapNarrowingSlopes(n, p, a, b, c, d)) return;
  constexpr double kRelativeStep = 1e-4;
  const double hn = kRelativeStep * n;
  const double hp = kRelativeStep * p;
  double cPlus = 0.0, vPlus = 0.0, cMinus = 0.0, vMinus = 0.0;
  material->GetBandGapNarrowing(n + hn, p, cPlus, vPlus);
  material->GetBandGapNarrowing(n - hn, p, cMinus, vMinus);
  a = (cPlus - cMinus) / (2.0 * hn);
  c = (vPlus - vMinus) / (2.0 * hn);
  material->GetBandGapNarrowing(n, p + hp, cPlus, vPlus);
  material->GetBandGapNarrowing(n, p - hp, cMinus, vMinus);
  b = (cPlus - cMinus) / (2.0 * hp);
  d = (vPlus - vMinus) / (2.0 * hp);
}

// The drift-diffusion densities depend on the narrowing pair (dEc, dEv) through the band edges,
// and the narrowing on the densities: r = (dEc - fc(n, p), dEv - fv(n, p)) = 0, with
// dn/d(dEc) = Nc F'(eta_n)/Vt and dp/d(dEv) = Nv F'(eta_p)/Vt. The search over the gap stops at
// its tolerances, which leaves the densities a noisy function of the unknowns (and of the node's
// history), so Newton steps settle the pair to rounding; the residuals are then smooth functions
// for the electrical solver. The steps are chord steps: their matrix is kept from the node's last
// evaluation (the narrowing hardly moves with the densities between two Newton iterates) and
// taken afresh only when it has none or when it does not settle the pair within a few steps.
void NodeState::KeepNarrowingChord(double a, double b, double c, double d, double gn, double gp) {
  narrowingChord[0][0] = 1.0 - a * gn;
  narrowingChord[0][1] = -b * gp;
  narrowingChord[1][0] = -c * gn;
  narrowingChord[1][1] = 1.0 - d * gp;
  haveNarrowingChord = std::isfinite(narrowingChord[0][0]) && std::isfinite(narrowingChord[0][1]) &&
                       std::isfinite(narrowingChord[1][0]) && std::isfinite(narrowingChord[1][1]);
}

bool NodeState::SettleNarrowingPair() {
  CarrierQuantities& q = quantities;
  // The densities of each step carry their slopes when they are wanted: the step that finds the
  // pair settled leaves them at the settled pair.
  bool freshChord = false;
  bool settled = false;
  constexpr int kMaxSteps = 12;
  constexpr int kStepsBeforeFreshChord = 4;
  for (int k = 0; k < kMaxSteps; ++k) {
    UpdateDensities();
    const double n = q.electronConcentration;
    const double p = q.holeConcentration;
    double fc = 0.0, fv = 0.0;
    material->GetBandGapNarrowing(n, p, fc, fv);
    const double rc = q.conductionBandNarrowing - fc;
    const double rv = q.valenceBandNarrowing - fv;
    if (!std::isfinite(rc) || !std::isfinite(rv)) break;
    // Rounding of the narrowing model itself is about 1e-16 of the gap.
    const double floor = 4.0 * std::numeric_limits<double>::epsilon() * bandGap;
    if (std::fabs(rc) <= floor && std::fabs(rv) <= floor) {
      settled = true;
      break;
    }
    if (!haveNarrowingChord || (!freshChord && k == kStepsBeforeFreshChord)) {
      double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
      NarrowingSlopes(n, p, a, b, c, d);
      const double Vt = thermalVoltage;
      const double gn = Nc * FermiDiracHalfDerivative((q.qfpElectron - q.conductionBandEdge) / Vt) / Vt;
      const double gp = Nv * FermiDiracHalfDerivative((q.valenceBandEdge - q.qfpHole) / Vt) / Vt;
      KeepNarrowingChord(a, b, c, d, gn, gp);
      freshChord = true;
      if (!haveNarrowingChord) break;
    }
    const double(&J)[2][2] = narrowingChord;
    const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) break;
    q.conductionBandNarrowing -= (J[1][1] * rc - J[0][1] * rv) / det;
    q.valenceBandNarrowing -= (J[0][0] * rv - J[1][0] * rc) / det;
    q.effectiveBandGap = bandGap - q.conductionBandNarrowing - q.valenceBandNarrowing;
  }
  if (!settled) {
    haveNarrowingChord = false;
    return false;
  }
  return true;
}

ErrorClass NodeState::SolveGap() {
  const double lower = 0.2 * bandGap;
  const double upper = 1.5 * bandGap;
  const bool driftDiffusion = carrierModel == kDriftDiffusion;
  const auto inBounds = [&]() {
    return quantities.effectiveBandGap >= lower && quantities.effectiveBandGap <= upper;
  };
  // From the pair that settled this node last time the Newton steps alone suffice (the unknowns
  // of the next evaluation are close); the search is the fall-back.
  if (driftDiffusion && narrowingSettled) {
    // What the search below starts from; it recomputes everything else.
    const double gap = quantities.effectiveBandGap;
    const double conduction = quantities.conductionBandNarrowing;
    const double valence = quantities.valenceBandNarrowing;
    if (SettleNarrowingPair() && inBounds()) return ErrorClass();
    quantities.effectiveBandGap = gap;
    quantities.conductionBandNarrowing = conduction;
    quantities.valenceBandNarrowing = valence;
  }
  narrowingSettled = false;

  // Step -0.01 relative to the start, at most 20 evaluations, inverse cubic-spline steps.
  gapSolver.step = -0.01;
  gapSolver.absoluteStep = false;
  gapSolver.maxIterations = 20;
  gapSolver.inverseSpline = true;
  gapSolver.verbose = false;
  const auto solveFrom = [&](double gap) {
    ErrorClass status = gapSolver.SingleSolve(&GapResidual, gap, 0.0, lower, upper, this);
    gapSolver.xHistory.clear();
    gapSolver.fHistory.clear();
    gapSolver.dfHistory.clear();
    // Far above the gap the narrowing runs away (it raises the densities, which raise it): the
    // solve can stop on a step with a "gap" of minus several eV, which is no solution.
    if (!status.hasErrors && !inBounds()) status.AddError(kGapSolveError);
    return status;
  };
  // The start is the gap this node was last solved at. A start that is not sound (left by an
  // earlier failure) is replaced by the unnarrowed gap, from which the narrowing only lowers it;
  // so is a start from which the solve fails.
  double start = quantities.effectiveBandGap;
  if (!(start >= lower && start <= upper)) start = bandGap;
  ErrorClass status = solveFrom(start);
  if (status.hasErrors && start != bandGap) status = solveFrom(bandGap);
  if (!status.hasErrors && driftDiffusion) {
    const CarrierQuantities kept = quantities;
    if (SettleNarrowingPair() && inBounds()) {
      narrowingSettled = true;
    } else {
      quantities = kept;  // the search's own answer stands
    }
  }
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
  if (carrierModel == kDriftDiffusion && computeDerivatives) AddNarrowingToDensityDerivatives();
  return status;
}

// The band edges hold the narrowing, which depends on n and p themselves:
//   dn = gn (du_n + dpsi + dEc'),  dEc' = a dn + b dp   (gn = Nc F'(eta_n) / Vt)
//   dp = gp (dEv' - dpsi - du_p),  dEv' = c dn + d dp   (gp = Nv F'(eta_p) / Vt)
// with Ec', Ev' the conduction and valence narrowing. The slopes written by UpdateDensities are
// the right-hand sides gn (du_n + dpsi) and gp (-dpsi - du_p); solving the 2x2 system per unknown
// gives the slopes of the self-consistent densities. Without them Newton's method converges only
// linearly in heavily doped layers.
void NodeState::AddNarrowingToDensityDerivatives() {
  CarrierQuantities& q = quantities;
  const double n = q.electronConcentration;
  const double p = q.holeConcentration;
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
  NarrowingSlopes(n, p, a, b, c, d);
  const double gn = quantityDerivatives[kByQfpElectron].electronConcentration;
  const double gp = -quantityDerivatives[kByQfpHole].holeConcentration;
  // The matrix of this 2x2 system is the settle's chord; the next settle of this node starts there.
  KeepNarrowingChord(a, b, c, d, gn, gp);
  if (a == 0.0 && b == 0.0 && c == 0.0 && d == 0.0) return;  // narrowing by the doping alone
  if (!(std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d))) return;

  const double det = (1.0 - gn * a) * (1.0 - gp * d) - gn * b * gp * c;
  if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return;
  const double excessN = n - q.electronConcentration0;
  const double excessP = p - q.holeConcentration0;
  const bool electronsMinority = p > n;
  const bool clamped = (electronsMinority ? excessN : excessP) < 0.0;
  for (const std::size_t k : {kByQfpElectron, kByQfpHole, kByPotential}) {
    CarrierQuantities& slope = quantityDerivatives[k];
    const double rn = slope.electronConcentration;
    const double rp = slope.holeConcentration;
    const double dn = (rn * (1.0 - gp * d) + gn * b * rp) / det;
    const double dp = ((1.0 - gn * a) * rp + gp * c * rn) / det;
    slope.electronConcentration = dn;
    slope.holeConcentration = dp;
    slope.npProduct = dn * p + n * dp;
    slope.deltan = clamped ? 0.0 : (electronsMinority ? dn : dp);
  }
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
  // A table of three samples around u, in place of whatever the vectors held.
  const auto startAround = [&]() {
    splittingSamples.clear();
    conductionNarrowingSamples.clear();
    valenceNarrowingSamples.clear();
    electronMobilitySamples.clear();
    holeMobilitySamples.clear();
    tablesStale = false;
    const double base = std::floor(kSamplesPerVolt * u);
    bool good = add(base - 1.0, false) && add(base, false) && add(base + 1.0, false);
    double top = base + 1.0;
    for (int k = 0; good && k < kMaxCorrectionSamples && splittingSamples.back() < u; ++k)
      good = add(++top, false);
    double bottom = base - 1.0;
    for (int k = 0; good && k < kMaxCorrectionSamples && splittingSamples.front() > u; ++k)
      good = add(--bottom, true);
    return good;
  };
  bool ok = true;
  if (tablesStale || splittingSamples.empty()) {
    ok = startAround();
  } else if (u > splittingSamples.back() || u < splittingSamples.front()) {
    // Every grid point between the table's end and u: a table with a gap would interpolate the
    // narrowing across it, so that the residual at a splitting depended on which splittings the
    // solver had visited before (a Newton step that went far out and came back), and one
    // operating point reached along two paths gave two currents.
    const bool above = u > splittingSamples.back();
    const double end =
        std::round(kSamplesPerVolt * (above ? splittingSamples.back() : splittingSamples.front()));
    const double reach = above ? std::ceil(kSamplesPerVolt * u) : std::floor(kSamplesPerVolt * u);
    // Beyond a few volts the statistics have no solution anyway; the search around u says so.
    ok = std::fabs(reach - end) <= kMaxFillSamples;
    const double direction = above ? 1.0 : -1.0;
    double index = end;
    while (ok && (above ? index < reach : index > reach)) {
      index += direction;
      ok = add(index, !above);
    }
    for (int k = 0; ok && k < kMaxCorrectionSamples &&
                    (above ? splittingSamples.back() < u : splittingSamples.front() > u);
         ++k) {
      index += direction;
      ok = add(index, !above);
    }
    if (!ok) {
      // A stretch without solution between the table and u (the runaway far above the gap, where
      // a broken Newton step went first) is no verdict on u itself: the table starts again there.
      status = ErrorClass();
      ok = startAround();
    }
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
