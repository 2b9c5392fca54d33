#include "electrical/DetailedFDClass.h"

#include <cstddef>
#include <functional>
#include <string>

#include "model/DetailedMeshClass.h"
#include "model/MeshClass.h"
#include "model/NodeState.h"

DetailedFDClass::DetailedFDClass(MeshClass& meshObject)
    : DetailedFDClass(dynamic_cast<DetailedMeshClass*>(&meshObject)) {}

DetailedFDClass::DetailedFDClass(DetailedMeshClass* meshObject) : mesh(meshObject) { Reset(); }

void DetailedFDClass::Reset() {
  qfpValues = ionValues = psiValues = trapValues = nullptr;
  qfpResiduals = ionResiduals = psiResiduals = trapResiduals = nullptr;
  transientNodes = nullptr;
  withDerivatives = false;
  if (mesh == nullptr) return;
  solvePsi = true;
  solveCarriers = !mesh->poissonOnly;
  solveIons = mesh->ionTransport;
  solveTraps = mesh->trapping || mesh->trapDynamics;
}

ErrorClass DetailedFDClass::UpdateNodeStates() {
  ErrorClass status;
  if (mesh == nullptr) {
    status.AddError(kNotDetailedMesh);
    return status;
  }
  for (std::size_t i = 0; i < mesh->nodes.size(); ++i) {
    if (!UpdateNodeState(i, status)) return status;
  }
  return status;
}

bool DetailedFDClass::UpdateNodeState(std::size_t i, ErrorClass& status) {
  const double halfV = mesh->vintern / 2.0;
  const bool ionUnknowns = solveIons && mesh->transient;
  // Outside a transient the ions are Boltzmann-distributed with the two constants of the mesh.
  const bool steadyIons = solveIons && !mesh->transient;
  NodeState& node = mesh->nodes[i];
  if (solveCarriers) {
    node.quantities.qfpElectron = qfpValues[2 * i] + halfV;
    node.quantities.qfpHole = qfpValues[2 * i + 1] - halfV;
  }
  if (solvePsi) node.quantities.electrostaticPotential = psiValues[i];
  if (ionUnknowns) {
    node.quantities.pAnion = ionValues[2 * i];
    node.quantities.pCation = ionValues[2 * i + 1];
  } else if (steadyIons) {
    node.quantities.pAnion = mesh->anionBoundaryParameter;
    node.quantities.pCation = mesh->cationBoundaryParameter;
  }
  if (solveTraps) node.quantities.trapPotential = trapValues[i];
  node.computeDerivatives = withDerivatives;
  const ErrorClass nodeStatus = node.UpdateCarrierStatistics();
  for (const std::string& warning : nodeStatus.warnings) status.AddWarning(warning);
  for (const std::string& error : nodeStatus.errors) status.AddError(error);
  if (status.hasErrors) return false;
  node.UpdateMobilities();
  return true;
}

ErrorClass DetailedFDClass::ComputeAllTerms(const std::function<bool(int)>& equationsReady) {
  ErrorClass status;
  if (mesh == nullptr) {
    status.AddError(kNotDetailedMesh);
    return status;
  }
  SizeEdgeVectors();
  SizeNodeVectors();
  const std::size_t n = mesh->nodes.size();
  // Node by node, each edge once both its nodes are up to date, and the equations of a node
  // once both its edges are: one pass over the node states instead of four keeps them in the
  // cache on long columns.
  const auto ready = [&](std::size_t c) { return !equationsReady || equationsReady(static_cast<int>(c)); };
  for (std::size_t i = 0; i < n; ++i) {
    if (!UpdateNodeState(i, status)) return status;
    if (!NodeTerms(i, status)) return status;
    if (i == 0) {
      ComputeBoundaryEdge(mesh->bottomBoundary, End::kFirst);
    } else {
      InteriorEdge(i);
      if (!ready(i - 1)) return status;
    }
  }
  if (n == 0) return status;
  ComputeBoundaryEdge(mesh->topBoundary, End::kLast);
  ready(n - 1);
  return status;
}

const TransientNodeRecord* DetailedFDClass::Previous(int c) {
  const std::size_t index = static_cast<std::size_t>(c);
  if (transientNodes == nullptr || transientNodes->size() <= index) {
    // The solver sizes the records when it is created; a column without them is a caller's fault.
    mesh->status.AddError("internal: no transient node record for node " + std::to_string(c) +
                          " of the detailed mesh");
    return nullptr;
  }
  return &(*transientNodes)[index];
}
