#pragma once

// Small bulk meshes built by hand (cell-centred nodes, so that every closed form of a resistor
// holds exactly) and a bare nonlinear solve of the bulk callbacks on a structured grid: the
// grid, the registration of the local callbacks with the mesh as context, and helpers to
// evaluate the residual, the assembled Jacobian and its finite-difference counterpart.

#include <gtest/gtest.h>
#include <petscdmda.h>
#include <petscsnes.h>
#include <petscversion.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "electrical/FormFunctionsForPETSC.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "model/NodeStateFixture.h"

// Node positions and faces of a cell-centred axis from its cell widths.
inline void CellCentredAxis(const std::vector<double>& widths, std::vector<double>& nodes,
                            std::vector<double>& faces) {
  nodes.clear();
  faces.assign(1, 0.0);
  for (const double w : widths) {
    nodes.push_back(faces.back() + 0.5 * w);
    faces.push_back(faces.back() + w);
  }
}

// A bulk mesh of the given cell widths (an axis the dimension lacks: one cell of 1 cm), with
// empty elements on all six sides.
inline void BuildHandMesh(BulkMeshClass& mesh, int dimension, int model, const std::vector<double>& widthsX,
                          const std::vector<double>& widthsY = {1.0},
                          const std::vector<double>& widthsZ = {1.0}) {
  mesh.dimension = dimension;
  mesh.electricalModel = model;
  mesh.nx = static_cast<int>(widthsX.size());
  mesh.ny = static_cast<int>(widthsY.size());
  mesh.nz = static_cast<int>(widthsZ.size());
  mesh.nodeCount = mesh.nx * mesh.ny * mesh.nz;
  CellCentredAxis(widthsX, mesh.x, mesh.xFace);
  CellCentredAxis(widthsY, mesh.y, mesh.yFace);
  CellCentredAxis(widthsZ, mesh.z, mesh.zFace);
  mesh.wx = mesh.xFace.back();
  mesh.wy = mesh.yFace.back();
  mesh.wz = mesh.zFace.back();
  mesh.controlWidthX = widthsX;
  mesh.controlWidthY = widthsY;
  mesh.controlWidthZ = widthsZ;
  mesh.nodeVolume = Allocate3D(mesh.nx, mesh.ny, mesh.nz);
  for (int k = 0; k < mesh.nz; ++k)
    for (int j = 0; j < mesh.ny; ++j)
      for (int i = 0; i < mesh.nx; ++i) mesh.nodeVolume[k][j][i] = widthsX[i] * widthsY[j] * widthsZ[k];
  mesh.front.plane = BulkMeshClass::AllocateSidePlane(mesh.ny, mesh.nz);
  mesh.rear.plane = BulkMeshClass::AllocateSidePlane(mesh.ny, mesh.nz);
  mesh.east.plane = BulkMeshClass::AllocateSidePlane(mesh.nx, mesh.nz);
  mesh.west.plane = BulkMeshClass::AllocateSidePlane(mesh.nx, mesh.nz);
  mesh.north.plane = BulkMeshClass::AllocateSidePlane(mesh.nx, mesh.ny);
  mesh.south.plane = BulkMeshClass::AllocateSidePlane(mesh.nx, mesh.ny);
  mesh.generation = Allocate3D(mesh.nx, mesh.ny, mesh.nz);
}

// The Lambert table of the mesh (u over u exp(u), u from -1 up to 14), as its physics
// assignment builds it for the simple MIS contacts.
inline void BuildLambertTable(BulkMeshClass& mesh) {
  std::vector<double> xs;
  std::vector<double> us;
  for (int t = 0; t < 1000; ++t) {
    const double u = static_cast<double>(t) / 1000.0 * 15.0 - 1.0;
    us.push_back(u);
    xs.push_back(u * std::exp(u));
  }
  ASSERT_FALSE(mesh.lambertTable.Construct(xs, us).hasErrors);
  mesh.lambertTableBuilt = true;
}

// Every element of a plane.
template <typename Function>
void ForEachElement(SideInfo& side, const Function& f) {
  for (int r = 0; r < side.plane.Rows(); ++r)
    for (int c = 0; c < side.plane.RowLength(); ++c) f(side.plane[r][c]);
}

// Full-area contacts without skin on the front (at the terminal voltage) and the rear (ground).
inline void FullAreaContacts(BulkMeshClass& mesh, double frontResistivity, double rearResistivity) {
  mesh.contacted = true;
  ForEachElement(mesh.front, [&](BoundaryElement& e) {
    e.skinContactState = BoundaryElement::kInternalTerminal;
    e.contactResistivity = frontResistivity;
  });
  ForEachElement(mesh.rear, [&](BoundaryElement& e) {
    e.skinContactState = BoundaryElement::kGroundedTerminal;
    e.contactResistivity = rearResistivity;
  });
}

// Contacted lumped J0 skins, ideally coupled to the bulk: an n-type front skin at the terminal
// voltage and a p-type rear skin at ground, each behind an ohmic contact of the given
// resistivity (ohm cm2).
inline void ContactedLumpedSkins(BulkMeshClass& mesh, double frontResistivity, double rearResistivity) {
  mesh.contacted = true;
  mesh.front.hasSkinNode = true;
  mesh.rear.hasSkinNode = true;
  ForEachElement(mesh.front, [&](BoundaryElement& e) {
    e.skinPolarity = BoundaryElement::kNType;
    e.electronSheetConductance = 0.01;
    e.couplingConductanceA = 1e30;
    e.couplingConductanceB = 1e30;
    e.recombinationModel = SurfaceRecombinationSettings::kJ0;
    e.skinContactState = BoundaryElement::kInternalTerminal;
    e.contactType.type = ContactTypeSettings::kOhmic;
    e.contactType.ohmicResistivity = frontResistivity;
  });
  ForEachElement(mesh.rear, [&](BoundaryElement& e) {
    e.skinPolarity = BoundaryElement::kPType;
    e.holeSheetConductance = 0.02;
    e.couplingConductanceA = 1e30;
    e.couplingConductanceB = 1e30;
    e.recombinationModel = SurfaceRecombinationSettings::kJ0;
    e.skinContactState = BoundaryElement::kGroundedTerminal;
    e.contactType.type = ContactTypeSettings::kOhmic;
    e.contactType.ohmicResistivity = rearResistivity;
  });
}

// The ten callbacks driven by a bare SNES on a DMDA of the mesh's dimension.
class BareSnes {
 public:
  BareSnes(BulkMeshClass& mesh) : mesh_(mesh) {
    PetscPushErrorHandler(PetscReturnErrorHandler, nullptr);
    const bool qn = mesh.electricalModel != MeshClass::kOhmicModel;
    dof_ = qn ? 2 : 1;
    if (mesh.dimension == 1) {
      ok_ = DMDACreate1d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, mesh.nx, dof_, 1, nullptr, &da_) == 0;
    } else if (mesh.dimension == 2) {
      ok_ = DMDACreate2d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE, DMDA_STENCIL_STAR, mesh.nx,
                         mesh.ny, PETSC_DECIDE, PETSC_DECIDE, dof_, 1, nullptr, nullptr, &da_) == 0;
    } else {
      ok_ = DMDACreate3d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE, DM_BOUNDARY_NONE,
                         DMDA_STENCIL_STAR, mesh.nx, mesh.ny, mesh.nz, PETSC_DECIDE, PETSC_DECIDE,
                         PETSC_DECIDE, dof_, 1, nullptr, nullptr, nullptr, &da_) == 0;
    }
    ok_ = ok_ && DMSetUp(da_) == 0;
    void* context = &mesh;
    if (ok_) {
#if PETSC_VERSION_LT(3, 21, 0)
      using F = DMDASNESFunction;
      using J = DMDASNESJacobian;
#else
      using F = DMDASNESFunctionFn*;
      using J = DMDASNESJacobianFn*;
#endif
      F function = nullptr;
      J jacobian = nullptr;
      if (!qn && mesh.dimension == 2) {
        function = reinterpret_cast<F>(FormFunctionLocalOhmic2D);
        jacobian = reinterpret_cast<J>(FormJacobianLocalOhmic2D);
      } else if (!qn) {
        function = reinterpret_cast<F>(FormFunctionLocalOhmic3D);
        jacobian = reinterpret_cast<J>(FormJacobianLocalOhmic3D);
      } else if (mesh.dimension == 1) {
        function = reinterpret_cast<F>(FormFunctionLocalQN1D);
        jacobian = reinterpret_cast<J>(FormJacobianLocalQN1D);
      } else if (mesh.dimension == 2) {
        function = reinterpret_cast<F>(FormFunctionLocalQN2D);
        jacobian = reinterpret_cast<J>(FormJacobianLocalQN2D);
      } else {
        function = reinterpret_cast<F>(FormFunctionLocalQN3D);
        jacobian = reinterpret_cast<J>(FormJacobianLocalQN3D);
      }
      ok_ = DMDASNESSetFunctionLocal(da_, INSERT_VALUES, function, context) == 0 &&
            DMDASNESSetJacobianLocal(da_, jacobian, context) == 0;
    }
    ok_ = ok_ && SNESCreate(PETSC_COMM_SELF, &snes_) == 0 && SNESSetDM(snes_, da_) == 0;
    // Newton with an exact linear solve, so that a linear device converges in one step.
    KSP ksp = nullptr;
    PC pc = nullptr;
    ok_ = ok_ && SNESGetKSP(snes_, &ksp) == 0 && KSPSetType(ksp, KSPPREONLY) == 0 &&
          KSPGetPC(ksp, &pc) == 0 && PCSetType(pc, PCLU) == 0 &&
          SNESSetTolerances(snes_, 1e-50, 1e-13, 1e-50, 60, 10000) == 0 && SNESSetFromOptions(snes_) == 0;
    ok_ = ok_ && DMCreateGlobalVector(da_, &x_) == 0 && VecDuplicate(x_, &f_) == 0;
    mesh.snes = snes_;
    if (qn) (void)mesh.InitConductivityStore(mesh.nx, mesh.ny, mesh.nz);
  }
  ~BareSnes() {
    mesh_.snes = nullptr;
    if (matrix_ != nullptr) MatDestroy(&matrix_);
    if (x_ != nullptr) VecDestroy(&x_);
    if (f_ != nullptr) VecDestroy(&f_);
    if (snes_ != nullptr) SNESDestroy(&snes_);
    if (da_ != nullptr) DMDestroy(&da_);
    PetscPopErrorHandler();
  }
  BareSnes(const BareSnes&) = delete;
  BareSnes& operator=(const BareSnes&) = delete;

  bool ok() const { return ok_; }
  // Relative decrease of the residual norm at which Newton stops.
  void SetRelativeTolerance(double rtol) { SNESSetTolerances(snes_, 1e-50, rtol, 1e-50, 60, 10000); }
  int Size() const { return mesh_.nodeCount * dof_; }
  // Global unknown index of node (ix, iy, iz), component c (the natural ordering of one process).
  int Index(int ix, int iy, int iz, int c) const { return ((iz * mesh_.ny + iy) * mesh_.nx + ix) * dof_ + c; }

  void SetSolution(const std::vector<double>& values) {
    PetscScalar* a = nullptr;
    VecGetArray(x_, &a);
    for (int k = 0; k < Size(); ++k) a[k] = values[static_cast<std::size_t>(k)];
    VecRestoreArray(x_, &a);
  }
  std::vector<double> Solution() const {
    std::vector<double> values(static_cast<std::size_t>(Size()));
    const PetscScalar* a = nullptr;
    VecGetArrayRead(x_, &a);
    for (int k = 0; k < Size(); ++k) values[static_cast<std::size_t>(k)] = a[k];
    VecRestoreArrayRead(x_, &a);
    return values;
  }

  // Newton from the present solution; the converged reason, or the error code of the solve.
  PetscErrorCode Solve(SNESConvergedReason& reason) {
    const PetscErrorCode code = SNESSolve(snes_, nullptr, x_);
    if (code != 0) return code;
    SNESGetConvergedReason(snes_, &reason);
    return 0;
  }

  // The residual at `values`; the error code of the evaluation.
  PetscErrorCode Residual(const std::vector<double>& values, std::vector<double>& residual) {
    SetSolution(values);
    const PetscErrorCode code = SNESComputeFunction(snes_, x_, f_);
    residual.assign(static_cast<std::size_t>(Size()), 0.0);
    if (code != 0) return code;
    const PetscScalar* a = nullptr;
    VecGetArrayRead(f_, &a);
    for (int k = 0; k < Size(); ++k) residual[static_cast<std::size_t>(k)] = a[k];
    VecRestoreArrayRead(f_, &a);
    return 0;
  }

  // The assembled Jacobian at `values`, dense by [row][column]; the matrix stays alive in
  // `matrix` for the caller (destroyed with the object).
  PetscErrorCode Jacobian(const std::vector<double>& values, std::vector<std::vector<double>>& dense) {
    SetSolution(values);
    if (matrix_ == nullptr && DMCreateMatrix(da_, &matrix_) != 0) return 1;
    const PetscErrorCode code = SNESComputeJacobian(snes_, x_, matrix_, matrix_);
    if (code != 0) return code;
    const int n = Size();
    dense.assign(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
    for (PetscInt r = 0; r < n; ++r) {
      PetscInt count = 0;
      const PetscInt* columns = nullptr;
      const PetscScalar* entries = nullptr;
      MatGetRow(matrix_, r, &count, &columns, &entries);
      for (PetscInt k = 0; k < count; ++k)
        dense[static_cast<std::size_t>(r)][static_cast<std::size_t>(columns[k])] = entries[k];
      MatRestoreRow(matrix_, r, &count, &columns, &entries);
    }
    return 0;
  }
  Mat matrix() const { return matrix_; }
  // Non-zero entries of row `row` of the assembled matrix.
  int RowLength(int row) const {
    PetscInt count = 0;
    MatGetRow(matrix_, row, &count, nullptr, nullptr);
    const int length = static_cast<int>(count);
    MatRestoreRow(matrix_, row, &count, nullptr, nullptr);
    return length;
  }

  // Central differences of the residual callback.
  PetscErrorCode FiniteDifferenceJacobian(const std::vector<double>& values,
                                          std::vector<std::vector<double>>& dense, double step = 1e-7) {
    const int n = Size();
    dense.assign(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
    std::vector<double> up;
    std::vector<double> down;
    for (int k = 0; k < n; ++k) {
      std::vector<double> u = values;
      u[static_cast<std::size_t>(k)] += step;
      PetscErrorCode code = Residual(u, up);
      if (code != 0) return code;
      u[static_cast<std::size_t>(k)] -= 2.0 * step;
      code = Residual(u, down);
      if (code != 0) return code;
      for (int r = 0; r < n; ++r)
        dense[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] =
            (up[static_cast<std::size_t>(r)] - down[static_cast<std::size_t>(r)]) / (2.0 * step);
    }
    SetSolution(values);
    return 0;
  }

  // The workspace of node (ix, iy, iz) evaluated at the present solution, up to its sources.
  // The views point into a local copy of the solution that lives until the next call.
  void EvaluateAt(StencilClass& stencil, int ix, int iy, int iz) {
    local_ = Solution();
    rows2_.clear();
    rows3_.clear();
    planes3_.clear();
    const std::size_t rowLength = static_cast<std::size_t>(mesh_.nx * dof_);
    for (int k = 0; k < mesh_.nz; ++k)
      for (int j = 0; j < mesh_.ny; ++j)
        rows2_.push_back(local_.data() + (static_cast<std::size_t>(k * mesh_.ny + j)) * rowLength);
    for (int k = 0; k < mesh_.nz; ++k)
      planes3_.push_back(rows2_.data() + static_cast<std::size_t>(k * mesh_.ny));
    const bool qn = dof_ == 2;
    if (qn && mesh_.dimension == 1) stencil.solution1D = local_.data();
    if (qn && mesh_.dimension == 2) stencil.solution2D = rows2_.data();
    if (qn && mesh_.dimension == 3) stencil.solution3D = planes3_.data();
    if (!qn && mesh_.dimension == 2) stencil.potential2D = rows2_.data();
    if (!qn && mesh_.dimension == 3) stencil.potential3D = planes3_.data();
    stencil.ix = ix;
    stencil.iy = iy;
    stencil.iz = iz;
    stencil.EvaluateStencil();
    stencil.ComputeFluxTerms();
    stencil.ComputeSourceTerms();
  }

 private:
  BulkMeshClass& mesh_;
  int dof_ = 1;
  bool ok_ = false;
  DM da_ = nullptr;
  SNES snes_ = nullptr;
  Vec x_ = nullptr;
  Vec f_ = nullptr;
  Mat matrix_ = nullptr;
  std::vector<double> local_;
  std::vector<const double*> rows2_;
  std::vector<const double* const*> planes3_;
  std::vector<const double*> rows3_;
};

// Largest |a - b| relative to max(|b|, floor x the row's largest |b|), over all entries.
inline double WorstRelativeDifference(const std::vector<std::vector<double>>& a,
                                      const std::vector<std::vector<double>>& b, std::string& where) {
  double worst = 0.0;
  for (std::size_t r = 0; r < a.size(); ++r) {
    double rowMax = 0.0;
    for (const double v : b[r]) rowMax = std::max(rowMax, std::fabs(v));
    for (std::size_t c = 0; c < a[r].size(); ++c) {
      const double scale = std::max(std::fabs(b[r][c]), 1e-3 * rowMax);
      if (scale == 0.0) continue;
      const double d = std::fabs(a[r][c] - b[r][c]) / scale;
      if (d > worst) {
        worst = d;
        where = "row " + std::to_string(r) + " column " + std::to_string(c) + ": " + std::to_string(a[r][c]) +
                " vs " + std::to_string(b[r][c]);
      }
    }
  }
  return worst;
}
