/*
 * Wraps PetscFailed so that a PETSc code comes back as an ErrorClass.
 */
#include "simulation/CheckPetsc.h"

#include "core/PetscCheck.h"

ErrorClass CheckPetsc(const PetscErrorCode code, const char* function) {
  ErrorClass status;
  static_cast<void>(PetscFailed(code, function, status));
  return status;
}
