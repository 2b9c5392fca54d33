#pragma once

#include <petscsnes.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "core/PetscOwners.h"
#include "electrical/DetailedJacobianStore.h"

class MeshClass;
class DetailedMeshClass;
class BulkMeshClass;
class ResultsClass;
class DomainResultsClass;
class StencilClass;
class DetailedFDClass;
struct ScalarEntry;

// User context of the detailed callbacks: the composite grid of the detailed model, its
// one-dimensional sub-grids and their local vectors. A sub-grid the equation set does not use
// stays null, and so does its local vector. A view: the solver's owners hold the grids, the local
// vectors are borrowed from the sub-grids (CreateDetailed / Destroy).
struct DetailedContext {
  DM composite = nullptr;
  DM qfpGrid = nullptr;   // "QFPel", "QFPhol"
  DM psiGrid = nullptr;   // "psi"
  DM ionGrid = nullptr;   // "Pan", "Pcat"
  DM trapGrid = nullptr;  // "trap"
  Vec qfpLocal = nullptr;
  Vec psiLocal = nullptr;
  Vec ionLocal = nullptr;
  Vec trapLocal = nullptr;
  Vec residualParts[4] = {nullptr, nullptr, nullptr, nullptr};  // qfp, psi, ion, trap
  DetailedMeshClass* mesh = nullptr;                            // not owned
  DetailedJacobianStore jacobianStore;
  // First global index of each member (qfp, psi, ion, trap) in the composite's numbering, once
  // the first Jacobian has read them; -1 for an absent member.
  std::array<PetscInt, 4> globalOffsets{{-1, -1, -1, -1}};
  bool globalOffsetsKnown = false;
};

// The nonlinear solver of one mesh: the PETSc objects that solve the carrier transport of a
// bulk mesh (one DMDA, Create) or of a one-dimensional detailed mesh (a DMComposite of DMDAs,
// CreateDetailed), with the run-time state of the solves of that mesh.
//
// Ownership: the solver holds each PETSc object it makes in a move-only owner. Destroy releases
// them all in reverse creation order and reports every failed destroy without stopping at it; a
// solver deleted while created releases them the same way, unless PETSc is already finalized (the
// last solver of a run can outlive PetscFinalize, and PETSc's objects are gone with it). ksp, pc
// and lineSearch belong to snes. The mesh is not owned and must outlive the solver.
class ElectricalSolverClass {
 public:
  explicit ElectricalSolverClass(MeshClass& solverMesh);
  ElectricalSolverClass(const ElectricalSolverClass&) = delete;
  ElectricalSolverClass& operator=(const ElectricalSolverClass&) = delete;
  ~ElectricalSolverClass();

  // --- Object and PETSc set-up -------------------------------------------------------------
  // The PETSc objects of a bulk mesh.
  ErrorClass Create();
  // The PETSc objects of the detailed model on a detailed mesh.
  ErrorClass CreateDetailed();
  // Destroy and create again, keeping the stored solution.
  ErrorClass Recreate();
  // Releases the PETSc objects (the stored solution too, except while Recreate runs); a solver
  // that is not created gets "internal: trying to destroy a non-created electrical solver".
  ErrorClass Destroy();

  // --- Nonlinear solve ---------------------------------------------------------------------
  // Solves the operating point of the mesh at its boundary values.
  ErrorClass SolveCarrierTransport();
  // Configures and runs the nonlinear solve from the present solution vector.
  ErrorClass Solve();
  // Solves the first point of the quasi-neutral bulk at half its voltage (down to a sixteenth)
  // from the guess built from the physics, then steps up to it from that solution.
  ErrorClass ClimbToVoltage();
  // Finds the steady-state distribution of the mobile ions at the present operating point and
  // solves the point with it.
  ErrorClass FindSteadyStateIons();

  // --- Initial guess -----------------------------------------------------------------------
  ErrorClass SetInitialGuess();
  ErrorClass ScaleGuessToVoltage();
  // The two starts of a steady-state point from its neighbour (ElectricalSolverInitialGuess.cpp):
  // the quasi-Fermi potentials moved with their contacts, or kept at their own levels.
  ErrorClass MoveGuessToVoltage(bool withContacts);
  bool GuessMovesWithContacts() const;
  ErrorClass InitializeTrapOccupation();

  // --- Transient support -------------------------------------------------------------------
  // Fill the previous-step records of the detailed mesh from the state in the solution vector
  // (which they leave unchanged) and leave the largest admissible time step in the mesh's
  // maxTimeStep: once before the first step, and after every accepted step.
  ErrorClass InitializeTransient();
  ErrorClass PrepareTimeStep();
  // Sets every node to the excess density that the (pulse-integrated) generation on the mesh
  // made there, then writes the node states into the solution vector.
  ErrorClass SetStateFromDensities();
  // Writes the node states into the solution vector: quasi-Fermi levels, potential, the ion
  // unknowns of a transient (inverse Boltzmann) and the trap unknowns.
  ErrorClass SetValuesFromPhysics();

  // --- Power balance -----------------------------------------------------------------------
  ErrorClass PowerBalanceBulk();
  ErrorClass PowerBalanceDetailed(bool writeEntries);

  // --- Solution store and result evaluation ------------------------------------------------
  ErrorClass StoreSolution();
  ErrorClass LoadSolution();
  ErrorClass ComputeIonTotals();
  ErrorClass EvaluateBalance();
  ErrorClass StoreQFPSplitting();
  ErrorClass EvaluateResults(ResultsClass& results);
  void CollectSpatialBulk(DomainResultsClass& target, StencilClass& stencil);
  void CollectSpatialDetailed(ResultsClass& results, DetailedFDClass& fd);
  // The probe potentials of a bulk mesh into `scalars`, "<name>: metal potential" or
  // "<name>: skin potential" in "V", from the solution views held by `stencil`.
  void EvaluateProbes(std::map<std::string, ScalarEntry>& scalars, const StencilClass& stencil) const;

  // --- Fields --------------------------------------------------------------------------------
  bool verbose = false;          // progress lines of every solve, PETSc's monitors kept
  bool ownCommunicator = false;  // PETSc's single-process communicator instead of the world
  bool initPhase = false;        // the next solve starts from a guess built from the physics
  bool parallelMesh = false;     // the mesh is distributed over processes
  std::int32_t processRank = 0;  // rank of this process in the domain's communicator
  double terminalCurrent = 0.0;  // A/cm2, of the last power balance
  double deltanAvg = 0.0;        // cm-3
  double terminalPower = 0.0;    // mW/cm2, of the last bulk power balance
  double ionTolerance = 0.0;
  double recombinationAvg = 0.0;  // cm-3 s-1
  double qfpSplitAvg = 0.0;       // V
  double qfpSplitMax = 0.0;       // V
  double anionTotal = 0.0;        // cm-3
  double cationTotal = 0.0;       // cm-3
  double anionTarget = 0.0;       // cm-3
  double cationTarget = 0.0;      // cm-3

  // Sums and lumped skin values of the last detailed power balance, read by the skin solver.
  // (detailed balance block: begin)
  // A/cm2, V, S, cm-3, ohm cm2, ohm, cm/s. A lumped quotient whose denominator vanishes at the
  // present point (J0 at a splitting of 0 V, Seff at no excess density, a resistivity at no
  // current, a sheet resistance at no conductance) is not defined there: it keeps the value of
  // the last point at which it was defined (0 on a fresh solver), never an infinity or a NaN.
  double recombinationCurrent = 0.0;          // A/cm2, volume plus end-node surface recombination
  double qfpElectronAtMaxConductivity = 0.0;  // V
  double qfpHoleAtMaxConductivity = 0.0;      // V
  double electronSheetConductance = 0.0;      // S
  double holeSheetConductance = 0.0;          // S
  double skinNieff = 0.0;                     // cm-3, of node 0
  double generationCurrent = 0.0;             // A/cm2
  double skinJ0 = 0.0;                        // A/cm2
  double bulkSideResistivity = 0.0;           // ohm cm2
  double contactSideResistivity = 0.0;        // ohm cm2
  double rsheetElectron = 0.0;                // ohm
  double rsheetHole = 0.0;                    // ohm
  double skinSeff = 0.0;                      // cm/s
  double skinElectronCurrent = 0.0;           // A/cm2, at edge 0
  double skinHoleCurrent = 0.0;               // A/cm2, at edge 0
  double skinTerminalCurrent = 0.0;           // A/cm2
  double skinRecombinationCurrent = 0.0;      // A/cm2, the one J0 is formed from
  double skinQFPsplit = 0.0;                  // V, the imposed splitting
  double majorityPotentialDrop = 0.0;         // V
  double bulkSideDrop = 0.0;                  // V
  double contactSideDrop = 0.0;               // V
  double lumpedNieff = 0.0;                   // cm-3
  double epsFELA = 0.0;                       // relative balance error
  std::int32_t skinPolarity = 0;              // 1 holes carry the lateral current, 0 electrons
  std::int32_t contactPolarityCode = 0;       // 0 electron contact, 1 hole contact, 3 non-contacted
  // (detailed balance block: end)

  double balanceError = 0.0;  // relative error of the last power balance
  MeshClass* mesh = nullptr;  // not owned
  // The solver's own context while a detailed solver is created; null for a bulk mesh.
  DetailedContext* detailedContext = nullptr;
  bool ionsSettled = false;
  bool transientStepFailed = false;
  bool poissonDiverged = false;
  // Set once a Krylov solve of this solver's Jacobian broke down: its later solves factorise the
  // Jacobian directly (kept through Recreate, the mesh stays the same).
  bool directLinearSolve = false;
  // The bulk solve from a neighbouring point converges on its absolute residual only once its
  // last Newton step has settled (see ConvergedAtThePoint).
  bool requireSettledStep = false;
  // The inputs of the last steady-state point, with the norm of the solution it left (a solution
  // put in place since, as a stored one, differs in it), and whether the next solve is at that
  // same point: only such a solve may end without a Newton step.
  struct SolvedInputs {
    bool known = false;
    double vintern = 0.0;            // V
    double totalGeneration = 0.0;    // A
    double generationProfile = 0.0;  // the per-node generation weighted by node index
    double majorityDrop = 0.0;       // V
    double solutionNorm = 0.0;
  };
  SolvedInputs solvedInputs;
  bool samePointAsSolved = false;
  // The inputs of the present point and the norm of the present solution.
  ErrorClass InputsNow(SolvedInputs& inputs) const;
  std::map<std::string, double> powerTerms;    // mW/cm2, "FELA"
  std::map<std::string, double> currentTerms;  // mA/cm2, "CLA"
  // The owners, in creation order for a bulk solver; a detailed solver makes its grids (private,
  // below) before its vectors.
  OwnedSNES snes;
  OwnedDM dm;  // bulk grid
  OwnedVec storedSolution;
  OwnedVec solution;
  OwnedVec localSolution;
  OwnedVec residual;
  OwnedMat jacobian;
  KSP ksp = nullptr;                    // of snes
  PC pc = nullptr;                      // of ksp
  SNESLineSearch lineSearch = nullptr;  // of snes
  MPI_Comm communicator = MPI_COMM_NULL;
  double startTime = 0.0;  // s, wall clock at the start of the operating point
  double endTime = 0.0;
  double solvedVintern = 0.0;  // V, voltage of `solution`
  OwnedVec neighbour;          // the previous point's solution while a point is solved from it
  // V, largest move of a quasi-Fermi level in one Newton step from a neighbouring point
  double quasiFermiStepLimit = 0.5;
  double storedVintern = 0.0;  // V, voltage of `storedSolution`
  bool hasStoredSolution = false;
  bool recreating = false;  // Destroy keeps the stored solution while set
  bool created = false;     // the PETSc objects exist

 private:
  // Releases the grid, vectors, matrix and nonlinear solver (not the stored solution); tolerates
  // a partly made set, so that a failed creation leaves nothing behind. Every object is released
  // even when another one's destroy fails; the failures are all reported.
  ErrorClass ReleaseObjects();
  // Takes the local vectors of the composite's members into the context.
  ErrorClass TakeCompositeLocals();
  // Hands them back to the sub-grids (before the grids go).
  ErrorClass RestoreCompositeLocals();
  // The records and the time-step bound of InitializeTransient and PrepareTimeStep.
  ErrorClass EvaluateTransientState(bool initializing);
  // Re-creates the detailed solver for the equation switches given (fixed ions cleared).
  ErrorClass RebuildModel(bool poissonOnly, bool ions, bool trapping, bool trapDynamics);
  // The body of FindSteadyStateIons, for the mobile species given.
  ErrorClass SearchSteadyStateIons(bool anions, bool cations);

  // Grids of the detailed model, in creation order; the context views them.
  OwnedDM composite_;
  OwnedDM qfpGrid_;
  OwnedDM psiGrid_;
  OwnedDM ionGrid_;
  OwnedDM trapGrid_;
  DetailedContext context_;
  bool localsTaken_ = false;  // the context holds the members' local vectors
  // The residual norms and linear iterations of the last transient solve, kept by PETSc in
  // these arrays (sized once, so that the pointers it holds stay valid for the solver's life).
  std::vector<PetscReal> residualHistory_;
  std::vector<PetscInt> linearIterationHistory_;
};
