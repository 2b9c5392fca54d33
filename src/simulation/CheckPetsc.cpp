#include "simulation/CheckPetsc.h"

ErrorClass CheckPetsc(const PetscErrorCode code) {
  ErrorClass status;
  if (code != 0) status.AddError("Petsc error");
  return status;
}
