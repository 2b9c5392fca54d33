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
// This class holds so far only what the domain and the bulk coupling call, with the fields the
// meshing sets and the lumped parameters the coupling reads; Create, Simulate and
// GetLumpedParameters are internal "not available yet" errors, Destroy is harmless. The real skin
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
  // Brings the lumped parameters below to the state of a bulk column: `splitting` the
  // quasi-Fermi-level splitting (V) of the first bulk node below the skin, `majorityDrop` the
  // majority-carrier quasi-Fermi-potential drop (V) from the skin node to that bulk node,
  // `contactDrop` the drop (V) from the contact potential to the skin node's majority
  // quasi-Fermi potential (0 without a contact). On failure the fields are not to be used.
  // Virtual so that the bulk coupling can be tested against known lumped parameters.
  virtual ErrorClass GetLumpedParameters(double splitting, double majorityDrop, double contactDrop);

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

  // Lumped parameters for the coupling into the quasi-neutral bulk, valid after a successful
  // GetLumpedParameters.
  std::int32_t contactPolarity = 0;    // 1: the skin's contact collects electrons; 0: holes
  bool derivativesWanted = false;      // set by the caller: the conductance derivatives are needed
  double j0 = 0.0;                     // A/cm2, saturation current density
  double collectionEfficiency = 0.0;   // 0 to 1
  double rhoContact = 0.0;             // ohm cm2, the metal feature's contact resistivity included
  double rSheetElectron = 0.0;         // ohm
  double rSheetHole = 0.0;             // ohm
  double addSheetConductance = 0.0;    // S, 1 / AddRsheet when enabled, else 0
  double conductance = 0.0;            // S/cm2, vertical, 1 / rhoTotal, at most 1e21
  double dConductanceDQfpSplit = 0.0;  // S/cm2/V, by the splitting
  double dConductanceDDrop = 0.0;      // S/cm2/V, by the majority drop
  // Values of the last coupling point that the bulk carries along in its front elements, in
  // this order.
  double jElectron = 0.0;      // A/cm2
  double jHole = 0.0;          // A/cm2
  double rhoTotal = 0.0;       // ohm cm2
  double deltaVSkin = 0.0;     // V, drop across the skin
  double deltaVContact = 0.0;  // V, drop across the contact
  double qfpSplit = 0.0;       // V
};
