#pragma once

#include <petscsnes.h>

#include "core/ErrorClass.h"

struct DetailedContext;
class DetailedFDClass;

// Residual and Jacobian callbacks of the detailed model on the solver's DMComposite, registered
// with SNESSetFunction and SNESSetJacobian; the context is the solver's DetailedContext. They do
// no physics of their own: each builds a DetailedFDClass on the context's mesh, runs its
// evaluation steps and copies residuals or Jacobian entries into the PETSc objects.
//
// Composite layout: the members qfp ("QFPel"/"QFPhol"; absent when the mesh is Poisson-only),
// psi, ions ("Pan"/"Pcat"; with ion transport in a transient) and trap (with trapping or trap
// dynamics), in this order; within a two-component member the local index of component c of
// node i is 2i + c.
//
// A Poisson-only mesh whose composite still carries the trap member evaluates psi alone; its trap
// unknowns are held where they are (residual 0, unit diagonal) so that the Newton system stays
// regular.

// Scatters the global solution X into the context's local vectors and points fd's unknown
// arrays at them; with `withResiduals` also takes F apart into the context's residual slots and
// points fd's residual arrays at those. A failing PETSc call gives "Petsc error" and the call's
// line, and ends the step; what was taken so far is still restored by the two functions below.
ErrorClass GetDetailedArrays(DetailedContext& context, Vec X, Vec F, DetailedFDClass& fd, bool withResiduals);
// Restores the solution arrays that GetDetailedArrays took (carriers, psi, ions, traps), each
// one even after a failed restore of another.
ErrorClass RestoreDetailedArrays(DetailedContext& context, DetailedFDClass& fd);

// The callbacks catch every exception (the mesh's status gets the message) and hand back every
// array and sub-matrix they took on every way out.
// 0, or -1 when the mesh's status holds errors (the messages are there).
PetscErrorCode FormFunctionDetailed_All(SNES snes, Vec X, Vec F, void* context);
// 0, -1 when the mesh's status holds errors, or the code of a failing PETSc call (reported
// through PETSc's error routine). Writes into Pmat and freezes its nonzero pattern.
PetscErrorCode FormJacobianDetailed_All(SNES snes, Vec X, Mat Amat, Mat Pmat, void* context);
