#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ErrorClass.h"
#include "core/SplineClass.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/BulkMeshClass.h"
#include "model/MeshClass.h"
#include "model/MultiscaleSkinTable.h"
#include "optics/OpticalSolverClass.h"
#include "simulation/SearchProgress.h"
#include "skin/SkinSolverClass.h"

class SettingsClass;

// The device being simulated at the current sweep point. The program has one object of it, the
// global domain object (GlobalDomain), which lives from before the entry function until the
// process ends; the start-up fills its run-wide values once, MeshDomain fills its sweep-point
// part from the settings, the solution types drive it and Destroy releases that part again.
//
// Ownership: the meshes, electrical solvers, per-domain optics and multiscale skin solvers of a
// sweep point are owned here, each by exactly one smart pointer; `mainMesh` and
// `electricalSolver` are views that point either at the owned objects or, for a
// "semiconductor skin" device, at the embedded skin-domain solver and its own solver. Destroy
// resets every owner and view, so a second Destroy (a failed re-meshing torn down again by the
// sweep driver) finds nothing left to release. The settings object is never owned.
class DomainClass {
 public:
  DomainClass() = default;
  DomainClass(const DomainClass&) = delete;
  DomainClass& operator=(const DomainClass&) = delete;
  // The members are declared so that solvers go before the meshes they work on.
  ~DomainClass() = default;

  // Builds the meshes, solvers and optics of the current sweep point from `settings`. Stops at
  // the first error and leaves what was created so far for Destroy.
  ErrorClass MeshDomain(SettingsClass& settings);
  // Releases everything MeshDomain created for the current sweep point; reports nothing. The
  // operating point, curve vectors and figures of merit stay readable.
  void Destroy();
  // Names the mesh and the settings behind it in each "the memory ran out" error of `status`
  // (kOutOfMemory, PetscCheck.h), with what to change.
  void NameMeshOfMemoryErrors(ErrorClass& status) const;

  // The operating point at the internal voltage (solved by the electrical solvers), and the
  // generation scaled by `scale`.
  ErrorClass SolveOperatingPoint();
  ErrorClass SetGenerationScale(double scale);
  // The terminal quantities of the external circuit (series and shunt resistance, parallel
  // diode) from the cell current at the internal voltage; returns the terminal current (A).
  double ApplyExternalCircuit();

  // Run-wide values, set once by the start-up.
  std::int32_t sweepPointCount = 0;
  // Progress lines of long computations; on exactly when the run has one sweep point.
  bool progress = false;
  bool parallelMesh = false;
  bool parallelSweep = false;
  bool communicatorChoice = false;
  bool initialisation = true;   // the next solve starts from a guess built from the physics
  bool solverProgress = false;  // the electrical solver's own progress lines
  bool firstStep = false;       // first step of a transient
  std::int32_t processRank = 0;
  std::int32_t meshSize = 0;      // node count of the point's mesh (sum over the sub-domains)
  std::int32_t solveCounter = 0;  // operating points solved since a caller last reset it
  std::int32_t processCount = 0;
  SearchProgress searchProgress;  // progress lines of the searches on a large mesh

  // Operating point.
  std::vector<double> sunsVocOpenCircuitVoltages;  // V
  std::vector<double> sunsVocPseudoJterm;          // A/cm2
  double cellCurrent = 0.0;                        // A, at the internal voltage, before the external circuit
  double vintern = 0.0;                            // V
  double jterm = 0.0;                              // A/cm2, negative when the device delivers power
  double vterm = 0.0;                              // V
  double jsc = 0.0;                                // A/cm2, positive
  double pseudoJterm = 0.0;                        // A/cm2
  double voc = 0.0;                                // V
  double pmax = 0.0;                               // W/cm2, positive
  double diodeCurrentDensity = 0.0;                // A/cm2
  double lowestJintern = 0.0;                      // A/cm2
  double vinternAtLowestJintern = 0.0;             // V
  double totalGenerationCurrent = 0.0;             // A/cm2

  // Curve vectors: one entry per solved operating point, emptied by the solver initialisation.
  std::vector<double> jtermCurve;              // A/cm2
  std::vector<double> vtermCurve;              // V
  std::vector<double> vinternCurve;            // V
  std::vector<double> jinternCurve;            // A/cm2
  std::vector<double> itermCurve;              // A
  std::vector<double> cellCurrentCurve;        // A
  std::vector<double> vtermUserSteps;          // V, copy of the user steps of a JV-curve
  std::vector<double> powerCurve;              // W/cm2
  std::vector<double> deltanAvgCurve;          // cm-3
  std::vector<double> recombinationRateCurve;  // cm-3 s-1
  std::vector<double> sunsVocLifetimes;        // s
  std::vector<double> luminescenceCurve;       // s-1 cm-2
  std::vector<double> sunsVocLuminescence;     // s-1 cm-2
  std::vector<double> meshGenerationCurve;     // A/cm2
  std::vector<double> sunsVocDeltan;           // cm-3
  std::vector<double> qfSplitAvgCurve;         // eV
  std::vector<double> qfSplitMaxCurve;         // eV
  double jintern = 0.0;                        // A/cm2, cell current over the cell area
  double iterm = 0.0;                          // A

  // Objects of the current sweep point. Declaration order matters for the destructor: the
  // owners further down (solvers, skin solvers) are destroyed before the meshes above them.
  OpticalSolverClass generationOptics;
  OpticalSolverClass qeOptics;
  OpticalSolverClass luminescenceOptics;
  SkinSolverClass skinDomain;  // the skin of a "semiconductor skin" device
  SplineClass workSpline;
  SettingsClass* settings = nullptr;         // the run's settings, set by every meshing; not owned
  std::unique_ptr<MeshClass> ownedMainMesh;  // null for a skin device
  MeshClass* mainMesh = nullptr;             // view: ownedMainMesh or skinDomain
  std::int32_t domainCount = 0;
  bool qeArray = false;  // the per-domain QE optics exist
  std::vector<std::unique_ptr<BulkMeshClass>> domainMeshes;
  std::vector<std::unique_ptr<OpticalSolverClass>> domainGenerationOptics;
  std::vector<std::unique_ptr<OpticalSolverClass>> domainQEOptics;
  std::vector<std::unique_ptr<OpticalSolverClass>> domainLuminescenceOptics;
  // Skin solvers of the multiscale model: the table (several slots may share one solver; not
  // owning) read by the bulk model, and the list that owns each created solver once.
  MultiscaleSkinTable<SkinSolverClass*> skinSolverTable;
  std::vector<std::unique_ptr<SkinSolverClass>> skinSolverList;
  std::vector<std::unique_ptr<ElectricalSolverClass>> domainSolvers;
  std::unique_ptr<ElectricalSolverClass> ownedElectricalSolver;  // null for a skin device
  ElectricalSolverClass* electricalSolver = nullptr;             // view: ownedElectricalSolver or the skin's

  // Loop indices and figures of merit.
  std::int32_t domainLoopIndex = 0;
  std::int32_t secondLoopIndex = 0;
  double largestVinternStep = 0.0;   // V
  double distanceFromJsc = 0.0;      // A/cm2
  double interpolatedVintern = 0.0;  // V
  double stepFactor = 0.0;
  double pin = 0.0;  // W/cm2, incident power
  double eta = 0.0;
  double ff = 0.0;
  double isc = 0.0;  // A, positive
  double pff = 0.0;
  double peta = 0.0;
  double jmpp = 0.0;        // A/cm2, positive
  double vmpp = 0.0;        // V
  double impp = 0.0;        // A, positive
  double vinternMpp = 0.0;  // V
  double vinternOc = 0.0;   // V
  double pseudoMppCurrentFactor = 0.0;
  double pVmpp = 0.0;     // V
  double edgeLoss = 0.0;  // W/cm2
  double tcEta = 0.0;     // 1/K
  double tcFF = 0.0;      // 1/K
  double tcJsc = 0.0;     // A/cm2/K
  double tcVoc = 0.0;     // V/K
  double tcPmpp = 0.0;    // W/cm2/K
  std::vector<double> eqe;
  std::vector<double> iqe;
  std::vector<double> ce;
  std::vector<double> teff;
  std::vector<double> rsCurve;    // Ohm cm2
  std::vector<double> timeCurve;  // s
  // s, the time the last transient reached: its span, or less when a step failed after the start
  double transientEndTime = 0.0;
  std::vector<double> generationScaleCurve;
  std::vector<double> referencePowerCurve;
  double rsDLM = 0.0;  // Ohm cm2
  double rsSunsVocLightJV = 0.0;
  double rsDarkLightJV = 0.0;
  double startTime = 0.0;  // s, wall-clock
  double finishTime = 0.0;

  // Switches of the sweep point, set by the meshing.
  bool qeMode = false;  // the operating point adds the monochromatic QE generation
  bool multiDomain = false;
  bool photonRecycling = false;
  double targetCurrentDensity = 0.0;  // A/cm2
  std::int32_t deviceType = 0;        // codes in SolverSettings
  bool electricalSolution = false;
  bool optics = false;
  bool luminescence = false;
  bool generationStale = false;  // the generation must be computed before the next solve
  bool solversCreated = false;

  // Scalars of the point.
  double cellArea = 1.0;  // cm2
  double largestBalanceError = 0.0;
  double deltanAvg = 0.0;              // cm-3
  double qfSplitAvg = 0.0;             // eV, average quasi-Fermi-level splitting of the last point
  double qfSplitMax = 0.0;             // eV, largest splitting of the last point
  double luminescenceIntensity = 0.0;  // s-1 cm-2
  double qeWavelength = 0.0;           // nm
  double qePhotonFlux = 0.0;           // cm-2 s-1
  double qeFrontShaded = 0.0;
  double qeRearShaded = 0.0;
  double qeFrontTransmission = 0.0;
  double qeRearTransmission = 0.0;
  double qeJgen = 0.0;  // A/cm2

 private:
  // Steps of MeshDomain.
  ErrorClass MeshSkinDomain(SettingsClass& settingsObject);
  ErrorClass MeshMainDomain(SettingsClass& settingsObject);
  // One bulk mesh per sub-domain of a multi-domain device, after the check of the sub-domain
  // table; the main mesh keeps their node-count sum.
  ErrorClass CreateDomainMeshes(SettingsClass& settingsObject);
  // The skin solvers of the multiscale model, one per present combination of a detailed skin
  // with its contact and metal feature unless a sharing rule gives it an existing one; then the
  // bulk meshes learn the table, and are re-meshed in depth with the physics again.
  ErrorClass CreateMultiscaleSkinSolvers(SettingsClass& settingsObject);
  // The optics learn the skin solvers they hand generation to, each solver listed once.
  void ListSkinSolversForOptics(bool qeCurve);
  ErrorClass CreateElectricalSolvers();
  ErrorClass CreateLuminescenceOptics();
  ErrorClass CreateGenerationOptics(SettingsClass& settingsObject);
  // Releases the meshes (and their table of skin combinations) last.
  void DestroyMeshes();
};

// The global domain object of the program.
DomainClass& GlobalDomain();
