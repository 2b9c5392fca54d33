#pragma once

#include <cstdint>
#include <memory>

#include "core/ErrorClass.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/DetailedMeshClass.h"

class OpticalSolverClass;
class SettingsClass;

// The detailed simulation of one skin layer: the one-dimensional mesh of the skin (this object
// is that mesh) extended by its own electrical solver, for the skin solution types of a
// "semiconductor skin" device and for the skins that the multiscale model couples into the
// quasi-neutral bulk.
//
// This class holds so far only what the domain calls, with the fields the meshing sets; Create
// and Simulate are internal "not available yet" errors, Destroy is harmless. The real skin
// solver replaces it in place, keeping these names and signatures.
//
// Ownership: the skin solver owns its electrical solver; the optics it is told about belong to
// the domain.
class SkinSolverClass : public DetailedMeshClass {
 public:
  SkinSolverClass() = default;
  ~SkinSolverClass() override;

  // Meshes the skin of the zero-based skin feature with its contact and metal feature (-1 none)
  // and creates its solver.
  ErrorClass Create(SettingsClass& settingsObject, int skinIndex, int contactIndex, int metalIndex);
  // Releases the solver and the mesh arrays; harmless on a skin solver that holds none.
  ErrorClass Destroy();
  // Runs the configured skin solution type.
  ErrorClass Simulate();

  std::unique_ptr<ElectricalSolverClass> solver;  // valid only while created
  bool created = false;
  bool listedForOptics = false;  // handed to the optics by the meshing; never read here
  bool verbose = false;
  std::int32_t solverRank = 0;
  std::int32_t skinIndex = 0;
  std::int32_t contactIndex = -1;
  std::int32_t metalIndex = -1;
  bool solverCommunicatorFlag = false;
  bool solverParallelMesh = false;
  OpticalSolverClass* generationOptics = nullptr;  // not owned
  OpticalSolverClass* qeOptics = nullptr;          // not owned
};
