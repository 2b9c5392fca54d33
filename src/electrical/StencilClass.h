#pragma once

#include <array>
#include <cstddef>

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
  // Layout of BoundaryElement::couplingDerivatives of a skin simulated in detail: the hole
  // coupling (A) first, then the electron coupling (B), each by phiN and phiP of the skin node
  // and then by phiN and phiP of the first bulk node below it (S/cm2/V).
  static constexpr std::size_t kCouplingHoleBySkinElectron = 0;
  static constexpr std::size_t kCouplingHoleBySkinHole = 1;
  static constexpr std::size_t kCouplingHoleByBulkElectron = 2;
  static constexpr std::size_t kCouplingHoleByBulkHole = 3;
  static constexpr std::size_t kCouplingElectronBySkinElectron = 4;
  static constexpr std::size_t kCouplingElectronBySkinHole = 5;
  static constexpr std::size_t kCouplingElectronByBulkElectron = 6;
  static constexpr std::size_t kCouplingElectronByBulkHole = 7;
  // Layout of BoundaryElement::j0Derivatives and ceDerivatives.
  static constexpr std::size_t kJ0BySkinElectron = 0;
  static constexpr std::size_t kJ0BySkinHole = 1;
  static constexpr std::size_t kJ0ByBulkElectron = 2;
  static constexpr std::size_t kJ0ByBulkHole = 3;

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
  // carries a metal layer) into flux[face] and coupling[face]. A skin contact refreshes the
  // element's contactResistivity.
  void ContactFlux(int face, bool metalSelector, BoundaryElement* element);
  // Generation, the surface terms of skin nodes, the terms of non-ideal skins on the bulk node
  // below them and the volume recombination of interior nodes, into `source` and its
  // derivatives (nothing in the ohmic model). Needs the node state at the centre, as
  // EvaluateStencil leaves it.
  void ComputeSourceTerms();
  // Copies the unknowns of node (ix, iy, iz) from the solution view into the mesh's node state;
  // a node inside a groove gets zero quasi-Fermi potentials.
  void LoadNodeSolution();

  // Modes of ContactConductance: the metal-to-skin face, the skin-to-bulk face, an outer face.
  static constexpr int kMetalMode = 0;
  static constexpr int kPlaneMode = 1;
  static constexpr int kContactMode = 2;
  // The conductance of the contact of `element` for its contacted carrier (holes for a p-type
  // skin, else electrons) with `otherConductance` the X conductance of the other node of the face
  // (1e30 in contact mode), face area `area` and the majority quasi-Fermi potentials `outer`,
  // `inner` of the two sides (hole potentials of a p-type skin, negated electron potentials
  // otherwise). Returns false when the element's contact record does not apply (the conductance
  // is then left as it is). On success `g` is the conductance (S) and `dByOuter`, `dByInner` its
  // derivatives by the two majority potentials; metal and contact mode refresh the element's
  // contactResistivity, plane mode its coupling conductance of the contacted carrier.
  bool ContactConductance(BoundaryElement& element, int mode, double otherConductance, double area,
                          double outer, double inner, double& g, double& dByOuter, double& dByInner);
  // The surface terms of a skin node with face area `area` (J0, Seff, their tables, the second
  // diode and the uncollected generation), subtracted from `source`. `inwardFace` is the face
  // towards the bulk node below the skin node, whose state a detailed skin's J0 follows (-1: no
  // such terms).
  void SurfaceRecombination(const BoundaryElement& element, double area, int inwardFace = -1);
  // The recombination of a non-ideal skin junction taken at the bulk node next to it, at the
  // surface potentials extrapolated through half the node's cell along the face's axis:
  // `face` the face towards the skin, `twoGn`, `twoGp` twice the node's own conductances along
  // that axis, `sign` +1 towards larger index, `distance` from the node to the face (cm).
  // Returns the recombination current (A), or 1e20 when it does nothing; leaves the node state
  // at the surface potentials.
  double SubsurfaceRecombination(const BoundaryElement& element, double area, int face, double twoGn,
                                 double twoGp, double sign, double distance);

  // Face conductance and face current between the centre (conductance[0], centre) and the
  // neighbour across `face` (conductance[face + 1], neighbours[face ^ 1]) into coupling[face]
  // and flux[face], with their derivatives when computeJacobian is set.
  void NeighbourFlux(int face);
  // On the face between a skin-plane node and its bulk node, the bulk node's conductance of the
  // carrier that a detailed skin collects as the minority carrier at its inner end, scaled for
  // diffusion across the half cell at the face's drop, with its derivatives by the four unknowns
  // of the face (centre phiN, centre phiP, neighbour phiN, neighbour phiP).
  void MinorityPathHalfCell(int face, double& gnElectron, double& gcElectron, double& gnHole, double& gcHole,
                            std::array<double, 4>& dNeighbourE, std::array<double, 4>& dCentreE,
                            std::array<double, 4>& dNeighbourH, std::array<double, 4>& dCentreH);
  // Refreshes the rear and front skin-plane elements of column (iy, iz) from the lumped
  // parameters of their detailed skin solvers; errors go to the mesh status.
  void ApplySkinCoupling();
  // Row scaling, pinning of disconnected nodes and the NaN/Inf and timeout tests: fills the
  // residual pair and the Jacobian rows from flux, coupling and the source terms.
  void AssembleResidual();

  // Series conductance of two half cells weighted t (neighbour) and o (centre): 1/(t/gn + o/gc),
  // 0 when either is 0. `dNeighbour` and `dCentre` are derivatives of gn and gc by one unknown;
  // the result's derivative by that unknown goes to `derivative`.
  static double SeriesConductance(double t, double o, double gn, double gc, double dNeighbour, double dCentre,
                                  double& derivative);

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
  std::array<double, 7> ohmicJacobian{};         // centre, X+, X-, Y+, Y-, Z+, Z-
  std::array<NodeConductance, 7> conductance{};  // centre, then X-, X+, Y-, Y+, Z-, Z+
  double surfaceRecombinationCurrent = 0.0;      // A
  double volumeRecombinationCurrent = 0.0;       // A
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
  double contactPotential = 0.0;       // V, 0 or the terminal voltage
  double terminalVoltage = 0.0;        // V, copy of the mesh's vintern
  std::array<FaceTerm, 6> coupling{};  // S, face conductances X-, X+, Y-, Y+, Z-, Z+
  // By face, the factor by which MinorityPathHalfCell scaled the bulk node's half-cell
  // conductance of electrons and of holes on the last evaluation, 1 where it did not: the power
  // balance pairs a face current with the half cell the face actually had.
  std::array<double, 6> halfCellFactorElectron{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  std::array<double, 6> halfCellFactorHole{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  bool onEdge = false;
  double totalRecombinationCurrent = 0.0;  // A
  double scaleElectron = 0.0;              // row scales of the last assembly (1/S)
  double scaleHole = 0.0;

 private:
  // The unknowns of node (nodeX, nodeY, nodeZ) from the solution view of the mesh's model and
  // dimension, read at its master node.
  void ReadUnknowns(int nodeX, int nodeY, int nodeZ, double& phiN, double& phiP) const;
  // The recombination current of a J0 or J0(V) surface of `element` at splitting `splitting`
  // over area `area`, with its second diode (for every model), and its derivative by the
  // splitting; `dByJ0`, when given, receives its derivative by the element's j0.
  double JunctionRecombination(const BoundaryElement& element, double area, double splitting,
                               double& dBySplitting, double* dByJ0 = nullptr) const;
  // Adds the terms of a detailed skin's lumped value that follows the bulk state (its J0 or
  // collection efficiency, with the slopes `slopes` by the four potentials of the coupling) to
  // the source derivatives: `byValue` the derivative of the subtracted current by that value,
  // `atSkinNode` whether the centre is the skin node (else the bulk node below it), `face` the
  // face towards the other of the two.
  void AddSkinSlopeTerms(const BoundaryElement& element, const std::array<double, 4>& slopes, double byValue,
                         bool atSkinNode, int face);
  // Seff of `element` at excess density `deltan` with the continuation ramp and its derivative.
  double SurfaceVelocity(const BoundaryElement& element, double deltan, double& dByDeltan) const;
  // The plane element of side `side` (0 front, 1 rear, 2 east, 3 west, 4 north, 5 south) at the
  // column of node (nodeX, nodeY, nodeZ); null when the side has no plane there.
  BoundaryElement* SideElement(int side, int nodeX, int nodeY, int nodeZ) const;
  // One scaled row of `row`'s carrier with source sign `sourceSign`; false (and the row left
  // zero) when all its face conductances are exactly 0.
  bool AssembleRow(const CarrierRow& row, double sourceSign, bool scaleDerivative, double& residual,
                   std::array<double, 14>& jacobian, double& scale) const;
};
