#include "electrical/ElectricalSolverClass.h"

#include <petscdmcomposite.h>
#include <petscdmda.h>

#include <array>
#include <string>
#include <utility>

#include "core/PetscCheck.h"
#include "electrical/DetailedFormFunctions.h"
#include "electrical/FormFunctionsForPETSC.h"
#include "model/BulkMeshClass.h"
#include "model/DetailedMeshClass.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"

namespace {

constexpr const char* kAlreadyCreated = "internal: trying to create an electrical solver already created";
constexpr const char* kNotCreated = "internal: trying to destroy a non-created electrical solver";

// The local vectors of the composite's members, in composite order, the unused places null.
std::array<Vec*, 4> CompositeLocals(DetailedContext& context) {
  std::array<Vec*, 4> locals = {nullptr, nullptr, nullptr, nullptr};
  std::size_t count = 0;
  if (context.qfpGrid != nullptr) locals[count++] = &context.qfpLocal;
  locals[count++] = &context.psiLocal;
  if (context.ionGrid != nullptr) locals[count++] = &context.ionLocal;
  if (context.trapGrid != nullptr) locals[count++] = &context.trapLocal;
  return locals;
}

// Destroys what `owner` holds under PETSc's error capture; a failure is reported as a failing
// `function` and the release goes on.
template <typename Owner>
void Released(const char* function, Owner& owner, ErrorClass& status) {
  static_cast<void>(PetscCallFailed(
      function, [&owner]() { return owner.Reset(); }, status));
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

ElectricalSolverClass::ElectricalSolverClass(MeshClass& solverMesh) : mesh(&solverMesh) {}

ElectricalSolverClass::~ElectricalSolverClass() {
  // After PetscFinalize the objects are gone with PETSc; the owners then let go without a call.
  if (created && !PetscFinalizeCalled) static_cast<void>(ReleaseObjects());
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

  // Every failure below releases what was made so far: a solver that is not created holds no
  // PETSc objects.
  auto fail = [this, &status]() {
    status.Merge(ReleaseObjects());
    return status;
  };
  if (KELVOR_PETSC_FAILED(SNESCreate(communicator, snes.Out()), status) ||
      KELVOR_PETSC_FAILED(SNESGetKSP(snes, &ksp), status) ||
      KELVOR_PETSC_FAILED(KSPGetPC(ksp, &pc), status) ||
      KELVOR_PETSC_FAILED(SNESGetLineSearch(snes, &lineSearch), status)) {
    return fail();
  }

  const bool quasiNeutral = mesh->electricalModel == MeshClass::kQuasiNeutralModel;
  const bool ohmic = mesh->electricalModel == MeshClass::kOhmicModel;
  const PetscInt dof = quasiNeutral ? 2 : 1;
  void* context = static_cast<void*>(bulk);
  LocalFunction function = nullptr;
  LocalJacobian jacobianFunction = nullptr;
  bool failed = false;
  if (mesh->dimension == 1 && quasiNeutral) {
    failed = KELVOR_PETSC_FAILED(
        DMDACreate1d(communicator, DM_BOUNDARY_NONE, mesh->nx, dof, 1, nullptr, dm.Out()), status);
    function = AsLocalFunction(FormFunctionLocalQN1D);
    jacobianFunction = AsLocalJacobian(FormJacobianLocalQN1D);
  } else if (mesh->dimension == 2 && (ohmic || quasiNeutral)) {
    failed = KELVOR_PETSC_FAILED(
        DMDACreate2d(communicator, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE, DMDA_STENCIL_STAR, mesh->nx, mesh->ny,
                     PETSC_DECIDE, PETSC_DECIDE, dof, 1, nullptr, nullptr, dm.Out()),
        status);
    function = ohmic ? AsLocalFunction(FormFunctionLocalOhmic2D) : AsLocalFunction(FormFunctionLocalQN2D);
    jacobianFunction =
        ohmic ? AsLocalJacobian(FormJacobianLocalOhmic2D) : AsLocalJacobian(FormJacobianLocalQN2D);
  } else if (mesh->dimension == 3 && (ohmic || quasiNeutral)) {
    failed = KELVOR_PETSC_FAILED(
        DMDACreate3d(communicator, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE, DMDA_STENCIL_STAR,
                     mesh->nx, mesh->ny, mesh->nz, 1, 1, 1, dof, 1, nullptr, nullptr, nullptr, dm.Out()),
        status);
    function = ohmic ? AsLocalFunction(FormFunctionLocalOhmic3D) : AsLocalFunction(FormFunctionLocalQN3D);
    jacobianFunction =
        ohmic ? AsLocalJacobian(FormJacobianLocalOhmic3D) : AsLocalJacobian(FormJacobianLocalQN3D);
  }
  if (failed) return fail();
  // A model and dimension without callbacks gets no grid, and the first call that needs one fails.
  if (dm == nullptr) {
    AddPetscError(status, "DMDACreate",
                  "no grid for the " +
                      std::string(ohmic          ? "ohmic"
                                  : quasiNeutral ? "qn-bulk"
                                                 : "present") +
                      " model in " + std::to_string(mesh->dimension) + " dimension(s)");
    return fail();
  }
  if (KELVOR_PETSC_FAILED(DMSetFromOptions(dm), status) || KELVOR_PETSC_FAILED(DMSetUp(dm), status) ||
      KELVOR_PETSC_FAILED(DMDASNESSetFunctionLocal(dm, INSERT_VALUES, function, context), status) ||
      KELVOR_PETSC_FAILED(DMDASNESSetJacobianLocal(dm, jacobianFunction, context), status) ||
      KELVOR_PETSC_FAILED(DMSetApplicationContext(dm, context), status) ||
      KELVOR_PETSC_FAILED(SNESSetDM(snes, dm), status)) {
    return fail();
  }
  // A 2-D cross-section factorises its Jacobian directly, and the factorisation is most of a
  // Newton step there (half of the run at a few thousand nodes). Three of every four steps solve
  // with the last factorisation of the same solve as the preconditioner of a Krylov solve of the
  // present Jacobian: the steps, and so the Newton iterations and the results, stay those of a
  // fresh factorisation (every solve still starts with one), at fewer factorisations.
  if (mesh->dimension == 2 && KELVOR_PETSC_FAILED(SNESSetLagPreconditioner(snes, 4), status)) return fail();
  mesh->snes = snes;
  if (KELVOR_PETSC_FAILED(DMCreateGlobalVector(dm, solution.Out()), status) ||
      KELVOR_PETSC_FAILED(DMCreateLocalVector(dm, localSolution.Out()), status)) {
    return fail();
  }
  if (mesh->nodeDependentPhysics) {
    PetscInt xs = 0, ys = 0, zs = 0, xm = 0, ym = 0, zm = 0;
    if (KELVOR_PETSC_FAILED(DMDAGetCorners(dm, &xs, &ys, &zs, &xm, &ym, &zm), status)) return fail();
    status.Merge(
        mesh->InitConductivityStore(static_cast<int>(xm), static_cast<int>(ym), static_cast<int>(zm)));
    if (status.hasErrors) return fail();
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
  if (KELVOR_PETSC_FAILED(SNESCreate(PETSC_COMM_SELF, snes.Out()), status) ||
      KELVOR_PETSC_FAILED(SNESGetKSP(snes, &ksp), status) ||
      KELVOR_PETSC_FAILED(KSPGetPC(ksp, &pc), status) ||
      KELVOR_PETSC_FAILED(SNESGetLineSearch(snes, &lineSearch), status)) {
    return fail();
  }

  context_ = DetailedContext{};
  context_.mesh = detailed;
  detailedContext = &context_;
  if (KELVOR_PETSC_FAILED(DMCompositeCreate(PETSC_COMM_SELF, composite_.Out()), status)) return fail();
  context_.composite = composite_;

  struct GridSpec {
    bool present;
    OwnedDM* owner;
    DM* view;
    PetscInt dof;
    const char* names[2];
  };
  const GridSpec grids[] = {
      {HasQfpGrid(*mesh), &qfpGrid_, &context_.qfpGrid, 2, {"QFPel", "QFPhol"}},
      {true, &psiGrid_, &context_.psiGrid, 1, {"psi", nullptr}},
      {HasIonGrid(*mesh), &ionGrid_, &context_.ionGrid, 2, {"Pan", "Pcat"}},
      {HasTrapGrid(*mesh), &trapGrid_, &context_.trapGrid, 1, {"trap", nullptr}},
  };
  for (const GridSpec& entry : grids) {
    if (!entry.present) continue;
    if (KELVOR_PETSC_FAILED(DMDACreate1d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, mesh->nx, entry.dof, 1, nullptr,
                                         entry.owner->Out()),
                            status)) {
      return fail();
    }
    *entry.view = *entry.owner;
    if (KELVOR_PETSC_FAILED(DMSetFromOptions(*entry.view), status) ||
        KELVOR_PETSC_FAILED(DMSetUp(*entry.view), status) ||
        KELVOR_PETSC_FAILED(DMCompositeAddDM(composite_, *entry.view), status)) {
      return fail();
    }
    for (PetscInt field = 0; field < entry.dof; ++field) {
      if (KELVOR_PETSC_FAILED(DMDASetFieldName(*entry.view, field, entry.names[field]), status)) {
        return fail();
      }
    }
  }

  if (KELVOR_PETSC_FAILED(DMCreateGlobalVector(composite_, solution.Out()), status) ||
      KELVOR_PETSC_FAILED(VecDuplicate(solution, residual.Out()), status)) {
    return fail();
  }
  status.Merge(TakeCompositeLocals());
  if (status.hasErrors) return fail();
  // The local vectors start from the solution.
  Vec scatterTargets[4] = {nullptr, nullptr, nullptr, nullptr};
  const Vec locals[4] = {context_.qfpLocal, context_.psiLocal, context_.ionLocal, context_.trapLocal};
  int count = 0;
  for (const Vec local : locals) {
    if (local != nullptr) scatterTargets[count++] = local;
  }
  if (KELVOR_PETSC_FAILED(DMCompositeScatterArray(composite_, solution, scatterTargets), status)) {
    return fail();
  }

  // The composite preallocates the blocks of its grids but not their couplings (psi in the
  // carrier rows, the densities in the psi row), so the first Jacobian would grow every row of
  // the matrix by a copy of the whole matrix, which costs the square of the node count. A row
  // couples to at most its own and its two neighbours' nodes in every field.
  PetscInt unknownsPerNode = 0;
  for (const GridSpec& entry : grids) unknownsPerNode += entry.present ? entry.dof : 0;
  if (KELVOR_PETSC_FAILED(DMCreateMatrix(composite_, jacobian.Out()), status) ||
      KELVOR_PETSC_FAILED(MatSeqAIJSetPreallocation(jacobian, 3 * unknownsPerNode, nullptr), status) ||
      KELVOR_PETSC_FAILED(MatSetOption(jacobian, MAT_NEW_NONZERO_LOCATION_ERR, PETSC_FALSE), status) ||
      KELVOR_PETSC_FAILED(MatSetOption(jacobian, MAT_NEW_NONZERO_ALLOCATION_ERR, PETSC_FALSE), status)) {
    return fail();
  }
  if (KELVOR_PETSC_FAILED(SNESSetDM(snes, composite_), status) ||
      KELVOR_PETSC_FAILED(SNESSetFunction(snes, residual, FormFunctionDetailed_All, detailedContext),
                          status) ||
      KELVOR_PETSC_FAILED(
          SNESSetJacobian(snes, jacobian, jacobian, FormJacobianDetailed_All, detailedContext), status)) {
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

ErrorClass ElectricalSolverClass::TakeCompositeLocals() {
  ErrorClass status;
  std::array<Vec*, 4> locals = CompositeLocals(context_);
  if (KELVOR_PETSC_FAILED(DMCompositeGetLocalVectors(composite_, locals[0], locals[1], locals[2], locals[3]),
                          status)) {
    return status;
  }
  localsTaken_ = true;
  return status;
}

ErrorClass ElectricalSolverClass::RestoreCompositeLocals() {
  ErrorClass status;
  if (!localsTaken_) return status;
  localsTaken_ = false;
  // The members present when the vectors were taken: a changed equation switch does not matter.
  std::array<Vec*, 4> locals = CompositeLocals(context_);
  static_cast<void>(KELVOR_PETSC_FAILED(
      DMCompositeRestoreLocalVectors(composite_, locals[0], locals[1], locals[2], locals[3]), status));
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
    if (KELVOR_PETSC_FAILED(VecGetSize(storedSolution, &storedSize), status) ||
        KELVOR_PETSC_FAILED(VecGetSize(solution, &newSize), status)) {
      return status;
    }
    if (storedSize != newSize) {
      hasStoredSolution = false;
      Released("VecDestroy", storedSolution, status);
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
  if (!recreating) {
    hasStoredSolution = false;
    Released("VecDestroy", storedSolution, status);
  }
  status.Merge(ReleaseObjects());
  return status;
}

ErrorClass ElectricalSolverClass::ReleaseObjects() {
  ErrorClass status;
  // One path for both mesh kinds, in reverse creation order: an empty owner is skipped, so a
  // partly made set is released as well as a complete one of either kind, and a failed step
  // does not keep the rest.
  Released("MatDestroy", jacobian, status);
  status.Merge(RestoreCompositeLocals());
  Released("VecDestroy", neighbour, status);
  Released("VecDestroy", residual, status);
  Released("VecDestroy", localSolution, status);
  Released("VecDestroy", solution, status);
  Released("DMDestroy", trapGrid_, status);
  Released("DMDestroy", ionGrid_, status);
  Released("DMDestroy", psiGrid_, status);
  Released("DMDestroy", qfpGrid_, status);
  Released("DMDestroy", composite_, status);
  if (detailedContext == &context_) detailedContext = nullptr;
  context_ = DetailedContext{};
  Released("DMDestroy", dm, status);
  Released("SNESDestroy", snes, status);
  ksp = nullptr;
  pc = nullptr;
  lineSearch = nullptr;
  mesh->snes = nullptr;
  if (mesh->nodeDependentPhysics) mesh->FreeConductivityStore();
  return status;
}
