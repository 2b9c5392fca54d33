#pragma once

#include <array>
#include <cstdint>

#include "core/Array2D.h"
#include "settings/ContactTypeSettings.h"

class SplineClass;
struct SurfaceRecombinationSettings;

// One boundary element of the bulk mesh: the surface physics at one node of a side plane, read
// by the bulk stencil, the skin coupling, the power balance and the optics accessors. The plane
// allocation gives every element the defaults below; the contact set-up of the physics
// assignment then overwrites what applies to the element. Members the contact set-up writes only
// in some cases start at definite neutral values (no feature, no polarity, not contacted).
//
// The two pointers point into the settings' skin feature records, which outlive the mesh of a
// sweep point; they are not owned.
struct BoundaryElement {
  // Codes of `skinPolarity` and `metalPolarity`.
  static constexpr int kNType = 0;
  static constexpr int kPType = 1;
  static constexpr int kNoPolarity = 3;
  // Codes of `metalContactState` and `skinContactState`: the terminal an element is tied to.
  static constexpr int kGroundedTerminal = 0;  // through a p-type metal or pad
  static constexpr int kInternalTerminal = 1;  // through an n-type metal or pad, at the internal voltage
  static constexpr int kNotContacted = 2;

  int skin = -1;                    // skin feature index, -1 none
  int contact = -1;                 // contact feature index, -1 none
  int metal = -1;                   // metal feature index, -1 none
  int pad = -1;                     // pad feature index, -1 none
  int sign = 0;                     // +1 n-type skin, -1 p-type skin, 0 otherwise
  double contactResistivity = 0.0;  // ohm cm2, ohmic contact resistivity of the contact
  double padResistivity = 1.0;      // ohm cm2, contact resistivity of the pad
  double rsheet = 0.0;              // ohm, sheet resistance of the skin here
  double metalRsheet = 0.0;         // ohm, sheet resistance of the metal here
  double extraTerm = 0.0;
  double j0 = 0.0;         // A/cm2, saturation current density of the skin's surface model
  double j02 = 0.0;        // A/cm2, second diode, edge J02 per width included
  double seff = 0.0;       // cm/s, surface recombination velocity or its equivalent
  double skinDepth = 0.0;  // cm
  // The share of the element's control area that its skin, contact and pad stand for: the
  // features' areas on the mesh then equal their geometric areas (1 where no edge crosses it).
  double areaWeight = 1.0;
  double collectionEfficiency = 1.0;      // 0 to 1; the optics keeps a weighted mean here
  bool conductive = false;                // the skin's sheet resistance is enabled
  bool onMetal = false;                   // a metal-node element with a metal feature
  double holeSheetConductance = 0.0;      // S, 1/rsheet of a p-type skin
  double electronSheetConductance = 0.0;  // S, 1/rsheet of an n-type skin
  double metalSheetConductance = 0.0;     // S, 1/metalRsheet on a metal-node element
  // S/cm2, coupling between the element and the node below it, for holes (A) and electrons (B).
  double couplingConductanceA = 0.0;
  double couplingConductanceB = 0.0;
  // Derivatives of the two coupling conductances by the quasi-Fermi potentials of the element's
  // node and of the first bulk node below it, four per conductance, holes first.
  std::array<double, 8> couplingDerivatives{};
  // Derivatives of j0 (A/cm2/V) of a skin simulated in detail by phiN and phiP of the element's
  // node and of the first bulk node below it, in that order: its J0 follows the bulk's state.
  std::array<double, 4> j0Derivatives{};
  // The same for collectionEfficiency (1/V).
  std::array<double, 4> ceDerivatives{};
  double opticalValueA = 1.0;
  double opticalValueB = 1.0;
  double opticalPairA = 0.0;
  double opticalPairB = 0.0;
  double accumulatedWeight = 0.0;            // weight sum of the collection-efficiency mean
  std::array<double, 6> skinSolverValues{};  // carried from the skin solver of the front element
  double edgeIdeality = 2.0;                 // ideality factor of the edge J02
  double grooveDepth = 0.0;                  // cm
  bool hasEdgeJ02 = false;                   // an edge J02 was added to j02
  bool groove = false;                       // the skin has a groove
  // A skin simulated in detail and fully coupled whose collected carrier is the minority carrier
  // at its inner end: that carrier diffuses from the first bulk node across the skin's share of
  // the base.
  bool minorityInnerEnd = false;
  int skinModel = 0;  // 0 lumped, 1 detailed
  int metalPolarity = kNoPolarity;
  int skinPolarity = kNoPolarity;
  int metalContactState = kNotContacted;
  int skinContactState = kNotContacted;
  int recombinationModel = 0;             // 0 J0, 1 Seff, 2 J0(V), 3 Seff(deltan)
  ContactTypeSettings verticalContact;    // copy of the skin's vertical-resistivity record
  ContactTypeSettings contactType;        // copy of the contact feature's type record
  const SplineClass* j0vTable = nullptr;  // the skin's J0(V) table
  const SurfaceRecombinationSettings* seffDeltanSettings = nullptr;  // the skin's Seff(deltan) model
};

// What lies on one of the six sides of the bulk mesh, with the side's plane of boundary
// elements. Front and rear planes are indexed [iz][iy], east and west [iz][ix], north and south
// [iy][ix].
struct SideInfo {
  double skinDepth = 0.0;     // cm, largest depth of the side's skin features, at least 0
  double offset = 0.0;        // cm, multi-domain offset of the side; 0 outside multi-domain runs
  int skinCount = 0;          // skin features on the side
  bool hasSkinNode = false;   // the side carries skins, so its axis has a skin node
  bool hasMetalNode = false;  // metal features with the finite-difference metal model
  bool bare = false;          // nothing on the side needs refinement of the mesh
  bool hasContact = false;
  bool hasSkin = false;
  bool hasMetal = false;
  bool hasFrontRearMetal = false;  // hasMetalNode on the front or the rear side
  bool innerBoundary = false;      // a multi-domain inner side (non-zero offset)
  Array2D<BoundaryElement> plane;
};
