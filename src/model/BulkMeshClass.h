#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Array2D.h"
#include "core/Array3D.h"
#include "core/SplineClass.h"
#include "device/DopingSettings.h"
#include "device/RecombinationSettings.h"
#include "device/TrappingSettings.h"
#include "model/BulkMeshBoundary.h"
#include "model/MeshClass.h"
#include "model/MultiscaleSkinTable.h"
#include "model/NodeState.h"
#include "settings/FeatureGeometry.h"

class SkinSolverClass;

// The mesh of the ohmic and quasi-neutral bulk models: a structured grid of one to three
// dimensions over the semiconductor bulk between the front and the rear surface, with one plane
// of boundary elements on each of its six sides. Skins are not meshed in depth: a skin is one
// node of its own thickness next to its surface, metal one node of zero width at the surface,
// and the features' properties live in the boundary elements.
//
// Axes (MeshClass): 'X' the depth from the rear surface (0) to the front, 'Y' from the west side
// (0) to the east, 'Z' from the south side (0) to the north. An axis that is not meshed has one
// node at 0 with faces at -0.5 and 0.5 and a control width of 1. Sides are numbered as the
// feature planes: 0 front, 1 rear, 2 east, 3 west, 4 north, 5 south.
//
// Ownership: the mesh owns every array and record here; the settings object, its feature
// records (which the boundary elements point into) and the domain's table of skin solvers are
// not owned.
class BulkMeshClass : public MeshClass {
 public:
  BulkMeshClass();
  ~BulkMeshClass() override;

  // Meshes the cell from the settings of the run and its feature arrays: side records, axes,
  // planes, per-node arrays, maps and surface combinations, ending with MeshClass::Create. In the
  // cloud-input preparation mode it stops once the node counts are known.
  ErrorClass CreateCell(SettingsClass& settingsObject) override;
  ErrorClass AssignPhysics() override;
  ErrorClass RemeshDepth() override;
  ErrorClass ExportGeometry(ResultsClass& results) override;
  ErrorClass ExportLateralGrid(ResultsClass& results) override;
  ErrorClass DestroyMesh() override;
  // The combination of the skins of the front and rear elements [iz][iy]; -1 when either has none.
  int GetSurfaceCombination(int iy, int iz) const override;
  // -1 in all four outputs for a combination that does not exist.
  void GetCombinationFeatures(int combination, int& frontSkin, int& rearSkin, int& frontSlot,
                              int& rearSlot) const override;
  ErrorClass SetBoundaryValue(int iy, int iz, double value, int selector) override;
  ErrorClass SetBoundaryValuePair(int iy, int iz, double frontValue, double rearValue, int selector) override;
  ErrorClass AccumulateBoundaryValue(int iy, int iz, double value, double weight, int mode,
                                     int side) override;
  // The skin depth of the front (side 0) or rear (side non-zero) element [iz][iy].
  double GetBoundaryValue(int iy, int iz, int side) const override;
  ErrorClass InitConductivityStore(int localCountX, int localCountY, int localCountZ) override;
  void StoreConductivities(int ix, int startX, int iy, int startY, int iz, int startZ) override;
  void RestoreConductivities(int ix, int startX, int iy, int startY, int iz, int startZ) override;
  void FreeConductivityStore() override;

  // Axis meshing and side records.
  //
  // Summarises the features of side 0 to 5 into `info`: skins and their largest depth, contacts,
  // metals, bareness and the multi-domain offset.
  ErrorClass InitSideInfo(int side, SideInfo& info);
  // Appends the bulk node positions and cell widths of axis 'X', 'Y' or 'Z' in ascending order:
  // every segment between consecutive feature edges is cut at its midpoint and each half meshed
  // from its edge, so cells are smallest at edges and at non-bare axis ends.
  ErrorClass MeshAxis(char axis, std::vector<double>& positions, std::vector<double>& widths) const;
  // The nearest feature edge beyond x along the axis (the axis end when none) and the cell width
  // allowed at it. Returns 0.
  int NextFeatureEdge(double x, char axis, double& next, double& width) const;
  // Whether a circular feature's extent along the axis contains x, with the smallest such
  // radius in `radius` (1e30 when none).
  bool FindCircleRadiusAt(double x, char axis, double& radius) const;
  // The skin, contact, metal and pad features covering point (u, v) of a side, -1 where none
  // does: (Y, Z) on the front and rear, (depth, Z) on east and west, (depth, Y) on north and
  // south. The last covering feature of each kind in array order wins.
  void FindFeatureAt(int side, double u, double v, int& skin, int& contact, int& metal, int& pad) const;

  // Weights every front and rear element so that each combination of skin, contact and pad
  // stands for the area it covers (areaWeight); run once the elements hold their features.
  void AssignAreaWeights();
  // Kinds of FeatureAreaOnMesh.
  static constexpr int kSkinKind = 0;
  static constexpr int kContactKind = 1;
  static constexpr int kPadKind = 2;
  // cm2, the area that the weighted front (0) or rear (1) elements of feature `index` of a kind
  // stand for.
  double FeatureAreaOnMesh(int side, int kind, int index) const;

  // The side record of plane code 0 to 5.
  SideInfo& Side(int plane);
  const SideInfo& Side(int plane) const;
  // A plane of `rows` rows of `elementsPerRow` elements with the element defaults.
  static Array2D<BoundaryElement> AllocateSidePlane(int elementsPerRow, int rows);

  // Surface combinations in order of discovery: the front and the rear skin feature of each.
  std::vector<int> combinationFrontSkin;
  std::vector<int> combinationRearSkin;
  // Per skin feature: its rank among the skins found on the front (rear), -1 when absent there.
  std::vector<int> frontSkinSlot;
  std::vector<int> rearSkinSlot;
  Array2D<std::int32_t> combinationIndex;  // [front skin][rear skin], -1 when the pair occurs nowhere
  SideInfo front;
  SideInfo rear;
  SideInfo east;
  SideInfo west;
  SideInfo north;
  SideInfo south;
  // The conductivity store of the bulk callbacks (S/cm and S/cm/V), over the solver's local grid.
  Array3D<double> storedElectronConductivity;
  Array3D<double> storedHoleConductivity;
  Array3D<double> storedElectronConductivityByQfpElectron;
  Array3D<double> storedElectronConductivityByQfpHole;
  Array3D<double> storedHoleConductivityByQfpElectron;
  Array3D<double> storedHoleConductivityByQfpHole;
  Array3D<std::uint8_t> nodeLinked;   // per node, linked to a master node; all 0
  Array3D<std::int32_t> masterNodeX;  // per node, its master's indices; each node is its own master
  Array3D<std::int32_t> masterNodeY;
  Array3D<std::int32_t> masterNodeZ;
  Array3D<double> cvSizeX;  // cm, per node, control-volume size along each axis
  Array3D<double> cvSizeY;
  Array3D<double> cvSizeZ;
  bool linkedNodesPresent = false;
  bool outerLayerTieOff = true;
  double nieffSquared = 0.0;       // cm-6, effective intrinsic density squared for the skin J0 values
  double largeConductance = 1e30;  // S/cm2, the coupling of a lumped skin element
  NodeState bulkNode;              // the one node state of the bulk, re-evaluated per node
  RecombinationSettings bulkRecombination;  // "Bulk.Electrical.Recombination"
  TrappingSettings bulkTrapping;            // "Bulk.Electrical.Trapping"
  DopingSettings bulkDoping;                // "Bulk.Electrical.BackgroundDoping"
  bool evaluationFlag = false;
  Array2D<double> lateralPowerMap;  // [iz][iy], power balance per lateral node
  double domainWeight = 0.0;        // area weight of this domain in multi-domain runs
  std::int32_t domainIndex = 0;     // selects the side offsets of the multi-domain settings
  SplineClass lambertTable;         // u over x = u exp(u), u from -1 up to 14
  bool lambertTableBuilt = false;
  std::vector<double> lambertX;
  std::vector<double> lambertU;
  std::int32_t lambertSamples = 1000;
  // cm-3, per SRH defect of bulkRecombination with a density profile: Nt at every depth node;
  // empty for the defects without one.
  std::vector<std::vector<double>> defectDensityProfiles;
  double minWidthY = 0.0;  // cm, smallest and largest cell widths of the lateral axes
  double minWidthZ = 0.0;
  double maxWidthY = 0.0;
  double maxWidthZ = 0.0;
  // Geometry of every feature that shapes the mesh: skins, contacts, with the finite-difference
  // metal model the metals and pads, then one north-plane rectangle per groove whose only edge
  // along the depth is the groove bottom.
  std::vector<FeatureGeometry> features;
  std::int32_t featureCount = 0;
  bool nMetalFound = false;
  bool pMetalFound = false;
  bool nPadFound = false;
  bool pPadFound = false;
  bool oppositeMetalPadContact = false;
  // Maps on the lateral nodes, [iz][iy]: metal sheet resistances, skin sheet resistances (ohm)
  // and skin J0 values (A/cm2); per metal or skin feature the index of its map (-1 none).
  std::vector<Array2D<double>> metalRsheetMaps;
  std::vector<Array2D<double>> skinRsheetMaps;
  std::vector<Array2D<double>> skinJ0Maps;
  std::vector<int> metalMapIndex;
  std::vector<int> skinRsheetMapIndex;
  std::vector<int> skinJ0MapIndex;
  std::int32_t currentY = 0;  // lateral node of the front or rear element being filled
  std::int32_t currentZ = 0;
  bool lifetimeInterpNearest = false;
  bool lambertTableNeeded = false;
  bool injectionDependentSurfaces = false;  // some element uses J0(V) or Seff(deltan)
  // Lifetime-file recombination, [iz][iy]: the single lifetime map and the two image maps (us),
  // the electron and hole lifetime maps (s) and the per-node lifetime curves.
  Array2D<double> lifetimeMap;
  Array2D<double> lifetimeImageMap1;
  Array2D<double> lifetimeImageMap2;
  Array2D<double> electronLifetimeMap;
  Array2D<double> holeLifetimeMap;
  std::vector<std::vector<SplineClass>> lifetimeCurves;
  // The domain's skin solvers of the multiscale model, filled by the meshing of the point.
  const MultiscaleSkinTable<SkinSolverClass*>* skinSolvers = nullptr;

  // Physics assignment and the bulk mesh services.
  //
  // Fills one boundary element from the features covering it (indices from FindFeatureAt, -1
  // none); `onMetalNode` is the hasMetalNode flag of the element's side. Front and rear elements
  // are filled with currentY and currentZ at their lateral node, where the maps are looked up.
  ErrorClass AssignContacts(BoundaryElement& element, bool onMetalNode, int skin, int contact, int metal,
                            int pad);
  // How element [row][column] of side 0 (front), 1 (rear) or 4 (north) is tied to a terminal:
  // the metal state on a side with a metal node, else the skin state; kNotContacted otherwise.
  int GetContactState(int column, int row, int side) const;
  // Per lateral node [iz][iy] of the lifetime-curve import: the injection levels (cm-3) and the
  // lifetimes (s) of its curve samples, one per image.
  std::vector<std::vector<std::vector<double>>> lifetimeCurveDensities;
  std::vector<std::vector<std::vector<double>>> lifetimeCurveLifetimes;
  bool edgeJ02SamePolarity = false;  // an edge J02 went to a skin of the bulk's own polarity
  bool frontRearElement = false;     // the element being filled lies on the front or the rear

 private:
  // Steps of CreateCell.
  void BuildFeatureList();
  ErrorClass SetMeshQuality();
  // Nodes of one axis: skin and metal nodes at the ends, the nodes of MeshAxis between them.
  ErrorClass BuildAxis(char axis);
  ErrorClass CheckAxisSums() const;
  void AllocateNodeArrays();
  ErrorClass BuildDefectProfiles();
  ErrorClass BuildFeatureMaps();
  void BuildSurfaceCombinations();
  // Parts of the physics assignment that CreateCell runs.
  ErrorClass ImportLifetimeFile();
  ErrorClass InterpolateMap(double pixelSize, int columns, int rows, const Array2D<double>& image,
                            Array2D<double>& map) const;
  static void CopyMap(int columns, int rows, const Array2D<double>& source, Array2D<double>& target);
  // Steps of AssignPhysics.
  ErrorClass AssignBulkNode(const std::string& materialName);
  ErrorClass ComputeBulkLifetime();
  ErrorClass AssignTwoImageLifetimes(double& sum);
  ErrorClass AssignSidePlanes();
  ErrorClass AddEdgeJ02(BoundaryElement& element, int iy, int iz, bool rearSide);
  ErrorClass CheckMetalsAndPads() const;
  ErrorClass BuildLambertTable();
  // Sets the bulk node to the excess density `excess` over equilibrium and evaluates its rates.
  void EvaluateAtExcess(double excess);
  ErrorClass ResampleLifetimeImages(int images, Array3D<double>& resampled, std::vector<double>& levels,
                                    bool& belowMinimum) const;
  // The per-node generation (and splitting) arrays at the present node counts, zeroed.
  void ResizeGenerationArrays();
};
