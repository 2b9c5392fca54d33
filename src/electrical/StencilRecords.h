#pragma once

#include <array>

// Records of the bulk finite-volume stencil (StencilClass): the sample of one evaluated node,
// the current (or conductance) through one face with its derivatives, and a node's full-cell
// conductances along the three axes. Currents in A, conductances in S, potentials in V.

// The unknowns and flags of one evaluated node.
struct NodeSample {
  double qfpElectron = 0.0;             // V, electron quasi-Fermi potential; the potential in the ohmic model
  double qfpHole = 0.0;                 // V, hole quasi-Fermi potential (0 in the ohmic model)
  double electrostaticPotential = 0.0;  // V, after the node's evaluation
  bool onPlane = false;                 // a skin-plane node
  bool onMetalLayer = false;            // a metal node
};

// Current (or conductance) of one face in the positive axis direction, with its derivatives by
// the quasi-Fermi potentials of the node itself (centre) and of the neighbour across the face.
struct FaceTerm {
  double electron = 0.0;
  double hole = 0.0;
  double dElectronByCentreElectron = 0.0;
  double dElectronByNeighbourElectron = 0.0;
  double dHoleByCentreHole = 0.0;
  double dHoleByNeighbourHole = 0.0;
  double dElectronByNeighbourHole = 0.0;
  double dHoleByNeighbourElectron = 0.0;
  double dElectronByCentreHole = 0.0;
  double dHoleByCentreElectron = 0.0;
};

// Full-cell conductances of a node along X, Y, Z (conductivity x face area / control width) and
// their derivatives by the node's own quasi-Fermi potentials.
struct NodeConductance {
  std::array<double, 3> electron{};
  std::array<double, 3> hole{};
  std::array<double, 3> dElectronByElectron{};
  std::array<double, 3> dHoleByElectron{};
  std::array<double, 3> dElectronByHole{};
  std::array<double, 3> dHoleByHole{};
  // Derivatives of the X conductances of a plane node coupled to a detailed skin by the
  // quasi-Fermi potentials of the adjacent bulk node: groups dElectron/dPhiN, dElectron/dPhiP,
  // dHole/dPhiN, dHole/dPhiP; entry 0 of a group the rear plane, entry 1 the front plane.
  std::array<std::array<double, 6>, 4> remote{};
};
