#include "electrical/FormFunctionsForPETSC.h"

#include <algorithm>
#include <array>
#include <utility>

#include "electrical/CallbackGuard.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "model/NodeState.h"
#include "settings/SettingsClass.h"

namespace {

// The return value of a callback that left its error in the mesh status.
constexpr PetscErrorCode kStatusError = kCallbackStatusError;

// Runs a callback body with exceptions turned into an error in the mesh status.
template <typename Body>
PetscErrorCode Guarded(void* context, const char* callback, Body&& body) {
  return GuardCallback(static_cast<BulkMeshClass*>(context)->status, callback, std::forward<Body>(body));
}

// The local arrays of a grid of dimension `Dim` as PETSc hands them over.
template <int Dim>
struct GridArrays;
template <>
struct GridArrays<1> {
  using Type = PetscScalar*;
};
template <>
struct GridArrays<2> {
  using Type = PetscScalar**;
};
template <>
struct GridArrays<3> {
  using Type = PetscScalar***;
};

// Points the workspace's solution view of the model and dimension at the local solution.
template <int Dim, bool QuasiNeutral>
void SetSolutionView(StencilClass& stencil, typename GridArrays<Dim>::Type x) {
  if constexpr (QuasiNeutral) {
    if constexpr (Dim == 1) stencil.solution1D = x;
    if constexpr (Dim == 2) stencil.solution2D = x;
    if constexpr (Dim == 3) stencil.solution3D = x;
  } else {
    if constexpr (Dim == 2) stencil.potential2D = x;
    if constexpr (Dim == 3) stencil.potential3D = x;
  }
}

// Entry (ix, iy, iz), component c, of a local array; dof unknowns per node interleaved.
template <int Dim>
PetscScalar& At(typename GridArrays<Dim>::Type a, int ix, int iy, int iz, int dof, int c) {
  const int i = ix * dof + c;
  if constexpr (Dim == 1) {
    (void)iy;
    (void)iz;
    return a[i];
  } else if constexpr (Dim == 2) {
    (void)iz;
    return a[iy][i];
  } else {
    return a[iz][iy][i];
  }
}

// The steps shared by the residual and the Jacobian callbacks before the node loop: the
// conductivity store and the coupling of detailed skins (quasi-neutral model only). False when
// the mesh status holds an error.
template <int Dim, bool QuasiNeutral>
bool PrepareNodes(const DMDALocalInfo& info, typename GridArrays<Dim>::Type x, BulkMeshClass& mesh,
                  StencilClass& stencil, bool jacobian) {
  if constexpr (!QuasiNeutral) {
    return !mesh.status.hasErrors;
  } else {
    const int xs = info.xs;
    const int ys = Dim > 1 ? info.ys : 0;
    const int zs = Dim > 2 ? info.zs : 0;
    const int xm = info.xm;
    const int ym = Dim > 1 ? info.ym : 1;
    const int zm = Dim > 2 ? info.zm : 1;
    if (mesh.nodeDependentPhysics) {
      // The owned range widened by one node, between the skin planes and the metal layers.
      const int rearLayers = (mesh.rear.hasMetalNode ? 1 : 0) + (mesh.rear.hasSkinNode ? 1 : 0);
      const int frontLayers = (mesh.front.hasMetalNode ? 1 : 0) + (mesh.front.hasSkinNode ? 1 : 0);
      const int x0 = std::max(xs - 1, rearLayers);
      const int x1 = std::min(xs + xm + 1, mesh.nx - frontLayers);
      const int y0 = std::max(ys - 1, mesh.west.hasSkinNode ? 1 : 0);
      const int y1 = std::min(ys + ym + 1, mesh.ny - (mesh.east.hasSkinNode ? 1 : 0));
      const int z0 = std::max(zs - 1, mesh.south.hasSkinNode ? 1 : 0);
      const int z1 = std::min(zs + zm + 1, mesh.nz - (mesh.north.hasSkinNode ? 1 : 0));
      NodeState& node = mesh.bulkNode;
      for (int iz = z0; iz < z1; ++iz) {
        for (int iy = y0; iy < y1; ++iy) {
          for (int ix = x0; ix < x1; ++ix) {
            node.quantities.qfpElectron = At<Dim>(x, ix, iy, iz, 2, 0);
            node.quantities.qfpHole = At<Dim>(x, ix, iy, iz, 2, 1);
            node.computeDerivatives = jacobian;
            const ErrorClass statistics = node.UpdateCarrierStatistics();
            mesh.status.Merge(statistics);
            if (statistics.hasErrors) return false;
            node.UpdateMobilities();
            mesh.StoreConductivities(ix, xs, iy, ys, iz, zs);
          }
        }
      }
    }
    if (mesh.settings != nullptr && mesh.settings->multiscaleSkin) {
      for (int iz = zs; iz < zs + zm; ++iz) {
        for (int iy = ys; iy < ys + ym; ++iy) {
          stencil.iy = iy;
          stencil.iz = iz;
          stencil.ApplySkinCoupling();
          if (mesh.status.hasErrors) return false;
        }
      }
    }
    return !mesh.status.hasErrors;
  }
}

// Runs the four steps of the workspace at node (ix, iy, iz); false when the mesh status holds
// an error after any of them.
bool EvaluateNode(StencilClass& stencil, const BulkMeshClass& mesh, int ix, int iy, int iz) {
  stencil.ix = ix;
  stencil.iy = iy;
  stencil.iz = iz;
  stencil.EvaluateStencil();
  if (mesh.status.hasErrors) return false;
  stencil.ComputeFluxTerms();
  if (mesh.status.hasErrors) return false;
  stencil.ComputeSourceTerms();
  if (mesh.status.hasErrors) return false;
  stencil.AssembleResidual();
  return !mesh.status.hasErrors;
}

// The carrier statistics have no solution at some node: the narrowing runs away far above the
// gap, where only a Newton step that went too far leads.
bool OutsideStatistics(const ErrorClass& status) {
  return status.hasErrors && !status.errors.empty() && status.errors.front() == kGapSolveError;
}

// A residual far above any the equations give, finite so that the line search's fit can use it:
// a trial point outside the statistics then reads as no decrease, and the search shortens the step.
template <int Dim>
void FillOutsideResidual(const DMDALocalInfo& info, typename GridArrays<Dim>::Type f, int dof) {
  constexpr PetscScalar kOutside = 1e100;
  const int ys = Dim > 1 ? info.ys : 0;
  const int zs = Dim > 2 ? info.zs : 0;
  const int ym = Dim > 1 ? info.ym : 1;
  const int zm = Dim > 2 ? info.zm : 1;
  for (int iz = zs; iz < zs + zm; ++iz)
    for (int iy = ys; iy < ys + ym; ++iy)
      for (int ix = info.xs; ix < info.xs + info.xm; ++ix)
        for (int c = 0; c < dof; ++c) At<Dim>(f, ix, iy, iz, dof, c) = kOutside;
}

template <int Dim, bool QuasiNeutral>
PetscErrorCode Residual(DMDALocalInfo* info, typename GridArrays<Dim>::Type x,
                        typename GridArrays<Dim>::Type f, void* context) {
  PetscFunctionBeginUser;
  auto* mesh = static_cast<BulkMeshClass*>(context);
  if (QuasiNeutral && Dim == 3 && mesh->snes != nullptr) {
    PetscInt iteration = 0;
    PetscCall(SNESGetIterationNumber(mesh->snes, &iteration));
    mesh->snesIteration = static_cast<std::int32_t>(iteration);
  }
  StencilClass stencil(mesh);
  stencil.computeJacobian = false;
  SetSolutionView<Dim, QuasiNeutral>(stencil, x);
  stencil.localStartX = info->xs;
  stencil.localStartY = Dim > 1 ? info->ys : 0;
  stencil.localStartZ = Dim > 2 ? info->zs : 0;
  // A trial point of the line search where the statistics have no solution is a step too long.
  const auto failed = [&]() {
    if (!(QuasiNeutral && mesh->lineSearchTrial && OutsideStatistics(mesh->status))) return kStatusError;
    FillOutsideResidual<Dim>(*info, f, 2);
    mesh->status.Reset();
    return PetscErrorCode(0);
  };
  if (!PrepareNodes<Dim, QuasiNeutral>(*info, x, *mesh, stencil, false)) PetscFunctionReturn(failed());
  const int ys = Dim > 1 ? info->ys : 0;
  const int zs = Dim > 2 ? info->zs : 0;
  const int ym = Dim > 1 ? info->ym : 1;
  const int zm = Dim > 2 ? info->zm : 1;
  for (int iz = zs; iz < zs + zm; ++iz) {
    for (int iy = ys; iy < ys + ym; ++iy) {
      for (int ix = info->xs; ix < info->xs + info->xm; ++ix) {
        if (!EvaluateNode(stencil, *mesh, ix, iy, iz)) PetscFunctionReturn(failed());
        if constexpr (QuasiNeutral) {
          At<Dim>(f, ix, iy, iz, 2, 0) = stencil.residualElectron;
          At<Dim>(f, ix, iy, iz, 2, 1) = stencil.residualHole;
        } else {
          At<Dim>(f, ix, iy, iz, 1, 0) = stencil.residualElectron;
        }
      }
    }
  }
  PetscFunctionReturn(0);
}

// The grid neighbours in the column order of a row: Z-, Y-, X-, centre, X+, Y+, Z+, with their
// slot in the workspace's rows (centre, X+, X-, Y+, Y-, Z+, Z-).
struct ColumnEntry {
  int dx;
  int dy;
  int dz;
  std::size_t slot;
};
constexpr std::array<ColumnEntry, 7> kColumnOrder = {
    {{0, 0, -1, 6}, {0, -1, 0, 4}, {-1, 0, 0, 2}, {0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 3}, {0, 0, 1, 5}}};

template <int Dim, bool QuasiNeutral>
PetscErrorCode Jacobian(DMDALocalInfo* info, typename GridArrays<Dim>::Type x, Mat jacobian,
                        Mat preconditioner, void* context) {
  PetscFunctionBeginUser;
  auto* mesh = static_cast<BulkMeshClass*>(context);
  mesh->lineSearchTrial = false;  // the Jacobian is taken at an accepted point
  StencilClass stencil(mesh);
  stencil.computeJacobian = true;
  SetSolutionView<Dim, QuasiNeutral>(stencil, x);
  stencil.localStartX = info->xs;
  stencil.localStartY = Dim > 1 ? info->ys : 0;
  stencil.localStartZ = Dim > 2 ? info->zs : 0;
  if (!PrepareNodes<Dim, QuasiNeutral>(*info, x, *mesh, stencil, true)) PetscFunctionReturn(kStatusError);
  const int ys = Dim > 1 ? info->ys : 0;
  const int zs = Dim > 2 ? info->zs : 0;
  const int ym = Dim > 1 ? info->ym : 1;
  const int zm = Dim > 2 ? info->zm : 1;
  constexpr int kDof = QuasiNeutral ? 2 : 1;
  std::array<MatStencil, 7 * kDof> columns{};
  std::array<PetscScalar, 7 * kDof> values{};
  for (int iz = zs; iz < zs + zm; ++iz) {
    for (int iy = ys; iy < ys + ym; ++iy) {
      for (int ix = info->xs; ix < info->xs + info->xm; ++ix) {
        if (!EvaluateNode(stencil, *mesh, ix, iy, iz)) PetscFunctionReturn(kStatusError);
        for (int component = 0; component < kDof; ++component) {
          MatStencil row{};
          row.i = ix;
          row.j = iy;
          row.k = iz;
          row.c = component;
          const std::array<double, 14>& qnRow =
              component == 0 ? stencil.jacobianElectron : stencil.jacobianHole;
          PetscInt count = 0;
          for (const ColumnEntry& entry : kColumnOrder) {
            const int cx = ix + entry.dx;
            const int cy = iy + entry.dy;
            const int cz = iz + entry.dz;
            if (cx < 0 || cx >= info->mx) continue;
            if (Dim < 2 && entry.dy != 0) continue;
            if (Dim < 3 && entry.dz != 0) continue;
            if (Dim > 1 && (cy < 0 || cy >= info->my)) continue;
            if (Dim > 2 && (cz < 0 || cz >= info->mz)) continue;
            for (int c = 0; c < kDof; ++c) {
              MatStencil& column = columns[static_cast<std::size_t>(count)];
              column.i = cx;
              column.j = cy;
              column.k = cz;
              column.c = c;
              values[static_cast<std::size_t>(count)] =
                  QuasiNeutral ? qnRow[entry.slot + 7 * static_cast<std::size_t>(c)]
                               : stencil.ohmicJacobian[entry.slot];
              ++count;
            }
          }
          PetscCall(MatSetValuesStencil(preconditioner, 1, &row, count, columns.data(), values.data(),
                                        INSERT_VALUES));
        }
      }
    }
  }
  PetscCall(MatAssemblyBegin(preconditioner, MAT_FINAL_ASSEMBLY));
  PetscCall(MatAssemblyEnd(preconditioner, MAT_FINAL_ASSEMBLY));
  if (jacobian != preconditioner) {
    PetscCall(MatAssemblyBegin(jacobian, MAT_FINAL_ASSEMBLY));
    PetscCall(MatAssemblyEnd(jacobian, MAT_FINAL_ASSEMBLY));
  }
  PetscCall(MatSetOption(preconditioner, MAT_NEW_NONZERO_LOCATION_ERR, PETSC_TRUE));
  PetscFunctionReturn(0);
}

}  // namespace

// Each callback returns an error left in the mesh status as it is; a PETSc error passes on
// through PETSc's error report, naming the callback. An exception of the body ends in the mesh
// status too (GuardCallback): none crosses PETSc's frames.
PetscErrorCode FormFunctionLocalOhmic2D(DMDALocalInfo* info, PetscScalar** x, PetscScalar** f,
                                        void* context) {
  PetscFunctionBeginUser;
  const PetscErrorCode code =
      Guarded(context, __func__, [&]() { return Residual<2, false>(info, x, f, context); });
  if (code == kStatusError) PetscFunctionReturn(code);
  PetscCall(code);
  PetscFunctionReturn(0);
}
PetscErrorCode FormJacobianLocalOhmic2D(DMDALocalInfo* info, PetscScalar** x, Mat jacobian,
                                        Mat preconditioner, void* context) {
  PetscFunctionBeginUser;
  const PetscErrorCode code = Guarded(
      context, __func__, [&]() { return Jacobian<2, false>(info, x, jacobian, preconditioner, context); });
  if (code == kStatusError) PetscFunctionReturn(code);
  PetscCall(code);
  PetscFunctionReturn(0);
}
PetscErrorCode FormFunctionLocalOhmic3D(DMDALocalInfo* info, PetscScalar*** x, PetscScalar*** f,
                                        void* context) {
  PetscFunctionBeginUser;
  const PetscErrorCode code =
      Guarded(context, __func__, [&]() { return Residual<3, false>(info, x, f, context); });
  if (code == kStatusError) PetscFunctionReturn(code);
  PetscCall(code);
  PetscFunctionReturn(0);
}
PetscErrorCode FormJacobianLocalOhmic3D(DMDALocalInfo* info, PetscScalar*** x, Mat jacobian,
                                        Mat preconditioner, void* context) {
  PetscFunctionBeginUser;
  const PetscErrorCode code = Guarded(
      context, __func__, [&]() { return Jacobian<3, false>(info, x, jacobian, preconditioner, context); });
  if (code == kStatusError) PetscFunctionReturn(code);
  PetscCall(code);
  PetscFunctionReturn(0);
}
PetscErrorCode FormFunctionLocalQN1D(DMDALocalInfo* info, PetscScalar* x, PetscScalar* f, void* context) {
  PetscFunctionBeginUser;
  const PetscErrorCode code =
      Guarded(context, __func__, [&]() { return Residual<1, true>(info, x, f, context); });
  if (code == kStatusError) PetscFunctionReturn(code);
  PetscCall(code);
  PetscFunctionReturn(0);
}
PetscErrorCode FormJacobianLocalQN1D(DMDALocalInfo* info, PetscScalar* x, Mat jacobian, Mat preconditioner,
                                     void* context) {
  PetscFunctionBeginUser;
  const PetscErrorCode code = Guarded(
      context, __func__, [&]() { return Jacobian<1, true>(info, x, jacobian, preconditioner, context); });
  if (code == kStatusError) PetscFunctionReturn(code);
  PetscCall(code);
  PetscFunctionReturn(0);
}
PetscErrorCode FormFunctionLocalQN2D(DMDALocalInfo* info, PetscScalar** x, PetscScalar** f, void* context) {
  PetscFunctionBeginUser;
  const PetscErrorCode code =
      Guarded(context, __func__, [&]() { return Residual<2, true>(info, x, f, context); });
  if (code == kStatusError) PetscFunctionReturn(code);
  PetscCall(code);
  PetscFunctionReturn(0);
}
PetscErrorCode FormJacobianLocalQN2D(DMDALocalInfo* info, PetscScalar** x, Mat jacobian, Mat preconditioner,
                                     void* context) {
  PetscFunctionBeginUser;
  const PetscErrorCode code = Guarded(
      context, __func__, [&]() { return Jacobian<2, true>(info, x, jacobian, preconditioner, context); });
  if (code == kStatusError) PetscFunctionReturn(code);
  PetscCall(code);
  PetscFunctionReturn(0);
}
PetscErrorCode FormFunctionLocalQN3D(DMDALocalInfo* info, PetscScalar*** x, PetscScalar*** f, void* context) {
  PetscFunctionBeginUser;
  const PetscErrorCode code =
      Guarded(context, __func__, [&]() { return Residual<3, true>(info, x, f, context); });
  if (code == kStatusError) PetscFunctionReturn(code);
  PetscCall(code);
  PetscFunctionReturn(0);
}
PetscErrorCode FormJacobianLocalQN3D(DMDALocalInfo* info, PetscScalar*** x, Mat jacobian, Mat preconditioner,
                                     void* context) {
  PetscFunctionBeginUser;
  const PetscErrorCode code = Guarded(
      context, __func__, [&]() { return Jacobian<3, true>(info, x, jacobian, preconditioner, context); });
  if (code == kStatusError) PetscFunctionReturn(code);
  PetscCall(code);
  PetscFunctionReturn(0);
}
