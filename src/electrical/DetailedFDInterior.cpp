// Interior edges, node sources and the node equations of the detailed model.

#include <cmath>
#include <cstddef>

#include "core/PhysicalConstants.h"
#include "core/WallClockTime.h"
#include "electrical/DetailedFDClass.h"
#include "model/DetailedMeshClass.h"
#include "model/NodeState.h"
#include "settings/SettingsClass.h"

namespace {

const char* const kNonFiniteResidual =
    "Electrical solver didn't converge, sanity check settings or report bug (internal: NaN or Inf residual "
    "detected)";

// Width-weighted harmonic mean of two node values and its derivatives by each of them.
struct EdgeMean {
  double value = 0.0;
  double byUpper = 0.0;
  double byLower = 0.0;
};

// With equal widths, node values 1 and 3 give 2 / (1/3 + 1/1) = 1.5, with slopes 0.125 by the
// upper value and 1.125 by the lower: the poorer conductor governs the face. The arguments go
// lower before upper, for the values as for the widths.
EdgeMean HarmonicMean(double lower, double upper, double lowerWidth, double upperWidth) {
  EdgeMean mean;
  const double widths = upperWidth + lowerWidth;
  // Handled apart because the general formula divides by both values. If both nodes are zero, the
  // slopes stay zero too, since raising one value alone still leaves the face blocked.
  if (lower == 0.0 || upper == 0.0) {
    // A node that does not conduct (no mobile ions there) blocks the face; the mean then grows
    // linearly with that node's value, at the slope of the limit.
    mean.byUpper = upper == 0.0 && lower != 0.0 ? widths / upperWidth : 0.0;
    mean.byLower = lower == 0.0 && upper != 0.0 ? widths / lowerWidth : 0.0;
    return mean;
  }
  mean.value = widths / (upperWidth / upper + lowerWidth / lower);
  // From M = W / (wu/u + wl/l), dM/du = M^2 / W * wu / u^2; the lower slope has the same form.
  mean.byUpper = mean.value * mean.value / widths * upperWidth / (upper * upper);
  mean.byLower = mean.value * mean.value / widths * lowerWidth / (lower * lower);
  return mean;
}

// One unknown a flux depends on: its index in the node's derivative records and its variable
// (EdgeDerivatives slot 2v is the upper node's, 2v + 1 the lower node's).
struct FluxVariable {
  std::size_t byIndex = 0;
  std::size_t variable = 0;
};

// J = s_e (y_up - y_lo) / dx for the conductivity `member` of the two nodes, and its derivatives
// by the listed unknowns; `own` is the variable of y itself.
template <std::size_t Count>
double EdgeFlux(const NodeState& lower, const NodeState& upper, double CarrierQuantities::*member,
                double lowerValue, double upperValue, double lowerWidth, double upperWidth, double dx,
                std::size_t own, const FluxVariable (&variables)[Count], EdgeDerivatives* derivatives,
                double* edgeConductivity) {
  // The conductivity is averaged here while the driving difference is taken from the unknowns
  // themselves, so each derivative has a part through the conductivities and, for y's own
  // variable, a part through the gradient.
  const EdgeMean mean =
      HarmonicMean(lower.quantities.*member, upper.quantities.*member, lowerWidth, upperWidth);
  const double gradient = (upperValue - lowerValue) / dx;
  if (edgeConductivity != nullptr) *edgeConductivity = mean.value;
  if (derivatives != nullptr) {
    for (const FluxVariable& v : variables) {
      // Chain rule through the mean: its slope by this node's conductivity, times that
      // conductivity's slope by the unknown. At zero gradient this part vanishes and only the
      // direct part below is left.
      double up = mean.byUpper * (upper.quantityDerivatives[v.byIndex].*member) * gradient;
      double lo = mean.byLower * (lower.quantityDerivatives[v.byIndex].*member) * gradient;
      // y_up enters the gradient with +1/dx and y_lo with -1/dx, hence the opposite signs. For the
      // other variables, such as psi in a carrier flux, the flux changes through the conductivity
      // alone.
      if (v.variable == own) {
        up += mean.value / dx;
        lo -= mean.value / dx;
      }
      // Slots of variables that are not in the list are not written here; they hold the zeros set
      // when the vectors were sized.
      derivatives->d[2 * v.variable] = up;
      derivatives->d[2 * v.variable + 1] = lo;
    }
  }
  return mean.value * gradient;
}

// Each carrier flux depends on both quasi-Fermi unknowns and on psi, whereas an ion flux below
// depends on its own ion unknown and psi. A new dependence of a conductivity has to be added to
// these lists to reach the Jacobian.
constexpr FluxVariable kCarrierVariables[3] = {{NodeState::kByQfpElectron, JacobianRow::kElectron},
                                               {NodeState::kByQfpHole, JacobianRow::kHole},
                                               {NodeState::kByPotential, JacobianRow::kPsi}};
constexpr FluxVariable kAnionVariables[2] = {{NodeState::kByAnionPotential, JacobianRow::kAnion},
                                             {NodeState::kByPotential, JacobianRow::kPsi}};
constexpr FluxVariable kCationVariables[2] = {{NodeState::kByCationPotential, JacobianRow::kCation},
                                              {NodeState::kByPotential, JacobianRow::kPsi}};
// Node-state derivative index of the carrier variables u_n, u_p, psi (and the rate index).
constexpr std::size_t kCarrierBy[3] = {NodeState::kByQfpElectron, NodeState::kByQfpHole,
                                       NodeState::kByPotential};

double Upper(const EdgeDerivatives& e, std::size_t variable) { return e.d[2 * variable]; }
double Lower(const EdgeDerivatives& e, std::size_t variable) { return e.d[2 * variable + 1]; }

// Uses assign rather than resize so that old entries are cleared as well: some terms are
// accumulated with += and unlisted derivative slots are not written, so values left from the
// previous evaluation would leak into the new one.
void Resize(std::vector<double>& v, std::size_t n) { v.assign(n, 0.0); }
void Resize(std::vector<EdgeDerivatives>& v, std::size_t n) { v.assign(n, EdgeDerivatives{}); }

}  // namespace

// Reads the node states, so UpdateNodeStates must have run on the same unknowns. Edge k lies
// between nodes k - 1 and k; for three nodes, edges 1 and 2 are interior while 0 and 3 go to the
// boundary code.
ErrorClass DetailedFDClass::ComputeEdgeTerms() {
  ErrorClass status;
  if (mesh == nullptr) {
    status.AddError(kNotDetailedMesh);
    return status;
  }
  SizeEdgeVectors();
  const std::size_t n = mesh->nodes.size();
  const std::size_t edges = n + 1;
  for (std::size_t k = 0; k < edges; ++k) {
    if (k == 0) {
      ComputeBoundaryEdge(mesh->bottomBoundary, End::kFirst);
    } else if (k == n) {
      ComputeBoundaryEdge(mesh->topBoundary, End::kLast);
    } else {
      InteriorEdge(k);
    }
  }
  return status;
}

// Vectors are touched only for the equations being solved, and derivative vectors only with
// withDerivatives; the others keep the size and contents of an earlier evaluation and must not be
// read.
void DetailedFDClass::SizeEdgeVectors() {
  const std::size_t edges = mesh->nodes.size() + 1;
  // The same condition guards the ion fluxes in InteriorEdge and the call of IonRows. All three
  // have to agree, or an unsized vector would be indexed.
  const bool ionFluxes = solveIons && mesh->transient;
  if (solveCarriers) {
    Resize(electronFlux, edges);
    Resize(holeFlux, edges);
    Resize(electronEdgeConductivity, edges);
    Resize(holeEdgeConductivity, edges);
    if (withDerivatives) {
      Resize(electronFluxDerivatives, edges);
      Resize(holeFluxDerivatives, edges);
    }
  }
  if (solvePsi) {
    Resize(electricField, edges);
    if (withDerivatives) Resize(fieldDerivatives, edges);
  }
  if (ionFluxes) {
    Resize(anionFlux, edges);
    Resize(cationFlux, edges);
    if (withDerivatives) {
      Resize(anionFluxDerivatives, edges);
      Resize(cationFluxDerivatives, edges);
    }
  }
}

// Needs 1 <= k <= N - 1 and the states of both adjacent nodes up to date. It writes to entry k
// alone, which lets ComputeAllTerms call it as soon as node k has been updated.
void DetailedFDClass::InteriorEdge(std::size_t k) {
  const std::size_t a = k - 1;
  const std::size_t b = k;
  const NodeState& lower = mesh->nodes[a];
  const NodeState& upper = mesh->nodes[b];
  const double wa = mesh->controlWidthX[a];
  const double wb = mesh->controlWidthX[b];
  const double dx = mesh->x[b] - mesh->x[a];
  if (solveCarriers) {
    // The raw unknowns u_n serve as the potential: phi_n differs from u_n by the same V/2 at every
    // node, which cancels in the difference. The hole flux uses u_p likewise.
    electronFlux[k] =
        EdgeFlux(lower, upper, &CarrierQuantities::electronConductivity, qfpValues[2 * a], qfpValues[2 * b],
                 wa, wb, dx, JacobianRow::kElectron, kCarrierVariables,
                 withDerivatives ? &electronFluxDerivatives[k] : nullptr, &electronEdgeConductivity[k]);
    holeFlux[k] = EdgeFlux(lower, upper, &CarrierQuantities::holeConductivity, qfpValues[2 * a + 1],
                           qfpValues[2 * b + 1], wa, wb, dx, JacobianRow::kHole, kCarrierVariables,
                           withDerivatives ? &holeFluxDerivatives[k] : nullptr, &holeEdgeConductivity[k]);
  }
  if (solvePsi) {
    // With 0.2 V at the lower node, 0.3 V at the upper and dx = 1e-6 cm the field is -1e5 V/cm. It
    // is taken from the node states, which UpdateNodeState has filled from psiValues.
    electricField[k] =
        -(upper.quantities.electrostaticPotential - lower.quantities.electrostaticPotential) / dx;
    if (withDerivatives) {
      // The field is linear in psi, so these are constants of the mesh and the remaining slots
      // stay zero.
      fieldDerivatives[k].d[EdgeDerivatives::kPsiUpper] = -1.0 / dx;
      fieldDerivatives[k].d[EdgeDerivatives::kPsiLower] = 1.0 / dx;
    }
  }
  if (solveIons && mesh->transient) {
    // Ion conductivities can be zero at a node without mobile ions; HarmonicMean then returns a
    // zero mean and the flux through the face is zero. No edge conductivity is kept for ions,
    // hence the null pointer.
    anionFlux[k] = EdgeFlux(lower, upper, &CarrierQuantities::anionConductivity, ionValues[2 * a],
                            ionValues[2 * b], wa, wb, dx, JacobianRow::kAnion, kAnionVariables,
                            withDerivatives ? &anionFluxDerivatives[k] : nullptr, nullptr);
    cationFlux[k] = EdgeFlux(lower, upper, &CarrierQuantities::cationConductivity, ionValues[2 * a + 1],
                             ionValues[2 * b + 1], wa, wb, dx, JacobianRow::kCation, kCationVariables,
                             withDerivatives ? &cationFluxDerivatives[k] : nullptr, nullptr);
  }
}

// Relies on the densities written by UpdateNodeStates, and ends at the first node that fails,
// leaving the entries of the later nodes at zero.
ErrorClass DetailedFDClass::ComputeNodeTerms() {
  ErrorClass status;
  if (mesh == nullptr) {
    status.AddError(kNotDetailedMesh);
    return status;
  }
  SizeNodeVectors();
  for (std::size_t j = 0; j < mesh->nodes.size(); ++j) {
    if (!NodeTerms(j, status)) return status;
  }
  return status;
}

// Unlike the edge vectors, these are sized whatever equations are switched on, so a row may read
// the term of a disabled equation and find zero.
void DetailedFDClass::SizeNodeVectors() {
  const std::size_t n = mesh->nodes.size();
  Resize(carrierSource, n);
  Resize(trapSource, n);
  Resize(surfaceRecombination, n);
  Resize(chargeDensity, n);
  if (withDerivatives) {
    for (std::vector<double>* v :
         {&dCarrierSourceDQfpElectron, &dCarrierSourceDQfpHole, &dCarrierSourceDPsi, &dTrapSourceDTrap,
          &dTrapSourceDQfpElectron, &dTrapSourceDQfpHole, &dTrapSourceDPsi, &dChargeDQfpElectron,
          &dChargeDQfpHole, &dChargeDPsi, &dChargeDAnion, &dChargeDCation, &dChargeDTrap})
      Resize(*v, n);
  }
}

// Expects the node vectors freshly zeroed by SizeNodeVectors, because source and charge are
// accumulated; a second call for the same node without that would count generation twice.
bool DetailedFDClass::NodeTerms(std::size_t j, ErrorClass& status) {
  const std::size_t n = mesh->nodes.size();
  const bool light = mesh->settings != nullptr && mesh->settings->illumination;
  const double* generation = mesh->generation.Data();
  const double q = kElementaryCharge;
  {
    NodeState& node = mesh->nodes[j];
    const double w = mesh->controlWidthX[j];
    if (solveCarriers) {
      // Generation is added as it stands, so it must already be a current density for the control
      // volume, in A/cm2, whereas the volume rate of recombination is multiplied by q w below. It
      // has no derivative entries: it is taken as independent of the unknowns.
      if (light && generation != nullptr) carrierSource[j] += generation[j];
      // Has to come before the recombination totals are read, here and later in CarrierRows and
      // TrapRow, which take their general SRH rates from the same node record.
      node.UpdateRecombination();
      carrierSource[j] -= w * node.recombination.total * q;
      if (withDerivatives) {
        // Negative because recombination is subtracted from the source. These entries are
        // assigned, not added to, so any further contribution to them must come afterwards.
        dCarrierSourceDQfpElectron[j] =
            -w * q * node.recombinationDerivatives[NodeState::kRateByQfpElectron].total;
        dCarrierSourceDQfpHole[j] = -w * q * node.recombinationDerivatives[NodeState::kRateByQfpHole].total;
        dCarrierSourceDPsi[j] = -w * q * node.recombinationDerivatives[NodeState::kRateByPotential].total;
      }
      if (solveTraps) {
        // Kept apart from carrierSource since CarrierRows takes it from the electron row alone,
        // and TrapRow uses the same value as the filling rate of the traps.
        trapSource[j] = w * node.trapRate * q;
        if (withDerivatives) {
          dTrapSourceDQfpElectron[j] = w * q * node.trapRateDerivatives[NodeState::kRateByQfpElectron];
          dTrapSourceDQfpHole[j] = w * q * node.trapRateDerivatives[NodeState::kRateByQfpHole];
          dTrapSourceDPsi[j] = w * q * node.trapRateDerivatives[NodeState::kRateByPotential];
          dTrapSourceDTrap[j] = w * q * node.trapRateDerivatives[NodeState::kRateByTrapPotential];
        }
      }
      // The surfaces belong to the two end nodes, and their turn comes after the bulk terms, whose
      // derivative assignments would overwrite anything written earlier.
      if (j == 0) {
        ComputeSurfaceRecombination(mesh->bottomBoundary.surface, 0);
      } else if (j == n - 1) {
        ComputeSurfaceRecombination(mesh->topBoundary.surface, static_cast<int>(j));
      }
    }
    if (solvePsi) {
      const CarrierQuantities& s = node.quantities;
      chargeDensity[j] =
          q * (s.holeConcentration - s.electronConcentration - node.ionizedAcceptors + node.ionizedDonors);
      if (withDerivatives) {
        // The ionized dopants are constants with respect to the unknowns here, so only the two
        // carrier densities contribute.
        const auto carrierCharge = [&](std::size_t by) {
          return q * (node.quantityDerivatives[by].holeConcentration -
                      node.quantityDerivatives[by].electronConcentration);
        };
        dChargeDQfpElectron[j] = carrierCharge(NodeState::kByQfpElectron);
        dChargeDQfpHole[j] = carrierCharge(NodeState::kByQfpHole);
        dChargeDPsi[j] = carrierCharge(NodeState::kByPotential);
      }
      // Fixed ions add charge but no derivative. Together with solved ions the same densities
      // would be counted twice, so that combination is an error that ends the evaluation.
      if (mesh->frozenIons) {
        if (solveIons) {
          status.AddError("internal: both mobile and fixed ions set in DetailedFDClass");
          return false;
        }
        chargeDensity[j] += q * (s.cationConcentration - s.anionConcentration);
      }
      if (solveIons) {
        // The continuation parameter enters squared: at lambda = 0.5 a quarter of the ion charge
        // acts, at 1 all of it. The derivatives below carry the same factor and must keep doing so
        // to match the residual.
        const double ramp = mesh->rampIonCharge ? mesh->continuationLambda * mesh->continuationLambda : 1.0;
        chargeDensity[j] += q * ramp * (s.cationConcentration - s.anionConcentration);
        if (withDerivatives) {
          const auto& d = node.quantityDerivatives;
          dChargeDAnion[j] = -q * ramp * d[NodeState::kByAnionPotential].anionConcentration;
          dChargeDCation[j] = q * ramp * d[NodeState::kByCationPotential].cationConcentration;
          // Added, because the carrier part of the psi derivative is already in this entry; the
          // ion densities respond to psi as well as to their own unknowns.
          dChargeDPsi[j] += q * ramp *
                            (d[NodeState::kByPotential].cationConcentration -
                             d[NodeState::kByPotential].anionConcentration);
        }
      }
      if (solveTraps) {
        // Trapped electrons are negative charge, hence the minus here and in the derivative.
        chargeDensity[j] -= q * s.trappedElectronDensity;
        if (withDerivatives)
          dChargeDTrap[j] = -q * node.quantityDerivatives[NodeState::kByTrapPotential].trappedElectronDensity;
      }
    }
  }
  return true;
}

// Needs the node terms of c and both its edges, c and c + 1, for the current unknowns. The results
// live in members and are overwritten by the next call, so the caller must take them before moving
// on.
void DetailedFDClass::ComputeNodeEquations(int c) {
  if (mesh == nullptr) return;
  // Cleared first because disabled equations write nothing: without this they would show the
  // previous node's numbers, and the finiteness check below would test stale values.
  resPsi = resElectron = resHole = resAnion = resCation = resTrap = 0.0;
  for (JacobianRow& row : jacobianRows) row.entries.fill(0.0);
  if (solveCarriers) CarrierRows(c);
  if (solvePsi) PoissonRow(c);
  if (solveTraps) TrapRow(c);
  if (solveIons && mesh->transient) IonRows(c);

  // A non-finite residual is reported: replacing it would let the nonlinear solve settle on it.
  for (const double residual : {resElectron, resHole, resPsi, resAnion, resCation, resTrap}) {
    // One message per node is enough, so the loop ends at the first bad residual; the value itself
    // stays in its member.
    if (!std::isfinite(residual)) {
      mesh->status.AddError(kNonFiniteResidual);
      break;
    }
  }
  // A timeout of zero or less switches the limit off. It is tested at each node, so a long column
  // is interrupted within an evaluation rather than after it.
  if (mesh->timeout > 0.0 && GetWallClockTime() - mesh->solveStartTime > mesh->timeout)
    mesh->status.AddError("aborted as simulation time exceeded Solver.Timeout");
}

// Builds the balance of fluxes, sources and stored charge in A/cm2, then divides it by a
// node-dependent scale tn or tp. As the scale varies with the unknowns, its derivatives dtn and
// dtp go into the Jacobian too.
void DetailedFDClass::CarrierRows(int c) {
  const std::size_t i = static_cast<std::size_t>(c);
  const NodeState& node = mesh->nodes[i];
  const CarrierQuantities& s = node.quantities;
  const double q = kElementaryCharge;
  const double w = mesh->controlWidthX[i];
  const bool timeTerms = mesh->transient && !mesh->steadyStateSemiconductor;
  const TransientNodeRecord* previous = nullptr;
  if (timeTerms) {
    // On a missing record Previous has already put the error into the mesh status; the residuals
    // and rows stay at zero.
    previous = Previous(c);
    if (previous == nullptr) return;
  }
  // These defaults make the steady case fall out of the common formulas: with theta = 1 the
  // old-step weight is zero, and with m = 0 the storage derivatives vanish.
  double theta = 1.0;
  double m = 0.0;
  double tn = 0.0;
  double tp = 0.0;
  double dtn[3] = {0.0, 0.0, 0.0};
  double dtp[3] = {0.0, 0.0, 0.0};
  double dn[3] = {0.0, 0.0, 0.0};
  double dp[3] = {0.0, 0.0, 0.0};
  if (withDerivatives) {
    for (std::size_t v = 0; v < 3; ++v) {
      dn[v] = node.quantityDerivatives[kCarrierBy[v]].electronConcentration;
      dp[v] = node.quantityDerivatives[kCarrierBy[v]].holeConcentration;
    }
  }
  if (timeTerms) {
    theta = mesh->theta;
    // The balance is divided by theta throughout, so the fluxes carry weight one, storage 1/theta
    // and the previous step (1 - theta)/theta.
    m = q * w / (mesh->timeStep * theta);
    // Scaling by the sum of old and new density bounds the storage part of the residual: a rise
    // from 1e15 to 3e15 contributes 2/4 = 0.5 in magnitude, whatever the time step.
    tn = (previous->electronDensity + s.electronConcentration) * m;
    tp = (previous->holeDensity + s.holeConcentration) * m;
    for (std::size_t v = 0; v < 3; ++v) {
      dtn[v] = m * dn[v];
      dtp[v] = m * dp[v];
    }
  } else {
    // In steady state the scale is a conductance per area, so the residual comes out in volts and
    // stays comparable between highly and poorly conducting nodes.
    tn = s.electronConductivity / w;
    tp = s.holeConductivity / w;
    if (withDerivatives) {
      for (std::size_t v = 0; v < 3; ++v) {
        dtn[v] = node.quantityDerivatives[kCarrierBy[v]].electronConductivity / w;
        dtp[v] = node.quantityDerivatives[kCarrierBy[v]].holeConductivity / w;
      }
    }
  }

  // Sources and their derivatives by u_n, u_p, psi and the trap unknown.
  srcElectron = carrierSource[i];
  srcHole = carrierSource[i];
  // Indexed by u_n, u_p, psi and the trap unknown, in that order.
  double dSrcElectron[4] = {0.0, 0.0, 0.0, 0.0};
  double dSrcHole[4] = {0.0, 0.0, 0.0, 0.0};
  if (withDerivatives) {
    dSrcElectron[0] = dSrcHole[0] = dCarrierSourceDQfpElectron[i];
    dSrcElectron[1] = dSrcHole[1] = dCarrierSourceDQfpHole[i];
    dSrcElectron[2] = dSrcHole[2] = dCarrierSourceDPsi[i];
  }
  if (solveTraps) {
    // With trap dynamics each carrier loses its own SRH rate, and the two may differ while the
    // traps fill or empty. Otherwise trapping removes electrons only, and the hole source is left
    // alone.
    if (mesh->trapDynamics) {
      srcElectron -= q * w * node.recombination.generalSrhElectron;
      srcHole -= q * w * node.recombination.generalSrhHole;
      if (withDerivatives) {
        // The loop index is used directly as the rate derivative index, so the kRateBy constants
        // have to follow the order u_n, u_p, psi, trap.
        for (std::size_t v = 0; v < 4; ++v) {
          dSrcElectron[v] -= q * w * node.recombinationDerivatives[v].generalSrhElectron;
          dSrcHole[v] -= q * w * node.recombinationDerivatives[v].generalSrhHole;
        }
      }
    } else {
      srcElectron -= trapSource[i];
      if (withDerivatives) {
        dSrcElectron[0] -= dTrapSourceDQfpElectron[i];
        dSrcElectron[1] -= dTrapSourceDQfpHole[i];
        dSrcElectron[2] -= dTrapSourceDPsi[i];
        dSrcElectron[3] -= dTrapSourceDTrap[i];
      }
    }
  }

  // Gives 0 for theta = 1 (backward Euler), 0.25 for 0.8 and 1 for 0.5 (Crank-Nicolson).
  const double weightOld = (1.0 - theta) / theta;
  const double oldElectron = timeTerms ? weightOld * previous->electronTerm : 0.0;
  const double oldHole = timeTerms ? weightOld * previous->holeTerm : 0.0;
  const double changeN = timeTerms ? (s.electronConcentration - previous->electronDensity) * m : 0.0;
  const double changeP = timeTerms ? (s.holeConcentration - previous->holeDensity) * m : 0.0;
  // Source and storage have opposite signs in the electron and hole equations because the carriers
  // have opposite charge. In steady state without trapping the two balances add up to a total
  // current equal on both faces, as the common source cancels.
  resElectron = (electronFlux[i + 1] - electronFlux[i] + srcElectron + oldElectron - changeN) / tn;
  resHole = (holeFlux[i + 1] - holeFlux[i] - srcHole + oldHole + changeP) / tp;
  if (!withDerivatives) return;

  JacobianRow& electron = jacobianRows[kRowElectron];
  JacobianRow& hole = jacobianRows[kRowHole];
  const EdgeDerivatives& jnUp = electronFluxDerivatives[i + 1];
  const EdgeDerivatives& jnLo = electronFluxDerivatives[i];
  const EdgeDerivatives& jpUp = holeFluxDerivatives[i + 1];
  const EdgeDerivatives& jpLo = holeFluxDerivatives[i];
  // With psi not solved, its columns stay zero and the row holds the derivatives by u_n and u_p
  // alone.
  const std::size_t variables = solvePsi ? 3 : 2;
  for (std::size_t v = 0; v < variables; ++v) {
    // Node i is the lower node of edge i + 1 and the upper node of edge i, hence Lower of the one
    // and Upper of the other. The last term is the quotient rule for the scale: d(F/tn) = dF/tn -
    // (F/tn) dtn/tn, which is why the residual must be computed first.
    electron.Centre(v) =
        (Lower(jnUp, v) - Upper(jnLo, v) + dSrcElectron[v] - m * dn[v]) / tn - resElectron / tn * dtn[v];
    // A neighbour acts through the shared edge only; source, storage and scale are local to node
    // i, so there is no quotient term.
    electron.Upper(v) = Upper(jnUp, v) / tn;
    electron.Lower(v) = -Lower(jnLo, v) / tn;
    hole.Centre(v) = (Lower(jpUp, v) - Upper(jpLo, v) - dSrcHole[v] + m * dp[v]) / tp - resHole / tp * dtp[v];
    hole.Upper(v) = Upper(jpUp, v) / tp;
    hole.Lower(v) = -Lower(jpLo, v) / tp;
  }
  if (solveTraps) {
    electron.Trap() = dSrcElectron[3] / tn;
    hole.Trap() = -dSrcHole[3] / tp;
  }
}

// Balances the displacement at the two faces of the control volume against its charge, and is
// local apart from the field, so just the psi columns reach the neighbours.
void DetailedFDClass::PoissonRow(int c) {
  const std::size_t i = static_cast<std::size_t>(c);
  const std::size_t n = mesh->nodes.size();
  const std::vector<double>& w = mesh->controlWidthX;
  const auto permittivity = [&](std::size_t node) {
    return mesh->nodes[node].material->relativePermittivity;
  };
  const double epsC = permittivity(i);
  // The permittivity at a face is the width-weighted harmonic mean, as for layers in series: equal
  // widths with 3 and 6 give 2 / (1/3 + 1/6) = 4. At the ends there is no neighbour to average
  // with, so the node's own value is used.
  const double epsLo = i == 0 ? epsC : (w[i - 1] + w[i]) / (w[i - 1] / permittivity(i - 1) + w[i] / epsC);
  const double epsUp = i == n - 1 ? epsC : (w[i + 1] + w[i]) / (w[i + 1] / permittivity(i + 1) + w[i] / epsC);
  const double eps0 = kVacuumPermittivity;
  // Multiplying by w^2 / eps0 turns the charge density balance into volts. The factor does not
  // depend on the unknowns, so the derivatives need only the same multiplication.
  const double f = w[i] * w[i] / eps0;
  resPsi =
      ((eps0 * epsUp * electricField[i + 1] - eps0 * epsLo * electricField[i]) / w[i] - chargeDensity[i]) * f;
  if (!withDerivatives) return;
  JacobianRow& row = jacobianRows[kRowPsi];
  const EdgeDerivatives& up = fieldDerivatives[i + 1];
  const EdgeDerivatives& lo = fieldDerivatives[i];
  const std::size_t psi = JacobianRow::kPsi;
  row.Centre(psi) =
      ((eps0 * epsUp * Lower(up, psi) - eps0 * epsLo * Upper(lo, psi)) / w[i] - dChargeDPsi[i]) * f;
  row.Upper(psi) = eps0 * epsUp * Upper(up, psi) / w[i] * f;
  row.Lower(psi) = -eps0 * epsLo * Lower(lo, psi) / w[i] * f;
  if (solveCarriers) {
    row.Centre(JacobianRow::kElectron) = -f * dChargeDQfpElectron[i];
    row.Centre(JacobianRow::kHole) = -f * dChargeDQfpHole[i];
  }
  if (solveIons) {
    row.Centre(JacobianRow::kAnion) = -f * dChargeDAnion[i];
    row.Centre(JacobianRow::kCation) = -f * dChargeDCation[i];
  }
  if (solveTraps) row.Trap() = -f * dChargeDTrap[i];
}

// The occupation balance: net capture rate, previous-step term and change of trapped charge,
// divided by a density scale in a transient. In steady state scale is 1 and the residual is the
// net rate itself.
void DetailedFDClass::TrapRow(int c) {
  const std::size_t i = static_cast<std::size_t>(c);
  const NodeState& node = mesh->nodes[i];
  const double q = kElementaryCharge;
  const double w = mesh->controlWidthX[i];
  const bool timeTerms = mesh->transient && !mesh->steadyStateTraps;
  JacobianRow& row = jacobianRows[kRowTrap];
  const double nt = node.quantities.trappedElectronDensity;
  const double dnt = node.quantityDerivatives[NodeState::kByTrapPotential].trappedElectronDensity;
  const bool generalSrh = mesh->trapDynamics && node.defectTrapping;
  const bool trappingModel = !mesh->trapDynamics && node.trapping;
  // A node without traps still owns an unknown. The trivial equation "unknown = 0" with a unit
  // diagonal fixes it and keeps the row from being empty, which would make the matrix singular.
  if (!generalSrh && !trappingModel) {
    resTrap = trapValues[i];
    row.Trap() = 1.0;
    return;
  }
  const TransientNodeRecord* previous = nullptr;
  double theta = 1.0;
  double l = 0.0;
  if (timeTerms) {
    previous = Previous(c);
    if (previous == nullptr) return;
    theta = mesh->theta;
    l = q * w / (mesh->timeStep * theta);
  }
  // The previous rate enters with the weight (1 - theta)/theta in both trap forms, as in every
  // other time term: a backward-Euler step (theta = 1) must not count the old rate at all.
  const double weightOld = (1.0 - theta) / theta;
  double rate = 0.0;
  double dRate[4] = {0.0, 0.0, 0.0, 0.0};  // by u_n, u_p, psi, trap
  double scale = 1.0;
  if (generalSrh) {
    // Electron capture fills the traps and hole capture empties them, so occupation is steady when
    // the two rates are equal.
    rate = q * w * (node.recombination.generalSrhElectron - node.recombination.generalSrhHole);
    for (std::size_t v = 0; v < 4; ++v)
      dRate[v] = q * w *
                 (node.recombinationDerivatives[v].generalSrhElectron -
                  node.recombinationDerivatives[v].generalSrhHole);
    // For a rise of the trapped density from 1e15 to 3e15 this scale makes the storage part 0.5 in
    // magnitude, against 2 with the trapping form below, which divides by the old density alone.
    if (timeTerms) scale = 1.0 / (l * (previous->trappedDensity + nt));
  } else {
    rate = trapSource[i];
    if (withDerivatives) {
      dRate[0] = dTrapSourceDQfpElectron[i];
      dRate[1] = dTrapSourceDQfpHole[i];
      dRate[2] = dTrapSourceDPsi[i];
      dRate[3] = dTrapSourceDTrap[i];
    }
    if (timeTerms) scale = 1.0 / (l * previous->trappedDensity);
  }
  const double oldTerm =
      timeTerms ? weightOld * previous->trapTerm - (nt - previous->trappedDensity) * l : 0.0;
  resTrap = (rate + oldTerm) * scale;
  if (!withDerivatives) return;
  // In steady state l is 0 and only the rate derivative remains.
  row.Trap() = (dRate[3] - l * dnt) * scale;
  // Only the general-SRH scale depends on the trap unknown.
  if (generalSrh && timeTerms) row.Trap() -= resTrap * scale * l * dnt;
  if (solveCarriers) {
    row.Centre(JacobianRow::kElectron) = dRate[0] * scale;
    row.Centre(JacobianRow::kHole) = dRate[1] * scale;
  }
  row.Centre(JacobianRow::kPsi) = dRate[2] * scale;
}

// Called in a transient only, so theta and timeStep are used without a steady-state branch. Anions
// and cations are treated separately: one may move while the other is held by a trivial equation.
void DetailedFDClass::IonRows(int c) {
  const std::size_t i = static_cast<std::size_t>(c);
  const NodeState& node = mesh->nodes[i];
  const CarrierQuantities& s = node.quantities;
  JacobianRow& anion = jacobianRows[kRowAnion];
  JacobianRow& cation = jacobianRows[kRowCation];
  const bool anions = node.mobileIons && node.material->mobileAnions;
  const bool cations = node.mobileIons && node.material->mobileCations;
  const TransientNodeRecord* previous = nullptr;
  // The record is fetched only if a species moves; a node without mobile ions needs none.
  if (anions || cations) {
    previous = Previous(c);
    if (previous == nullptr) return;
  }
  const double theta = mesh->theta;
  const double h = kElementaryCharge * mesh->controlWidthX[i] / (mesh->timeStep * theta);
  const double weightOld = (1.0 - theta) / theta;
  const auto& d = node.quantityDerivatives;
  constexpr std::size_t kIonVariables[2] = {JacobianRow::kAnion, JacobianRow::kPsi};
  if (anions) {
    // Since h contains 1/theta, o h equals theta / old density, and the storage part is theta
    // times the relative change: at theta = 1, going from 1e17 to 1.1e17 contributes -0.1. The old
    // density is fixed during the step, so no quotient term is needed, unlike in CarrierRows.
    const double o = theta / (h * previous->anionDensity);
    resAnion = (anionFlux[i + 1] - anionFlux[i] + weightOld * previous->anionTerm -
                (s.anionConcentration - previous->anionDensity) * h) *
               o;
    if (withDerivatives) {
      // Must run parallel to kIonVariables: one gives the index into the node's derivatives, the
      // other the Jacobian column of the same unknown.
      const std::size_t by[2] = {NodeState::kByAnionPotential, NodeState::kByPotential};
      for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t v = kIonVariables[k];
        anion.Centre(v) = (Lower(anionFluxDerivatives[i + 1], v) - Upper(anionFluxDerivatives[i], v) -
                           h * d[by[k]].anionConcentration) *
                          o;
        anion.Upper(v) = o * Upper(anionFluxDerivatives[i + 1], v);
        anion.Lower(v) = -o * Lower(anionFluxDerivatives[i], v);
      }
    }
  } else {
    // Immobile anions get the equation "unknown = 0", as traps do in TrapRow, so the system keeps
    // the same size at every node.
    resAnion = ionValues[2 * i];
    anion.Centre(JacobianRow::kAnion) = 1.0;
  }
  if (cations) {
    const double o = theta / (h * previous->cationDensity);
    // Storage has the opposite sign to the anion equation, as holes have to electrons; the
    // derivative below follows with + h.
    resCation = (weightOld * previous->cationTerm + cationFlux[i + 1] - cationFlux[i] +
                 (s.cationConcentration - previous->cationDensity) * h) *
                o;
    if (withDerivatives) {
      const std::size_t by[2] = {NodeState::kByCationPotential, NodeState::kByPotential};
      const std::size_t variables[2] = {JacobianRow::kCation, JacobianRow::kPsi};
      for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t v = variables[k];
        cation.Centre(v) = (Lower(cationFluxDerivatives[i + 1], v) - Upper(cationFluxDerivatives[i], v) +
                            h * d[by[k]].cationConcentration) *
                           o;
        cation.Upper(v) = o * Upper(cationFluxDerivatives[i + 1], v);
        cation.Lower(v) = -o * Lower(cationFluxDerivatives[i], v);
      }
    }
  } else {
    resCation = ionValues[2 * i + 1];
    cation.Centre(JacobianRow::kCation) = 1.0;
  }
}
