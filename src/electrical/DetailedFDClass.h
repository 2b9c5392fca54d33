#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/ErrorClass.h"
#include "core/PhysicalConstants.h"
#include "model/TransientNodeRecord.h"

class MeshClass;
class DetailedMeshClass;
struct DetailedBoundary;
struct SurfaceSettings;

// Constants of the thermionic-tunnelling contacts of the detailed model.
inline constexpr double kRichardsonConstant = 120.173;  // A cm-2 K-2

// Derivatives of one edge quantity by the unknowns of the edge's upper and lower node.
struct EdgeDerivatives {
  static constexpr std::size_t kElectronUpper = 0;
  static constexpr std::size_t kElectronLower = 1;
  static constexpr std::size_t kHoleUpper = 2;
  static constexpr std::size_t kHoleLower = 3;
  static constexpr std::size_t kPsiUpper = 4;
  static constexpr std::size_t kPsiLower = 5;
  static constexpr std::size_t kAnionUpper = 6;
  static constexpr std::size_t kAnionLower = 7;
  static constexpr std::size_t kCationUpper = 8;
  static constexpr std::size_t kCationLower = 9;
  std::array<double, 10> d{};
};

// The Jacobian entries of one equation row of a node: by its own trap unknown, then for each of
// u_n, u_p, psi, anion, cation (Variable order) the node itself, its upper and its lower
// neighbour.
struct JacobianRow {
  static constexpr std::size_t kElectron = 0;
  static constexpr std::size_t kHole = 1;
  static constexpr std::size_t kPsi = 2;
  static constexpr std::size_t kAnion = 3;
  static constexpr std::size_t kCation = 4;
  std::array<double, 16> entries{};
  double& Trap() { return entries[0]; }
  double& Centre(std::size_t variable) { return entries[1 + 3 * variable]; }
  double& Upper(std::size_t variable) { return entries[2 + 3 * variable]; }
  double& Lower(std::size_t variable) { return entries[3 + 3 * variable]; }
  double Trap() const { return entries[0]; }
  double Centre(std::size_t variable) const { return entries[1 + 3 * variable]; }
  double Upper(std::size_t variable) const { return entries[2 + 3 * variable]; }
  double Lower(std::size_t variable) const { return entries[3 + 3 * variable]; }
};

// The discrete equations of the detailed drift-diffusion model on the node column of a
// DetailedMeshClass: Poisson, electron and hole continuity, anion and cation continuity and the
// trap occupation, per node, with their derivatives by the unknowns of the node and its two
// neighbours. A short-lived work object: one per residual or Jacobian evaluation, run in the order
// UpdateNodeStates, ComputeEdgeTerms, ComputeNodeTerms, ComputeNodeEquations(0 .. N-1).
//
// Finite volumes: node i owns a control volume of width controlWidthX[i]; edge k (0..N) is the
// face below node k, edges 0 and N carry the boundary conditions of bottomBoundary and
// topBoundary. Carrier fluxes are the width-weighted harmonic mean of the node conductivities
// times the gradient of the quasi-Fermi potential (A/cm2), the field is -dpsi/dx (V/cm).
//
// Unknowns come in plain arrays (the caller's view of the solver's vectors): u_n, u_p pairs per
// node, psi, anion/cation pairs, trap. phi_n = u_n + V/2 and phi_p = u_p - V/2 with V the mesh's
// vintern.
//
// Ownership: the object owns only its vectors. The mesh, its node states, boundaries and the
// transient records are the caller's; the evaluation writes into the mesh the node states,
// floatingContactPotential, the boundaries' transport-layer terms and errors in `status`.
class DetailedFDClass {
 public:
  explicit DetailedFDClass(MeshClass& mesh);
  explicit DetailedFDClass(DetailedMeshClass* mesh);
  DetailedFDClass(const DetailedFDClass&) = delete;
  DetailedFDClass& operator=(const DetailedFDClass&) = delete;
  ~DetailedFDClass() = default;

  // Back to the state of a new object on the same mesh (equation switches from the mesh, no
  // arrays, no derivatives); the vectors keep their storage, so that an object kept for the
  // evaluations of a solver does not allocate them again.
  void Reset();
  // Writes the unknowns into the node states and updates their carrier statistics and
  // mobilities; stops at the first node whose statistics fail.
  ErrorClass UpdateNodeStates();
  // Fluxes, fields and their derivatives on all edges, the boundary edges included.
  ErrorClass ComputeEdgeTerms();
  // Sources (generation, recombination, surface recombination, trapping) and space charge.
  ErrorClass ComputeNodeTerms();
  // The three steps above in one pass over the nodes (node state, sources, the edge below), the
  // same results in less time on a long column; `equationsReady(c)`, when given, is called in the
  // same pass as soon as ComputeNodeEquations(c) can run (both edges of node c done), in node
  // order, and ends the pass when it returns false.
  ErrorClass ComputeAllTerms(const std::function<bool(int)>& equationsReady = nullptr);
  // Residuals and Jacobian rows of node `c`; errors go into the mesh's status.
  void ComputeNodeEquations(int c);

  // Which ends the boundary operations work on.
  enum class End { kFirst, kLast };

  // Unknowns (read) and residual arrays (for the callbacks), not owned.
  const double* qfpValues = nullptr;  // u_n, u_p per node
  const double* ionValues = nullptr;  // anion, cation unknown per node
  const double* psiValues = nullptr;
  const double* trapValues = nullptr;
  double* qfpResiduals = nullptr;
  double* ionResiduals = nullptr;
  double* psiResiduals = nullptr;
  double* trapResiduals = nullptr;
  // Previous-step records of a transient, one per node; the caller's (the solver's).
  const std::vector<TransientNodeRecord>* transientNodes = nullptr;

  bool solvePsi = true;
  bool solveCarriers = true;
  bool solveIons = false;
  bool solveTraps = false;
  bool withDerivatives = false;

  // Residuals of the node last passed to ComputeNodeEquations.
  double resPsi = 0.0;
  double resElectron = 0.0;
  double resHole = 0.0;
  double resAnion = 0.0;
  double resCation = 0.0;
  double resTrap = 0.0;
  double srcElectron = 0.0;  // net sources of the electron and hole rows after trapping (A/cm2)
  double srcHole = 0.0;
  // Metal-insulator-semiconductor ends: interface potential, insulator drop, gate potential (V).
  double misInterfacePotentialLast = 0.0;
  double misInterfacePotentialFirst = 0.0;
  double misInsulatorDropLast = 0.0;
  double misInsulatorDropFirst = 0.0;
  double misGatePotential = 0.0;

  // Per edge (N + 1).
  std::vector<double> electronFlux;
  std::vector<double> holeFlux;
  std::vector<double> anionFlux;
  std::vector<double> cationFlux;
  std::vector<double> electricField;
  std::vector<double> electronEdgeConductivity;
  std::vector<double> holeEdgeConductivity;
  std::vector<EdgeDerivatives> electronFluxDerivatives;
  std::vector<EdgeDerivatives> holeFluxDerivatives;
  std::vector<EdgeDerivatives> anionFluxDerivatives;
  std::vector<EdgeDerivatives> cationFluxDerivatives;
  std::vector<EdgeDerivatives> fieldDerivatives;
  // Per node (N).
  std::vector<double> carrierSource;  // generation less recombination, A/cm2
  std::vector<double> surfaceRecombination;
  std::vector<double> dCarrierSourceDQfpElectron;
  std::vector<double> dCarrierSourceDQfpHole;
  std::vector<double> dCarrierSourceDPsi;
  std::vector<double> trapSource;  // q w trapRate, A/cm2
  std::vector<double> dTrapSourceDTrap;
  std::vector<double> dTrapSourceDQfpElectron;
  std::vector<double> dTrapSourceDQfpHole;
  std::vector<double> dTrapSourceDPsi;
  std::vector<double> chargeDensity;  // C/cm3
  std::vector<double> dChargeDQfpElectron;
  std::vector<double> dChargeDQfpHole;
  std::vector<double> dChargeDPsi;
  std::vector<double> dChargeDAnion;
  std::vector<double> dChargeDCation;
  std::vector<double> dChargeDTrap;

  // Rows in the order electron, hole, psi, anion, cation, trap.
  static constexpr std::size_t kRowElectron = 0;
  static constexpr std::size_t kRowHole = 1;
  static constexpr std::size_t kRowPsi = 2;
  static constexpr std::size_t kRowAnion = 3;
  static constexpr std::size_t kRowCation = 4;
  static constexpr std::size_t kRowTrap = 5;
  std::array<JacobianRow, 6> jacobianRows{};

  DetailedMeshClass* mesh = nullptr;  // not owned

  // The error of every step when the object was given a mesh that is not a detailed one.
  static constexpr const char* kNotDetailedMesh =
      "internal: DetailedFDClass used on a mesh that is not detailed";

 private:
  // One node of UpdateNodeStates; false at an error (in `status`).
  bool UpdateNodeState(std::size_t i, ErrorClass& status);
  // The per-edge and per-node vectors at the mesh's size.
  void SizeEdgeVectors();
  void SizeNodeVectors();
  // One node of ComputeNodeTerms; false at an error (in `status`).
  bool NodeTerms(std::size_t j, ErrorClass& status);
  void ComputeBoundaryEdge(DetailedBoundary& boundary, End end);
  void ComputeSurfaceRecombination(const SurfaceSettings& surface, int node);
  // Boundary parts.
  void BoundaryField(DetailedBoundary& boundary, std::size_t edge, int c, double b, double& contactPotential,
                     double& insulatorDrop, double& insulatorDropByPsi);
  void BoundaryCarrierFluxes(DetailedBoundary& boundary, std::size_t edge, int c, double b,
                             double contactPotential, double insulatorDrop, double insulatorDropByPsi);
  void InteriorEdge(std::size_t k);
  void CarrierRows(int c);
  void PoissonRow(int c);
  void TrapRow(int c);
  void IonRows(int c);
  const TransientNodeRecord* Previous(int c);
};
