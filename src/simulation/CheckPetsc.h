#pragma once

#include <petscsys.h>

#include "core/ErrorClass.h"

// The status of one PETSc call: the error "Petsc error" for a non-zero code, empty otherwise.
ErrorClass CheckPetsc(PetscErrorCode code);
