#pragma once

#include <petscdm.h>

#include "electrical/ElectricalSolverClass.h"

// The members the detailed composite holds, in its order: qfp, psi, ions, trap, each only when
// its sub-grid exists, with its field slot (0 qfp, 1 psi, 2 ions, 3 trap), its grid and its local
// vector. Scattering, gathering and taking the composite apart all address the members in this
// order.
struct DetailedCompositeMembers {
  int count = 0;
  int slot[4] = {0, 0, 0, 0};
  DM grid[4] = {nullptr, nullptr, nullptr, nullptr};
  Vec local[4] = {nullptr, nullptr, nullptr, nullptr};
};

inline DetailedCompositeMembers PresentMembers(const DetailedContext& context) {
  DetailedCompositeMembers members;
  const DM grids[4] = {context.qfpGrid, context.psiGrid, context.ionGrid, context.trapGrid};
  const Vec locals[4] = {context.qfpLocal, context.psiLocal, context.ionLocal, context.trapLocal};
  for (int s = 0; s < 4; ++s) {
    if (grids[s] == nullptr) continue;
    members.slot[members.count] = s;
    members.grid[members.count] = grids[s];
    members.local[members.count] = locals[s];
    ++members.count;
  }
  return members;
}
