#pragma once

// Helpers of the electrical-solver tests: a hand-built detailed column (DetailedFDFixture.h)
// turned into a detailed solver, and the exchange of the column's unknown arrays with the
// solver's composite solution vector.

#include <gtest/gtest.h>
#include <petscdmcomposite.h>

#include <string>
#include <vector>

#include "electrical/DetailedFDFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/MeshClass.h"

inline std::string FirstMessage(const ErrorClass& status) {
  return status.errors.empty() ? std::string() : status.errors[0];
}

// The members of the solver's composite in order, each with the column array it exchanges.
inline std::vector<std::vector<double>*> MemberArrays(ElectricalSolverClass& solver, DetailedColumn& column) {
  std::vector<std::vector<double>*> arrays;
  const DetailedContext& context = *solver.detailedContext;
  if (context.qfpGrid != nullptr) arrays.push_back(&column.qfp);
  arrays.push_back(&column.psi);
  if (context.ionGrid != nullptr) arrays.push_back(&column.ion);
  if (context.trapGrid != nullptr) arrays.push_back(&column.trap);
  return arrays;
}

// Copies the column's unknowns into `target` (the solver's solution when null), or back.
inline void ExchangeUnknowns(ElectricalSolverClass& solver, DetailedColumn& column, bool intoVector,
                             Vec target = nullptr) {
  Vec vector = target != nullptr ? target : solver.solution;
  std::vector<std::vector<double>*> arrays = MemberArrays(solver, column);
  Vec parts[4] = {nullptr, nullptr, nullptr, nullptr};
  const PetscInt count = static_cast<PetscInt>(arrays.size());
  ASSERT_EQ(DMCompositeGetAccessArray(solver.detailedContext->composite, vector, count, nullptr, parts), 0);
  for (PetscInt m = 0; m < count; ++m) {
    PetscScalar* values = nullptr;
    PetscInt size = 0;
    ASSERT_EQ(VecGetLocalSize(parts[m], &size), 0);
    ASSERT_EQ(static_cast<std::size_t>(size), arrays[m]->size());
    ASSERT_EQ(VecGetArray(parts[m], &values), 0);
    for (PetscInt i = 0; i < size; ++i) {
      if (intoVector) {
        values[i] = (*arrays[m])[static_cast<std::size_t>(i)];
      } else {
        (*arrays[m])[static_cast<std::size_t>(i)] = values[i];
      }
    }
    ASSERT_EQ(VecRestoreArray(parts[m], &values), 0);
  }
  ASSERT_EQ(DMCompositeRestoreAccessArray(solver.detailedContext->composite, vector, count, nullptr, parts),
            0);
}

// Marks the hand-built column as a detailed cell, so that the solver treats it as one.
inline void AsDetailedCell(DetailedColumn& column) {
  column.mesh.meshKind = MeshClass::kDetailedCell;
  column.mesh.electricalModel = MeshClass::kDetailedModel;
}

// A detailed cell with an ideal hole contact at the bottom and an ideal electron contact at the
// top.
inline void IdealPnContacts(DetailedColumn& column) {
  AsDetailedCell(column);
  column.mesh.bottomBoundary.type = DetailedBoundary::kHoleContact;
  column.mesh.topBoundary.type = DetailedBoundary::kElectronContact;
  column.mesh.bottomBoundary.surface.currentTransportModel = SurfaceSettings::kIdeal;
  column.mesh.topBoundary.surface.currentTransportModel = SurfaceSettings::kIdeal;
  column.mesh.contacted = true;
}

// A p-n diode 5 um long, NA = ND = 1e15 cm-3, ideal hole contact at the bottom and ideal electron
// contact at the top, intrinsic recombination only.
inline void DarkDiode(DetailedColumn& column) {
  column.setup.recombination.type = RecombinationSettings::kIntrinsic;
  BuildJunction(column, 61, 5e-4, 1e15, 1e15);
  IdealPnContacts(column);
}
