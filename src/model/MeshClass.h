#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Array2D.h"
#include "core/Array3D.h"
#include "core/ErrorClass.h"
#include "model/MeshNodeLimit.h"
#include "model/MultiscaleSkinTable.h"

class ResultsClass;
class SettingsClass;
struct DopingSettings;
struct ProfileInput;
struct _p_SNES;  // PETSc's nonlinear solver object; SNES is a pointer to it

// The polymorphic base of the two meshes: BulkMeshClass (the one- to three-dimensional grid of
// the ohmic and quasi-neutral bulk models) and DetailedMeshClass (the one-dimensional column of
// the detailed drift-diffusion model, of a whole cell or of one skin). It holds what the
// electrical solver, the optics, the skin solver and the result collection need without knowing
// which mesh they work on: the axes and their node geometry, the per-node generation, the skin
// bookkeeping of the front and rear sides, the operating point, the equation switches and the
// continuation parameters.
//
// Axes: X is the depth (0 at the rear surface of a cell, at the inner end of a skin), Y the
// Domain.Wx direction, Z the Domain.Wy direction; lengths in cm. Per-node arrays are indexed
// [iz][iy][ix] with the depth index fastest (allocated with X as the inner, Y as the middle and
// Z as the outer count), lateral arrays [iz][iy].
//
// Life cycle: construction, one concrete creation (CreateCell, CreateDetailedCell or
// CreateDetailedSkin, each ending with Create), AssignPhysics, solves, exports, DestroyMesh
// (ending with Destroy), deletion. `created` is the only lifecycle state of the base.
//
// Ownership: the mesh owns its arrays and records; it never owns the settings object, the
// solver working on it or the PETSc handle it keeps for the callbacks.
class MeshClass {
 public:
  // Codes of `meshKind`.
  static constexpr std::int32_t kBulkCell = 0;
  static constexpr std::int32_t kDetailedSkin = 1;
  static constexpr std::int32_t kDetailedCell = 2;
  // Codes of `electricalModel`.
  static constexpr std::int32_t kOhmicModel = 0;
  static constexpr std::int32_t kQuasiNeutralModel = 1;
  static constexpr std::int32_t kDetailedModel = 2;
  // Order of `axisMeshed` and `sideFlags`.
  static constexpr std::size_t kAxisX = 0;
  static constexpr std::size_t kAxisY = 1;
  static constexpr std::size_t kAxisZ = 2;
  static constexpr std::size_t kFrontSkinNode = 0;
  static constexpr std::size_t kRearSkinNode = 1;
  static constexpr std::size_t kFrontMetalNode = 2;
  static constexpr std::size_t kRearMetalNode = 3;

  MeshClass() = default;
  MeshClass(const MeshClass&) = delete;
  MeshClass& operator=(const MeshClass&) = delete;

  // The twenty operations of every mesh, in this order. The base gives each a harmless default,
  // an internal-fault error or no body (pure), so that any caller may call any operation.
  //
  // A detailed skin of the skin feature, with its contact and metal feature (-1 none). Base: empty.
  virtual ErrorClass CreateDetailedSkin(SettingsClass& settingsObject, int skinIndex, int contactIndex,
                                        int metalIndex);
  // The bulk cell of the run. Base: empty.
  virtual ErrorClass CreateCell(SettingsClass& settingsObject);
  // A one-dimensional detailed cell. Base: "internal: creating detailed cell on BulkMesh".
  virtual ErrorClass CreateDetailedCell(SettingsClass& settingsObject);
  // The top boundary of a detailed skin. Base: "internal: using SetTopBoundary on BulkMesh".
  virtual ErrorClass SetTopBoundary(int boundaryType, int model);
  virtual ErrorClass AssignPhysics() = 0;
  virtual ErrorClass RemeshDepth();  // base: empty
  virtual ErrorClass ExportGeometry(ResultsClass& results) = 0;
  virtual ErrorClass ExportLateralGrid(ResultsClass& results);  // base: empty
  virtual ErrorClass DestroyMesh() = 0;
  // Deleting a mesh through this interface runs the derived destructor first.
  virtual ~MeshClass() = default;
  // The surface combination of lateral node (iy, iz). Base: 0.
  virtual int GetSurfaceCombination(int iy, int iz) const;
  // The front and rear skin features of a combination and their slots among the skins present
  // on each side.
  virtual void GetCombinationFeatures(int combination, int& frontSkin, int& rearSkin, int& frontSlot,
                                      int& rearSlot) const = 0;
  // Optical values of the front and rear elements of lateral node (iy, iz). Base: empty.
  virtual ErrorClass SetBoundaryValue(int iy, int iz, double value, int selector);
  virtual ErrorClass SetBoundaryValuePair(int iy, int iz, double frontValue, double rearValue, int selector);
  virtual ErrorClass AccumulateBoundaryValue(int iy, int iz, double value, double weight, int mode, int side);
  virtual double GetBoundaryValue(int iy, int iz, int side) const;  // base: 0.0
  // The per-node conductivity store of the bulk callbacks, over the solver's local grid.
  // Base: "internal: storing conductivities not supported by detailed mesh type".
  virtual ErrorClass InitConductivityStore(int localCountX, int localCountY, int localCountZ);
  virtual void StoreConductivities(int ix, int startX, int iy, int startY, int iz,
                                   int startZ);  // base: nothing
  virtual void RestoreConductivities(int ix, int startX, int iy, int startY, int iz, int startZ);
  virtual void FreeConductivityStore();  // base: nothing

  // Shared parts of every mesh.
  //
  // The second half of every concrete creation: the per-node generation (and, with
  // luminescence, splitting) arrays of nz x ny x nx zeros, `transient` cleared, `created` set
  // and Solver.Timeout copied. A mesh already created gets "internal: trying to create already
  // created MeshClass" and keeps its arrays.
  ErrorClass Create();
  // The last step of every DestroyMesh: releases the per-node generation and splitting arrays
  // and clears `created` and the equation switches. A mesh not created gets "internal: trying
  // to destroy non-created MeshClass" and keeps everything.
  ErrorClass Destroy();
  // Multiplies the generation of every node and the total generation by `factor`.
  ErrorClass ScaleGeneration(double factor);

  // Places the nodes of one interval of an axis: fine cells at `start`, growing by `inflation`
  // towards `end` up to `maxWidth` (node distance), and appends their positions and widths in
  // ascending coordinate order, whichever end `start` is. One cell up to 1.33 firstWidth, two up
  // to 2.5, three (the first of firstWidth, two equal ones) up to 3.66, each threshold with
  // `tolerance` added; longer intervals get growing cells whose last two share the remainder.
  ErrorClass MeshSegmentAxis(double start, double end, double firstWidth, double maxWidth,
                             std::vector<double>& positions, std::vector<double>& widths) const;
  // The nodes MeshSegmentAxis places on an interval of `length` (cm) with these widths and the
  // mesh's inflation, estimated from above without placing them (+inf for an infinite length; 0
  // for widths MeshSegmentAxis refuses itself).
  double SegmentNodeEstimate(double length, double firstWidth, double maxWidth) const;
  // Refuses `count` nodes beyond `nodeLimit`: what + " would need " + count + " nodes and about " +
  // the memory + " of memory, more than " + the limit + "; " + remedy.
  ErrorClass CheckNodeCount(double count, const std::string& what, const std::string& remedy) const;
  // The mesh and the settings that size it, for a report of exhausted memory: "the mesh of 268,224
  // nodes (16 x 129 x 130, from Domain.Wz = 150 um, Domain.Wx = 1e+06 um and Domain.Wy = 1e+06 um
  // with Bulk.Mesh.Quality 'coarse')".
  std::string SizeDescription() const;
  // Refuses user tables (types XY and file) with a negative Y value among the first |X| ones:
  // "negative values detected in user-provided data for " + name.
  static ErrorClass ValidateProfileData(const ProfileInput& profile, const std::string& name);
  // Fills NA and ND of a doping record given as a resistivity (with its doping type) for the
  // material `materialName`: the majority dopant density whose equilibrium resistivity is the
  // record's, the minority dopant at 1 cm-3. Searches log10 of the density from 16 within 1 to 22.
  ErrorClass DopingFromResistivity(DopingSettings& doping, const std::string& materialName) const;
  // The root finder's function of DopingFromResistivity: log10 of the resistivity (ohm cm) of
  // the NodeState `node` doped at 10^logDoping cm-3.
  static double ResistivityAtLogDoping(double logDoping, void* node, ErrorClass& searchStatus);

  // Status record of the mesh: the PETSc callbacks add their errors and warnings here.
  ErrorClass status;
  // Axes.
  std::int32_t dimension = 0;  // 1, 2 or 3
  std::int32_t nx = 0;         // node counts; 1 for an axis the dimension does not use
  std::int32_t ny = 0;
  std::int32_t nz = 0;
  std::int32_t nodeCount = 0;  // nx ny nz
  double wx = 0.0;             // cm, extents; 1.0 for an axis the dimension does not use
  double wy = 0.0;
  double wz = 0.0;
  double innerWx = 0.0;  // cm, extents less the skin depths at both ends of the axis
  double innerWy = 0.0;
  double innerWz = 0.0;
  bool lateralFeatures = false;  // a lateral side has a skin node
  double balanceArea = 0.0;      // cm2, lateral area the bulk power balance normalises to
  double tolerance = 1e-8;       // cm, length tolerance of the meshing
  // Largest mesh the creations accept; each creation sets it for its model and dimension.
  MeshNodeLimit nodeLimit = MeshNodeLimit::OfProcess(kQuasiNeutralModel, 3);
  // Meshing parameters: the growth factor of neighbouring cells ((f - 1) 0.5 + 1 of the quality
  // preset's f), the first cell at a surface or layer boundary, the largest cell, and the least
  // number of cells over a layer or between feature edges.
  double inflation = 0.0;
  double firstCellWidth = 0.0;  // cm
  double maxCellWidth = 0.0;    // cm
  std::int32_t minCellsPerLayer = 0;
  SettingsClass* settings = nullptr;  // the run's settings, not owned
  double bulkLifetimeAt1e15 = 0.0;    // s, bulk lifetime at an excess density of 1e15 cm-3
  // Node and face coordinates (cm); face i lies before node i, the last face at the far end.
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> z;
  std::vector<double> xFace;
  std::vector<double> yFace;
  std::vector<double> zFace;
  // Cell width of every node as placed by the axis segmentation (cm).
  std::vector<double> cellWidthX;
  std::vector<double> cellWidthY;
  std::vector<double> cellWidthZ;
  // Control-volume width of every node (cm): half the distance to the previous node plus half
  // the distance to the next, the node's own width standing in for a missing neighbour.
  std::vector<double> controlWidthX;
  std::vector<double> controlWidthY;
  std::vector<double> controlWidthZ;
  Array3D<double> nodeVolume;        // cm3 (cm of depth per lateral cm2 in one dimension), [iz][iy][ix]
  Array2D<double> columnArea;        // cm2, [iz][iy]; a single 1.0 on a one-dimensional mesh
  std::array<bool, 3> axisMeshed{};  // X, Y, Z resolved
  std::int32_t electricalModel = kOhmicModel;  // codes above
  // Operating point.
  double vintern = 0.0;                   // V, internal voltage, written before each solve
  double cellArea = 1.0;                  // cm2, the domain's cell area, copied before each solve
  double majorityDrop = 0.0;              // V, majority-carrier drop imposed on a skin
  double jtermImposed = 0.0;              // A/cm2, terminal current of a current-controlled transient
  double floatingContactPotential = 0.0;  // V, contact potential of a current-controlled transient
  double previousVintern = 0.0;           // V, voltage of the last evaluated solution
  bool currentControlled = false;         // the transient is driven by a terminal current
  bool trapDynamics = false;              // the trap occupation is an unknown (detailed model)
  // Generation, written by the optics: per node (bulk: A per cell; detailed: A/cm2 per node).
  Array3D<double> generation;
  double totalGeneration = 0.0;
  Array3D<double> splittingMap;  // V, quasi-Fermi-level splitting per node, with luminescence only
  // Skins present on the rear and front sides and their combinations over the lateral columns.
  std::int32_t rearSkinCount = 1;
  std::int32_t combinationCount = 1;
  std::int32_t frontSkinCount = 1;
  std::vector<int> rearSkins;  // skin feature indices in order of first appearance
  std::vector<int> frontSkins;
  std::vector<double> frontSkinArea;      // area fraction per skin feature on the front
  std::vector<double> rearSkinArea;       // on the rear
  std::vector<double> contactedSkinArea;  // the part of it that carries a contact
  Array2D<double> combinationArea;        // [front skin][rear skin], area fraction
  // Front skin node, rear skin node, front metal node, rear metal node (order above).
  std::array<bool, 4> sideFlags{};
  bool nodeDependentPhysics = false;  // the bulk node state is evaluated per node
  _p_SNES* snes = nullptr;            // the SNES solving this mesh, for the callbacks; not owned
  // Continuation of the nonlinear solve.
  std::int32_t snesIteration = -1;
  // Set while the line search of a bulk solve evaluates a trial point (between its pre-check and
  // the next Jacobian): a trial where the carrier statistics have no solution is a step too long.
  bool lineSearchTrial = false;
  std::int32_t continuationStep = -1;
  std::int32_t continuationSteps = 8;
  std::int32_t continuationIterations = 1;
  double continuationLimit = 500.0;  // contact values above it ramp during continuation
  double continuationLambda = 1.0;   // 0 to 1; 1 outside continuation
  double continuationFloor = 5e-13;  // lower end of the ramp of small terms
  bool continuation = false;
  bool rampIonCharge = false;
  bool contacted = false;             // the mesh carries a contact
  std::int32_t meshKind = kBulkCell;  // codes above
  // Equation switches.
  bool ionTransport = false;
  bool frozenIons = false;
  bool trapping = false;
  bool transient = false;
  bool poissonOnly = false;
  bool steadyStateSemiconductor = false;
  bool steadyStateTraps = false;
  // Which (skin, contact, metal) combinations of a detailed skin occur on the bulk mesh.
  MultiscaleSkinTable<std::uint8_t> skinSolverTable;
  // Transient steps.
  double timeStep = 0.0;     // s
  double maxTimeStep = 0.0;  // s
  double theta = 0.0;        // weight of the new time level
  bool created = false;      // Create has run and Destroy has not
  bool reducedDamping = false;
  double referenceSplitting = 0.0;  // V, of the bulk's reference node state
  double solveStartTime = 0.0;      // s, wall-clock start of the operating point
  double timeout = 0.0;             // s, copy of Solver.Timeout; 0 or less: no limit
};
