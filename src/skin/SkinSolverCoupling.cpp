// The multiscale coupling of a skin into the quasi-neutral bulk model: the lumped parameters that
// the bulk callbacks query at every boundary node carrying this skin, answered from coupling
// grids that grow on demand with detailed solves of the skin.
//
// Injection-dependent mode: a grid over the QFPsplit a (V) at the skin's inner end, spaced by
// delta = qfpStepBase / stencilDivisor, with per point the vertical conductance G (S/cm2), J0
// (A/cm2), the contact resistivity (ohm cm2), the collection efficiency, the two sheet
// resistances (ohm) and, for a skin holding a share of the base, that share's quasi-neutral
// width (cm); splines over a answer a query inside the grid without a solve.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/PhysicalConstants.h"
#include "core/SpecialFunctions.h"
#include "settings/SettingsClass.h"
#include "skin/SkinSolverClass.h"

namespace {

constexpr double kMinCouplingSplit = SkinSolverClass::kMinCouplingSplit;
constexpr double kMaxCouplingSplit = SkinSolverClass::kMaxCouplingSplit;
constexpr int kMaxPointsPerQuery = SkinSolverClass::kMaxSolvesPerQuery;
// Floors of the answer: they keep the bulk model away from a division by zero.
constexpr double kMinTotalResistivity = 1e-21;    // ohm cm2
constexpr double kMinContactResistivity = 1e-30;  // ohm cm2

}  // namespace

ErrorClass SkinSolverClass::GetLumpedParameters(double splitting, double drop, double contactDrop) {
  ErrorClass result;
  dRhoDQfpSplit = 0.0;
  dRhoDDrop = 0.0;
  dConductanceDQfpSplit = 0.0;
  dConductanceDDrop = 0.0;
  dJ0DQfpSplit = 0.0;
  dJ0DDrop = 0.0;
  dCeDQfpSplit = 0.0;
  dCeDDrop = 0.0;
  if (solver == nullptr) {
    result.AddError("internal: the lumped parameters of a SkinSolver not created");
    return result;
  }
  switch (couplingMode) {
    case kSinglePointCoupling:
      result.Merge(LumpedSinglePoint(splitting));
      break;
    case kInjectionDependentCoupling:
      result.Merge(LumpedInjectionDependent(splitting, drop));
      break;
    case kFullCoupling:
      result.Merge(LumpedFullCoupling(splitting, drop, contactDrop));
      break;
    default:
      result.AddError("internal: unknown coupling mode " + std::to_string(couplingMode) + " of a SkinSolver");
      break;
  }
  if (result.hasErrors) return result;
  if (rhoTotal < kMinTotalResistivity) {
    rhoTotal = kMinTotalResistivity;
    dRhoDQfpSplit = 0.0;
    dRhoDDrop = 0.0;
    conductance = 1.0 / kMinTotalResistivity;
  }
  return result;
}

ErrorClass SkinSolverClass::EvaluateCouplingTables(double /*splitting*/, double /*drop*/) { return {}; }

ErrorClass SkinSolverClass::AddCouplingPoint() {
  ErrorClass result;
  const ErrorClass solved = SolveCouplingPoint();
  for (const std::string& warning : solved.warnings) result.AddWarning(warning);
  for (const std::string& error : solved.errors) result.AddError(error);
  if (result.hasErrors) return result;
  const double shareWidth = minorityInnerEnd ? BaseShareWidth() : 0.0;
  result.Merge(ProbeVerticalConductance());
  if (result.hasErrors) return result;
  qfpGrid.push_back(qfpSplit);
  gridConductance.push_back(conductance);
  gridRhoContact.push_back(rhoContact);
  gridJ0.push_back(j0);
  ceValues.push_back(collectionEfficiency);
  gridRSheetElectron.push_back(rSheetElectron);
  gridRSheetHole.push_back(rSheetHole);
  gridBaseShare.push_back(shareWidth);
  return result;
}

// The single-point mode hands the bulk the lumped values of one detailed solve: a skin whose
// values were never computed would give the bulk J0 = 0 and an infinite conductance. The point
// is the first query's QFPsplit within the physical range, the operating point the bulk starts
// from; later queries keep its answer, so the coupling costs one solve per sweep point.
ErrorClass SkinSolverClass::LumpedSinglePoint(double splitting) {
  ErrorClass result;
  if (qfpGrid.empty()) {
    solver->initPhase = true;
    qfpSplit = std::clamp(splitting, kMinCouplingSplit, kMaxCouplingSplit);
    result.Merge(AddCouplingPoint());
    if (result.hasErrors) return result;
    result.Merge(BuildCouplingSplines());
    if (result.hasErrors) return result;
  }
  // One point: every spline is that point's value, with no slope.
  EvaluateCouplingSplines(qfpGrid.front(), true, 0.0);
  return result;
}

ErrorClass SkinSolverClass::LumpedInjectionDependent(double splitting, double drop) {
  ErrorClass result;
  const double a = std::clamp(splitting, kMinCouplingSplit, kMaxCouplingSplit);
  const double delta = qfpStepBase / stencilDivisor;
  if (qfpGrid.empty()) {
    // The grid opens around the first query: a start from the physics for its first point, the
    // later ones from the previous solution as the settings ask.
    solver->initPhase = true;
    qfpSplit = a - delta;
    result.Merge(AddCouplingPoint());
    if (result.hasErrors) return result;
    NextStartFromSetting();
    for (const double point : {a + delta, a}) {
      qfpSplit = point;
      result.Merge(AddCouplingPoint());
      if (result.hasErrors) return result;
    }
    result.Merge(BuildCouplingSplines());
  } else if (a > j0Spline.XMax()) {
    result.Merge(ExtendCouplingGrid(j0Spline.XMax(), delta, a));
  } else if (a < j0Spline.XMin()) {
    result.Merge(ExtendCouplingGrid(j0Spline.XMin(), -delta, a));
  }
  if (result.hasErrors) return result;
  if (minorityInnerEnd) {
    // The grid reaches down to the junction's voltage under collection too, where the share of
    // the base is thinnest.
    const double sign = contactPolarity == 1 ? 1.0 : -1.0;
    const double junction = std::max(a + sign * drop, kMinCouplingSplit);
    if (junction < j0Spline.XMin()) result.Merge(ExtendCouplingGrid(j0Spline.XMin(), -delta, junction));
    if (result.hasErrors) return result;
  }
  EvaluateCouplingSplines(a, a != splitting, drop);
  return result;
}

ErrorClass SkinSolverClass::ExtendCouplingGrid(double end, double step, double target) {
  ErrorClass result;
  // The number of points is known before the first solve: a query that needs too many is
  // refused at once.
  const double needed = std::ceil((target - end) / step - 1e-9);
  if (needed > kMaxPointsPerQuery) {
    result.AddError("the coupling grid of skin " + SkinName() + " would need " +
                    std::to_string(static_cast<int>(needed)) + " detailed solves to reach QFPsplit = " +
                    std::to_string(target) + " V, more than " + std::to_string(kMaxPointsPerQuery) +
                    " in one query; lower Solver.Electrical.MultiScaleQuality");
    return result;
  }
  qfpSplit = end;
  // "No longer below" (above) the target, with the grid's own rounding forgiven.
  const auto reached = [&]() { return step > 0.0 ? qfpSplit >= target - 1e-12 : qfpSplit <= target + 1e-12; };
  while (!reached()) {
    qfpSplit += step;
    result.Merge(AddCouplingPoint());
    if (result.hasErrors) return result;
  }
  result.Merge(BuildCouplingSplines());
  return result;
}

double SkinSolverClass::ThermalVoltage() const {
  // A skin of a run always has its temperature; 300 K stands in for one that was never read.
  return kBoltzmannOverCharge *
         (settings != nullptr && settings->temperature > 0.0 ? settings->temperature : 300.0);
}

// A grid point is solved at the majority drop of the skin's resting state, where the terminal
// current is only what the skin recombines and J / dVskin is the quotient of two numbers near
// rounding. The bulk takes the coupling current as G times its drop, so G is the slope of the
// skin's current with its drop: a second solve one half-width h further gives it, with h from
// the resistivity of the grid's previous point (the floor of h for the first).
ErrorClass SkinSolverClass::ProbeVerticalConductance() {
  ErrorClass result;
  const SkinLumpedRecord base = couplingRecord;
  const double rho =
      gridConductance.empty() || !(gridConductance.back() > 0.0) ? 0.0 : 1.0 / gridConductance.back();
  const double h = StencilHalfWidth(rho);
  const double resting = majorityDrop;
  const double restingJTerm = jTerm;
  majorityDrop = resting + h;
  result.Merge(SolveOnce());
  majorityDrop = resting;
  jTerm = restingJTerm;
  if (result.hasErrors) return result;
  const SkinLumpedRecord probe = LastRecord();
  const double dV = probe.deltaVSkin - base.deltaVSkin;
  const double dJ = probe.jTerm - base.jTerm;
  // A skin whose drop does not answer the probe (no majority path in the mesh) keeps the
  // quotient of its point; the floor of the answer then takes over.
  if (dV != 0.0 && dJ / dV > 0.0) conductance = dJ / dV;
  return result;
}

ErrorClass SkinSolverClass::BuildCouplingSplines() {
  ErrorClass result;
  result.Merge(conductanceSpline.Construct(qfpGrid, gridConductance));
  if (!result.hasErrors) result.Merge(j0Spline.Construct(qfpGrid, gridJ0));
  if (!result.hasErrors) result.Merge(contactRhoSpline.Construct(qfpGrid, gridRhoContact));
  if (!result.hasErrors) result.Merge(ceSpline.Construct(qfpGrid, ceValues));
  if (!result.hasErrors) result.Merge(rSheetElectronSpline.Construct(qfpGrid, gridRSheetElectron));
  if (!result.hasErrors) result.Merge(rSheetHoleSpline.Construct(qfpGrid, gridRSheetHole));
  if (!result.hasErrors && minorityInnerEnd) result.Merge(baseShareSpline.Construct(qfpGrid, gridBaseShare));
  return result;
}

// The grid's conductance G(a) is the slope at the resting drop. Where the collected carrier
// crosses the skin's share of the base as a minority carrier, its density changes by exp(u)
// across that share, u = D / Vt (electrons) or -D / Vt (holes): the current is diffusive,
// G Vt (exp(u) - 1), and the conductance G (exp(u) - 1) / u, the logarithmic mean of the
// conductivities at the two ends (the rule of the bulk's own faces). The current saturates once
// the drop exceeds a few Vt, as at short circuit, where the resting slope alone would pass any
// current with no carrier density left at the inner end: the skin would collect the base's
// carriers at its own depth instead of at the edge of the junction's depletion region within it.
void SkinSolverClass::MinorityPathFactor(double drop, double& factor, double& byD) const {
  const double vt = ThermalVoltage();
  const double sign = contactPolarity == 1 ? 1.0 : -1.0;
  double byU = 0.0;
  factor = RelativeExpm1(sign * drop / vt, byU);
  byD = byU * sign / vt;
}

// The resting slope G(a) is taken with the junction at the inner end's splitting a. Under
// collection (D < 0 for electrons) the junction sits at a + D, its depletion region reaches
// further into the share of the base, and the share that the minority carrier diffuses across
// is thinner: its conductance is G(a) times the ratio of the share's widths at a and at the
// junction, both from the grid. Taken at a alone, at short circuit the skin would pass too little
// and hold carriers back at its inner end.
void SkinSolverClass::ShareAtJunction(double a, bool clamped, double drop, double& factor, double& byA,
                                      double& byD) const {
  factor = 1.0;
  byA = 0.0;
  byD = 0.0;
  if (baseShareSpline.XMax() <= baseShareSpline.XMin()) return;
  const double sign = contactPolarity == 1 ? 1.0 : -1.0;
  const double junction = a + sign * drop;
  // Above the grid the share is held at its end; below it, down to a junction at short circuit
  // (0 V) under the grid's lowest splitting, it follows the end's slope, and is held below that.
  const double top = baseShareSpline.XMax();
  const double bottom = baseShareSpline.XMin();
  double atJunction = 0.0;
  double junctionSlope = 0.0;
  if (junction > top) {
    atJunction = baseShareSpline.Evaluate(top);
  } else if (junction < bottom) {
    const double endSlope = baseShareSpline.EvaluateDerivative(bottom);
    atJunction = baseShareSpline.Evaluate(bottom) + endSlope * (std::max(junction, 0.0) - bottom);
    if (junction > 0.0) junctionSlope = endSlope;
  } else {
    atJunction = baseShareSpline.Evaluate(junction);
    junctionSlope = baseShareSpline.EvaluateDerivative(junction);
  }
  const double atA = baseShareSpline.Evaluate(a);
  if (!(atA > 0.0) || !(atJunction > 0.0)) return;
  factor = atA / atJunction;
  const double slopeA = clamped ? 0.0 : baseShareSpline.EvaluateDerivative(a) / atJunction;
  const double slopeJunction = -factor * junctionSlope / atJunction;
  byA = slopeA + (clamped ? 0.0 : slopeJunction);
  byD = slopeJunction * sign;
}

double SkinSolverClass::BaseShareWidth() const {
  double width = 0.0;
  const std::size_t n = std::min(nodes.size(), controlWidthX.size());
  for (std::size_t j = 0; j < n; ++j) {
    const NodeState& node = nodes[j];
    // The base's majority carrier: holes under an electron-collecting skin, electrons otherwise.
    const double net = contactPolarity == 1 ? node.acceptors - node.donors : node.donors - node.acceptors;
    if (!(net > 0.0)) continue;
    const double majority =
        contactPolarity == 1 ? node.quantities.holeConcentration : node.quantities.electronConcentration;
    width += controlWidthX[j] * std::min(1.0, majority / net);
  }
  return width;
}

void SkinSolverClass::EvaluateCouplingSplines(double a, bool clamped, double drop) {
  j0 = j0Spline.Evaluate(a);
  conductance = conductanceSpline.Evaluate(a);
  rhoContact = contactRhoSpline.Evaluate(a);
  collectionEfficiency = ceSpline.Evaluate(a);
  rSheetElectron = rSheetElectronSpline.Evaluate(a);
  rSheetHole = rSheetHoleSpline.Evaluate(a);
  // A clamped query does not move with the splitting.
  dConductanceDQfpSplit = clamped ? 0.0 : conductanceSpline.EvaluateDerivative(a);
  dConductanceDDrop = 0.0;
  if (minorityInnerEnd) {
    double factor = 1.0;
    double byD = 0.0;
    MinorityPathFactor(drop, factor, byD);
    dConductanceDDrop = conductance * byD;
    dConductanceDQfpSplit *= factor;
    conductance *= factor;
    if (couplingMode == kInjectionDependentCoupling) {
      double share = 1.0;
      double shareByA = 0.0;
      double shareByD = 0.0;
      ShareAtJunction(a, clamped, drop, share, shareByA, shareByD);
      dConductanceDQfpSplit = dConductanceDQfpSplit * share + conductance * shareByA;
      dConductanceDDrop = dConductanceDDrop * share + conductance * shareByD;
      conductance *= share;
    }
  }
  rhoTotal = 1.0 / conductance;
  if (!noAddSheet) {
    // G' = 1 / (1 / G + rhoC): the contact resistivity folded into the vertical path, and the
    // slopes with it, dG'/da = (G' / G)^2 dG/da - G'^2 drhoC/da, dG'/dD = (G' / G)^2 dG/dD.
    const double dRhoContact = clamped ? 0.0 : contactRhoSpline.EvaluateDerivative(a);
    rhoTotal = 1.0 / conductance + rhoContact;
    const double folded = 1.0 / rhoTotal;
    const double share = (folded / conductance) * (folded / conductance);
    dConductanceDQfpSplit = share * dConductanceDQfpSplit - folded * folded * dRhoContact;
    dConductanceDDrop *= share;
    conductance = folded;
    rhoContact = kMinContactResistivity;
  }
  j0 *= textureMultiplier;
  dJ0DQfpSplit = clamped ? 0.0 : j0Spline.EvaluateDerivative(a) * textureMultiplier;
  dCeDQfpSplit = clamped ? 0.0 : ceSpline.EvaluateDerivative(a);
  // The contact feature's own ohmic resistivity lies outside the skin's mesh.
  rhoContact += ContactOhmicResistivity();
}

double SkinSolverClass::ContactOhmicResistivity() const {
  if (settings == nullptr || contactIndex < 0 ||
      static_cast<std::size_t>(contactIndex) >= settings->contactFeatures.size()) {
    return 0.0;
  }
  const ContactTypeSettings& contact = settings->contactFeatures[static_cast<std::size_t>(contactIndex)].type;
  return contact.type == ContactTypeSettings::kOhmic && contact.ohmicResistivity > 0.0
             ? contact.ohmicResistivity
             : 0.0;
}

std::string SkinSolverClass::SkinName() const {
  return settings != nullptr && skinIndex >= 0 &&
                 static_cast<std::size_t>(skinIndex) < settings->skinFeatures.size()
             ? settings->skinFeatures[static_cast<std::size_t>(skinIndex)].name
             : std::to_string(skinIndex);
}
