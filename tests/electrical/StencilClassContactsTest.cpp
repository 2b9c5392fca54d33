// The boundary physics of the bulk stencil: the contact types (ideal, ohmic, the simple MIS
// diode with its zero-drop limit), the surface terms on skin nodes and below non-ideal skins,
// the continuation ramps and the uncollected generation.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "electrical/BulkCallbacksFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SurfaceRecombinationSettings.h"

namespace {

// Elementary charge in coulombs; it turns a recombination rate into a current in the Seff case
// below. That comparison allows 1e-9 relative, so the digits matter: appending 634 shifts the
// value by about 4e-7 and would exceed the bound.
constexpr double kCharge = 1.602176e-19;

// A bare stencil and one MIS contact element, enough to call ContactConductance without a meshed
// device. The stencil keeps a pointer to the mesh member, so a copied MisContact would still point
// into its source; construct it in place.
struct MisContact {
  BulkMeshClass mesh;
  StencilClass stencil{&mesh};
  BoundaryElement element;

  explicit MisContact(double ohmicResistivity) {
    mesh.bulkNode.temperature = 300.0;
    // kT/q in volts, about 0.02585 at 300 K. No node setup runs here, so it has to be kept
    // consistent with the temperature above by hand.
    mesh.bulkNode.thermalVoltage = 300.0 * 8.617333262e-5;
    stencil.model = 1;
    element.skinPolarity = BoundaryElement::kPType;
    element.skinContactState = BoundaryElement::kGroundedTerminal;
    element.contactType.type = ContactTypeSettings::kMisSimple;
    element.contactType.schottkyBarrier = 0.6;
    element.contactType.tunnellingProbability = 0.01;
    element.contactType.ohmicResistivity = ohmicResistivity;
  }

  // Returns g and passes on its derivatives by the outer and the inner potential. These are
  // derivatives of the conductance, not of the current g * (outer - inner).
  double Conductance(int mode, double other, double area, double outer, double inner, double& dOuter,
                     double& dInner) {
    double g = 0.0;
    EXPECT_TRUE(stencil.ContactConductance(element, mode, other, area, outer, inner, g, dOuter, dInner));
    return g;
  }
};

// At equal potentials the diode's conductance expm1(d / vt) / d is 0/0, and its limit is 1 / vt.
// The contact must return that limit in parallel with the ohmic path instead of a NaN.
TEST(StencilContactsTest, MisConductanceAtZeroDropIsItsSmallSignalLimit) {
  // Both passes expect the same numbers, so the result must not depend on whether the mesh holds a
  // Lambert table.
  for (const bool table : {true, false}) {
    SCOPED_TRACE(table);
    MisContact contact(0.5);
    if (table) {
      // An ASSERT inside a helper only returns from that helper; this wrapper also stops the test
      // when building the table fails.
      ASSERT_NO_FATAL_FAILURE(BuildLambertTable(contact.mesh));
    }
    const double area = 0.01;
    const double vt = contact.mesh.bulkNode.thermalVoltage;
    // Thermionic saturation current: T squared, times the tunnelling probability, times the
    // Boltzmann factor of the 0.6 V barrier (about 8.3e-11). That gives roughly 9e-6 A/cm2, or
    // 9e-8 A on this area.
    const double saturation = 120.173 * 300.0 * 300.0 * 0.01 * std::exp(-0.6 / vt) * area;
    double dOuter = 0.0;
    double dInner = 0.0;
    const double g = contact.Conductance(StencilClass::kMetalMode, 40.0, area, 0.2, 0.2, dOuter, dInner);
    EXPECT_TRUE(std::isfinite(g));
    // The ohmic path gives 0.01 / 0.5 = 0.02 S and the diode about 3.5e-6 S. A half cell of 2 * 40
    // = 80 S in series would change the sum by only 2.5e-4 of itself, which the tolerance covers.
    EXPECT_NEAR(g, area / 0.5 + saturation / vt, 1e-3 * g);
    // The call also writes the equivalent resistivity area / g back into the element, so the
    // element it is given is modified.
    EXPECT_NEAR(contact.element.contactResistivity, area / g, 1e-12);
  }
}

TEST(StencilContactsTest, MisWithoutOhmicPathAndSeriesResistanceIsTheDiode) {
  MisContact contact(ContactTypeSettings::kNoOhmicPath);
  ASSERT_NO_FATAL_FAILURE(BuildLambertTable(contact.mesh));
  const double area = 0.02;
  const double vt = contact.mesh.bulkNode.thermalVoltage;
  const double saturation = 120.173 * 300.0 * 300.0 * 0.01 * std::exp(-0.6 / vt) * area;
  // From saturated reverse current to strong forward bias: expm1(-0.2 / vt) is nearly -1, while
  // expm1(0.3 / vt) is about 1.1e5, or some 0.02 A here.
  for (const double drop : {-0.2, -0.05, 0.01, 0.1, 0.3}) {
    SCOPED_TRACE(drop);
    double dOuter = 0.0;
    double dInner = 0.0;
    // The 1e30 S passed for the cell removes any series resistance, so the whole drop lies across
    // the diode.
    const double g =
        contact.Conductance(StencilClass::kContactMode, 1e30, area, 0.1 + drop, 0.1, dOuter, dInner);
    const double expected = saturation * std::expm1(drop / vt);
    // The bound needs the absolute value because the expected current is negative for the reverse
    // drops.
    EXPECT_NEAR(g * drop, expected, 1e-4 * std::fabs(expected));
  }
}

TEST(StencilContactsTest, MisDerivativesMatchCentralDifferences) {
  for (const bool table : {true, false}) {
    SCOPED_TRACE(table);
    MisContact contact(0.3);
    if (table) {
      ASSERT_NO_FATAL_FAILURE(BuildLambertTable(contact.mesh));
    }
    const double area = 0.01;
    // With 2 S the half cell takes a share of the drop, so the derivatives have to account for the
    // division of voltage between cell and barrier.
    const double other = 2.0;  // S, the series half cell matters
    // At a drop of 0 the two probes lie 1e-6 V to either side of the limit, so the derivative is
    // also checked where the quotient is 0/0.
    for (const double drop : {-0.1, 0.0, 0.05, 0.25}) {
      SCOPED_TRACE(drop);
      double dOuter = 0.0;
      double dInner = 0.0;
      contact.Conductance(StencilClass::kMetalMode, other, area, 0.3 + drop, 0.3, dOuter, dInner);
      const double h = 1e-6;
      // These take the probes' derivatives, so that dOuter and dInner keep the values from the
      // central point.
      double a = 0.0;
      double b = 0.0;
      const double up = contact.Conductance(StencilClass::kMetalMode, other, area, 0.3 + drop + h, 0.3, a, b);
      const double down =
          contact.Conductance(StencilClass::kMetalMode, other, area, 0.3 + drop - h, 0.3, a, b);
      const double fd = (up - down) / (2.0 * h);
      // The absolute part keeps the bound usable where the slope itself is close to zero.
      EXPECT_NEAR(dOuter, fd, 1e-5 * std::fabs(fd) + 1e-9);
      // The conductance depends on the two potentials through their difference alone, so the two
      // derivatives are equal and opposite.
      EXPECT_NEAR(dInner, -dOuter, 1e-15);
    }
  }
}

// One element is changed step by step, and each check relies on the fields left by the steps
// before it; reordering them changes what is tested.
TEST(StencilContactsTest, ContactTypesGiveTheirConductances) {
  BulkMeshClass mesh;
  mesh.largeConductance = 1e25;
  StencilClass stencil(&mesh);
  stencil.model = 1;
  BoundaryElement element;
  element.skinPolarity = BoundaryElement::kNType;
  element.skinContactState = BoundaryElement::kInternalTerminal;
  double g = 0.0;
  double a = 0.0;
  double b = 0.0;
  // Ohmic in contact mode: A / rho, stored back as the contact resistivity.
  element.contactType.type = ContactTypeSettings::kOhmic;
  element.contactType.ohmicResistivity = 4e-3;
  // 0.02 / 4e-3 = 5 S. Equal potentials are fine here because an ohmic contact's conductance does
  // not depend on the drop.
  ASSERT_TRUE(stencil.ContactConductance(element, StencilClass::kContactMode, 1e30, 0.02, 0.0, 0.0, g, a, b));
  EXPECT_DOUBLE_EQ(g, 0.02 / 4e-3);
  EXPECT_DOUBLE_EQ(element.contactResistivity, 4e-3);
  // Ideal in plane mode: 1e30, the coupling capped at the large conductance.
  element.verticalContact.enable = true;
  element.verticalContact.type = ContactTypeSettings::kIdeal;
  // contactType is still ohmic at this point, so the ideal result shows that plane mode reads the
  // verticalContact record instead.
  ASSERT_TRUE(stencil.ContactConductance(element, StencilClass::kPlaneMode, 3.0, 0.02, 0.0, 0.0, g, a, b));
  EXPECT_EQ(g, 1e30);
  EXPECT_EQ(element.couplingConductanceB, 1e25);
  // A disabled vertical record and an uncontacted element leave the conductance alone.
  element.verticalContact.enable = false;
  EXPECT_FALSE(stencil.ContactConductance(element, StencilClass::kPlaneMode, 3.0, 0.02, 0.0, 0.0, g, a, b));
  element.skinContactState = BoundaryElement::kNotContacted;
  EXPECT_FALSE(stencil.ContactConductance(element, StencilClass::kMetalMode, 3.0, 0.02, 0.0, 0.0, g, a, b));
  // A detailed skin brings its own values.
  element.skinContactState = BoundaryElement::kInternalTerminal;
  element.skinModel = 1;
  // The contact state is a terminal again, so the false return must come from the skin model and
  // not from an uncontacted element.
  EXPECT_FALSE(
      stencil.ContactConductance(element, StencilClass::kContactMode, 1e30, 0.02, 0.0, 0.0, g, a, b));
}

TEST(StencilContactsTest, OhmicContactWithoutSkinGoesThroughHalfTheCell) {
  BulkMeshClass mesh;
  mesh.vintern = 0.4;
  StencilClass stencil(&mesh);
  stencil.model = 1;
  stencil.areaX = 0.05;
  // ContactFlux is called directly, without an evaluation before it, so the face area and the
  // terminal voltage are filled in by hand.
  stencil.terminalVoltage = 0.4;
  stencil.centre.qfpElectron = 0.1;
  stencil.centre.qfpHole = 0.35;
  stencil.conductance[0].electron[0] = 2.0;
  stencil.conductance[0].hole[0] = 0.5;
  BoundaryElement element;
  element.skinContactState = BoundaryElement::kInternalTerminal;
  element.contactResistivity = 0.01;
  stencil.ContactFlux(StencilClass::kFaceXPlus, false, &element);
  const double r = 0.01 / 0.05;
  // The contact gives 0.01 / 0.05 = 0.2 ohm and half the cell 1 / (2 * 2 S) = 0.25 ohm, so 0.3 V
  // drives 0.667 A. The holes see 0.2 + 1 ohm and 0.05 V, or about 0.042 A. Each carrier has its
  // own series path.
  EXPECT_NEAR(stencil.flux[StencilClass::kFaceXPlus].electron, (0.4 - 0.1) / (r + 1.0 / 4.0), 1e-14);
  EXPECT_NEAR(stencil.flux[StencilClass::kFaceXPlus].hole, (0.4 - 0.35) / (r + 1.0 / 1.0), 1e-14);
  EXPECT_FALSE(mesh.status.hasErrors);
}

// The ohmic model has a single potential, kept in the electron slot, so even a p-type pad must put
// its current there and leave the hole term at 0.
TEST(StencilContactsTest, PTypeMetalOfTheOhmicModelActsOnThePotential) {
  BulkMeshClass mesh;
  StencilClass stencil(&mesh);
  stencil.model = 0;
  stencil.computeJacobian = true;
  stencil.areaX = 0.04;
  stencil.centre.qfpElectron = 0.3;
  BoundaryElement pad;
  pad.metalContactState = BoundaryElement::kGroundedTerminal;
  pad.metalPolarity = BoundaryElement::kPType;
  pad.padResistivity = 0.2;
  stencil.ContactFlux(StencilClass::kFaceXMinus, true, &pad);
  const double r = 0.2 / 0.04;
  // On a minus face the flux is centre minus outside, the reverse of a plus face: with r = 5 ohm
  // and the pad at 0 V it is +0.06 A, and the derivative by the centre is +0.2 S.
  EXPECT_NEAR(stencil.flux[StencilClass::kFaceXMinus].electron, -(0.0 - 0.3) / r, 1e-14);
  EXPECT_NEAR(stencil.flux[StencilClass::kFaceXMinus].dElectronByCentreElectron, 1.0 / r, 1e-14);
  EXPECT_EQ(stencil.flux[StencilClass::kFaceXMinus].hole, 0.0);
}

// One skin node of a 1-D quasi-neutral device, evaluated at a forward splitting.
struct SkinNode {
  NodeSetup setup{kPlainSilicon};
  // The mesh holds a pointer to this member. Being declared before the mesh, it is destroyed after
  // it.
  SettingsClass settings;
  BulkMeshClass mesh;
  std::vector<double> u;
  std::vector<const double*> rows;

  SkinNode() {
    setup.recombination.type = RecombinationSettings::kFixedLifetime;
    setup.recombination.fixedLifetime = 1e-3;
    // EXPECT is used because a fatal ASSERT contains a return statement that a constructor does
    // not accept.
    EXPECT_FALSE(setup.Make(mesh.bulkNode, NodeState::kQuasiNeutral, 0.0, 1e16).hasErrors);
    // Three cells ordered from rear to front, so ix 2 is the thin skin node and ix 1 the bulk node
    // below it.
    BuildHandMesh(mesh, 1, MeshClass::kQuasiNeutralModel, {0.003, 0.002, 1e-4});
    mesh.settings = &settings;
    mesh.front.hasSkinNode = true;
    BoundaryElement& e = mesh.front.plane[0][0];
    e.skinPolarity = BoundaryElement::kNType;
    // Couplings this large make the junction ideal, which places the surface recombination at the
    // skin node itself. Tests of a non-ideal skin lower both.
    e.couplingConductanceA = 1e30;
    e.couplingConductanceB = 1e30;
    // Two unknowns per node, electron then hole quasi-Fermi potential. Every node has the same 0.5
    // V splitting, so no potential gradient adds to the surface terms.
    u = {0.5, 0.0, 0.5, 0.0, 0.5, 0.0};
  }
  BoundaryElement& Front() { return mesh.front.plane[0][0]; }

  // The workspace at node ix after its sources.
  void Evaluate(StencilClass& stencil, int ix) {
    // The stencil borrows this buffer. The pointer is set anew on each call, so a test may replace
    // u between evaluations, but not while a stencil is still using it.
    stencil.solution1D = u.data();
    stencil.ix = ix;
    // The order matters: node samples and conductances first, then the face fluxes, then the
    // sources that are built on that evaluated state.
    stencil.EvaluateStencil();
    stencil.ComputeFluxTerms();
    stencil.ComputeSourceTerms();
  }
};

TEST(StencilContactsTest, ContinuationAtZeroLambdaLeavesTheFloorAndTheLimit) {
  struct Case {
    const char* name;
    int model;
    double j0, j02, seff;
    double expectedJ0, expectedSeff;  // what remains at lambda 0
  };
  // At lambda 0 a parameter is cut to its limit but never raised: 1e-11 falls to 5e-13 while 1e-14
  // stays, and 5000 falls to 500. J02 has no remainder and goes to 0.
  const Case cases[] = {
      {"large J0 to the floor", SurfaceRecombinationSettings::kJ0, 1e-11, 0.0, 0.0, 5e-13, 0.0},
      {"small J0 stays", SurfaceRecombinationSettings::kJ0, 1e-14, 0.0, 0.0, 1e-14, 0.0},
      {"J02 vanishes", SurfaceRecombinationSettings::kJ0, 0.0, 1e-8, 0.0, 0.0, 0.0},
      {"Seff to the limit", SurfaceRecombinationSettings::kSeff, 0.0, 0.0, 5000.0, 0.0, 500.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkinNode node;
    node.mesh.continuation = true;
    node.mesh.continuationLambda = 0.0;
    BoundaryElement& e = node.Front();
    e.recombinationModel = c.model;
    e.j0 = c.j0;
    e.j02 = c.j02;
    e.seff = c.seff;
    StencilClass stencil(&node.mesh);
    node.Evaluate(stencil, 2);
    const double vt = node.mesh.bulkNode.thermalVoltage;
    const double area = stencil.areaX;
    double expected = c.expectedJ0 * area * std::expm1(0.5 / vt);
    if (c.model == SurfaceRecombinationSettings::kSeff) {
      // deltan is read from the mesh's shared bulk node, which holds the state of the latest
      // evaluation. It has to be read after Evaluate and before another node is evaluated.
      expected = c.expectedSeff * node.mesh.bulkNode.quantities.deltan * area * kCharge;
    }
    EXPECT_NEAR(stencil.surfaceRecombinationCurrent, expected, 1e-9 * std::fabs(expected) + 1e-30);
    // Recombination is a loss, so it enters the node's source with a negative sign.
    EXPECT_NEAR(stencil.source, -expected, 1e-9 * std::fabs(expected) + 1e-30);
  }
}

TEST(StencilContactsTest, UncollectedGenerationFollowsTheCollectionEfficiency) {
  for (const double efficiency : {0.0, 0.25, 1.0}) {
    SCOPED_TRACE(efficiency);
    SkinNode node;
    node.settings.illumination = true;
    node.mesh.generation[0][0][2] = 2e-3;  // A in the skin cell
    node.Front().collectionEfficiency = efficiency;
    // With J0 at 0 the surface current consists of the uncollected generation alone.
    node.Front().j0 = 0.0;
    StencilClass stencil(&node.mesh);
    node.Evaluate(stencil, 2);
    // At an efficiency of 0.25, 1.5 mA counts as surface recombination and 0.5 mA stays as source;
    // the two always add up to the 2 mA generated.
    EXPECT_NEAR(stencil.surfaceRecombinationCurrent, (1.0 - efficiency) * 2e-3, 1e-18);
    EXPECT_NEAR(stencil.source, efficiency * 2e-3, 1e-18);
  }
}

// The surface term must be counted exactly once: at the skin node for an ideal junction, at the
// bulk node below for a non-ideal one. Separate workspaces evaluate both nodes so that a doubled
// or lost term shows up.
TEST(StencilContactsTest, NonIdealSkinRecombinesAtTheBulkNodeBelow) {
  for (const bool ideal : {true, false}) {
    SCOPED_TRACE(ideal);
    SkinNode node;
    BoundaryElement& e = node.Front();
    e.recombinationModel = SurfaceRecombinationSettings::kJ0;
    e.j0 = 1e-13;
    if (!ideal) {
      e.couplingConductanceA = 50.0;
      e.couplingConductanceB = 80.0;
    }
    StencilClass skin(&node.mesh);
    node.Evaluate(skin, 2);
    StencilClass below(&node.mesh);
    node.Evaluate(below, 1);
    const double vt = node.mesh.bulkNode.thermalVoltage;
    // Flat potentials: the extrapolated surface splitting is the node's own.
    const double expected = 1e-13 * skin.areaX * std::expm1(0.5 / vt);
    EXPECT_NEAR(skin.surfaceRecombinationCurrent, ideal ? expected : 0.0, 1e-9 * expected);
    EXPECT_NEAR(below.surfaceRecombinationCurrent, ideal ? 0.0 : expected, 1e-9 * expected);
    // The bulk node's own volume recombination is kept apart from the surface term and is present
    // in both cases.
    EXPECT_GT(below.volumeRecombinationCurrent, 0.0);
  }
}

TEST(StencilContactsTest, MetalNodeOfZeroWidthHasFiniteConductances) {
  SkinNode node;
  // Replaces the fixture's three cells by four, with a metal node of zero width at the rear. The
  // solution vector must grow to eight entries to match. Dividing by that width unguarded would
  // give an infinite conductance.
  BuildHandMesh(node.mesh, 1, MeshClass::kQuasiNeutralModel, {0.0, 1e-4, 0.002, 1e-4});
  node.mesh.rear.hasMetalNode = true;
  node.mesh.rear.plane[0][0].onMetal = true;
  node.u = {0.5, 0.0, 0.5, 0.0, 0.5, 0.0, 0.5, 0.0};
  StencilClass stencil(&node.mesh);
  stencil.solution1D = node.u.data();
  NodeConductance g;
  NodeSample sample;
  stencil.EvaluateNode(0, 0, 0, g, sample);
  EXPECT_TRUE(sample.onMetalLayer);
  for (std::size_t a = 0; a < 3; ++a) {
    EXPECT_TRUE(std::isfinite(g.electron[a]));
    EXPECT_TRUE(std::isfinite(g.hole[a]));
  }
  EXPECT_EQ(g.electron[0], 0.0);
}

}  // namespace

namespace {

TEST(StencilContactsTest, DetailedSkinPlaneCarriesTheCouplingDerivativesOfItsElement) {
  SkinNode node;
  BoundaryElement& e = node.Front();
  e.skinModel = 1;
  // Eight different values, 0.1 to 0.8, so that a swapped index cannot pass unnoticed.
  for (std::size_t k = 0; k < 8; ++k) e.couplingDerivatives[k] = 0.1 * static_cast<double>(k + 1);
  StencilClass stencil(&node.mesh);
  stencil.computeJacobian = true;
  stencil.solution1D = node.u.data();
  NodeConductance g;
  NodeSample sample;
  stencil.EvaluateNode(2, 0, 0, g, sample);
  const double area = stencil.areaX;
  const std::array<double, 8>& d = e.couplingDerivatives;
  // The element stores derivatives per unit area; the node's conductance derivatives are those
  // values times the face area.
  EXPECT_DOUBLE_EQ(g.dHoleByElectron[0], d[StencilClass::kCouplingHoleBySkinElectron] * area);
  EXPECT_DOUBLE_EQ(g.dHoleByHole[0], d[StencilClass::kCouplingHoleBySkinHole] * area);
  EXPECT_DOUBLE_EQ(g.dElectronByElectron[0], d[StencilClass::kCouplingElectronBySkinElectron] * area);
  EXPECT_DOUBLE_EQ(g.dElectronByHole[0], d[StencilClass::kCouplingElectronBySkinHole] * area);
  // The front plane's entry of the remote derivatives; the rear entry stays 0.
  EXPECT_DOUBLE_EQ(g.remote[0][1], d[StencilClass::kCouplingElectronByBulkElectron] * area);
  EXPECT_DOUBLE_EQ(g.remote[1][1], d[StencilClass::kCouplingElectronByBulkHole] * area);
  EXPECT_DOUBLE_EQ(g.remote[2][1], d[StencilClass::kCouplingHoleByBulkElectron] * area);
  EXPECT_DOUBLE_EQ(g.remote[3][1], d[StencilClass::kCouplingHoleByBulkHole] * area);
  EXPECT_EQ(g.remote[0][0], 0.0);
  EXPECT_EQ(g.dElectronByElectron[1], 0.0);
  // The face to the bulk node below depends on that node through the remote entries.
  stencil.ix = 1;
  // The flux needs the samples and conductances of both ends, so the whole stencil is evaluated at
  // the bulk node before its face towards the skin is computed.
  stencil.EvaluateStencil();
  stencil.NeighbourFlux(StencilClass::kFaceXPlus);
  EXPECT_NE(stencil.coupling[StencilClass::kFaceXPlus].dElectronByCentreElectron, 0.0);
  // A lumped skin's plane conductances are constants.
  e.skinModel = 0;
  // g still holds the detailed skin's derivatives, so the zeros below also show that EvaluateNode
  // clears a reused record.
  stencil.EvaluateNode(2, 0, 0, g, sample);
  EXPECT_EQ(g.dElectronByElectron[0], 0.0);
  EXPECT_EQ(g.remote[0][1], 0.0);
}

TEST(StencilContactsTest, LoadNodeSolutionCopiesTheUnknownsAndZeroesGrooveNodes) {
  SkinNode node;
  node.u = {0.41, -0.02, 0.43, -0.01, 0.45, 0.0};
  StencilClass stencil(&node.mesh);
  stencil.solution1D = node.u.data();
  stencil.ix = 1;
  stencil.LoadNodeSolution();
  EXPECT_EQ(node.mesh.bulkNode.quantities.qfpElectron, 0.43);
  EXPECT_EQ(node.mesh.bulkNode.quantities.qfpHole, -0.01);
  node.Front().groove = true;
  node.Front().grooveDepth = 0.003;  // reaches past the node, 0.0011 cm below the front
  // The first load left 0.43 and -0.01 in the shared bulk node, so the zeros prove that a groove
  // node is actively reset and not merely skipped.
  stencil.LoadNodeSolution();
  EXPECT_EQ(node.mesh.bulkNode.quantities.qfpElectron, 0.0);
  EXPECT_EQ(node.mesh.bulkNode.quantities.qfpHole, 0.0);
}

}  // namespace
