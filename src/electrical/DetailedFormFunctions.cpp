#include "electrical/DetailedFormFunctions.h"

#include <petscdmcomposite.h>
#include <petscdmda.h>

#include <cstddef>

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
  DetailedCompositeMembers members = PresentMembers(context);
  DMCompositeScatterArray(context.composite, X, members.local);
  if (withResiduals) {
    Vec parts[4] = {nullptr, nullptr, nullptr, nullptr};
    DMCompositeGetAccessArray(context.composite, F, members.count, nullptr, parts);
    for (int m = 0; m < members.count; ++m) context.residualParts[members.slot[m]] = parts[m];
  }
  const bool ionArrays = fd.solveIons && context.mesh->transient && context.ionGrid != nullptr;
  const bool trapArrays = fd.solveTraps && context.trapGrid != nullptr;
  void* array = nullptr;
  if (fd.solvePsi) {
    DMDAVecGetArray(context.psiGrid, context.psiLocal, &array);
    fd.psiValues = static_cast<const double*>(array);
    if (withResiduals) {
      DMDAVecGetArray(context.psiGrid, context.residualParts[kPsiSlot], &array);
      fd.psiResiduals = static_cast<double*>(array);
    }
  }
  if (fd.solveCarriers && context.qfpGrid != nullptr) {
    DMDAVecGetArray(context.qfpGrid, context.qfpLocal, &array);
    fd.qfpValues = static_cast<const double*>(array);
    if (withResiduals) {
      DMDAVecGetArray(context.qfpGrid, context.residualParts[kQfpSlot], &array);
      fd.qfpResiduals = static_cast<double*>(array);
    }
  }
  if (ionArrays) {
    DMDAVecGetArray(context.ionGrid, context.ionLocal, &array);
    fd.ionValues = static_cast<const double*>(array);
    if (withResiduals) {
      DMDAVecGetArray(context.ionGrid, context.residualParts[kIonSlot], &array);
      fd.ionResiduals = static_cast<double*>(array);
    }
  }
  if (trapArrays) {
    DMDAVecGetArray(context.trapGrid, context.trapLocal, &array);
    fd.trapValues = static_cast<const double*>(array);
    if (withResiduals) {
      DMDAVecGetArray(context.trapGrid, context.residualParts[kTrapSlot], &array);
      fd.trapResiduals = static_cast<double*>(array);
    }
  }
  return ErrorClass();
}

ErrorClass RestoreDetailedArrays(DetailedContext& context, DetailedFDClass& fd) {
  void* array = nullptr;
  if (fd.qfpValues != nullptr) {
    array = ArrayPointer(fd.qfpValues);
    DMDAVecRestoreArray(context.qfpGrid, context.qfpLocal, &array);
    fd.qfpValues = nullptr;
  }
  if (fd.psiValues != nullptr) {
    array = ArrayPointer(fd.psiValues);
    DMDAVecRestoreArray(context.psiGrid, context.psiLocal, &array);
    fd.psiValues = nullptr;
  }
  if (fd.ionValues != nullptr) {
    array = ArrayPointer(fd.ionValues);
    DMDAVecRestoreArray(context.ionGrid, context.ionLocal, &array);
    fd.ionValues = nullptr;
  }
  if (fd.trapValues != nullptr) {
    array = ArrayPointer(fd.trapValues);
    DMDAVecRestoreArray(context.trapGrid, context.trapLocal, &array);
    fd.trapValues = nullptr;
  }
  return ErrorClass();
}

namespace {

// Restores the residual arrays of fd and hands the residual parts back to F.
void RestoreResiduals(DetailedContext& context, Vec F, DetailedFDClass& fd) {
  double** residuals[4] = {&fd.qfpResiduals, &fd.psiResiduals, &fd.ionResiduals, &fd.trapResiduals};
  for (int slot = 0; slot < 4; ++slot) {
    if (*residuals[slot] == nullptr) continue;
    void* array = *residuals[slot];
    DMDAVecRestoreArray(GridOfSlot(context, slot), context.residualParts[slot], &array);
    *residuals[slot] = nullptr;
  }
  DetailedCompositeMembers members = PresentMembers(context);
  Vec parts[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int m = 0; m < members.count; ++m) parts[m] = context.residualParts[members.slot[m]];
  DMCompositeRestoreAccessArray(context.composite, F, members.count, nullptr, parts);
  for (Vec& part : context.residualParts) part = nullptr;
}

bool MergeAndCheck(DetailedMeshClass& mesh, const ErrorClass& status) {
  mesh.status.Merge(status);
  return !mesh.status.hasErrors;
}

}  // namespace

PetscErrorCode FormFunctionDetailed_All(SNES, Vec X, Vec F, void* contextPointer) {
  DetailedContext& context = *static_cast<DetailedContext*>(contextPointer);
  DetailedMeshClass& mesh = *context.mesh;
  DetailedFDClass fd(&mesh);
  fd.transientNodes = &mesh.transientNodes;
  // A failing evaluation still hands back its arrays and residual parts: SNES may evaluate again
  // (a line search, the next solve), and arrays left taken would block the vectors for good.
  auto abandon = [&]() {
    static_cast<void>(RestoreDetailedArrays(context, fd));
    RestoreResiduals(context, F, fd);
    return PetscErrorCode(-1);
  };
  if (!MergeAndCheck(mesh, GetDetailedArrays(context, X, F, fd, true))) return abandon();
  if (!MergeAndCheck(mesh, fd.UpdateNodeStates())) return abandon();
  if (!MergeAndCheck(mesh, fd.ComputeEdgeTerms())) return abandon();
  if (!MergeAndCheck(mesh, fd.ComputeNodeTerms())) return abandon();

  const bool poissonOnly = mesh.poissonOnly;
  const bool ionRows = !poissonOnly && fd.solveIons && mesh.transient && fd.ionResiduals != nullptr;
  const bool trapRows = !poissonOnly && fd.solveTraps && fd.trapResiduals != nullptr;
  for (int i = 0; i < mesh.nx; ++i) {
    fd.ComputeNodeEquations(i);
    if (mesh.status.hasErrors) return abandon();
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
  mesh.status.Merge(RestoreDetailedArrays(context, fd));
  RestoreResiduals(context, F, fd);
  return mesh.status.hasErrors ? -1 : 0;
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

// The local sub-matrices of one evaluation, by row and column slot; null where the block is
// absent.
struct Blocks {
  Mat block[4][4] = {};
  IS* localSets = nullptr;
  int setIndex[4] = {-1, -1, -1, -1};  // index of each slot among the local index sets
};

}  // namespace

PetscErrorCode FormJacobianDetailed_All(SNES, Vec X, Mat Amat, Mat Pmat, void* contextPointer) {
  DetailedContext& context = *static_cast<DetailedContext*>(contextPointer);
  DetailedMeshClass& mesh = *context.mesh;
  DetailedFDClass fd(&mesh);
  fd.transientNodes = &mesh.transientNodes;
  if (!MergeAndCheck(mesh, GetDetailedArrays(context, X, nullptr, fd, false))) {
    static_cast<void>(RestoreDetailedArrays(context, fd));
    return -1;
  }

  const bool poissonOnly = mesh.poissonOnly;
  const bool carriers = !poissonOnly && context.qfpGrid != nullptr;
  const bool ions = !poissonOnly && context.ionGrid != nullptr && fd.solveIons && mesh.transient;
  const bool traps = !poissonOnly && context.trapGrid != nullptr && fd.solveTraps;

  Blocks b;
  DMCompositeGetLocalISs(context.composite, &b.localSets);
  const DetailedCompositeMembers members = PresentMembers(context);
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

  // As in the residual callback, a failing evaluation hands back what it took.
  auto abandon = [&]() {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        if (b.block[r][c] == nullptr) continue;
        MatRestoreLocalSubMatrix(Pmat, b.localSets[b.setIndex[r]], b.localSets[b.setIndex[c]],
                                 &b.block[r][c]);
      }
    }
    static_cast<void>(RestoreDetailedArrays(context, fd));
    for (int m = 0; m < members.count; ++m) ISDestroy(&b.localSets[m]);
    PetscFreeA(1, __LINE__, PETSC_FUNCTION_NAME, __FILE__, &b.localSets);
    return PetscErrorCode(-1);
  };
  fd.withDerivatives = true;
  if (!MergeAndCheck(mesh, fd.UpdateNodeStates())) return abandon();
  if (!MergeAndCheck(mesh, fd.ComputeEdgeTerms())) return abandon();
  if (!MergeAndCheck(mesh, fd.ComputeNodeTerms())) return abandon();

  using Row = JacobianRow;
  for (PetscInt i = 0; i < n; ++i) {
    fd.ComputeNodeEquations(static_cast<int>(i));
    if (mesh.status.hasErrors) return abandon();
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

  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (b.block[r][c] == nullptr) continue;
      KELVOR_JACOBIAN_CHECK(MatRestoreLocalSubMatrix(Pmat, b.localSets[b.setIndex[r]],
                                                     b.localSets[b.setIndex[c]], &b.block[r][c]));
    }
  }
  if (!MergeAndCheck(mesh, RestoreDetailedArrays(context, fd))) return -1;
  for (int m = 0; m < members.count; ++m) ISDestroy(&b.localSets[m]);
  PetscFreeA(1, __LINE__, PETSC_FUNCTION_NAME, __FILE__, &b.localSets);

  KELVOR_JACOBIAN_CHECK(MatAssemblyBegin(Pmat, MAT_FINAL_ASSEMBLY));
  KELVOR_JACOBIAN_CHECK(MatAssemblyEnd(Pmat, MAT_FINAL_ASSEMBLY));
  if (Amat != Pmat) {
    MatAssemblyBegin(Amat, MAT_FINAL_ASSEMBLY);
    MatAssemblyEnd(Amat, MAT_FINAL_ASSEMBLY);
  }
  MatSetOption(Pmat, MAT_NEW_NONZERO_LOCATION_ERR, PETSC_TRUE);
  MatSetOption(Pmat, MAT_NEW_NONZERO_ALLOCATION_ERR, PETSC_TRUE);
  return 0;
}
