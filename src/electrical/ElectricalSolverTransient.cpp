// Transient support of the detailed solver: the previous-step records that the theta scheme of
// DetailedFDClass reads, the largest admissible time step, and the moves between the node states
// and the solution vector (a laser-pulse start, a rebuilt solver whose ion unknowns start from
// the steady-state ions).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "core/PhysicalConstants.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/DetailedFormFunctions.h"
#include "electrical/DetailedUnknowns.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/TransientStepBound.h"
#include "model/DetailedMeshClass.h"
#include "model/MeshClass.h"
#include "model/NodeState.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kNoTimeStepBound = 1e30;  // s

// Warnings, then errors, of a node operation; true when it failed.
bool MergeNode(ErrorClass& status, const ErrorClass& node) {
  for (const std::string& warning : node.warnings) status.AddWarning(warning);
  for (const std::string& error : node.errors) status.AddError(error);
  return node.hasErrors;
}

void LowerBound(double& bound, double w, double floor, double f, double balance) {
  LowerTransientBound(bound, TransientStepBound(w, floor, f, balance));
}

// The detailed mesh of `mesh`, or null (with `message` added) on a bulk mesh.
DetailedMeshClass* DetailedOrRefused(MeshClass* mesh, const char* message, ErrorClass& status) {
  DetailedMeshClass* detailed = mesh == nullptr || mesh->meshKind == MeshClass::kBulkCell
                                    ? nullptr
                                    : dynamic_cast<DetailedMeshClass*>(mesh);
  if (detailed == nullptr) status.AddError(message);
  return detailed;
}

}  // namespace

ErrorClass ElectricalSolverClass::EvaluateTransientState(bool initializing) {
  ErrorClass status;
  DetailedMeshClass* detailed =
      DetailedOrRefused(mesh,
                        initializing ? "internal: transient initialization of electrical solver on BulkMesh!"
                                     : "internal: time-step preparation of electrical solver on BulkMesh!",
                        status);
  if (detailed == nullptr) return status;
  if (detailedContext == nullptr || solution == nullptr) {
    status.AddError("internal: the detailed electrical solver is not created");
    return status;
  }
  DetailedMeshClass& m = *detailed;
  const std::size_t n = m.nodes.size();
  if (n == 0 || m.transientNodes.size() != n || m.controlWidthX.size() < n) {
    status.AddError("internal: the detailed mesh has no transient node records for its nodes");
    return status;
  }

  DetailedFDClass fd(detailed);
  fd.withDerivatives = false;
  fd.transientNodes = &m.transientNodes;
  status.Merge(GetDetailedArrays(*detailedContext, solution, nullptr, fd, false));
  if (!status.hasErrors) {
    // The boundary edges report into the mesh's status; only what this evaluation adds counts.
    const std::size_t errorsBefore = m.status.errors.size();
    status.Merge(fd.UpdateNodeStates());
    if (!status.hasErrors) status.Merge(fd.ComputeEdgeTerms());
    if (!status.hasErrors) status.Merge(fd.ComputeNodeTerms());
    for (std::size_t k = errorsBefore; k < m.status.errors.size(); ++k) status.AddError(m.status.errors[k]);
  }
  if (status.hasErrors) {
    status.Merge(RestoreDetailedArrays(*detailedContext, fd));
    return status;
  }

  const double q = kElementaryCharge;
  m.maxTimeStep = kNoTimeStepBound;
  if (initializing) {
    // A time step for the time terms of this evaluation; the driver sets its own before stepping.
    m.timeStep = 1.0;
  } else if (m.settings != nullptr) {
    m.steadyStateTraps = m.settings->transientSteadyStateTraps;
  }
  const bool carriers = !m.steadyStateSemiconductor && fd.solveCarriers && fd.electronFlux.size() > n;
  const bool ions = m.ionTransport;
  const bool traps = fd.solveTraps;
  const bool ionFluxes = fd.anionFlux.size() > n && fd.cationFlux.size() > n;
  double bound = kNoTimeStepBound;
  for (std::size_t i = 0; i < n; ++i) {
    TransientNodeRecord& record = m.transientNodes[i];
    const NodeState& node = m.nodes[i];
    const CarrierQuantities& s = node.quantities;
    if (initializing) record.electronDensity = record.holeDensity = 1.0;
    // The per-node step reports into the mesh's status (a time-out stays there for the next
    // solve); the records take the terms it leaves, srcElectron and srcHole among them.
    fd.ComputeNodeEquations(static_cast<int>(i));
    const double w = m.controlWidthX[i];
    double f = 0.1 * std::fabs(fd.chargeDensity[i]);

    if (carriers) {
      record.electronTerm = fd.electronFlux[i + 1] - fd.electronFlux[i] + fd.srcElectron;
      record.holeTerm = fd.holeFlux[i + 1] - fd.holeFlux[i] - fd.srcHole;
      record.electronResistance = w / s.electronConductivity;
      record.holeResistance = w / s.holeConductivity;
      record.electronDensity = s.electronConcentration;
      record.holeDensity = s.holeConcentration;
      // A fresh transient has no intrinsic floor: its first step is bounded by the densities it
      // starts from.
      const double nie = initializing ? 0.0 : s.effectiveIntrinsicDensity;
      LowerBound(bound, w, q * std::max(nie, s.electronConcentration), f, record.electronTerm);
      LowerBound(bound, w, q * std::max(nie, s.holeConcentration), f, record.holeTerm);
    }

    if (ions) {
      record.anionTerm = ionFluxes ? fd.anionFlux[i + 1] - fd.anionFlux[i] : 0.0;
      record.cationTerm = ionFluxes ? fd.cationFlux[i + 1] - fd.cationFlux[i] : 0.0;
      record.anionDensity = s.anionConcentration;
      record.cationDensity = s.cationConcentration;
      if (record.anionTerm != 0.0) LowerBound(bound, w, q * record.anionDensity, f, record.anionTerm);
      if (record.cationTerm != 0.0) LowerBound(bound, w, q * record.cationDensity, f, record.cationTerm);
    }

    if (traps) {
      record.trappedDensity = s.trappedElectronDensity;
      const bool generalSrh = m.trapDynamics && node.defectTrapping;
      const bool trappingModel = !m.trapDynamics && node.trapping;
      if (m.trapDynamics) {
        record.trapTerm = q * w * (node.recombination.generalSrhElectron - node.recombination.generalSrhHole);
        const std::size_t defect = static_cast<std::size_t>(node.trapDefectIndex);
        if (generalSrh && node.trapDefectIndex >= 0 && defect < node.recombination.defectDensities.size()) {
          f = std::min(f, 0.1 * q * node.recombination.defectDensities[defect]);
        }
      } else {
        record.trapTerm = fd.trapSource[i];
      }
      // Only nodes that carry a trap equation bound the step: elsewhere the trap unknown is held
      // (no balance, no trapped charge), and 0/0 would stop the driver for nothing.
      if (generalSrh || trappingModel) LowerBound(bound, w, q * record.trappedDensity, f, record.trapTerm);
    }
  }
  m.maxTimeStep = bound;
  status.Merge(RestoreDetailedArrays(*detailedContext, fd));
  return status;
}

ErrorClass ElectricalSolverClass::InitializeTransient() { return EvaluateTransientState(true); }

ErrorClass ElectricalSolverClass::PrepareTimeStep() { return EvaluateTransientState(false); }

ErrorClass ElectricalSolverClass::SetStateFromDensities() {
  ErrorClass status;
  DetailedMeshClass* detailed =
      DetailedOrRefused(mesh, "internal: SetStateFromDensities not possible for a BulkMesh", status);
  if (detailed == nullptr) return status;
  DetailedMeshClass& m = *detailed;
  const std::size_t n = m.nodes.size();
  const double* generation = m.generation.Data();
  if (generation == nullptr || m.controlWidthX.size() < n) {
    status.AddError("internal: the detailed mesh has no generation for its nodes");
    return status;
  }
  // The pulse reaches the mesh pulse-integrated: its spectrum holds the pulse's photons per cm2
  // (the energy over the photon energy, not a flux per second), so each node's "current" is the
  // charge in C/cm2 that the pulse generated there, and over q w it is a density in cm-3.
  for (std::size_t i = 0; i < n; ++i) {
    const double excess = generation[i] / (kElementaryCharge * m.controlWidthX[i]);
    if (MergeNode(status, m.nodes[i].SetQuasiFermiLevelsFromDensities(excess))) return status;
  }
  status.Merge(SetValuesFromPhysics());
  return status;
}

ErrorClass ElectricalSolverClass::SetValuesFromPhysics() {
  ErrorClass status;
  DetailedMeshClass* detailed =
      DetailedOrRefused(mesh, "internal: SetValuesFromPhysics not possible for a BulkMesh", status);
  if (detailed == nullptr) return status;
  DetailedMeshClass& m = *detailed;
  const DetailedFDClass fd(detailed);
  DetailedUnknowns unknowns(*this, fd);
  status.Merge(unknowns.Open());
  if (status.hasErrors) return status;
  const double halfV = m.vintern / 2.0;
  const bool ionUnknowns = m.ionTransport && m.transient && unknowns.ion != nullptr;
  const bool trapUnknowns = (m.trapping || m.trapDynamics) && unknowns.trap != nullptr;
  std::size_t layer = 0;
  const std::size_t layers = m.layerLastNode.size();
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    while (layer + 1 < layers && static_cast<int>(i) > m.layerLastNode[layer]) ++layer;
    const NodeState& node = m.nodes[i];
    const CarrierQuantities& s = node.quantities;
    if (fd.solveCarriers && unknowns.qfp != nullptr) {
      unknowns.qfp[2 * i] = s.qfpElectron - halfV;
      unknowns.qfp[2 * i + 1] = s.qfpHole + halfV;
    }
    const double psi = s.electrostaticPotential;
    if (unknowns.psi != nullptr) unknowns.psi[i] = psi;
    if (ionUnknowns) {
      // The inverse of the Boltzmann densities of the node statistics.
      const bool ionLayer = layer < m.layerIons.size() && m.layerIons[layer];
      const double Vt = node.thermalVoltage;
      unknowns.ion[2 * i] = ionLayer ? Vt * std::log(s.anionConcentration / node.N0Anion) - psi : 0.0;
      unknowns.ion[2 * i + 1] = ionLayer ? -psi - Vt * std::log(s.cationConcentration / node.N0Cation) : 0.0;
    }
    if (trapUnknowns) unknowns.trap[i] = s.trapPotential;
  }
  status.Merge(unknowns.Close(true));
  return status;
}
