#pragma once

#include <array>
#include <cstdint>

#include "core/SplineClass.h"
#include "device/SurfaceSettings.h"

// The boundary record at one end of a detailed mesh's node column: what kind of end it is, how
// current crosses it and how carriers recombine there, and the values the detailed boundary
// conditions, the initial guess and the detailed power balance exchange through it. Energies in
// eV, potentials in V. A value record: copies copy every field, the charge table included.
struct DetailedBoundary {
  // Codes of `type`.
  static constexpr std::int32_t kHoleContact = 0;      // a p-type metal collects holes
  static constexpr std::int32_t kElectronContact = 1;  // an n-type metal collects electrons
  static constexpr std::int32_t kNonContacted = 2;     // a passivated outer surface
  static constexpr std::int32_t kInnerEnd = 3;         // the side of a skin that faces the bulk

  std::int32_t type = kInnerEnd;
  // The electrical surface description; its defaults (no fixed charge, an insulator and a
  // transport layer of zero thickness with unit permittivity) are those of an untouched end.
  SurfaceSettings surface;
  double workFunction = 0.0;       // eV, of the contacting metal ("from workfunction" barriers)
  double boundaryPotential = 0.0;  // V, reference potential of the boundary node
  double contactPotential = 0.0;   // V, potential of the contact
  double holeBarrier = 0.0;        // eV
  double electronBarrier = 0.0;    // eV
  // Transport-layer contact, written by the discretisation at every evaluation: the surface
  // field term, the boundary node's thermal voltage, half its control width and its permittivity.
  std::array<double, 4> transportLayerTerms{};
  std::int32_t skinFeature = -1;  // feature indices (0-based), -1 none
  std::int32_t contactFeature = -1;
  std::int32_t metalFeature = -1;
  bool singleLayer = false;       // the skin has exactly one layer
  bool nearSurfaceLayer = false;  // the skin's first layer is of type "near-surface"
  bool needsFineMesh = false;     // the contact is not ohmic
  // Potential drop across a transport layer (V) over the field value at the boundary node;
  // built by AssignPhysics for transport-layer contacts only.
  SplineClass chargeTable;
};
