#pragma once

#include <petscmat.h>

#include "core/ErrorClass.h"
#include "core/PetscOwners.h"

class BulkMeshClass;

// The coarse space of the two-level preconditioner of the 3-D quasi-neutral bulk.
//
// The Krylov solve of the 3-D bulk is slow because of the lateral conduction of the sheets at
// the surfaces: the skin planes and the metal layers conduct across the whole cell, so an error
// that is smooth along them decays by only one cell per incomplete-factorisation sweep. The
// coarse space holds exactly those lateral unknowns, per lateral column (iy, iz) of the grid:
//   - each skin plane of the front and rear, both quasi-Fermi potentials, one coarse unknown each;
//   - each metal layer, only where the column is on metal and only the potential of the carrier
//     the metal conducts (its polarity): elsewhere the metal node is disconnected;
//   - the bulk nodes between the planes, aggregated along the depth in consecutive runs of
//     equal node counts (about seven nodes each), one coarse unknown per run and quasi-Fermi
//     potential: the bulk's own lateral spreading of the current differs with the depth.
// The coarse problem (the Galerkin product of the Jacobian) is thus a 2-D problem of about nine
// to sixteen unknowns per column, which a direct factorisation solves.
//
// The interpolation is the aggregation matrix: rows are the grid's unknowns in the DMDA's
// sequential order (((iz ny + iy) nx + ix) 2 + c, depth fastest), columns the coarse unknowns,
// with a one where a grid unknown belongs to a coarse one. A grid unknown outside the coarse
// space (the minority potential of a metal node) has an empty row.
//
// Leaves `interpolation` empty when the mesh is not a 3-D mesh of the quasi-neutral model with
// two unknowns per node or has neither skin planes nor metal layers at its front and rear: there
// is no sheet to correct then. Sequential only (one process holds the whole grid).
ErrorClass CreateSheetInterpolation(const BulkMeshClass& mesh, OwnedMat& interpolation);
