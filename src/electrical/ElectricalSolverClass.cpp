#include "electrical/ElectricalSolverClass.h"

#include <petscdmcomposite.h>
#include <petscdmda.h>

#include <new>
#include <string>

#include "electrical/DetailedFormFunctions.h"
#include "electrical/FormFunctionsForPETSC.h"
#include "model/BulkMeshClass.h"
#include "model/DetailedMeshClass.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"

namespace {

constexpr const char* kPetscError = "Petsc error";
constexpr const char* kAlreadyCreated = "internal: trying to create an electrical solver already created";
constexpr const char* kNotCreated = "internal: trying to destroy a non-created electrical solver";

// Adds "Petsc error" to `status` when `code` reports a failure; true when it did.
bool Failed(PetscErrorCode code, ErrorClass& status) {
  if (code == 0) return false;
  status.AddError(kPetscError);
  return true;
}

// The callback types of the local DMDA registration; the callbacks are written with their typed
// array arguments.
#if PETSC_VERSION_LT(3, 21, 0)
using LocalFunction = DMDASNESFunction;
using LocalJacobian = DMDASNESJacobian;
#else
using LocalFunction = DMDASNESFunctionFn*;
using LocalJacobian = DMDASNESJacobianFn*;
#endif

template <typename F>
LocalFunction AsLocalFunction(F function) {
  return reinterpret_cast<LocalFunction>(function);
}
template <typename J>
LocalJacobian AsLocalJacobian(J jacobian) {
  return reinterpret_cast<LocalJacobian>(jacobian);
}

// The composite members of a detailed mesh by its equation switches: qfp, psi, ions, trap.
bool HasQfpGrid(const MeshClass& mesh) { return !mesh.poissonOnly; }
bool HasIonGrid(const MeshClass& mesh) { return mesh.ionTransport && mesh.transient; }
bool HasTrapGrid(const MeshClass& mesh) { return mesh.trapping || mesh.trapDynamics; }

}  // namespace

ElectricalSolverClass::ElectricalSolverClass(MeshClass& solverMesh) : mesh(&solverMesh) {
  ionsSettled = false;
  transientStepFailed = false;
  hasStoredSolution = false;
  recreating = false;
  created = false;
}

ErrorClass ElectricalSolverClass::Create() {
  ErrorClass status;
  // Checked before anything is made, so that the handles of the existing objects are not lost.
  if (created) {
    status.AddError(kAlreadyCreated);
    return status;
  }
  BulkMeshClass* bulk = dynamic_cast<BulkMeshClass*>(mesh);
  if (bulk == nullptr) {
    status.AddError("internal: creating a bulk electrical solver on a mesh that is not a bulk mesh");
    return status;
  }
  mesh->continuationSteps = 13;
  mesh->continuationIterations = 2;
  communicator = (ownCommunicator && !parallelMesh) ? PETSC_COMM_SELF : PETSC_COMM_WORLD;

  if (Failed(SNESCreate(communicator, &snes), status) || Failed(SNESGetKSP(snes, &ksp), status) ||
      Failed(KSPGetPC(ksp, &pc), status)) {
    status.Merge(ReleaseObjects());
    return status;
  }
  SNESGetLineSearch(snes, &lineSearch);

  const bool quasiNeutral = mesh->electricalModel == MeshClass::kQuasiNeutralModel;
  const bool ohmic = mesh->electricalModel == MeshClass::kOhmicModel;
  const PetscInt dof = quasiNeutral ? 2 : 1;
  void* context = static_cast<void*>(bulk);
  PetscErrorCode code = 0;
  LocalFunction function = nullptr;
  LocalJacobian jacobianFunction = nullptr;
  if (mesh->dimension == 1 && quasiNeutral) {
    code = DMDACreate1d(communicator, DM_BOUNDARY_NONE, mesh->nx, dof, 1, nullptr, &dm);
    function = AsLocalFunction(FormFunctionLocalQN1D);
    jacobianFunction = AsLocalJacobian(FormJacobianLocalQN1D);
  } else if (mesh->dimension == 2 && (ohmic || quasiNeutral)) {
    code = DMDACreate2d(communicator, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE, DMDA_STENCIL_STAR, mesh->nx,
                        mesh->ny, PETSC_DECIDE, PETSC_DECIDE, dof, 1, nullptr, nullptr, &dm);
    function = ohmic ? AsLocalFunction(FormFunctionLocalOhmic2D) : AsLocalFunction(FormFunctionLocalQN2D);
    jacobianFunction =
        ohmic ? AsLocalJacobian(FormJacobianLocalOhmic2D) : AsLocalJacobian(FormJacobianLocalQN2D);
  } else if (mesh->dimension == 3 && (ohmic || quasiNeutral)) {
    code = DMDACreate3d(communicator, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE, DMDA_STENCIL_STAR,
                        mesh->nx, mesh->ny, mesh->nz, 1, 1, 1, dof, 1, nullptr, nullptr, nullptr, &dm);
    function = ohmic ? AsLocalFunction(FormFunctionLocalOhmic3D) : AsLocalFunction(FormFunctionLocalQN3D);
    jacobianFunction =
        ohmic ? AsLocalJacobian(FormJacobianLocalOhmic3D) : AsLocalJacobian(FormJacobianLocalQN3D);
  }
  // A model and dimension without callbacks gets no grid and fails at the first use of it.
  if (Failed(code, status) || dm == nullptr) {
    if (!status.hasErrors) status.AddError(kPetscError);
    status.Merge(ReleaseObjects());
    return status;
  }
  DMSetFromOptions(dm);
  DMSetUp(dm);
  if (Failed(DMDASNESSetFunctionLocal(dm, INSERT_VALUES, function, context), status) ||
      Failed(DMDASNESSetJacobianLocal(dm, jacobianFunction, context), status) ||
      Failed(DMSetApplicationContext(dm, context), status) || Failed(SNESSetDM(snes, dm), status)) {
    status.Merge(ReleaseObjects());
    return status;
  }
  mesh->snes = snes;
  if (Failed(DMCreateGlobalVector(dm, &solution), status) ||
      Failed(DMCreateLocalVector(dm, &localSolution), status)) {
    status.Merge(ReleaseObjects());
    return status;
  }
  if (mesh->nodeDependentPhysics) {
    PetscInt xs = 0, ys = 0, zs = 0, xm = 0, ym = 0, zm = 0;
    if (Failed(DMDAGetCorners(dm, &xs, &ys, &zs, &xm, &ym, &zm), status)) {
      status.Merge(ReleaseObjects());
      return status;
    }
    status.Merge(
        mesh->InitConductivityStore(static_cast<int>(xm), static_cast<int>(ym), static_cast<int>(zm)));
    if (status.hasErrors) {
      status.Merge(ReleaseObjects());
      return status;
    }
  }
  created = true;
  return status;
}

ErrorClass ElectricalSolverClass::CreateDetailed() {
  ErrorClass status;
  if (created) {
    status.AddError(kAlreadyCreated);
    return status;
  }
  DetailedMeshClass* detailed = dynamic_cast<DetailedMeshClass*>(mesh);
  if (detailed == nullptr) {
    status.AddError("internal: creating a detailed electrical solver on a mesh that is not a detailed mesh");
    return status;
  }
  mesh->continuation = true;
  const bool robust = mesh->settings == nullptr || mesh->settings->robustMode;
  mesh->continuationSteps = robust ? 40 : 10;
  mesh->continuationIterations = 70;
  if (parallelMesh) {
    status.AddError("parallel mesh not supported in 1D");
    return status;
  }
  communicator = PETSC_COMM_SELF;

  // Every failure below releases what was made so far: a solver that is not created holds no
  // PETSc objects.
  auto fail = [this, &status]() {
    status.Merge(ReleaseObjects());
    return status;
  };
  if (Failed(SNESCreate(PETSC_COMM_SELF, &snes), status) || Failed(SNESGetKSP(snes, &ksp), status) ||
      Failed(KSPGetPC(ksp, &pc), status)) {
    return fail();
  }
  SNESGetLineSearch(snes, &lineSearch);

  void* raw = nullptr;
  if (Failed(
          PetscMallocA(1, PETSC_TRUE, __LINE__, PETSC_FUNCTION_NAME, __FILE__, sizeof(DetailedContext), &raw),
          status)) {
    return fail();
  }
  detailedContext = new (raw) DetailedContext();
  DetailedContext& context = *detailedContext;
  context.mesh = detailed;
  if (Failed(DMCompositeCreate(PETSC_COMM_SELF, &context.composite), status)) return fail();

  struct GridSpec {
    bool present;
    DM* grid;
    PetscInt dof;
    const char* names[2];
  };
  const GridSpec grids[] = {
      {HasQfpGrid(*mesh), &context.qfpGrid, 2, {"QFPel", "QFPhol"}},
      {true, &context.psiGrid, 1, {"psi", nullptr}},
      {HasIonGrid(*mesh), &context.ionGrid, 2, {"Pan", "Pcat"}},
      {HasTrapGrid(*mesh), &context.trapGrid, 1, {"trap", nullptr}},
  };
  for (const GridSpec& entry : grids) {
    if (!entry.present) continue;
    if (Failed(DMDACreate1d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, mesh->nx, entry.dof, 1, nullptr, entry.grid),
               status)) {
      return fail();
    }
    DMSetFromOptions(*entry.grid);
    if (Failed(DMSetUp(*entry.grid), status) ||
        Failed(DMCompositeAddDM(context.composite, *entry.grid), status)) {
      return fail();
    }
    for (PetscInt field = 0; field < entry.dof; ++field) {
      if (Failed(DMDASetFieldName(*entry.grid, field, entry.names[field]), status)) return fail();
    }
  }

  if (Failed(DMCreateGlobalVector(context.composite, &solution), status) ||
      Failed(VecDuplicate(solution, &residual), status)) {
    return fail();
  }
  // Local vectors of the members in composite order, then filled from the solution.
  Vec* locals[4] = {nullptr, nullptr, nullptr, nullptr};
  int count = 0;
  if (context.qfpGrid != nullptr) locals[count++] = &context.qfpLocal;
  locals[count++] = &context.psiLocal;
  if (context.ionGrid != nullptr) locals[count++] = &context.ionLocal;
  if (context.trapGrid != nullptr) locals[count++] = &context.trapLocal;
  if (Failed(DMCompositeGetLocalVectors(context.composite, locals[0], locals[1], locals[2], locals[3]),
             status)) {
    return fail();
  }
  Vec scatterTargets[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int m = 0; m < count; ++m) scatterTargets[m] = *locals[m];
  if (Failed(DMCompositeScatterArray(context.composite, solution, scatterTargets), status)) return fail();

  if (Failed(DMCreateMatrix(context.composite, &jacobian), status) ||
      Failed(MatSetOption(jacobian, MAT_NEW_NONZERO_LOCATION_ERR, PETSC_FALSE), status) ||
      Failed(MatSetOption(jacobian, MAT_NEW_NONZERO_ALLOCATION_ERR, PETSC_FALSE), status)) {
    return fail();
  }
  if (Failed(SNESSetDM(snes, context.composite), status) ||
      Failed(SNESSetFunction(snes, residual, FormFunctionDetailed_All, detailedContext), status) ||
      Failed(SNESSetJacobian(snes, jacobian, jacobian, FormJacobianDetailed_All, detailedContext), status)) {
    return fail();
  }
  mesh->snes = snes;

  detailed->transientNodes.resize(static_cast<std::size_t>(mesh->nx));
  for (TransientNodeRecord& record : detailed->transientNodes) {
    const double electronResistance = record.electronResistance;
    const double holeResistance = record.holeResistance;
    record = TransientNodeRecord{};
    record.electronDensity = record.holeDensity = 0.0;
    record.anionDensity = record.cationDensity = record.trappedDensity = 0.0;
    record.electronResistance = electronResistance;
    record.holeResistance = holeResistance;
  }
  for (NodeState& node : detailed->nodes) {
    node.mobileIons = mesh->ionTransport;
    node.fixedIons = mesh->frozenIons;
  }
  created = true;
  return status;
}

ErrorClass ElectricalSolverClass::Recreate() {
  ErrorClass status;
  recreating = true;
  status.Merge(Destroy());
  status.Merge(mesh->meshKind != MeshClass::kBulkCell ? CreateDetailed() : Create());
  // Cleared whatever happened: left set, every later Destroy would keep (and finally lose) the
  // stored vector.
  recreating = false;
  // A stored solution of another equation set no longer fits the new vectors; loading it would
  // copy the wrong layout.
  if (hasStoredSolution && created) {
    PetscInt storedSize = 0;
    PetscInt newSize = 0;
    if (Failed(VecGetSize(storedSolution, &storedSize), status) ||
        Failed(VecGetSize(solution, &newSize), status)) {
      return status;
    }
    if (storedSize != newSize) {
      if (Failed(VecDestroy(&storedSolution), status)) return status;
      hasStoredSolution = false;
    }
  }
  return status;
}

ErrorClass ElectricalSolverClass::Destroy() {
  ErrorClass status;
  if (!created) {
    status.AddError(kNotCreated);
    return status;
  }
  created = false;
  if (hasStoredSolution && !recreating) {
    if (Failed(VecDestroy(&storedSolution), status)) return status;
    hasStoredSolution = false;
  }
  status.Merge(ReleaseObjects());
  return status;
}

ErrorClass ElectricalSolverClass::ReleaseObjects() {
  ErrorClass status;
  // One path for both mesh kinds: every handle that is null is skipped, so a partly made set is
  // released as well as a complete one of either kind.
  if (Failed(MatDestroy(&jacobian), status)) return status;
  DetailedContext* context = detailedContext;
  if (context != nullptr && context->composite != nullptr && context->psiLocal != nullptr) {
    Vec* locals[4] = {nullptr, nullptr, nullptr, nullptr};
    int count = 0;
    if (context->qfpGrid != nullptr) locals[count++] = &context->qfpLocal;
    locals[count++] = &context->psiLocal;
    if (context->ionGrid != nullptr) locals[count++] = &context->ionLocal;
    if (context->trapGrid != nullptr) locals[count++] = &context->trapLocal;
    if (Failed(DMCompositeRestoreLocalVectors(context->composite, locals[0], locals[1], locals[2], locals[3]),
               status)) {
      return status;
    }
  }
  if (Failed(VecDestroy(&residual), status) || Failed(VecDestroy(&localSolution), status) ||
      Failed(VecDestroy(&solution), status)) {
    return status;
  }
  if (context != nullptr) {
    if (Failed(DMDestroy(&context->qfpGrid), status)) return status;
    DMDestroy(&context->psiGrid);
    if (Failed(DMDestroy(&context->trapGrid), status) || Failed(DMDestroy(&context->ionGrid), status) ||
        Failed(DMDestroy(&context->composite), status)) {
      return status;
    }
    context->~DetailedContext();
    if (Failed(PetscFreeA(1, __LINE__, PETSC_FUNCTION_NAME, __FILE__, &context), status)) return status;
    detailedContext = nullptr;
  }
  if (Failed(SNESDestroy(&snes), status)) return status;
  DMDestroy(&dm);
  ksp = nullptr;
  pc = nullptr;
  lineSearch = nullptr;
  mesh->snes = nullptr;
  if (mesh->nodeDependentPhysics) mesh->FreeConductivityStore();
  return status;
}
