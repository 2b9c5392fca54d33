#pragma once

#include <array>

#include "electrical/StencilRecords.h"

class BulkMeshClass;
struct CarrierRow;
struct BoundaryElement;
class MeshClass;

// Finite-volume discretisation of one node of the ohmic and quasi-neutral bulk models on a
// BulkMeshClass. The ohmic model has one unknown per node (the potential); the quasi-neutral
// model two (the electron and hole quasi-Fermi potentials). One object is a workspace for one
// node at a time: the callers set the node indices and run the evaluation, the face currents,
// the sources and the assembly in this order.
//
// Sign convention: every face term is the current in the positive axis direction through that
// face; a node's residual is the sum over the axes of its upper-face term minus its lower-face
// term plus its source, so a converged residual says that the net current into the control
// volume plus generation less recombination is zero.
//
// Face order (flux, coupling, conductance[1..6]): X-, X+, Y-, Y+, Z-, Z+. Neighbour order
// (neighbours, the neighbour slots of the source derivatives and of the Jacobian rows):
// X+, X-, Y+, Y-, Z+, Z-, so the neighbour across face f is slot f ^ 1.
//
// The workspace owns nothing; the mesh is not owned.
class StencilClass {
 public:
  static constexpr int kFaceXMinus = 0;
  static constexpr int kFaceXPlus = 1;
  static constexpr int kFaceYMinus = 2;
  static constexpr int kFaceYPlus = 3;
  static constexpr int kFaceZMinus = 4;
  static constexpr int kFaceZPlus = 5;
  static constexpr int kFaceCount = 6;

  explicit StencilClass(BulkMeshClass* bulkMesh);
  // Keeps the mesh only when it is a bulk mesh; otherwise the mesh pointer is null.
  explicit StencilClass(MeshClass* anyMesh);
  StencilClass(const StencilClass&) = delete;
  StencilClass& operator=(const StencilClass&) = delete;

  // The neighbour slot across face `face`.
  static int NeighbourSlot(int face) { return face ^ 1; }
  // +1 for an upper face (X+, Y+, Z+), -1 for a lower one.
  static double FaceSign(int face) { return (face % 2) == 1 ? 1.0 : -1.0; }

  // Evaluates node (nodeX, nodeY, nodeZ) into a conductance record and a sample: its unknowns,
  // its full-cell conductances along the three axes and the skin-plane, groove and metal rules.
  // A failing carrier-statistics update is merged into the mesh status.
  void EvaluateNode(int nodeX, int nodeY, int nodeZ, NodeConductance& nodeConductance, NodeSample& sample);

  // Evaluates the existing neighbours (Z-, Z+, Y-, Y+, X-, X+) and then the node itself; the
  // electrostatic potential of a missing or skin-plane neighbour is mirrored from the centre.
  // Afterwards the mesh's node state holds the centre.
  void EvaluateStencil();
  // Currents through the six faces: to the neighbours, or through the contact of an outer face.
  void ComputeFluxTerms();
  // Current of outer face `face` through the contact of `element` (`metalSelector`: the side
  // carries a metal layer) into flux[face] and coupling[face].
  void ContactFlux(int face, bool metalSelector, const BoundaryElement* element);

  // Face conductance and face current between the centre (conductance[0], centre) and the
  // neighbour across `face` (conductance[face + 1], neighbours[face ^ 1]) into coupling[face]
  // and flux[face], with their derivatives when computeJacobian is set.
  void NeighbourFlux(int face);
  // Refreshes the rear and front skin-plane elements of column (iy, iz) from the lumped
  // parameters of their detailed skin solvers; errors go to the mesh status.
  void ApplySkinCoupling();
  // Row scaling, pinning of disconnected nodes and the NaN/Inf and timeout tests: fills the
  // residual pair and the Jacobian rows from flux, coupling and the source terms.
  void AssembleResidual();

  // Series conductance of two half cells weighted t (neighbour) and o (centre): 1/(t/gn + o/gc),
  // 0 when either is 0. `dNeighbour` and `dCentre` are derivatives of gn and gc by one unknown;
  // the result's derivative by that unknown goes to `derivative`.
  static double SeriesConductance(double t, double o, double gn, double gc, double dNeighbour,
                                  double dCentre, double& derivative);

  // Views of the local solution as the structured-grid arrays give them (not owned): the
  // qn-bulk (phiN, phiP) pairs at [2 ix], [iy][2 ix] and [iz][iy][2 ix]; the ohmic potentials.
  const double* solution1D = nullptr;
  const double* const* solution2D = nullptr;
  const double* const* const* solution3D = nullptr;
  const double* const* potential2D = nullptr;
  const double* const* const* potential3D = nullptr;
  std::array<NodeSample, 6> neighbours{};  // X+, X-, Y+, Y-, Z+, Z-
  NodeSample centre;
  std::array<FaceTerm, 6> flux{};  // A, face currents X-, X+, Y-, Y+, Z-, Z+
  double residualElectron = 0.0;   // scaled residual pair (the ohmic model uses the first)
  double residualHole = 0.0;
  int ix = 0;
  int iy = 0;
  int iz = 0;
  int localStartX = 0;
  int localStartY = 0;
  int localStartZ = 0;
  double dx = 0.0;  // cm, control widths of the node evaluated last
  double dy = 0.0;
  double dz = 0.0;
  double areaX = 0.0;  // cm2, face areas dy dz, dx dz, dx dy
  double areaY = 0.0;
  double areaZ = 0.0;
  bool onPlane = false;
  bool onMetalLayer = false;
  double source = 0.0;  // A, source of the electron row; the hole row uses its negative
  double dSourceByElectron = 0.0;
  std::array<double, 6> dSourceByNeighbourElectron{};  // X+, X-, Y+, Y-, Z+, Z-
  double dSourceByHole = 0.0;
  std::array<double, 6> dSourceByNeighbourHole{};
  std::array<double, 7> ohmicJacobian{};  // centre, X+, X-, Y+, Y-, Z+, Z-
  std::array<NodeConductance, 7> conductance{};  // centre, then X-, X+, Y-, Y+, Z-, Z+
  double surfaceRecombinationCurrent = 0.0;  // A
  double volumeRecombinationCurrent = 0.0;   // A
  double dSurfaceByElectron = 0.0;
  double dSurfaceByHole = 0.0;
  double dVolumeByElectron = 0.0;
  double dVolumeByHole = 0.0;
  bool computeJacobian = false;
  // By phiN of centre, X+, X-, Y+, Y-, Z+, Z-, then by phiP in the same order.
  std::array<double, 14> jacobianElectron{};
  std::array<double, 14> jacobianHole{};
  int model = 0;  // 0 ohmic, 1 quasi-neutral bulk
  BulkMeshClass* mesh = nullptr;
  double contactPotential = 0.0;  // V, 0 or the terminal voltage
  double terminalVoltage = 0.0;   // V, copy of the mesh's vintern
  std::array<FaceTerm, 6> coupling{};  // S, face conductances X-, X+, Y-, Y+, Z-, Z+
  bool onEdge = false;
  double totalRecombinationCurrent = 0.0;  // A
  double scaleElectron = 0.0;  // row scales of the last assembly (1/S)
  double scaleHole = 0.0;

 private:
  // One scaled row of `row`'s carrier with source sign `sourceSign`; false (and the row left
  // zero) when all its face conductances are exactly 0.
  bool AssembleRow(const CarrierRow& row, double sourceSign, bool scaleDerivative, double& residual,
                   std::array<double, 14>& jacobian, double& scale) const;
};
