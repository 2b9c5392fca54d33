#include "electrical/DetailedFormFunctions.h"

#include <petscdmcomposite.h>
#include <petscdmda.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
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

// The rows a Jacobian of the present equation set holds per node, and which members a
// Poisson-only evaluation holds fixed.
struct EvaluationLayout {
  bool carriers = false;
  bool ions = false;
  bool traps = false;
  bool heldIons = false;
  bool heldTraps = false;
};

EvaluationLayout LayoutOf(const DetailedContext& context, const DetailedFDClass& fd) {
  const DetailedMeshClass& mesh = *context.mesh;
  const bool poissonOnly = mesh.poissonOnly;
  EvaluationLayout layout;
  layout.carriers = !poissonOnly && fd.solveCarriers && context.qfpGrid != nullptr;
  layout.ions = !poissonOnly && context.ionGrid != nullptr && fd.solveIons && mesh.transient;
  layout.traps = !poissonOnly && context.trapGrid != nullptr && fd.solveTraps;
  layout.heldTraps = poissonOnly && context.trapGrid != nullptr && fd.solveTraps;
  layout.heldIons = poissonOnly && context.ionGrid != nullptr && fd.solveIons && mesh.transient;
  return layout;
}

// Sizes the store for the rows of `layout` on every node.
void SizeStore(DetailedJacobianStore& store, const EvaluationLayout& layout, std::size_t nodes) {
  const bool present[6] = {layout.carriers, layout.carriers, true, layout.ions, layout.ions, layout.traps};
  store.rowsPerNode = 0;
  for (std::size_t r = 0; r < 6; ++r) {
    store.rowOf[r] = present[r] ? static_cast<int>(store.rowsPerNode++) : -1;
  }
  store.rows.resize(nodes * store.rowsPerNode);
}

void StoreRows(DetailedJacobianStore& store, const DetailedFDClass& fd, std::size_t node) {
  for (std::size_t r = 0; r < 6; ++r) {
    if (store.rowOf[r] >= 0) {
      store.rows[node * store.rowsPerNode + static_cast<std::size_t>(store.rowOf[r])] = fd.jacobianRows[r];
    }
  }
}

// Copies the unknowns of X into `point`.
ErrorClass CopyPoint(Vec X, std::vector<double>& point) {
  ErrorClass status;
  PetscInt size = 0;
  const PetscScalar* values = nullptr;
  if (KELVOR_PETSC_FAILED(VecGetLocalSize(X, &size), status) ||
      KELVOR_PETSC_FAILED(VecGetArrayRead(X, &values), status)) {
    return status;
  }
  point.assign(values, values + size);
  static_cast<void>(KELVOR_PETSC_FAILED(VecRestoreArrayRead(X, &values), status));
  return status;
}

// Fills F; returns at the first error, leaving it in the mesh status. An evaluation for SNES
// also makes the Jacobian rows and keeps them in the context's store.
void FillResiduals(DetailedContext& context, SNES snes, Vec X, Vec F, DetailedFDClass& fd) {
  DetailedMeshClass& mesh = *context.mesh;
  DetailedJacobianStore& store = context.jacobianStore;
  store.fromResidual = false;
  const bool keepRows = snes != nullptr;
  fd.withDerivatives = keepRows;
  if (!MergeAndCheck(mesh, GetDetailedArrays(context, X, F, fd, true))) return;

  const bool poissonOnly = mesh.poissonOnly;
  const bool ionRows = !poissonOnly && fd.solveIons && mesh.transient && fd.ionResiduals != nullptr;
  const bool trapRows = !poissonOnly && fd.solveTraps && fd.trapResiduals != nullptr;
  if (keepRows) SizeStore(store, LayoutOf(context, fd), static_cast<std::size_t>(mesh.nx));
  const auto equations = [&](int i) {
    fd.ComputeNodeEquations(i);
    if (mesh.status.hasErrors) return false;
    const std::size_t k = static_cast<std::size_t>(i);
    if (keepRows) StoreRows(store, fd, k);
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
    return true;
  };
  if (!MergeAndCheck(mesh, fd.ComputeAllTerms(equations))) return;
  if (!keepRows) return;
  PetscInt evaluations = 0;
  ErrorClass status;
  if (KELVOR_PETSC_FAILED(SNESGetNumberFunctionEvals(snes, &evaluations), status) ||
      !MergeAndCheck(mesh, CopyPoint(X, store.point))) {
    mesh.status.Merge(status);
    return;
  }
  store.snes = snes;
  store.evaluation = evaluations;
  store.fromResidual = true;
}

// The context's evaluation object, made on first use, reset for a new evaluation.
DetailedFDClass& Evaluator(DetailedContext& context) {
  std::unique_ptr<DetailedFDClass>& kept = context.jacobianStore.evaluator;
  if (!kept || kept->mesh != context.mesh) kept = std::make_unique<DetailedFDClass>(context.mesh);
  kept->Reset();
  kept->transientNodes = &context.mesh->transientNodes;
  return *kept;
}

PetscErrorCode DetailedResidual(DetailedContext& context, SNES snes, Vec X, Vec F) {
  DetailedMeshClass& mesh = *context.mesh;
  DetailedFDClass& fd = Evaluator(context);
  {
    const TakenResiduals taken(context, F, fd, mesh.status);
    FillResiduals(context, snes, X, F, fd);
  }
  return mesh.status.hasErrors ? kCallbackStatusError : 0;
}

}  // namespace

PetscErrorCode FormFunctionDetailed_All(SNES snes, Vec X, Vec F, void* contextPointer) {
  DetailedContext& context = *static_cast<DetailedContext*>(contextPointer);
  return GuardCallback(context.mesh->status, __func__,
                       [&]() { return DetailedResidual(context, snes, X, F); });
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

// Hands back the unknown arrays a fresh Jacobian evaluation took, on every way out; a failed
// hand-back is recorded in the status.
class TakenUnknowns {
 public:
  TakenUnknowns(DetailedContext& context, DetailedFDClass& fd, ErrorClass& status)
      : context_(context), fd_(fd), status_(status) {}
  TakenUnknowns(const TakenUnknowns&) = delete;
  TakenUnknowns& operator=(const TakenUnknowns&) = delete;
  ~TakenUnknowns() {
    try {
      status_.Merge(RestoreDetailedArrays(context_, fd_));
    } catch (...) {
      // Out of memory while recording: the hand-back itself has run.
    }
  }

 private:
  DetailedContext& context_;
  DetailedFDClass& fd_;
  ErrorClass& status_;
};

// Evaluates the model with its derivatives at X and puts the Jacobian rows of every node into
// the store; false (the error in the mesh status) when the evaluation fails.
bool EvaluateRows(DetailedContext& context, Vec X, DetailedFDClass& fd, const EvaluationLayout& layout) {
  DetailedMeshClass& mesh = *context.mesh;
  DetailedJacobianStore& store = context.jacobianStore;
  store.fromResidual = false;
  const TakenUnknowns taken(context, fd, mesh.status);
  if (!MergeAndCheck(mesh, GetDetailedArrays(context, X, nullptr, fd, false))) return false;
  fd.withDerivatives = true;
  SizeStore(store, layout, static_cast<std::size_t>(mesh.nx));
  const auto rows = [&](int i) {
    fd.ComputeNodeEquations(i);
    if (mesh.status.hasErrors) return false;
    StoreRows(store, fd, static_cast<std::size_t>(i));
    return true;
  };
  return MergeAndCheck(mesh, fd.ComputeAllTerms(rows));
}

// The store holds the rows of the residual SNES evaluated last, at X (DetailedJacobianStore
// says why that is enough).
PetscErrorCode StoreHoldsPoint(const DetailedContext& context, SNES snes, Vec X, bool& holds) {
  holds = false;
  const DetailedJacobianStore& store = context.jacobianStore;
  if (!store.fromResidual || snes == nullptr || store.snes != snes) return 0;
  PetscInt evaluations = 0;
  PetscCall(SNESGetNumberFunctionEvals(snes, &evaluations));
  if (evaluations != store.evaluation + 1) return 0;
  PetscInt size = 0;
  PetscCall(VecGetLocalSize(X, &size));
  if (static_cast<std::size_t>(size) != store.point.size()) return 0;
  const PetscScalar* values = nullptr;
  PetscCall(VecGetArrayRead(X, &values));
  holds = size == 0 || std::memcmp(values, store.point.data(), store.point.size() * sizeof(double)) == 0;
  PetscCall(VecRestoreArrayRead(X, &values));
  return 0;
}

// The first global index of every member of the composite; on one process each member's
// indices are one contiguous run.
PetscErrorCode ReadGlobalOffsets(DetailedContext& context) {
  if (context.globalOffsetsKnown) return 0;
  const DetailedCompositeMembers members = PresentMembers(context);
  IS* sets = nullptr;
  PetscCall(DMCompositeGetGlobalISs(context.composite, &sets));
  PetscErrorCode failure = 0;
  for (int m = 0; m < members.count; ++m) {
    PetscInt size = 0;
    PetscInt low = 0;
    PetscInt high = 0;
    if (failure == 0) failure = ISGetLocalSize(sets[m], &size);
    if (failure == 0) failure = ISGetMinMax(sets[m], &low, &high);
    if (failure == 0 && size > 0 && high - low + 1 != size) failure = PETSC_ERR_ARG_WRONGSTATE;
    context.globalOffsets[static_cast<std::size_t>(members.slot[m])] = low;
    const PetscErrorCode destroyed = ISDestroy(&sets[m]);
    if (failure == 0) failure = destroyed;
  }
  const PetscErrorCode freed = PetscFree(sets);
  if (failure == 0) failure = freed;
  PetscCheck(failure != PETSC_ERR_ARG_WRONGSTATE, PETSC_COMM_SELF, PETSC_ERR_ARG_WRONGSTATE,
             "a member of the detailed composite is not one contiguous run of global indices");
  PetscCall(failure);
  context.globalOffsetsKnown = true;
  return 0;
}

// One row of the matrix being put together: global columns in rising order and their values.
struct RowBuffer {
  PetscInt row = 0;
  PetscInt count = 0;
  PetscInt cols[16] = {};
  PetscScalar values[16] = {};
  void Start(PetscInt globalRow) {
    row = globalRow;
    count = 0;
  }
  void Add(PetscInt col, PetscScalar value) {
    cols[count] = col;
    values[count++] = value;
  }
  PetscErrorCode Insert(Mat matrix) const {
    return MatSetValues(matrix, 1, &row, count, cols, values, INSERT_VALUES);
  }
};

// Hands the stored rows to `sink`, row by row in global numbering, each a RowBuffer; the
// positions are those the Jacobian has always had (the pattern is frozen after the first
// assembly), visited in the same order every time.
template <typename Sink>
PetscErrorCode VisitRows(const DetailedContext& context, const EvaluationLayout& layout, Sink&& sink) {
  using Row = JacobianRow;
  const DetailedMeshClass& mesh = *context.mesh;
  const DetailedJacobianStore& store = context.jacobianStore;
  const PetscInt qfp = context.globalOffsets[kQfpSlot];
  const PetscInt psiOffset = context.globalOffsets[kPsiSlot];
  const PetscInt ion = context.globalOffsets[kIonSlot];
  const PetscInt trapOffset = context.globalOffsets[kTrapSlot];
  const PetscInt n = mesh.nx;
  const bool pinnedQfp = mesh.poissonOnly && context.qfpGrid != nullptr;
  const bool pinnedIons = mesh.poissonOnly && context.ionGrid != nullptr;
  const bool pinnedTraps = mesh.poissonOnly && context.trapGrid != nullptr;
  RowBuffer b;
  for (PetscInt i = 0; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const bool lower = i > 0;
    const bool upper = i + 1 < n;
    const NodeState& node = mesh.nodes[k];
    const bool mobile[2] = {node.material && node.material->mobileAnions,
                            node.material && node.material->mobileCations};
    // Columns i-1, i, i+1 of a one-component member at `offset`.
    auto three = [&](PetscInt offset, const Row& source, std::size_t variable) {
      if (lower) b.Add(offset + i - 1, source.Lower(variable));
      b.Add(offset + i, source.Centre(variable));
      if (upper) b.Add(offset + i + 1, source.Upper(variable));
    };
    // Both components of nodes i-1, i, i+1 of a two-component member at `offset`.
    auto pairs = [&](PetscInt offset, const PetscScalar(&v)[6]) {
      for (PetscInt s = 0; s < 3; ++s) {
        if ((s == 0 && !lower) || (s == 2 && !upper)) continue;
        for (PetscInt comp = 0; comp < 2; ++comp) b.Add(offset + 2 * (i + s - 1) + comp, v[2 * s + comp]);
      }
    };

    const Row& psi = store.Row(k, DetailedFDClass::kRowPsi);
    b.Start(psiOffset + i);
    if (layout.carriers) {
      b.Add(qfp + 2 * i, psi.Centre(Row::kElectron));
      b.Add(qfp + 2 * i + 1, psi.Centre(Row::kHole));
    }
    three(psiOffset, psi, Row::kPsi);
    if (layout.ions || layout.heldIons) {
      for (PetscInt c = 0; c < 2; ++c) {
        if (mobile[c]) b.Add(ion + 2 * i + c, psi.Centre(c == 0 ? Row::kAnion : Row::kCation));
      }
    }
    if (layout.traps || layout.heldTraps) b.Add(trapOffset + i, psi.Trap());
    PetscCall(sink(b));

    if (layout.carriers) {
      for (PetscInt c = 0; c < 2; ++c) {
        const Row& source = store.Row(k, c == 0 ? DetailedFDClass::kRowElectron : DetailedFDClass::kRowHole);
        const PetscScalar v[6] = {source.Lower(Row::kElectron),  source.Lower(Row::kHole),
                                  source.Centre(Row::kElectron), source.Centre(Row::kHole),
                                  source.Upper(Row::kElectron),  source.Upper(Row::kHole)};
        b.Start(qfp + 2 * i + c);
        pairs(qfp, v);
        three(psiOffset, source, Row::kPsi);
        if (layout.traps) b.Add(trapOffset + i, source.Trap());
        PetscCall(sink(b));
      }
    }

    if (layout.ions) {
      const Row& anion = store.Row(k, DetailedFDClass::kRowAnion);
      const Row& cation = store.Row(k, DetailedFDClass::kRowCation);
      const PetscScalar anionValues[6] = {anion.Lower(Row::kAnion), 0.0, anion.Centre(Row::kAnion), 0.0,
                                          anion.Upper(Row::kAnion), 0.0};
      const PetscScalar cationValues[6] = {0.0, cation.Lower(Row::kCation), 0.0, cation.Centre(Row::kCation),
                                           0.0, cation.Upper(Row::kCation)};
      for (PetscInt c = 0; c < 2; ++c) {
        b.Start(ion + 2 * i + c);
        if (mobile[c]) three(psiOffset, c == 0 ? anion : cation, Row::kPsi);
        pairs(ion, c == 0 ? anionValues : cationValues);
        PetscCall(sink(b));
      }
    }

    if (layout.traps) {
      const Row& trap = store.Row(k, DetailedFDClass::kRowTrap);
      b.Start(trapOffset + i);
      if (layout.carriers) {
        b.Add(qfp + 2 * i, trap.Centre(Row::kElectron));
        b.Add(qfp + 2 * i + 1, trap.Centre(Row::kHole));
      }
      b.Add(psiOffset + i, trap.Centre(Row::kPsi));
      b.Add(trapOffset + i, trap.Trap());
      PetscCall(sink(b));
    }

    // Unit diagonal of the members a Poisson-only evaluation holds fixed.
    auto unit = [&](PetscInt globalRow) {
      b.Start(globalRow);
      b.Add(globalRow, 1.0);
      return sink(b);
    };
    if (pinnedQfp) {
      PetscCall(unit(qfp + 2 * i));
      PetscCall(unit(qfp + 2 * i + 1));
    }
    if (pinnedIons) {
      PetscCall(unit(ion + 2 * i));
      PetscCall(unit(ion + 2 * i + 1));
    }
    if (pinnedTraps) PetscCall(unit(trapOffset + i));
  }
  return 0;
}

// The layout as a key of the stored positions.
unsigned LayoutKey(const DetailedContext& context, const EvaluationLayout& layout) {
  const bool bits[9] = {layout.carriers,
                        layout.ions,
                        layout.traps,
                        layout.heldIons,
                        layout.heldTraps,
                        context.mesh->poissonOnly,
                        context.qfpGrid != nullptr,
                        context.ionGrid != nullptr,
                        context.trapGrid != nullptr};
  unsigned key = 0;
  for (const bool bit : bits) key = 2 * key + (bit ? 1U : 0U);
  return key;
}

// Whether Pmat is a compressed-row matrix, and whether the stored positions were read from its
// present pattern for this layout, so that values can go straight into its value array.
struct PositionsFit {
  bool compressedRows = false;
  bool current = false;
  PetscObjectState pattern = 0;
  unsigned key = 0;
};

PetscErrorCode FitOfPositions(const DetailedContext& context, const EvaluationLayout& layout, Mat Pmat,
                              PositionsFit& fit) {
  const DetailedJacobianStore& store = context.jacobianStore;
  PetscBool compressedRows = PETSC_FALSE;
  PetscCall(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(Pmat), MATSEQAIJ, &compressedRows));
  PetscCall(MatGetNonzeroState(Pmat, &fit.pattern));
  fit.key = LayoutKey(context, layout);
  fit.compressedRows = compressedRows == PETSC_TRUE;
  fit.current = fit.compressedRows && store.positionsMatrix == Pmat && store.positionsState == fit.pattern &&
                store.positionsLayout == fit.key;
  return 0;
}

// Puts the stored rows into Pmat. A compressed-row matrix whose pattern is the one the stored
// positions were read for takes the values straight into its value array; any other goes through
// MatSetValues, after which the positions are read from its pattern for the next time.
PetscErrorCode AssembleRows(DetailedContext& context, const EvaluationLayout& layout, Mat Pmat) {
  DetailedJacobianStore& store = context.jacobianStore;
  PositionsFit fit;
  PetscCall(FitOfPositions(context, layout, Pmat, fit));
  if (fit.current) {
    PetscScalar* values = nullptr;
    PetscCall(MatSeqAIJGetArray(Pmat, &values));
    std::size_t next = 0;
    const std::vector<PetscInt>& positions = store.positions;
    const PetscErrorCode visited = VisitRows(context, layout, [&](const RowBuffer& row) -> PetscErrorCode {
      for (PetscInt j = 0; j < row.count; ++j) values[positions[next++]] = row.values[j];
      return 0;
    });
    PetscCall(MatSeqAIJRestoreArray(Pmat, &values));
    return visited;
  }
  store.positionsMatrix = nullptr;
  PetscCall(VisitRows(context, layout, [&](const RowBuffer& row) { return row.Insert(Pmat); }));
  return 0;
}

// Reads where each entry of the assembly sits in the values of Pmat, once Pmat is assembled with
// its frozen pattern; a matrix of another kind, or an entry outside the pattern, leaves the
// positions unset, and the next assembly goes through MatSetValues again.
PetscErrorCode ReadPositions(DetailedContext& context, const EvaluationLayout& layout, Mat Pmat) {
  DetailedJacobianStore& store = context.jacobianStore;
  PositionsFit fit;
  PetscCall(FitOfPositions(context, layout, Pmat, fit));
  if (!fit.compressedRows || fit.current) return 0;
  PetscInt rows = 0;
  const PetscInt* starts = nullptr;
  const PetscInt* columns = nullptr;
  PetscBool done = PETSC_FALSE;
  PetscCall(MatGetRowIJ(Pmat, 0, PETSC_FALSE, PETSC_FALSE, &rows, &starts, &columns, &done));
  if (!done) return 0;
  store.positions.clear();
  bool complete = true;
  const PetscErrorCode visited = VisitRows(context, layout, [&](const RowBuffer& row) -> PetscErrorCode {
    if (row.row < 0 || row.row >= rows) {
      complete = false;
      return 0;
    }
    const PetscInt* first = columns + starts[row.row];
    const PetscInt* last = columns + starts[row.row + 1];
    for (PetscInt j = 0; j < row.count; ++j) {
      const PetscInt* at = std::lower_bound(first, last, row.cols[j]);
      if (at == last || *at != row.cols[j]) {
        complete = false;
        return 0;
      }
      store.positions.push_back(static_cast<PetscInt>(at - columns));
    }
    return 0;
  });
  PetscCall(MatRestoreRowIJ(Pmat, 0, PETSC_FALSE, PETSC_FALSE, &rows, &starts, &columns, &done));
  PetscCall(visited);
  if (!complete) return 0;
  store.positionsMatrix = Pmat;
  store.positionsState = fit.pattern;
  store.positionsLayout = fit.key;
  return 0;
}

PetscErrorCode DetailedJacobian(DetailedContext& context, SNES snes, Vec X, Mat Amat, Mat Pmat) {
  DetailedMeshClass& mesh = *context.mesh;
  DetailedFDClass& fd = Evaluator(context);
  const EvaluationLayout layout = LayoutOf(context, fd);
  KELVOR_JACOBIAN_CHECK(ReadGlobalOffsets(context));
  bool stored = false;
  KELVOR_JACOBIAN_CHECK(StoreHoldsPoint(context, snes, X, stored));
  if (!stored && !EvaluateRows(context, X, fd, layout)) return kCallbackStatusError;
  // Rows are taken once: the next Jacobian follows a residual of its own.
  context.jacobianStore.fromResidual = false;
  if (mesh.status.hasErrors) return kCallbackStatusError;

  KELVOR_JACOBIAN_CHECK(AssembleRows(context, layout, Pmat));
  KELVOR_JACOBIAN_CHECK(MatAssemblyBegin(Pmat, MAT_FINAL_ASSEMBLY));
  KELVOR_JACOBIAN_CHECK(MatAssemblyEnd(Pmat, MAT_FINAL_ASSEMBLY));
  if (Amat != Pmat) {
    KELVOR_JACOBIAN_CHECK(MatAssemblyBegin(Amat, MAT_FINAL_ASSEMBLY));
    KELVOR_JACOBIAN_CHECK(MatAssemblyEnd(Amat, MAT_FINAL_ASSEMBLY));
  }
  KELVOR_JACOBIAN_CHECK(MatSetOption(Pmat, MAT_NEW_NONZERO_LOCATION_ERR, PETSC_TRUE));
  KELVOR_JACOBIAN_CHECK(MatSetOption(Pmat, MAT_NEW_NONZERO_ALLOCATION_ERR, PETSC_TRUE));
  KELVOR_JACOBIAN_CHECK(ReadPositions(context, layout, Pmat));
  return 0;
}

}  // namespace

PetscErrorCode FormJacobianDetailed_All(SNES snes, Vec X, Mat Amat, Mat Pmat, void* contextPointer) {
  DetailedContext& context = *static_cast<DetailedContext*>(contextPointer);
  return GuardCallback(context.mesh->status, __func__,
                       [&]() { return DetailedJacobian(context, snes, X, Amat, Pmat); });
}
