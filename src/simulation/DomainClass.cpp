#include "simulation/DomainClass.h"

#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

// The QE optics exist only for the two quantum-efficiency solution types.
bool NeedsQEOptics(const SettingsClass& settings) {
  return settings.solutionType == SolverSettings::kQECurve ||
         settings.solutionType == SolverSettings::kSkinQECurve;
}

// Destroys every optics of a per-domain array and then the array.
void DestroyOpticsArray(std::vector<std::unique_ptr<OpticalSolverClass>>& opticsArray) {
  for (const std::unique_ptr<OpticalSolverClass>& opticsSolver : opticsArray) {
    if (opticsSolver->created) opticsSolver->Destroy();
  }
  opticsArray.clear();
}

}  // namespace

void DomainClass::Destroy() {
  // Nothing was meshed in this run yet.
  if (settings == nullptr) return;
  const SettingsClass& s = *settings;
  const bool skinDevice = deviceType == SolverSettings::kSemiconductorSkin;

  // Every status below is dropped: a tear-down cannot fail a run, and objects that the meshing
  // did not reach report internal errors that mean nothing here. Optical solvers are released
  // only when they were created: their release prints its complaint about a second release.
  if (s.cloudPreparation) {
    // The preparation created meshes only.
    if (skinDevice) {
      static_cast<void>(skinDomain.Destroy());
      mainMesh = nullptr;
      electricalSolver = nullptr;
      return;
    }
    DestroyMeshes();
    return;
  }

  if (optics) {
    if (multiDomain) {
      DestroyOpticsArray(domainGenerationOptics);
    } else {
      if (generationOptics.created) generationOptics.Destroy();
    }
    if (NeedsQEOptics(s)) {
      if (multiDomain) {
        DestroyOpticsArray(domainQEOptics);
        qeArray = false;
      } else {
        if (qeOptics.created) qeOptics.Destroy();
      }
    }
  }

  if (skinDevice) {
    // The skin-domain solver is the mesh and owns the solver: nothing else exists.
    static_cast<void>(skinDomain.Destroy());
    mainMesh = nullptr;
    electricalSolver = nullptr;
    return;
  }

  // The solvers go before the meshes they work on. Each owner is reset as it is released, so
  // that a second tear-down of the same point finds nothing (a re-meshing that failed inside a
  // solution type is torn down again by the sweep driver).
  for (const std::unique_ptr<ElectricalSolverClass>& solver : domainSolvers) {
    static_cast<void>(solver->Destroy());
  }
  domainSolvers.clear();
  if (ownedElectricalSolver != nullptr) static_cast<void>(ownedElectricalSolver->Destroy());
  ownedElectricalSolver.reset();
  electricalSolver = nullptr;
  solversCreated = false;

  if (luminescence) {
    if (multiDomain) {
      DestroyOpticsArray(domainLuminescenceOptics);
    } else {
      if (luminescenceOptics.created) luminescenceOptics.Destroy();
    }
  }

  // Every skin solver once, through the list; the table only shares them.
  for (const std::unique_ptr<SkinSolverClass>& skinSolver : skinSolverList) {
    static_cast<void>(skinSolver->Destroy());
  }
  skinSolverList.clear();
  skinSolverTable.Clear();

  DestroyMeshes();
}

void DomainClass::DestroyMeshes() {
  for (const std::unique_ptr<BulkMeshClass>& domainMesh : domainMeshes) {
    static_cast<void>(domainMesh->DestroyMesh());
  }
  domainMeshes.clear();
  // The main mesh of a multi-domain device is never meshed itself; deleting it frees its
  // combined presence table.
  if (ownedMainMesh != nullptr && !multiDomain) static_cast<void>(ownedMainMesh->DestroyMesh());
  ownedMainMesh.reset();
  mainMesh = nullptr;
}

DomainClass& GlobalDomain() {
  // Constructed on first use, destroyed at process exit.
  static DomainClass domain;
  return domain;
}
