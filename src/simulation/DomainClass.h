#pragma once

#include <cstdint>

#include "core/ErrorClass.h"

class SettingsClass;

// The device being simulated at the current sweep point. The program has one object of it, the
// global domain object (GlobalDomain), which lives from before the entry function until the
// process ends; the start-up fills its run-wide values once, the meshing fills its sweep-point
// part from the settings and Destroy releases that part again.
//
// So far the object holds its run-wide values only: the meshes, solvers and optics of a sweep
// point, and with them the meshing, come with the domain model.
class DomainClass {
 public:
  DomainClass() = default;
  DomainClass(const DomainClass&) = delete;
  DomainClass& operator=(const DomainClass&) = delete;

  // Builds the meshes, solvers and optics of the current sweep point from `settings`.
  ErrorClass MeshDomain(SettingsClass& settings);
  // Releases everything MeshDomain created for the current sweep point; reports nothing.
  void Destroy();

  // Run-wide values, set once by the start-up.
  std::int32_t sweepPointCount = 0;
  // Progress lines of long computations; on exactly when the run has one sweep point.
  bool progress = false;
  bool parallelMesh = false;
  bool parallelSweep = false;
  bool communicatorChoice = false;
  bool initialisation = true;    // the next solve starts from a guess built from the physics
  bool solverProgress = false;   // the electrical solver's own progress lines
  std::int32_t processRank = 0;
  std::int32_t processCount = 0;
  SettingsClass* settings = nullptr;  // the run's settings, set by every meshing; not owned
};

// The global domain object of the program.
DomainClass& GlobalDomain();
