/*
 * Copies solver solutions into slots and writes them back later as starting points. KeepIfNearer
 * and Restore both walk the solvers in the order of SolversOf, which ties each kept vector and
 * voltage to its solver by index. A slot counts as held only after all its copies succeeded.
 */
#include "simulation/CurvePointStates.h"

#include <cmath>
#include <cstddef>

#include "core/PetscCheck.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/MeshClass.h"
#include "simulation/DomainClass.h"

namespace {

// The domain's solvers: the main one, or one per sub-domain.
std::vector<ElectricalSolverClass*> SolversOf(DomainClass& domain) {
  std::vector<ElectricalSolverClass*> solvers;
  if (!domain.multiDomain) {
    if (domain.electricalSolver != nullptr) solvers.push_back(domain.electricalSolver);
    return solvers;
  }
  for (const auto& solver : domain.domainSolvers) solvers.push_back(solver.get());
  return solvers;
}

}  // namespace

ErrorClass CurvePointStates::KeepIfNearer(DomainClass& domain, const Slot slot, const double measure) {
  ErrorClass status;
  Point& point = points_[slot];
  // Only a strictly smaller magnitude replaces the held point: after -0.05, a measure of 0.02 is
  // kept, while 0.05 or NaN is not.
  if (point.held && !(std::fabs(measure) < std::fabs(point.measure))) return status;
  const std::vector<ElectricalSolverClass*> solvers = SolversOf(domain);
  // Another number of solvers makes the old copies useless, so the slot starts afresh with empty
  // vectors.
  if (point.solutions.size() != solvers.size()) {
    point.held = false;
    point.solutions.clear();
    point.solutions.resize(solvers.size());
    point.vinterns.assign(solvers.size(), 0.0);
  }
  for (std::size_t i = 0; i < solvers.size(); ++i) {
    const ElectricalSolverClass& solver = *solvers[i];
    if (solver.solution == nullptr) {
      point.held = false;
      status.AddError("internal: keeping the state of a curve point of a solver without a solution");
      return status;
    }
    // A vector is allocated only on first use; later points are copied into the same one.
    if (point.solutions[i] == nullptr &&
        KELVOR_PETSC_FAILED(VecDuplicate(solver.solution, point.solutions[i].Out()), status)) {
      point.held = false;
      return status;
    }
    // A failed copy may leave the slot with states of two different points, so it is marked empty.
    if (KELVOR_PETSC_FAILED(VecCopy(solver.solution, point.solutions[i]), status)) {
      point.held = false;
      return status;
    }
    point.vinterns[i] = solver.solvedVintern;
  }
  point.measure = measure;
  point.held = true;
  return status;
}

ErrorClass CurvePointStates::Restore(DomainClass& domain, const Slot slot, bool& restored) const {
  ErrorClass status;
  restored = false;
  const Point& point = points_[slot];
  const std::vector<ElectricalSolverClass*> solvers = SolversOf(domain);
  if (!point.held || point.solutions.size() != solvers.size()) return status;
  // All sizes are compared before the first write, so a mismatch in a later solver cannot leave
  // the domain half restored.
  for (std::size_t i = 0; i < solvers.size(); ++i) {
    if (solvers[i]->solution == nullptr) return status;
    PetscInt kept = 0;
    PetscInt present = 0;
    if (KELVOR_PETSC_FAILED(VecGetSize(point.solutions[i], &kept), status) ||
        KELVOR_PETSC_FAILED(VecGetSize(solvers[i]->solution, &present), status)) {
      return status;
    }
    if (kept != present) return status;
  }
  for (std::size_t i = 0; i < solvers.size(); ++i) {
    ElectricalSolverClass& solver = *solvers[i];
    if (KELVOR_PETSC_FAILED(VecCopy(point.solutions[i], solver.solution), status)) return status;
    solver.solvedVintern = point.vinterns[i];
    if (solver.mesh != nullptr) solver.mesh->vintern = point.vinterns[i];
    // With several solvers the voltage of the last one remains as the domain's.
    domain.vintern = point.vinterns[i];
  }
  restored = true;
  return status;
}

ErrorClass CurvePointStates::Release() {
  ErrorClass status;
  for (Point& point : points_) {
    // A failed destroy is recorded, but the loop goes on to the remaining vectors.
    for (OwnedVec& solution : point.solutions) {
      static_cast<void>(PetscCallFailed(
          "VecDestroy", [&solution]() { return solution.Reset(); }, status));
    }
    point.solutions.clear();
    point.vinterns.clear();
    point.held = false;
  }
  return status;
}
