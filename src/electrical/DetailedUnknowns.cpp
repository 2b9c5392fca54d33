/*
 * Lends the solver's solution vector out as plain arrays and puts the edited values back. Values
 * go from the global vector into the context's local vectors, whose memory the four pointers then
 * expose; edits reach the solution only through a Close that gathers. A non-null pointer is the
 * sole record that an array is out, so Open and Close must be paired.
 */
#include "electrical/DetailedUnknowns.h"

#include <petscdmcomposite.h>
#include <petscdmda.h>

#include "core/PetscCheck.h"
#include "electrical/DetailedCompositeMembers.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/MeshClass.h"

namespace {

// True means failure, with the error in status and `values` left untouched, so a later Give skips
// it.
bool Take(DM grid, Vec local, double*& values, ErrorClass& status) {
  void* array = nullptr;
  if (KELVOR_PETSC_FAILED(DMDAVecGetArray(grid, local, &array), status)) return true;
  values = static_cast<double*>(array);
  return false;
}

// The null test also covers absent members, whose grid is null. Clearing the pointer makes a
// second Close restore nothing twice.
void Give(DM grid, Vec local, double*& values, ErrorClass& status) {
  if (values == nullptr) return;
  void* array = values;
  KELVOR_PETSC_FAILED(DMDAVecRestoreArray(grid, local, &array), status);
  values = nullptr;
}

}  // namespace

ErrorClass DetailedUnknowns::Open() {
  ErrorClass status = TakeArrays();
  // What was taken before a failure goes back; the solution stays as it was.
  if (status.hasErrors) status.Merge(Close(false));
  return status;
}

ErrorClass DetailedUnknowns::TakeArrays() {
  ErrorClass status;
  DetailedContext* context = solver_.detailedContext;
  if (context == nullptr || solver_.solution == nullptr) {
    status.AddError("internal: the detailed electrical solver is not created");
    return status;
  }
  DetailedCompositeMembers members = PresentMembers(*context);
  if (KELVOR_PETSC_FAILED(DMCompositeScatterArray(context->composite, solver_.solution, members.local),
                          status)) {
    return status;
  }
  if (fd_.solvePsi && Take(context->psiGrid, context->psiLocal, psi, status)) return status;
  // The switch alone is not enough: without the member in the composite, qfp stays null and Open
  // still succeeds.
  if (fd_.solveCarriers && context->qfpGrid != nullptr &&
      Take(context->qfpGrid, context->qfpLocal, qfp, status)) {
    return status;
  }
  if (fd_.solveIons && solver_.mesh->transient && context->ionGrid != nullptr &&
      Take(context->ionGrid, context->ionLocal, ion, status)) {
    return status;
  }
  if (fd_.solveTraps && context->trapGrid != nullptr &&
      Take(context->trapGrid, context->trapLocal, trap, status)) {
    return status;
  }
  return status;
}

ErrorClass DetailedUnknowns::Close(bool gather) {
  ErrorClass status;
  DetailedContext* context = solver_.detailedContext;
  if (context == nullptr) return status;
  Give(context->qfpGrid, context->qfpLocal, qfp, status);
  Give(context->psiGrid, context->psiLocal, psi, status);
  Give(context->ionGrid, context->ionLocal, ion, status);
  Give(context->trapGrid, context->trapLocal, trap, status);
  // Gathering comes after the restores because it reads the local vectors; one failed restore
  // leaves the whole solution unwritten.
  if (!gather || status.hasErrors) return status;
  // Every present member is gathered, so a field whose array was not taken is also written back
  // from its local vector.
  DetailedCompositeMembers members = PresentMembers(*context);
  static_cast<void>(KELVOR_PETSC_FAILED(
      DMCompositeGatherArray(context->composite, INSERT_VALUES, solver_.solution, members.local), status));
  return status;
}
