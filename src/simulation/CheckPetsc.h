#pragma once

#include <petscsys.h>

#include "core/ErrorClass.h"

// The status of one PETSc call of the program's start and end: for a non-zero code the error
// "Petsc error", then "<function>: <PETSc's text of the code>"; empty otherwise. Usable before
// PetscInitialize and after PetscFinalize (no error handler is pushed).
ErrorClass CheckPetsc(PetscErrorCode code, const char* function);
