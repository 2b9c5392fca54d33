#pragma once

#include <cstdint>

#include "core/ErrorClass.h"

class MeshClass;

// The electrical solver of one mesh: the PETSc nonlinear solve of the carrier transport of a
// bulk mesh (Create) or of a one-dimensional detailed mesh (CreateDetailed).
//
// This class holds so far only what the domain and the skin solver call, with the flags they
// hand over; every operation that would solve is an internal "not available yet" error. The
// real solver replaces it in place, keeping these names and signatures.
//
// Ownership: the solver refers to its mesh, which must outlive it; it never owns the mesh.
class ElectricalSolverClass {
 public:
  explicit ElectricalSolverClass(MeshClass& solverMesh);
  ElectricalSolverClass(const ElectricalSolverClass&) = delete;
  ElectricalSolverClass& operator=(const ElectricalSolverClass&) = delete;
  ~ElectricalSolverClass() = default;

  // The PETSc objects of a bulk mesh.
  ErrorClass Create();
  // The PETSc objects of the detailed model on a detailed mesh.
  ErrorClass CreateDetailed();
  // Solves the operating point of the mesh at its boundary values.
  ErrorClass SolveCarrierTransport();
  // Releases the PETSc objects; harmless on a solver that holds none.
  ErrorClass Destroy();

  MeshClass& mesh;              // not owned
  bool progress = false;        // "solving carrier transport ..." lines
  bool initialisation = false;  // the next solve starts from a guess built from the physics
  bool communicatorChoice = false;
  bool parallelMesh = false;
  std::int32_t processRank = 0;
  bool created = false;  // Create or CreateDetailed has succeeded and Destroy has not run
};
