#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "core/SplineClass.h"
#include "core/SplineTable2DClass.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/DetailedMeshClass.h"
#include "skin/SkinLumpedRecord.h"

class OpticalSolverClass;
class ResultsClass;
class SettingsClass;

// The detailed simulation of one skin layer: the one-dimensional mesh of the skin (this object
// is that mesh) extended by its own detailed electrical solver, for the skin solution types of a
// "semiconductor skin" device (single point, splitting sweep, skin QE curve, and their results)
// and for the skins that the multiscale model couples into the quasi-neutral bulk.
//
// A solve is driven through three boundary values of the mesh: the internal voltage carries the
// quasi-Fermi-level splitting imposed at the skin's bulk-side end, the majority drop the
// majority-carrier potential drop across the skin, and the terminal current density. The cell
// area is 1 cm2, so that the solver's currents are current densities.
//
// Life cycle: constructed -> Create (meshed, physics assigned, solver made) -> solves ->
// Destroy -> destructed; Create on a created solver and Destroy on one not created are internal
// errors, and a failed Create leaves nothing allocated.
//
// Ownership: the skin solver owns its electrical solver (while created), its records, tables and
// splines; the optics and the settings it is told about belong to the domain.
class SkinSolverClass : public DetailedMeshClass {
 public:
  // Codes of `couplingMode` (those of the skin feature's multiscale model).
  static constexpr std::int32_t kSinglePointCoupling = 0;
  static constexpr std::int32_t kInjectionDependentCoupling = 1;
  static constexpr std::int32_t kFullCoupling = 3;
  // The physical range of the QFPsplit of a silicon bulk: below 0.1 V the lumped J0 of one point
  // (Jrec / (exp(a / Vt) - 1)) is its low-injection value already, above 1 V no silicon cell
  // operates. A Newton iterate outside is answered at the range's end with zero slope, so that a
  // wild iterate costs no detailed solves beyond the range.
  static constexpr double kMinCouplingSplit = 0.1;  // V
  static constexpr double kMaxCouplingSplit = 1.0;  // V
  // Detailed solves one query may add to the coupling grids or tables; a query needing more ends
  // with an error instead of a long run of detailed solves inside one residual evaluation.
  static constexpr int kMaxSolvesPerQuery = 100;

  SkinSolverClass();
  ~SkinSolverClass() override;

  // --- Life cycle ----------------------------------------------------------------------------
  // Meshes the skin of the zero-based skin feature with its contact and metal feature (-1 none),
  // assigns its physics and creates its solver (only the mesh in the cloud-input preparation).
  // Before the call the owner sets `verbose`, `solverRank`, `solverCommunicatorFlag` and
  // `solverParallelMesh`.
  ErrorClass Create(SettingsClass& settingsObject, int iSkin, int iContact, int iMetal);
  // Releases the solver and the mesh arrays.
  ErrorClass Destroy();

  // --- Solving a skin --------------------------------------------------------------------------
  // One detailed solve at `qfpSplit`, `majorityDrop` + `extraDrop` and `jTerm`, retried once from
  // a fresh guess on a failure or a balance error above 0.005; sets `jTerm` to the solved value.
  ErrorClass SolveOnce();
  // The function of the drop search: `x` the majority drop (V), `skin` this object; returns the
  // solved terminal current density (A/cm2).
  static double SkinTerminalCurrentResidual(double x, void* skin, ErrorClass& status);
  // Drives the skin to the terminal current density `target` (A/cm2) by its majority drop.
  ErrorClass SolveAtTerminalCurrent(double target);
  // One solve for the coupling tables, with the lumped values and the collection efficiency.
  ErrorClass SolveCouplingPoint();

  // --- Skin solution types ---------------------------------------------------------------------
  // Runs the configured skin solution type on the embedded skin solver of a skin device.
  ErrorClass Simulate();
  ErrorClass SweepQFPsplit();
  ErrorClass SimulateQECurve();
  // The collection efficiency of a coupled skin in the single-point mode, before a bulk solve.
  ErrorClass UpdateCollectionEfficiency();
  // The entries of the skin solution type into the sweep point's record (warnings only).
  ErrorClass CollectResults(ResultsClass& results);

  // --- Multiscale coupling ---------------------------------------------------------------------
  // Brings the lumped parameters below to the state of a bulk column: `splitting` the
  // quasi-Fermi-level splitting (V) of the first bulk node below the skin, the
  // majority-carrier quasi-Fermi-potential drop `drop` (V) from the skin node to that bulk node,
  // `contactDrop` the drop (V) from the contact potential to the skin node's majority
  // quasi-Fermi potential (0 without a contact). On failure the fields are not to be used.
  // Virtual so that the bulk coupling can be tested against known lumped parameters.
  virtual ErrorClass GetLumpedParameters(double splitting, double drop, double contactDrop);
  // The flux terms' evaluation of the coupling tables: nothing to do in any configurable mode.
  ErrorClass EvaluateCouplingTables(double splitting, double drop);
  // One detailed solve at `qfpSplit`, appended to the injection-dependent grid.
  ErrorClass AddCouplingPoint();
  // The building blocks of the full coupling; `position` +1 appends the row, -1 puts it first.
  ErrorClass AddQFPRow(int position);
  ErrorClass ExtendFullCoupling(double splitting, double drop, double contactDrop);
  ErrorClass EvaluateFullCoupling(double splitting, double drop, double contactDrop);

  // The lumped record of the solver's last solve.
  SkinLumpedRecord LastRecord() const;
  // The stencil half-width (V) of a point of vertical resistivity `rho` (ohm cm2).
  double StencilHalfWidth(double rho) const;

  std::unique_ptr<ElectricalSolverClass> solver;  // valid only while created
  bool created = false;
  bool listedForOptics = false;  // handed to the optics by the meshing; never read here
  bool verbose = false;
  std::int32_t solverRank = 0;
  std::int32_t skinIndex = 0;  // zero-based feature indices; -1 none
  std::int32_t contactIndex = -1;
  std::int32_t metalIndex = -1;
  bool solverCommunicatorFlag = false;
  bool solverParallelMesh = false;
  std::int32_t couplingMode = kSinglePointCoupling;
  OpticalSolverClass* generationOptics = nullptr;  // not owned
  OpticalSolverClass* qeOptics = nullptr;          // not owned

  // Operating point of the skin.
  double qfpSplit = 0.0;      // V, imposed at the bulk-side end
  double jTerm = 0.0;         // A/cm2, target of a search, afterwards the solved value
  double majorityDrop = 0.0;  // V, the variable of the searches and of the coupling stencils
  double extraDrop = 0.0;     // V, between the metal and the skin's outer end (full coupling)

  // Lumped parameters for the coupling into the quasi-neutral bulk.
  std::int32_t contactPolarity = 0;  // 1: the skin's contact collects electrons; 0: holes
  // The carrier the contact collects is the minority carrier at the skin's inner end (a skin that
  // holds a junction and a share of the base beyond it): it crosses that share by diffusion.
  bool minorityInnerEnd = false;
  bool derivativesWanted = false;      // set by the caller: the conductance derivatives are needed
  double j0 = 0.0;                     // A/cm2, saturation current density
  double collectionEfficiency = 0.0;   // 0 to 1
  double rhoContact = 0.0;             // ohm cm2, the contact feature's resistivity included
  double rSheetElectron = 0.0;         // ohm
  double rSheetHole = 0.0;             // ohm
  double addSheetConductance = 0.0;    // S, 1 / AddRsheet when enabled, else 0
  bool noAddSheet = true;              // no additional sheet resistance is enabled
  double conductance = 0.0;            // S/cm2, vertical, 1 / rhoTotal, at most 1e21
  double dConductanceDQfpSplit = 0.0;  // S/cm2/V, by the splitting
  double dConductanceDDrop = 0.0;      // S/cm2/V, by the majority drop
  double dRhoDQfpSplit = 0.0;          // ohm cm2/V
  double dRhoDDrop = 0.0;              // ohm cm2/V
  double dJ0DQfpSplit = 0.0;           // A/cm2/V, of j0 by the splitting
  double dJ0DDrop = 0.0;               // A/cm2/V, of j0 by the majority drop (full coupling)
  double dCeDQfpSplit = 0.0;           // 1/V, of the collection efficiency by the splitting
  double dCeDDrop = 0.0;               // 1/V, of the collection efficiency by the drop (full coupling)
  // Values of the last coupling point that the bulk carries along in its front elements, in
  // this order.
  double jElectron = 0.0;      // A/cm2
  double jHole = 0.0;          // A/cm2
  double rhoTotal = 0.0;       // ohm cm2
  double deltaVSkin = 0.0;     // V, drop across the skin
  double deltaVContact = 0.0;  // V, drop across the contact

  // Steps of the coupling grids and stencils: the splitting step is qfpStepBase / stencilDivisor,
  // the drop half-width min(max(minHalfWidth, halfWidthFactor rho), halfWidthCap) / stencilDivisor.
  double halfWidthFactor = 0.001;  // A/cm2
  double qfpStepBase = 0.01;       // V
  double minHalfWidth = 0.0001;    // V
  // 10 mV, well below the thermal voltage, so that a three-point stencil still resolves the
  // exponential current-voltage dependence of a barrier contact.
  double halfWidthCap = 0.01;  // V
  // The coupling quality (Solver.Electrical.MultiScaleQuality, set by Create within 0.5 to 10):
  // a higher quality refines the grids and stencils; 1 gives the base steps.
  double stencilDivisor = 1.0;

  // Working values of the solution types.
  double jRecDark = 0.0;                        // A/cm2, recombination of the last solve without generation
  double jGen = 0.0;                            // A/cm2, generation saved before a solve without generation
  double jRec = 0.0;                            // A/cm2, of the single point
  double skinResistivity = 0.0;                 // ohm cm2, of the single point
  double j0Skin = 0.0;                          // A/cm2, of the single point
  std::vector<double> ceValues;                 // collection efficiencies (QE curve, coupling grids)
  std::vector<double> qeWavelengths;            // nm, of the skin QE curve
  std::vector<SkinLumpedRecord> lumpedRecords;  // one per point of a splitting sweep, in solving order
  std::vector<double> qfpGrid;                  // V, splittings of the sweep and of the coupling grids
  // Per grid point of the injection-dependent coupling.
  std::vector<double> gridConductance;
  std::vector<double> gridJ0;
  std::vector<double> gridRhoContact;
  std::vector<double> gridRSheetElectron;
  std::vector<double> gridRSheetHole;
  // The quasi-neutral width of the skin's share of the base (cm), where the skin's inner end is of
  // the base's type: the grid point's junction voltage sets it.
  std::vector<double> gridBaseShare;

  // One point of a splitting sweep's series.
  struct SweepPoint {
    double majorityDrop = 0.0;          // V
    double deltaVSkin = 0.0;            // V
    double j0 = 0.0;                    // A/cm2
    double collectionEfficiency = 0.0;  // fraction
    double rhoSkin = 0.0;               // ohm cm2
    double jElectron = 0.0;             // A/cm2
    double jHole = 0.0;                 // A/cm2
    double jRec = 0.0;                  // A/cm2
  };
  std::vector<std::vector<SweepPoint>> sweepSeries;  // per entry of qfpGrid

  // Full-coupling tables and injection-dependent splines.
  SplineTable2DClass j0Table;
  SplineTable2DClass ceTable;
  SplineTable2DClass skinDropTable;
  SplineTable2DClass skinRhoTable;
  SplineTable2DClass contactRhoTable;
  SplineTable2DClass rSheetElectronTable;
  SplineTable2DClass rSheetHoleTable;
  SplineTable2DClass contactDropTable;
  SplineTable2DClass totalRhoTable;
  SplineClass conductanceSpline;
  SplineClass j0Spline;
  SplineClass ceSpline;
  SplineClass contactRhoSpline;
  SplineClass rSheetElectronSpline;
  SplineClass rSheetHoleSpline;
  SplineClass baseShareSpline;
  std::vector<double> savedGeneration;  // A/cm2 per node, kept across a solve without generation
  // The last coupling solve without generation and the solve under generation before it, with
  // their voltages: each chain starts from its own previous solution (SolveCouplingPoint).
  // Released with the solver.
  OwnedVec darkStart;
  OwnedVec litStart;
  double darkStartVintern = 0.0;  // V
  double litStartVintern = 0.0;   // V
  // Detailed solves of the present full-coupling query, against kMaxSolvesPerQuery.
  int solvesThisQuery = 0;
  // The lumped record of the last coupling point's solve under the operating generation (the
  // solver's own record is that of the solve without generation, when there is one).
  SkinLumpedRecord couplingRecord;

 protected:
  // One run of the electrical solver at the boundary values on the mesh. Virtual so that the
  // retry and warning rules of SolveOnce can be tested against scripted outcomes.
  virtual ErrorClass RunSolver();

 private:
  // The coupling modes of GetLumpedParameters.
  ErrorClass LumpedSinglePoint(double splitting);
  ErrorClass LumpedInjectionDependent(double splitting, double drop);
  // Extends the injection-dependent grid from its end `end` by steps `step` to cover `target`.
  ErrorClass ExtendCouplingGrid(double end, double step, double target);
  ErrorClass BuildCouplingSplines();
  // The factor of the resting conductance for a minority-carrier path at majority drop `drop`,
  // and its derivative by the drop.
  void MinorityPathFactor(double drop, double& factor, double& byD) const;
  // The quasi-neutral width (cm) of the skin's share of the base in the last solve: each node of
  // the base's type counts with its majority density over its net doping, at most 1.
  double BaseShareWidth() const;
  // The factor of the grid's resting conductance at splitting a for the share of the base at
  // majority drop `drop`, whose width follows the junction at a + D (electrons) or a - D (holes)
  // instead of a, and its derivatives by a and by the drop.
  void ShareAtJunction(double a, bool clamped, double drop, double& factor, double& byA, double& byD) const;
  double ThermalVoltage() const;
  // Replaces the conductance of the coupling point just solved by the differential one,
  // dJ / d(dVskin), from a second solve one stencil half-width further in majority drop.
  ErrorClass ProbeVerticalConductance();
  // The full-coupling mode: the query's splitting held to the physical range, the tables opened
  // or extended around it, then evaluated.
  ErrorClass LumpedFullCoupling(double splitting, double drop, double contactDrop);
  // One detailed solve of the full coupling, counted against kMaxSolvesPerQuery.
  ErrorClass FullCouplingSolve();
  // Inserts the point just solved into row `row` of every table (`totalDrop` its total drop).
  ErrorClass InsertFullCouplingPoint(int row, double totalDrop);
  // The x of a point in contactDropTable, C = dVcont (1 + rhoF / rhoContact).
  double ContactAbscissa(double contactDrop, double contactRho) const;
  // Extends row `row` of the tables downwards (`down`) or upwards until it covers the query;
  // `added` is set when a point was added.
  ErrorClass ExtendFullCouplingRow(int row, bool down, double drop, double contactDrop, bool& added);
  // The contact feature's ohmic resistivity (ohm cm2), 0 without one.
  double ContactOhmicResistivity() const;
  bool HasContactFeature() const { return contactIndex >= 0; }
  // The skin feature's name, for messages.
  std::string SkinName() const;
  // The splines' answer at `splitting` and majority drop `drop`; `clamped` when the query lay
  // outside the physical range.
  void EvaluateCouplingSplines(double splitting, bool clamped, double drop);

  // The single point: solve at Solver.Skin.Jterm, then without generation.
  ErrorClass SimulateSinglePoint();
  // One point of the sweep's series and lumped records, its collection efficiency `ce`.
  void RecordSweepPoint(std::size_t series, double ce);
  // The pass without generation of the sweep (collection efficiencies and dark J0).
  ErrorClass SweepCollectionEfficiency(double jgenTotal);
  // Sets the initialisation flag from Solver.Electrical.InitPrevious.
  void NextStartFromSetting();
  // Copies the solver's solution and its voltage into `into` (made on first use), and puts a
  // kept one back as the start of the next solve.
  ErrorClass KeepSolution(OwnedVec& into, double& keptVintern);
  ErrorClass StartFrom(const OwnedVec& kept, double keptVintern);
  // The generation of the mesh into `savedGeneration`, and back.
  void SaveGeneration();
  void RestoreGeneration(double total);
};
