#include "electrical/DetailedFormFunctions.h"

#include <petscdmcomposite.h>
#include <petscdmda.h>

#include <cstddef>
#include <type_traits>

#include "core/PetscCheck.h"
#include "electrical/CallbackGuard.h"
#include "electrical/DetailedCompositeMembers.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/DetailedMeshClass.h"

namespace {

// Field slots of the context's residual parts, in composite order.
constexpr int kQfpSlot = 0;
constexpr int kPsiSlot = 1;
constexpr int kIonSlot = 2;
constexpr int kTrapSlot = 3;

DM GridOfSlot(const DetailedContext& context, int slot) {
  switch (slot) {
    case kQfpSlot:
      return context.qfpGrid;
    case kPsiSlot:
      return context.psiGrid;
    case kIonSlot:
      return context.ionGrid;
    default:
      return context.trapGrid;
  }
}

template <typename T>
void* ArrayPointer(T* values) {
  return const_cast<void*>(static_cast<const void*>(values));
}

// Rows of the members that a Poisson-only evaluation holds where they are: the unknowns the
// composite still carries besides psi.
bool PinnedSlot(const DetailedMeshClass& mesh, int slot) { return mesh.poissonOnly && slot != kPsiSlot; }

}  // namespace

ErrorClass GetDetailedArrays(DetailedContext& context, Vec X, Vec F, DetailedFDClass& fd,
                             bool withResiduals) {
  ErrorClass status;
  DetailedCompositeMembers members = PresentMembers(context);
  if (KELVOR_PETSC_FAILED(DMCompositeScatterArray(context.composite, X, members.local), status)) {
    return status;
  }
  if (withResiduals) {
    Vec parts[4] = {nullptr, nullptr, nullptr, nullptr};
    if (KELVOR_PETSC_FAILED(DMCompositeGetAccessArray(context.composite, F, members.count, nullptr, parts),
                            status)) {
      return status;
    }
    for (int m = 0; m < members.count; ++m) context.residualParts[members.slot[m]] = parts[m];
  }
  const bool ionArrays = fd.solveIons && context.mesh->transient && context.ionGrid != nullptr;
  const bool trapArrays = fd.solveTraps && context.trapGrid != nullptr;
  // Takes one array; the pointer is set only once the array is taken, so that a restore after a
  // failure hands back exactly what was taken.
  auto take = [&status](DM grid, Vec vector, auto& target) {
    void* array = nullptr;
    if (KELVOR_PETSC_FAILED(DMDAVecGetArray(grid, vector, &array), status)) return false;
    target = static_cast<std::remove_reference_t<decltype(target)>>(array);
    return true;
  };
  if (fd.solvePsi) {
    if (!take(context.psiGrid, context.psiLocal, fd.psiValues)) return status;
    if (withResiduals && !take(context.psiGrid, context.residualParts[kPsiSlot], fd.psiResiduals)) {
      return status;
    }
  }
  if (fd.solveCarriers && context.qfpGrid != nullptr) {
    if (!take(context.qfpGrid, context.qfpLocal, fd.qfpValues)) return status;
    if (withResiduals && !take(context.qfpGrid, context.residualParts[kQfpSlot], fd.qfpResiduals)) {
      return status;
    }
  }
  if (ionArrays) {
    if (!take(context.ionGrid, context.ionLocal, fd.ionValues)) return status;
    if (withResiduals && !take(context.ionGrid, context.residualParts[kIonSlot], fd.ionResiduals)) {
      return status;
    }
  }
  if (trapArrays) {
    if (!take(context.trapGrid, context.trapLocal, fd.trapValues)) return status;
    if (withResiduals && !take(context.trapGrid, context.residualParts[kTrapSlot], fd.trapResiduals)) {
      return status;
    }
  }
  return status;
}

ErrorClass RestoreDetailedArrays(DetailedContext& context, DetailedFDClass& fd) {
  // Every array taken is handed back, even after a failed restore of another.
  ErrorClass status;
  auto restore = [&status](DM grid, Vec vector, const double*& values) {
    if (values == nullptr) return;
    void* array = ArrayPointer(values);
    static_cast<void>(KELVOR_PETSC_FAILED(DMDAVecRestoreArray(grid, vector, &array), status));
    values = nullptr;
  };
  restore(context.qfpGrid, context.qfpLocal, fd.qfpValues);
  restore(context.psiGrid, context.psiLocal, fd.psiValues);
  restore(context.ionGrid, context.ionLocal, fd.ionValues);
  restore(context.trapGrid, context.trapLocal, fd.trapValues);
  return status;
}

namespace {

// Restores the residual arrays of fd and hands the residual parts back to F; every step is
// tried even after a failed one, so that nothing stays taken.
ErrorClass RestoreResiduals(DetailedContext& context, Vec F, DetailedFDClass& fd) {
  ErrorClass status;
  double** residuals[4] = {&fd.qfpResiduals, &fd.psiResiduals, &fd.ionResiduals, &fd.trapResiduals};
  for (int slot = 0; slot < 4; ++slot) {
    if (*residuals[slot] == nullptr) continue;
    void* array = *residuals[slot];
    static_cast<void>(KELVOR_PETSC_FAILED(
        DMDAVecRestoreArray(GridOfSlot(context, slot), context.residualParts[slot], &array), status));
    *residuals[slot] = nullptr;
  }
  DetailedCompositeMembers members = PresentMembers(context);
  Vec parts[4] = {nullptr, nullptr, nullptr, nullptr};
  bool taken = false;
  for (int m = 0; m < members.count; ++m) {
    parts[m] = context.residualParts[members.slot[m]];
    taken = taken || parts[m] != nullptr;
  }
  if (taken) {
    static_cast<void>(KELVOR_PETSC_FAILED(
        DMCompositeRestoreAccessArray(context.composite, F, members.count, nullptr, parts), status));
  }
  for (Vec& part : context.residualParts) part = nullptr;
  return status;
}

bool MergeAndCheck(DetailedMeshClass& mesh, const ErrorClass& status) {
  mesh.status.Merge(status);
  return !mesh.status.hasErrors;
}

// Hands back the arrays and residual parts an evaluation took, on every way out (an error, or an
// exception on its way to the guard): SNES may evaluate again (a line search, the next solve),
// and arrays left taken would block the vectors for good. A failed hand-back is recorded in the
// status.
class TakenResiduals {
 public:
  TakenResiduals(DetailedContext& context, Vec F, DetailedFDClass& fd, ErrorClass& status)
      : context_(context), F_(F), fd_(fd), status_(status) {}
  TakenResiduals(const TakenResiduals&) = delete;
  TakenResiduals& operator=(const TakenResiduals&) = delete;
  ~TakenResiduals() {
    try {
      status_.Merge(RestoreDetailedArrays(context_, fd_));
      status_.Merge(RestoreResiduals(context_, F_, fd_));
    } catch (...) {
      // Out of memory while recording: the hand-back itself has run.
    }
  }

 private:
  DetailedContext& context_;
  Vec F_;
  DetailedFDClass& fd_;
  ErrorClass& status_;
};

// Fills F; returns at the first error, leaving it in the mesh status.
void FillResiduals(DetailedContext& context, Vec X, Vec F, DetailedFDClass& fd) {
  DetailedMeshClass& mesh = *context.mesh;
  if (!MergeAndCheck(mesh, GetDetailedArrays(context, X, F, fd, true))) return;
  if (!MergeAndCheck(mesh, fd.UpdateNodeStates())) return;
  if (!MergeAndCheck(mesh, fd.ComputeEdgeTerms())) return;
  if (!MergeAndCheck(mesh, fd.ComputeNodeTerms())) return;

  const bool poissonOnly = mesh.poissonOnly;
  const bool ionRows = !poissonOnly && fd.solveIons && mesh.transient && fd.ionResiduals != nullptr;
  const bool trapRows = !poissonOnly && fd.solveTraps && fd.trapResiduals != nullptr;
  for (int i = 0; i < mesh.nx; ++i) {
    fd.ComputeNodeEquations(i);
    if (mesh.status.hasErrors) return;
    const std::size_t k = static_cast<std::size_t>(i);
    if (fd.solveCarriers && fd.qfpResiduals != nullptr) {
      fd.qfpResiduals[2 * k] = fd.resElectron;
      fd.qfpResiduals[2 * k + 1] = fd.resHole;
    }
    if (fd.solvePsi) fd.psiResiduals[k] = fd.resPsi;
    if (ionRows) {
      fd.ionResiduals[2 * k] = fd.resAnion;
      fd.ionResiduals[2 * k + 1] = fd.resCation;
    }
    if (trapRows) fd.trapResiduals[k] = fd.resTrap;
    // Members a Poisson-only evaluation holds fixed.
    if (poissonOnly && fd.ionResiduals != nullptr) fd.ionResiduals[2 * k] = fd.ionResiduals[2 * k + 1] = 0.0;
    if (poissonOnly && fd.trapResiduals != nullptr) fd.trapResiduals[k] = 0.0;
  }
}

PetscErrorCode DetailedResidual(DetailedContext& context, Vec X, Vec F) {
  DetailedMeshClass& mesh = *context.mesh;
  DetailedFDClass fd(&mesh);
  fd.transientNodes = &mesh.transientNodes;
  {
    const TakenResiduals taken(context, F, fd, mesh.status);
    FillResiduals(context, X, F, fd);
  }
  return mesh.status.hasErrors ? kCallbackStatusError : 0;
}

}  // namespace

PetscErrorCode FormFunctionDetailed_All(SNES, Vec X, Vec F, void* contextPointer) {
  DetailedContext& context = *static_cast<DetailedContext*>(contextPointer);
  return GuardCallback(context.mesh->status, __func__, [&]() { return DetailedResidual(context, X, F); });
}

// A failing PETSc call of the Jacobian callback: reported through PETSc's error routine under
// the callback's name, and its code returned at once.
#define KELVOR_JACOBIAN_CHECK(call)                                                             \
  do {                                                                                          \
    const PetscErrorCode code_ = (call);                                                        \
    if (code_ != 0) {                                                                           \
      return PetscError(PETSC_COMM_SELF, __LINE__, "FormJacobianDetailed_All", __FILE__, code_, \
                        PETSC_ERROR_REPEAT, " ");                                               \
    }                                                                                           \
  } while (0)

namespace {

// What one Jacobian evaluation takes: the local sub-matrices by row and column slot (null where
// the block is absent), the composite's local index sets and the unknown arrays. HandBack (run
// by the destructor on every way out: an error, a failing PETSc call, an exception on its way to
// the guard) restores and frees all of it; a failed step is recorded in `status`.
class Blocks {
 public:
  Blocks(DetailedContext& context, Mat pmat, DetailedFDClass& fd, ErrorClass& status)
      : context_(context), pmat_(pmat), fd_(fd), status_(status) {}
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  ~Blocks() { HandBack(); }

  void HandBack() noexcept {
    try {
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
          if (block[r][c] == nullptr) continue;
          static_cast<void>(KELVOR_PETSC_FAILED(
              MatRestoreLocalSubMatrix(pmat_, localSets[setIndex[r]], localSets[setIndex[c]], &block[r][c]),
              status_));
          block[r][c] = nullptr;
        }
      }
      status_.Merge(RestoreDetailedArrays(context_, fd_));
      if (localSets != nullptr) {
        for (PetscInt m = 0; m < setCount; ++m) {
          static_cast<void>(KELVOR_PETSC_FAILED(ISDestroy(&localSets[m]), status_));
        }
        static_cast<void>(
            KELVOR_PETSC_FAILED(PetscFreeA(1, __LINE__, PETSC_FUNCTION_NAME, __FILE__, &localSets), status_));
        localSets = nullptr;
      }
    } catch (...) {
      // Out of memory while recording a failed step; what could be handed back has been.
    }
  }

  Mat block[4][4] = {};
  IS* localSets = nullptr;
  PetscInt setCount = 0;               // number of local index sets (the composite's members)
  int setIndex[4] = {-1, -1, -1, -1};  // index of each slot among the local index sets

 private:
  DetailedContext& context_;
  Mat pmat_;
  DetailedFDClass& fd_;
  ErrorClass& status_;
};

PetscErrorCode DetailedJacobian(DetailedContext& context, Vec X, Mat Amat, Mat Pmat) {
  DetailedMeshClass& mesh = *context.mesh;
  DetailedFDClass fd(&mesh);
  fd.transientNodes = &mesh.transientNodes;
  Blocks b(context, Pmat, fd, mesh.status);
  if (!MergeAndCheck(mesh, GetDetailedArrays(context, X, nullptr, fd, false))) return kCallbackStatusError;

  const bool poissonOnly = mesh.poissonOnly;
  const bool carriers = !poissonOnly && context.qfpGrid != nullptr;
  const bool ions = !poissonOnly && context.ionGrid != nullptr && fd.solveIons && mesh.transient;
  const bool traps = !poissonOnly && context.trapGrid != nullptr && fd.solveTraps;

  const DetailedCompositeMembers members = PresentMembers(context);
  KELVOR_JACOBIAN_CHECK(DMCompositeGetLocalISs(context.composite, &b.localSets));
  b.setCount = members.count;
  for (int m = 0; m < members.count; ++m) b.setIndex[members.slot[m]] = m;
  // Blocks present: (row slot, column slot).
  bool wanted[4][4] = {};
  wanted[kPsiSlot][kPsiSlot] = true;
  if (carriers) {
    wanted[kQfpSlot][kQfpSlot] = wanted[kQfpSlot][kPsiSlot] = wanted[kPsiSlot][kQfpSlot] = true;
  }
  if (ions) wanted[kIonSlot][kIonSlot] = wanted[kIonSlot][kPsiSlot] = wanted[kPsiSlot][kIonSlot] = true;
  if (traps) {
    wanted[kTrapSlot][kTrapSlot] = wanted[kTrapSlot][kPsiSlot] = wanted[kPsiSlot][kTrapSlot] = true;
    if (carriers) wanted[kTrapSlot][kQfpSlot] = wanted[kQfpSlot][kTrapSlot] = true;
  }
  // Members held fixed in a Poisson-only evaluation get their unit diagonal; the psi rows keep
  // their dependence on them.
  const bool heldTraps = poissonOnly && context.trapGrid != nullptr && fd.solveTraps;
  const bool heldIons = poissonOnly && context.ionGrid != nullptr && fd.solveIons && mesh.transient;
  if (heldTraps) wanted[kPsiSlot][kTrapSlot] = true;
  if (heldIons) wanted[kPsiSlot][kIonSlot] = true;
  for (int slot = 0; slot < 4; ++slot) {
    if (b.setIndex[slot] >= 0 && PinnedSlot(mesh, slot)) wanted[slot][slot] = true;
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (!wanted[r][c]) continue;
      KELVOR_JACOBIAN_CHECK(
          MatGetLocalSubMatrix(Pmat, b.localSets[b.setIndex[r]], b.localSets[b.setIndex[c]], &b.block[r][c]));
    }
  }
  const PetscInt n = mesh.nx;
  const PetscInt dims[1] = {n};
  const PetscInt starts[1] = {0};
  if (carriers) KELVOR_JACOBIAN_CHECK(MatSetStencil(b.block[kQfpSlot][kQfpSlot], 1, dims, starts, 2));
  if (ions) KELVOR_JACOBIAN_CHECK(MatSetStencil(b.block[kIonSlot][kIonSlot], 1, dims, starts, 2));
  KELVOR_JACOBIAN_CHECK(MatSetStencil(b.block[kPsiSlot][kPsiSlot], 1, dims, starts, 1));

  fd.withDerivatives = true;
  if (!MergeAndCheck(mesh, fd.UpdateNodeStates())) return kCallbackStatusError;
  if (!MergeAndCheck(mesh, fd.ComputeEdgeTerms())) return kCallbackStatusError;
  if (!MergeAndCheck(mesh, fd.ComputeNodeTerms())) return kCallbackStatusError;

  using Row = JacobianRow;
  for (PetscInt i = 0; i < n; ++i) {
    fd.ComputeNodeEquations(static_cast<int>(i));
    if (mesh.status.hasErrors) return kCallbackStatusError;
    const Row& electron = fd.jacobianRows[DetailedFDClass::kRowElectron];
    const Row& hole = fd.jacobianRows[DetailedFDClass::kRowHole];
    const Row& psi = fd.jacobianRows[DetailedFDClass::kRowPsi];
    const Row& anion = fd.jacobianRows[DetailedFDClass::kRowAnion];
    const Row& cation = fd.jacobianRows[DetailedFDClass::kRowCation];
    const Row& trap = fd.jacobianRows[DetailedFDClass::kRowTrap];
    const bool lower = i > 0;
    const bool upper = i + 1 < n;

    // Psi-psi by stencil.
    {
      MatStencil row{};
      row.i = i;
      MatStencil cols[3]{};
      PetscScalar values[3];
      PetscInt count = 0;
      if (lower) {
        cols[count].i = i - 1;
        values[count++] = psi.Lower(Row::kPsi);
      }
      cols[count].i = i;
      values[count++] = psi.Centre(Row::kPsi);
      if (upper) {
        cols[count].i = i + 1;
        values[count++] = psi.Upper(Row::kPsi);
      }
      KELVOR_JACOBIAN_CHECK(
          MatSetValuesStencil(b.block[kPsiSlot][kPsiSlot], 1, &row, count, cols, values, INSERT_VALUES));
    }

    // Psi columns i-1, i, i+1 of a row by local indices.
    auto psiColumns = [&](Mat block, PetscInt localRow, const Row& source) -> PetscErrorCode {
      PetscInt cols[3];
      PetscScalar values[3];
      PetscInt count = 0;
      if (lower) {
        cols[count] = i - 1;
        values[count++] = source.Lower(Row::kPsi);
      }
      cols[count] = i;
      values[count++] = source.Centre(Row::kPsi);
      if (upper) {
        cols[count] = i + 1;
        values[count++] = source.Upper(Row::kPsi);
      }
      return MatSetValuesLocal(block, 1, &localRow, count, cols, values, INSERT_VALUES);
    };
    // A two-component stencil row: (lower c0, lower c1, centre c0, centre c1, upper c0, upper c1).
    auto pairRow = [&](Mat block, PetscInt component, const PetscScalar(&v)[6]) -> PetscErrorCode {
      MatStencil row{};
      row.i = i;
      row.c = component;
      MatStencil cols[6]{};
      PetscScalar values[6];
      PetscInt count = 0;
      for (int s = 0; s < 3; ++s) {
        const PetscInt node = i + s - 1;
        if ((s == 0 && !lower) || (s == 2 && !upper)) continue;
        for (PetscInt comp = 0; comp < 2; ++comp) {
          cols[count].i = node;
          cols[count].c = comp;
          values[count++] = v[2 * s + comp];
        }
      }
      return MatSetValuesStencil(block, 1, &row, count, cols, values, INSERT_VALUES);
    };

    if (carriers) {
      for (PetscInt component = 0; component < 2; ++component) {
        const Row& source = component == 0 ? electron : hole;
        const PetscScalar v[6] = {source.Lower(Row::kElectron),  source.Lower(Row::kHole),
                                  source.Centre(Row::kElectron), source.Centre(Row::kHole),
                                  source.Upper(Row::kElectron),  source.Upper(Row::kHole)};
        KELVOR_JACOBIAN_CHECK(pairRow(b.block[kQfpSlot][kQfpSlot], component, v));
        KELVOR_JACOBIAN_CHECK(psiColumns(b.block[kQfpSlot][kPsiSlot], 2 * i + component, source));
      }
      const PetscInt cols[2] = {2 * i, 2 * i + 1};
      const PetscScalar values[2] = {psi.Centre(Row::kElectron), psi.Centre(Row::kHole)};
      KELVOR_JACOBIAN_CHECK(
          MatSetValuesLocal(b.block[kPsiSlot][kQfpSlot], 1, &i, 2, cols, values, INSERT_VALUES));
    }

    if (ions) {
      const PetscScalar anionValues[6] = {anion.Lower(Row::kAnion), 0.0, anion.Centre(Row::kAnion), 0.0,
                                          anion.Upper(Row::kAnion), 0.0};
      const PetscScalar cationValues[6] = {0.0, cation.Lower(Row::kCation), 0.0, cation.Centre(Row::kCation),
                                           0.0, cation.Upper(Row::kCation)};
      KELVOR_JACOBIAN_CHECK(pairRow(b.block[kIonSlot][kIonSlot], 0, anionValues));
      KELVOR_JACOBIAN_CHECK(pairRow(b.block[kIonSlot][kIonSlot], 1, cationValues));
      const NodeState& node = mesh.nodes[static_cast<std::size_t>(i)];
      const bool mobile[2] = {node.material && node.material->mobileAnions,
                              node.material && node.material->mobileCations};
      for (PetscInt component = 0; component < 2; ++component) {
        if (!mobile[component]) continue;
        const Row& source = component == 0 ? anion : cation;
        KELVOR_JACOBIAN_CHECK(psiColumns(b.block[kIonSlot][kPsiSlot], 2 * i + component, source));
        const PetscInt col = 2 * i + component;
        const PetscScalar value = psi.Centre(component == 0 ? Row::kAnion : Row::kCation);
        KELVOR_JACOBIAN_CHECK(
            MatSetValuesLocal(b.block[kPsiSlot][kIonSlot], 1, &i, 1, &col, &value, INSERT_VALUES));
      }
    }

    if (traps) {
      const PetscScalar trapSelf = trap.Trap();
      KELVOR_JACOBIAN_CHECK(
          MatSetValuesLocal(b.block[kTrapSlot][kTrapSlot], 1, &i, 1, &i, &trapSelf, INSERT_VALUES));
      const PetscScalar trapPsi = trap.Centre(Row::kPsi);
      KELVOR_JACOBIAN_CHECK(
          MatSetValuesLocal(b.block[kTrapSlot][kPsiSlot], 1, &i, 1, &i, &trapPsi, INSERT_VALUES));
      const PetscScalar psiTrap = psi.Trap();
      KELVOR_JACOBIAN_CHECK(
          MatSetValuesLocal(b.block[kPsiSlot][kTrapSlot], 1, &i, 1, &i, &psiTrap, INSERT_VALUES));
      if (carriers) {
        const PetscInt cols[2] = {2 * i, 2 * i + 1};
        const PetscScalar values[2] = {trap.Centre(Row::kElectron), trap.Centre(Row::kHole)};
        KELVOR_JACOBIAN_CHECK(
            MatSetValuesLocal(b.block[kTrapSlot][kQfpSlot], 1, &i, 2, cols, values, INSERT_VALUES));
        const PetscScalar carrierTrap[2] = {electron.Trap(), hole.Trap()};
        for (PetscInt component = 0; component < 2; ++component) {
          const PetscInt localRow = 2 * i + component;
          KELVOR_JACOBIAN_CHECK(MatSetValuesLocal(b.block[kQfpSlot][kTrapSlot], 1, &localRow, 1, &i,
                                                  &carrierTrap[component], INSERT_VALUES));
        }
      }
    }

    if (heldTraps) {
      const PetscScalar psiTrap = psi.Trap();
      KELVOR_JACOBIAN_CHECK(
          MatSetValuesLocal(b.block[kPsiSlot][kTrapSlot], 1, &i, 1, &i, &psiTrap, INSERT_VALUES));
    }
    if (heldIons) {
      const NodeState& node = mesh.nodes[static_cast<std::size_t>(i)];
      const bool mobile[2] = {node.material && node.material->mobileAnions,
                              node.material && node.material->mobileCations};
      for (PetscInt component = 0; component < 2; ++component) {
        if (!mobile[component]) continue;
        const PetscInt col = 2 * i + component;
        const PetscScalar value = psi.Centre(component == 0 ? Row::kAnion : Row::kCation);
        KELVOR_JACOBIAN_CHECK(
            MatSetValuesLocal(b.block[kPsiSlot][kIonSlot], 1, &i, 1, &col, &value, INSERT_VALUES));
      }
    }
    // Unit diagonal of the members a Poisson-only evaluation holds fixed.
    for (int slot = 0; slot < 4; ++slot) {
      if (b.setIndex[slot] < 0 || !PinnedSlot(mesh, slot)) continue;
      const PetscInt dof = (slot == kTrapSlot) ? 1 : 2;
      for (PetscInt c = 0; c < dof; ++c) {
        const PetscInt local = dof * i + c;
        const PetscScalar one = 1.0;
        KELVOR_JACOBIAN_CHECK(
            MatSetValuesLocal(b.block[slot][slot], 1, &local, 1, &local, &one, INSERT_VALUES));
      }
    }
  }

  // The blocks go back before the matrix is assembled.
  b.HandBack();
  if (mesh.status.hasErrors) return kCallbackStatusError;

  KELVOR_JACOBIAN_CHECK(MatAssemblyBegin(Pmat, MAT_FINAL_ASSEMBLY));
  KELVOR_JACOBIAN_CHECK(MatAssemblyEnd(Pmat, MAT_FINAL_ASSEMBLY));
  if (Amat != Pmat) {
    KELVOR_JACOBIAN_CHECK(MatAssemblyBegin(Amat, MAT_FINAL_ASSEMBLY));
    KELVOR_JACOBIAN_CHECK(MatAssemblyEnd(Amat, MAT_FINAL_ASSEMBLY));
  }
  KELVOR_JACOBIAN_CHECK(MatSetOption(Pmat, MAT_NEW_NONZERO_LOCATION_ERR, PETSC_TRUE));
  KELVOR_JACOBIAN_CHECK(MatSetOption(Pmat, MAT_NEW_NONZERO_ALLOCATION_ERR, PETSC_TRUE));
  return 0;
}

}  // namespace

PetscErrorCode FormJacobianDetailed_All(SNES, Vec X, Mat Amat, Mat Pmat, void* contextPointer) {
  DetailedContext& context = *static_cast<DetailedContext*>(contextPointer);
  return GuardCallback(context.mesh->status, __func__,
                       [&]() { return DetailedJacobian(context, X, Amat, Pmat); });
}
