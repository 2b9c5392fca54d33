#pragma once

#include <petscdmda.h>
#include <petscsnes.h>

// Local residual and Jacobian callbacks of the bulk models on a DMDA, registered with
// DMDASNESSetFunctionLocal (insert mode) and DMDASNESSetJacobianLocal; the context is the
// BulkMeshClass being solved. Arrays are the ghosted local arrays indexed by global node
// indices: [iz][iy][ix] (3-D), [iy][ix] (2-D), [ix] (1-D); the quasi-neutral model stores the
// pair (phiN, phiP) of node ix at [2 ix] and [2 ix + 1].
//
// Each returns 0, or -1 when the mesh status holds an error (the message is there), or a PETSc
// error code when a PETSc call fails.
PetscErrorCode FormFunctionLocalOhmic2D(DMDALocalInfo* info, PetscScalar** x, PetscScalar** f, void* context);
PetscErrorCode FormJacobianLocalOhmic2D(DMDALocalInfo* info, PetscScalar** x, Mat jacobian,
                                        Mat preconditioner, void* context);
PetscErrorCode FormFunctionLocalOhmic3D(DMDALocalInfo* info, PetscScalar*** x, PetscScalar*** f,
                                        void* context);
PetscErrorCode FormJacobianLocalOhmic3D(DMDALocalInfo* info, PetscScalar*** x, Mat jacobian,
                                        Mat preconditioner, void* context);
PetscErrorCode FormFunctionLocalQN1D(DMDALocalInfo* info, PetscScalar* x, PetscScalar* f, void* context);
PetscErrorCode FormJacobianLocalQN1D(DMDALocalInfo* info, PetscScalar* x, Mat jacobian, Mat preconditioner,
                                     void* context);
PetscErrorCode FormFunctionLocalQN2D(DMDALocalInfo* info, PetscScalar** x, PetscScalar** f, void* context);
PetscErrorCode FormJacobianLocalQN2D(DMDALocalInfo* info, PetscScalar** x, Mat jacobian, Mat preconditioner,
                                     void* context);
PetscErrorCode FormFunctionLocalQN3D(DMDALocalInfo* info, PetscScalar*** x, PetscScalar*** f, void* context);
PetscErrorCode FormJacobianLocalQN3D(DMDALocalInfo* info, PetscScalar*** x, Mat jacobian, Mat preconditioner,
                                     void* context);
