#include "electrical/FormFunctionsForPETSC.h"

// Placeholders until the callbacks are written: every one reports failure.
PetscErrorCode FormFunctionLocalOhmic2D(DMDALocalInfo*, PetscScalar**, PetscScalar**, void*) { return -1; }
PetscErrorCode FormJacobianLocalOhmic2D(DMDALocalInfo*, PetscScalar**, Mat, Mat, void*) { return -1; }
PetscErrorCode FormFunctionLocalOhmic3D(DMDALocalInfo*, PetscScalar***, PetscScalar***, void*) { return -1; }
PetscErrorCode FormJacobianLocalOhmic3D(DMDALocalInfo*, PetscScalar***, Mat, Mat, void*) { return -1; }
PetscErrorCode FormFunctionLocalQN1D(DMDALocalInfo*, PetscScalar*, PetscScalar*, void*) { return -1; }
PetscErrorCode FormJacobianLocalQN1D(DMDALocalInfo*, PetscScalar*, Mat, Mat, void*) { return -1; }
PetscErrorCode FormFunctionLocalQN2D(DMDALocalInfo*, PetscScalar**, PetscScalar**, void*) { return -1; }
PetscErrorCode FormJacobianLocalQN2D(DMDALocalInfo*, PetscScalar**, Mat, Mat, void*) { return -1; }
PetscErrorCode FormFunctionLocalQN3D(DMDALocalInfo*, PetscScalar***, PetscScalar***, void*) { return -1; }
PetscErrorCode FormJacobianLocalQN3D(DMDALocalInfo*, PetscScalar***, Mat, Mat, void*) { return -1; }
