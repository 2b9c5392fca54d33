#include "electrical/SheetCoarseSpace.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "core/PetscCheck.h"
#include "model/BulkMeshClass.h"

namespace {

constexpr PetscInt kDof = 2;  // electron (0) and hole (1) quasi-Fermi potential per node
constexpr PetscInt kNone = -1;
// The bulk of a depth line is aggregated in runs of about this many nodes: on the 3-D example's
// meshes (12 to 34 bulk nodes a line) a run of 6 to 7 nodes gave the fastest solve, one run per
// line took 1.5 to 1.7 times the Krylov iterations and 15 to 20 % more time.
constexpr int kDepthNodesPerChunk = 7;

// The coarse slot of each unknown (ix, c) of one column, numbered from 0 in depth order, kNone
// for an unknown outside the coarse space; returns the slot count of the column.
PetscInt ColumnSlots(const BulkMeshClass& mesh, int iy, int iz,
                     std::vector<std::array<PetscInt, kDof>>& slot) {
  const int nx = mesh.nx;
  slot.assign(static_cast<std::size_t>(nx), {kNone, kNone});
  const auto at = [&slot](int ix) -> std::array<PetscInt, kDof>& {
    return slot[static_cast<std::size_t>(ix)];
  };
  const int rearLayers = (mesh.rear.hasMetalNode ? 1 : 0) + (mesh.rear.hasSkinNode ? 1 : 0);
  const int frontLayers = (mesh.front.hasMetalNode ? 1 : 0) + (mesh.front.hasSkinNode ? 1 : 0);
  PetscInt count = 0;
  // A metal node carries the potential of the carrier its metal conducts.
  const auto metal = [&](const SideInfo& side, int ix) {
    if (!side.hasMetalNode || side.plane.Rows() == 0) return;
    const BoundaryElement& element = side.plane[iz][iy];
    if (!element.onMetal) return;
    at(ix)[element.metalPolarity == BoundaryElement::kPType ? 1 : 0] = count++;
  };
  const auto skin = [&](const SideInfo& side, int ix) {
    if (!side.hasSkinNode || side.plane.Rows() == 0) return;
    for (PetscInt c = 0; c < kDof; ++c) at(ix)[static_cast<std::size_t>(c)] = count++;
  };
  metal(mesh.rear, 0);
  skin(mesh.rear, rearLayers - 1);
  const int bulkNodes = nx - frontLayers - rearLayers;
  if (bulkNodes > 0) {
    const int chunks = std::max(1, (bulkNodes + kDepthNodesPerChunk / 2) / kDepthNodesPerChunk);
    for (int k = 0; k < bulkNodes; ++k) {
      const PetscInt chunk = count + kDof * ((k * chunks) / bulkNodes);
      at(rearLayers + k) = {chunk, chunk + 1};
    }
    count += kDof * chunks;
  }
  skin(mesh.front, nx - frontLayers);
  metal(mesh.front, nx - 1);
  return count;
}

}  // namespace

ErrorClass CreateSheetInterpolation(const BulkMeshClass& mesh, OwnedMat& interpolation) {
  ErrorClass status;
  static_cast<void>(PetscFailed(interpolation.Reset(), "MatDestroy", status));
  if (status.hasErrors) return status;
  const bool sheets =
      mesh.front.hasSkinNode || mesh.front.hasMetalNode || mesh.rear.hasSkinNode || mesh.rear.hasMetalNode;
  if (mesh.dimension != 3 || mesh.electricalModel != MeshClass::kQuasiNeutralModel || !sheets) return status;

  // Coarse numbering: columns in the grid's lateral order, each column's slots in depth order.
  const auto columns = static_cast<std::size_t>(mesh.ny) * static_cast<std::size_t>(mesh.nz);
  std::vector<std::vector<std::array<PetscInt, kDof>>> slots(columns);
  std::vector<PetscInt> firstSlot(columns + 1, 0);
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      const std::size_t column =
          static_cast<std::size_t>(iz) * static_cast<std::size_t>(mesh.ny) + static_cast<std::size_t>(iy);
      firstSlot[column + 1] = firstSlot[column] + ColumnSlots(mesh, iy, iz, slots[column]);
    }
  }
  const PetscInt fine = static_cast<PetscInt>(columns) * mesh.nx * kDof;
  const PetscInt coarse = firstSlot[columns];
  if (coarse == 0) return status;
  OwnedMat made;
  if (KELVOR_PETSC_FAILED(MatCreateSeqAIJ(PETSC_COMM_SELF, fine, coarse, 1, nullptr, made.Out()), status)) {
    return status;
  }
  for (std::size_t column = 0; column < columns; ++column) {
    for (int ix = 0; ix < mesh.nx; ++ix) {
      for (PetscInt c = 0; c < kDof; ++c) {
        const PetscInt slot = slots[column][static_cast<std::size_t>(ix)][static_cast<std::size_t>(c)];
        if (slot == kNone) continue;
        const PetscInt row = (static_cast<PetscInt>(column) * mesh.nx + ix) * kDof + c;
        if (KELVOR_PETSC_FAILED(MatSetValue(made, row, firstSlot[column] + slot, 1.0, INSERT_VALUES),
                                status)) {
          return status;
        }
      }
    }
  }
  if (KELVOR_PETSC_FAILED(MatAssemblyBegin(made, MAT_FINAL_ASSEMBLY), status) ||
      KELVOR_PETSC_FAILED(MatAssemblyEnd(made, MAT_FINAL_ASSEMBLY), status)) {
    return status;
  }
  interpolation = std::move(made);
  return status;
}
