#include <petscdmcomposite.h>
#include <petscdmda.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "core/PetscCheck.h"
#include "electrical/DetailedCompositeMembers.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/DetailedUnknowns.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/DetailedMeshClass.h"
#include "model/MeshClass.h"
#include "model/NodeState.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kBlendLength = 1e-5;  // cm, over which the potential near a barrier contact blends
// A steady-state point starts from its neighbour moved with its contacts up to this ratio of
// the new voltage to the neighbour's (the steps of a sweep or a search stay well below it), and
// at the neighbour's own levels above it (GuessMovesWithContacts).
constexpr double kHighestScaledRatio = 1.25;

// Warnings, then errors, of a node operation; true when it failed.
bool MergeNode(ErrorClass& status, const ErrorClass& node) {
  for (const std::string& warning : node.warnings) status.AddWarning(warning);
  for (const std::string& error : node.errors) status.AddError(error);
  return node.hasErrors;
}

// Node 0 of a skin's inner end at the imposed splitting and majority drop; its neutral potential
// becomes the bottom boundary's reference.
ErrorClass PlaceInnerEnd(DetailedMeshClass& mesh, bool updateEquilibrium) {
  ErrorClass status;
  if (mesh.nodes.empty()) return status;
  const double halfV = mesh.vintern / 2.0;
  const double s =
      mesh.topBoundary.type == DetailedBoundary::kElectronContact ? mesh.majorityDrop : -mesh.majorityDrop;
  NodeState& node = mesh.nodes[0];
  if (updateEquilibrium && MergeNode(status, node.UpdateEquilibrium())) return status;
  node.quantities.qfpElectron = halfV - s;
  node.quantities.qfpHole = -halfV - s;
  if (MergeNode(status, node.SolveFermiLevel())) return status;
  mesh.bottomBoundary.boundaryPotential = node.quantities.electrostaticPotential;
  return status;
}

// Potential of an end in equilibrium with its contact: mid-gap less the contact's share of V,
// less the electron barrier of a barrier contact.
double EndPotential(const DetailedBoundary& end, const NodeState& node, double halfV) {
  const double offset = end.type == DetailedBoundary::kHoleContact       ? -halfV
                        : end.type == DetailedBoundary::kElectronContact ? halfV
                                                                         : 0.0;
  double psi = node.eqBandGap / 2.0 - offset;
  if (end.surface.currentTransportModel == SurfaceSettings::kBarrier) psi -= end.electronBarrier;
  return psi;
}

}  // namespace

ErrorClass ElectricalSolverClass::SetInitialGuess() {
  ErrorClass status;
  double floor = -10.0;
  static const std::string kFloorKey = "Solver.MinPotentialGuess";
  if (mesh->settings != nullptr && mesh->settings->IsSet(kFloorKey)) {
    status.Merge(mesh->settings->GetDouble(kFloorKey, floor));
    if (status.hasErrors) return status;
  }
  const double V = mesh->vintern;

  if (mesh->meshKind == MeshClass::kBulkCell) {
    double g = std::max(V, floor);
    if (!(g > 0.0)) g = 0.0;
    PetscInt xs = 0, ys = 0, zs = 0, xm = 0, ym = 0, zm = 0;
    if (KELVOR_PETSC_FAILED(DMDAGetCorners(dm, &xs, &ys, &zs, &xm, &ym, &zm), status)) return status;
    void* array = nullptr;
    if (KELVOR_PETSC_FAILED(DMDAVecGetArray(dm, solution, &array), status)) return status;
    const bool quasiNeutral = mesh->electricalModel == MeshClass::kQuasiNeutralModel;
    const bool ohmic = mesh->electricalModel == MeshClass::kOhmicModel;
    if (mesh->dimension == 1 && quasiNeutral) {
      PetscScalar* x = static_cast<PetscScalar*>(array);
      for (PetscInt i = xs; i < xs + xm; ++i) {
        x[2 * i] = g;
        x[2 * i + 1] = 0.0;
      }
    } else if (mesh->dimension == 2 && (ohmic || quasiNeutral)) {
      PetscScalar** x = static_cast<PetscScalar**>(array);
      for (PetscInt j = ys; j < ys + ym; ++j) {
        for (PetscInt i = xs; i < xs + xm; ++i) {
          if (ohmic) {
            x[j][i] = g;
          } else {
            x[j][2 * i] = g;
            x[j][2 * i + 1] = 0.0;
          }
        }
      }
    } else if (mesh->dimension == 3 && (ohmic || quasiNeutral)) {
      PetscScalar*** x = static_cast<PetscScalar***>(array);
      for (PetscInt k = zs; k < zs + zm; ++k) {
        for (PetscInt j = ys; j < ys + ym; ++j) {
          for (PetscInt i = xs; i < xs + xm; ++i) {
            if (ohmic) {
              x[k][j][i] = g;
            } else {
              x[k][j][2 * i] = g;
              x[k][j][2 * i + 1] = 0.0;
            }
          }
        }
      }
    }
    KELVOR_PETSC_FAILED(DMDAVecRestoreArray(dm, solution, &array), status);
    return status;
  }

  DetailedMeshClass* detailed = dynamic_cast<DetailedMeshClass*>(mesh);
  if (detailed == nullptr) {
    status.AddError("internal: initial guess of a detailed solver on a mesh that is not detailed");
    return status;
  }
  DetailedMeshClass& m = *detailed;
  const DetailedFDClass fd(detailed);
  DetailedUnknowns unknowns(*this, fd);
  status.Merge(unknowns.Open());
  if (status.hasErrors) return status;
  auto fail = [&]() {
    status.Merge(unknowns.Close(false));
    return status;
  };
  const std::size_t n = m.nodes.size();
  if (n == 0 || static_cast<std::size_t>(m.nx) != n) {
    status.AddError("internal: the detailed mesh has no node states for its nodes");
    return fail();
  }

  if (!ionsSettled) {
    for (NodeState& node : m.nodes) {
      if (MergeNode(status, node.UpdateEquilibrium())) return fail();
    }
  }

  if (fd.solveTraps && unknowns.trap != nullptr) {
    for (std::size_t k = 0; k < n; ++k) {
      NodeState& node = m.nodes[k];
      double value = 0.0;
      if (m.trapDynamics) {
        const RecombinationSettings* record = node.recombinationSettings;
        const std::size_t index = static_cast<std::size_t>(node.trapDefectIndex);
        if (record == nullptr || node.trapDefectIndex < 0 || index >= record->defects.size()) {
          status.AddError("internal: the trap defect of a detailed node is missing");
          return fail();
        }
        const double Et = record->defects[index].Et_Ei;
        const double Nt = record->defects[index].Nt;
        const double Vt = node.thermalVoltage;
        const double f0 = 1.0 / (1.0 + std::exp(Et / Vt) * node.quantities.effectiveIntrinsicDensity /
                                           std::max(node.quantities.electronConcentration0, 1.0));
        value = Vt * std::log(1.0 + f0);
        node.quantities.trapPotential = value;
        node.quantities.trappedElectronDensity = f0 * Nt;
      }
      unknowns.trap[k] = value;
    }
  }

  const double halfV = V / 2.0;
  const double psiTop = EndPotential(m.topBoundary, m.nodes[n - 1], halfV);
  const double psiBottom = EndPotential(m.bottomBoundary, m.nodes[0], halfV);
  const bool innerEnd = m.bottomBoundary.type == DetailedBoundary::kInnerEnd;
  if (innerEnd) {
    status.Merge(PlaceInnerEnd(m, true));
    if (status.hasErrors) return fail();
  }

  const bool bottomBarrier = m.bottomBoundary.surface.currentTransportModel == SurfaceSettings::kBarrier;
  const bool topBarrier = m.topBoundary.surface.currentTransportModel == SurfaceSettings::kBarrier;
  const double d = (std::max(V, floor) - V) / 2.0;
  std::size_t layer = 0;
  const std::size_t layers = m.layerLastNode.size();
  for (std::size_t k = 0; k < n; ++k) {
    while (layer + 1 < layers && static_cast<int>(k) > m.layerLastNode[layer]) ++layer;
    const int l = static_cast<int>(layer);
    const double xk = m.x[k];
    double un = 0.0;
    double up = 0.0;
    if (fd.solveCarriers) {
      un = d;
      up = -d;
    }
    if (m.bottomBoundary.nearSurfaceLayer && l == m.bulkLayerIndex - 1 && layer < layers) {
      const double r =
          (m.xFace[static_cast<std::size_t>(m.layerLastNode[layer])] - xk) / m.layerThickness[layer];
      if (m.bottomBoundary.type == DetailedBoundary::kHoleContact) un -= r * d;
      if (m.bottomBoundary.type == DetailedBoundary::kElectronContact) up += r * d;
    }
    if (m.topBoundary.nearSurfaceLayer && l == m.bulkLayerIndex + 1 && layer < layers) {
      const std::size_t face = l == 0 ? 0 : static_cast<std::size_t>(m.layerLastNode[layer - 1]);
      const double r = (xk - m.xFace[face]) / m.layerThickness[layer];
      if (m.topBoundary.type == DetailedBoundary::kHoleContact) un -= r * d;
      if (m.topBoundary.type == DetailedBoundary::kElectronContact) up += r * d;
    }
    NodeState& node = m.nodes[k];
    node.carrierModel = NodeState::kQuasiNeutral;
    node.quantities.qfpElectron = fd.solveCarriers ? halfV + un : halfV;
    node.quantities.qfpHole = fd.solveCarriers ? up - halfV : -halfV;
    const bool failed = MergeNode(status, node.UpdateCarrierStatistics());
    node.carrierModel = NodeState::kDriftDiffusion;
    if (failed) return fail();
    double psi = node.quantities.electrostaticPotential;
    if (bottomBarrier) {
      const double e = std::exp(-xk / kBlendLength);
      psi += e * (psiBottom - psi);
    }
    if (topBarrier) {
      const double e = std::exp(-(m.wx - xk) / kBlendLength);
      psi += e * (psiTop - psi);
      if (innerEnd) psi += e * (psiTop - psi);
    }
    if (unknowns.psi != nullptr) unknowns.psi[k] = psi;
    node.quantities.electrostaticPotential = psi;
    if (unknowns.qfp != nullptr) {
      unknowns.qfp[2 * k] = un;
      unknowns.qfp[2 * k + 1] = up;
    }
  }

  anionTarget = m.meanAnionDensity;
  cationTarget = m.meanCationDensity;
  status.Merge(unknowns.Close(true));
  return status;
}

// A steady-state point starts from its neighbour in one of two ways:
// - with its contacts: the quasi-Fermi potentials move with their contacts and the splitting
//   inside the cell changes by the voltage step. The detailed unknowns are measured from the
//   contact levels +-V/2 already and are kept; the bulk electron level (its contact at V, the
//   hole contact at 0) is shifted by the step; an ohmic bulk, linear in the voltage, is scaled by
//   the voltage ratio. Scaling the quasi-Fermi potentials by the ratio instead collapses the
//   splitting of a lit cell, which its generation holds rather than its terminals, towards the
//   terminal voltage: near short circuit (a step from 15 to 10 mV scales by 0.67, one to 0 V by
//   0) such a start lies hundreds of millivolts off and Newton's line search crawls to it, while
//   the shifted start is off by about the step.
// - at its own levels: the quasi-Fermi potentials stay where they were solved. Under light the
//   splitting of a point near short circuit is already most of the open-circuit voltage, so a
//   large step up (from near 0 V towards open circuit) moved with the contacts would overshoot
//   it by the whole step; the neighbour's own levels are off by far less.
// The first is the start unless the voltage rises by more than kHighestScaledRatio; the other
// one is the second start when the first does not converge.
bool ElectricalSolverClass::GuessMovesWithContacts() const {
  return !(mesh->vintern / solvedVintern > kHighestScaledRatio);
}

ErrorClass ElectricalSolverClass::ScaleGuessToVoltage() {
  return MoveGuessToVoltage(GuessMovesWithContacts());
}

ErrorClass ElectricalSolverClass::MoveGuessToVoltage(const bool withContacts) {
  ErrorClass status;
  double c = 1.0;      // factor of the ohmic potential
  double shift = 0.0;  // V, added to the bulk electron level
  double a = 0.0;      // shifts of the detailed electron and hole unknowns
  double b = 0.0;
  const bool keepLevels = mesh->transient ? !mesh->currentControlled : !withContacts;
  const double previous = mesh->transient ? mesh->previousVintern : solvedVintern;
  if (keepLevels) {
    a = (previous - mesh->vintern) / 2.0;
    if (!std::isfinite(a)) a = 0.0;
    b = -a;
  } else if (!mesh->transient) {
    const double ratio = mesh->vintern / solvedVintern;
    c = std::isnan(ratio) ? 0.0 : std::max(ratio, 0.0);
    shift = mesh->vintern - solvedVintern;
    if (!std::isfinite(shift)) shift = 0.0;
  }

  if (mesh->meshKind != MeshClass::kBulkCell) {
    DetailedMeshClass* detailed = dynamic_cast<DetailedMeshClass*>(mesh);
    if (detailed == nullptr) {
      status.AddError("internal: scaling a detailed guess on a mesh that is not detailed");
      return status;
    }
    const DetailedFDClass fd(detailed);
    DetailedUnknowns unknowns(*this, fd);
    status.Merge(unknowns.Open());
    if (status.hasErrors) return status;
    if (detailed->bottomBoundary.type == DetailedBoundary::kInnerEnd) {
      status.Merge(PlaceInnerEnd(*detailed, false));
      if (status.hasErrors) {
        status.Merge(unknowns.Close(false));
        return status;
      }
    }
    for (std::size_t k = 0; k < detailed->nodes.size(); ++k) {
      if (unknowns.qfp != nullptr) {
        unknowns.qfp[2 * k] += a;
        unknowns.qfp[2 * k + 1] += b;
      }
      if (mesh->ionTransport) {
        NodeState& node = detailed->nodes[k];
        node.anionBackground = node.quantities.anionConcentration;
        node.cationBackground = node.quantities.cationConcentration;
      }
    }
    status.Merge(unknowns.Close(true));
    return status;
  }

  PetscInt xs = 0, ys = 0, zs = 0, xm = 0, ym = 0, zm = 0;
  if (KELVOR_PETSC_FAILED(DMDAGetCorners(dm, &xs, &ys, &zs, &xm, &ym, &zm), status)) return status;
  void* array = nullptr;
  if (KELVOR_PETSC_FAILED(DMDAVecGetArray(dm, solution, &array), status)) return status;
  const bool quasiNeutral = mesh->electricalModel == MeshClass::kQuasiNeutralModel;
  const bool ohmic = mesh->electricalModel == MeshClass::kOhmicModel;
  // The pair of a quasi-neutral node: 1-D and 2-D keep the hole level below the electron level.
  auto movePair = [shift, this](PetscScalar* pair) {
    pair[0] += shift;
    if (mesh->dimension != 3) pair[1] = std::min(pair[1], pair[0]);
  };
  if (mesh->dimension == 1) {
    PetscScalar* x = static_cast<PetscScalar*>(array);
    for (PetscInt i = xs; i < xs + xm; ++i) {
      if (quasiNeutral) movePair(&x[2 * i]);
      if (ohmic) x[i] *= c;
    }
  } else if (mesh->dimension == 2) {
    PetscScalar** x = static_cast<PetscScalar**>(array);
    for (PetscInt j = ys; j < ys + ym; ++j) {
      for (PetscInt i = xs; i < xs + xm; ++i) {
        if (quasiNeutral) movePair(&x[j][2 * i]);
        if (ohmic) x[j][i] *= c;
      }
    }
  } else if (mesh->dimension == 3) {
    PetscScalar*** x = static_cast<PetscScalar***>(array);
    for (PetscInt k = zs; k < zs + zm; ++k) {
      for (PetscInt j = ys; j < ys + ym; ++j) {
        for (PetscInt i = xs; i < xs + xm; ++i) {
          if (quasiNeutral) movePair(&x[k][j][2 * i]);
          if (ohmic) x[k][j][i] *= c;
        }
      }
    }
  }
  KELVOR_PETSC_FAILED(DMDAVecRestoreArray(dm, solution, &array), status);
  return status;
}

ErrorClass ElectricalSolverClass::InitializeTrapOccupation() {
  ErrorClass status;
  DetailedMeshClass* detailed = dynamic_cast<DetailedMeshClass*>(mesh);
  if (detailed == nullptr) return status;
  const DetailedFDClass fd(detailed);
  if (!fd.solveTraps) return status;
  DetailedUnknowns unknowns(*this, fd);
  status.Merge(unknowns.Open());
  if (status.hasErrors || unknowns.trap == nullptr) {
    status.Merge(unknowns.Close(false));
    return status;
  }
  for (std::size_t k = 0; k < detailed->nodes.size(); ++k) {
    NodeState& node = detailed->nodes[k];
    if (!mesh->trapDynamics) {
      unknowns.trap[k] = 0.0;
      continue;
    }
    node.UpdateRecombination();
    const RecombinationSettings* record = node.recombinationSettings;
    const std::size_t index = static_cast<std::size_t>(node.trapDefectIndex);
    if (record == nullptr || node.trapDefectIndex < 0 || index >= record->defects.size()) {
      status.AddError("internal: the trap defect of a detailed node is missing");
      status.Merge(unknowns.Close(false));
      return status;
    }
    const CarrierQuantities& q = node.quantities;
    const RecombinationQuantities& r = node.recombination;
    const double Et = record->defects[index].Et_Ei;
    const double Vt = node.thermalVoltage;
    const double n0 = q.electronConcentration0;
    const double p0 = q.holeConcentration0;
    const double u = 1.0 / (1.0 + std::exp(Et / Vt) * q.effectiveIntrinsicDensity / n0);
    const double f = (((r.generalN1 + n0) * u + (q.electronConcentration - n0)) / r.generalTauN +
                      (r.generalP1 + p0) * u / r.generalTauP) /
                     ((r.generalP1 + q.holeConcentration) / r.generalTauP +
                      (r.generalN1 + q.electronConcentration) / r.generalTauN);
    const double value = Vt * std::log1p(f);
    unknowns.trap[k] = value;
    node.quantities.trapPotential = value;
    node.quantities.trappedElectronDensity = f * r.generalDefectDensity;
  }
  status.Merge(unknowns.Close(true));
  return status;
}
