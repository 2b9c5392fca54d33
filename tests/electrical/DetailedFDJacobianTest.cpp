// Jacobian rows of the detailed discretisation against central differences of its own residuals,
// at random states, for every boundary kind and field layout. Silicon without band-gap narrowing,
// with a constant mobility and radiative and Auger recombination, so that the node derivatives are
// exact. One junction is doped far into degeneracy, where the Fermi-Dirac slopes differ from the
// Boltzmann ones by up to a factor of two.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/DetailedFDFixture.h"

namespace {

// Only the type and the transport model are written here. Recombination, charge and resistivities
// keep the values they had, so a case may set those before or after this call.
void Contact(DetailedBoundary& end, std::int32_t type, std::int32_t model) {
  end.type = type;
  end.surface.currentTransportModel = model;
}

// An insulator thin and light enough that the tunnel factors hardly move with its voltage.
void TunnelInsulator(DetailedBoundary& end) {
  // These barriers belong to the insulator itself. The boundary has its own electronBarrier and
  // holeBarrier, which are separate fields; this helper leaves them alone and the cases set them
  // where they need them.
  end.surface.tunnelLayer.thickness = 1.2e-7;
  end.surface.tunnelLayer.relPermittivity = 3.9;
  end.surface.tunnelLayer.electronBarrier = 3.1;
  end.surface.tunnelLayer.holeBarrier = 4.5;
  end.surface.tunnelLayer.electronEffectiveMass = 1e-14;
  end.surface.tunnelLayer.holeEffectiveMass = 1e-14;
  end.surface.minorityThermionicEmission = true;
}

// A smooth drift table of a transport layer: potential drop (V) over the field (V/cm).
void TransportLayer(DetailedBoundary& end) {
  end.surface.hasTransportLayer = true;
  end.surface.transportLayer.fermiOffset = 0.05;
  end.surface.transportLayer.electronAffinity = 4.0;
  std::vector<double> field;
  std::vector<double> drop;
  // Gives 81 points from -1e6 to 1e6 V/cm, with the origin among them at k = 0. The drop is odd
  // and strictly increasing in the field, so the relation can be inverted: near zero it has the
  // slope 3e-6 cm, at 1e6 V/cm it is 3 / 3.5 = 0.857 V, and it would level off at 1.2 V.
  for (int k = -40; k <= 40; ++k) {
    const double f = 2.5e4 * k;
    field.push_back(f);
    drop.push_back(3e-6 * f / (1.0 + std::fabs(f) / 4e5));
  }
  // ASSERT_FALSE needs a function that returns void, and on failure it leaves only this helper.
  // The calling case would still run on to its Jacobian check, with the test already marked as
  // failed.
  ASSERT_FALSE(end.chargeTable.Construct(field, drop).hasErrors);
}

// One boundary set-up: the name labels failures through SCOPED_TRACE, and configure edits a column
// that has already been built, so it may rely on the mesh and its two ends being there.
struct BoundaryCase {
  std::string name;
  std::function<void(DetailedColumn&)> configure;
};

// Each case builds the same small junction, changes its two ends, moves the state away from
// equilibrium and lets the fixture compare the Jacobian rows with differences of the residuals. A
// new kind of boundary is covered by adding one entry to the table.
TEST(DetailedFDJacobianTest, BoundaryConditionsAgreeWithDifferences) {
  const BoundaryCase cases[] = {
      {"ideal contacts with surface velocities",
       [](DetailedColumn& c) {
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kIdeal);
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kIdeal);
         // Unequal velocities and a level off the middle of the gap make the electron and hole
         // slopes differ, so that swapping the two carriers in a derivative changes the result.
         c.mesh.bottomBoundary.surface.recombinationModel = SurfaceSettings::kS;
         c.mesh.bottomBoundary.surface.SnA = 3e3;
         c.mesh.bottomBoundary.surface.SpA = 70.0;
         c.mesh.bottomBoundary.surface.Et_Ei = 0.1;
         c.mesh.topBoundary.surface.recombinationModel = SurfaceSettings::kSiSiO2Altermatt2002;
         c.mesh.contacted = true;
       }},
      {"surfaces that pass no carrier of one type (a velocity of 0)",
       [](DetailedColumn& c) {
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kIdeal);
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kIdeal);
         c.mesh.bottomBoundary.surface.recombinationModel = SurfaceSettings::kS;
         c.mesh.bottomBoundary.surface.SnA = 3e3;
         // The usual Shockley-Read-Hall form divides by the velocities, so a zero needs care in
         // the rate and in its slopes. The bottom has one zero velocity and the top has two, which
         // covers both the mixed and the fully passive surface.
         c.mesh.bottomBoundary.surface.SpA = 0.0;
         c.mesh.topBoundary.surface.recombinationModel = SurfaceSettings::kS;
         c.mesh.topBoundary.surface.SnA = 0.0;
         c.mesh.topBoundary.surface.SpA = 0.0;
         c.mesh.contacted = true;
       }},
      {"resistive contacts with charge",
       [](DetailedColumn& c) {
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kResistive);
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kResistive);
         // The loop runs over pointers so that the writes reach the mesh. A braced list of the
         // boundaries themselves would hold copies, and the settings would be lost.
         for (DetailedBoundary* end : {&c.mesh.bottomBoundary, &c.mesh.topBoundary}) {
           end->surface.ohmicElectronResistivity = 0.02;
           end->surface.ohmicHoleResistivity = 0.5;
           end->surface.charge = 3e11;
         }
         c.mesh.topBoundary.surface.recombinationModel = SurfaceSettings::kSiSiNxMin2014;
         c.mesh.contacted = true;
       }},
      {"non-contacted surfaces with charge, barrier and hole tie",
       [](DetailedColumn& c) {
         // Neither end gets a contact type or transport model in this case, so both keep what the
         // build gave them. The charges differ in sign and size, which makes the two ends respond
         // differently.
         c.mesh.bottomBoundary.surface.charge = -2e11;
         c.mesh.topBoundary.surface.charge = 1e12;
         c.mesh.topBoundary.needsFineMesh = true;
         c.mesh.topBoundary.electronBarrier = 0.02;
         c.mesh.topBoundary.surface.recombinationModel = SurfaceSettings::kSiKimmerle2016;
         c.mesh.topBoundary.surface.kimmerleC1 = 50.0;
         c.mesh.topBoundary.surface.kimmerleC2 = 3e3;
         c.mesh.topBoundary.surface.kimmerleC3 = 0.5;
         c.mesh.topBoundary.surface.kimmerleC4 = 1.8;
         c.mesh.contacted = false;
       }},
      {"inner end of a skin under an electron contact",
       [](DetailedColumn& c) {
         // The type is assigned directly instead of through Contact, because this end is given a
         // potential and a majority drop rather than a current transport model.
         c.mesh.bottomBoundary.type = DetailedBoundary::kInnerEnd;
         c.mesh.bottomBoundary.boundaryPotential = -0.3;
         c.mesh.majorityDrop = 0.01;
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kIdeal);
         c.mesh.contacted = true;
       }},
      {"metal-insulator-semiconductor contacts",
       [](DetailedColumn& c) {
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kBarrier);
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kBarrier);
         for (DetailedBoundary* end : {&c.mesh.bottomBoundary, &c.mesh.topBoundary}) {
           TunnelInsulator(*end);
           end->holeBarrier = 0.45;
           end->electronBarrier = 0.3;
           end->surface.charge = 1e11;
         }
         c.mesh.contacted = true;
       }},
      {"thermionic-tunnelling contact with transport layer and ohmic path",
       [](DetailedColumn& c) {
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kIdeal);
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kBarrier);
         TunnelInsulator(c.mesh.topBoundary);
         TransportLayer(c.mesh.topBoundary);
         // This is the barrier on the semiconductor side of the contact; the 3.1 that
         // TunnelInsulator stored in tunnelLayer.electronBarrier stays in force next to it. The
         // helpers for the insulator and the transport layer write different fields, so their
         // order does not matter.
         c.mesh.topBoundary.electronBarrier = 0.25;
         c.mesh.topBoundary.surface.ohmicElectronResistivity = 0.1;
         c.mesh.topBoundary.surface.ohmicHoleResistivity = 2.0;
         c.mesh.topBoundary.surface.contactFraction = 0.3;
         c.mesh.topBoundary.surface.electronBarrierOffset = 0.02;
         c.mesh.contacted = true;
       }},
      {"current control of an ideal electron contact",
       [](DetailedColumn& c) {
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kIdeal);
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kIdeal);
         c.mesh.currentControlled = true;
         c.mesh.jtermImposed = -0.03;
         // With lambda at 1 a continuation factor would be invisible. At 0.64, a factor that is
         // applied to a residual but left out of its derivative shows up as a mismatch.
         c.mesh.continuationLambda = 0.64;
         c.mesh.contacted = true;
       }},
      {"current control of a metal-insulator-semiconductor contact",
       [](DetailedColumn& c) {
         Contact(c.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kResistive);
         c.mesh.bottomBoundary.surface.ohmicHoleResistivity = 0.01;
         Contact(c.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kBarrier);
         TunnelInsulator(c.mesh.topBoundary);
         c.mesh.topBoundary.electronBarrier = 0.2;
         c.mesh.currentControlled = true;
         c.mesh.jtermImposed = 0.02;
         c.floatingPotential = 0.15;
         c.mesh.contacted = true;
       }},
  };
  for (const BoundaryCase& boundaryCase : cases) {
    SCOPED_TRACE(boundaryCase.name);
    // A fresh column for each case keeps flags such as currentControlled, and charges or
    // resistivities, from leaking into the next one.
    DetailedColumn column;
    column.setup.recombination.type = RecombinationSettings::kIntrinsic;
    BuildJunction(column, 6, 4e-4, 3e13, 2e13);
    // The order matters: BuildJunction creates the mesh that configure edits, and the state is
    // perturbed only when the boundaries are final. Since vintern is set after configure, a case
    // cannot choose its own value here.
    boundaryCase.configure(column);
    column.mesh.vintern = 0.04;
    column.Randomise(11, 0.03);
    column.CheckJacobian();
  }
}

// A six-node n/p junction of 0.2 um at the given doping, contacted at both ends, checked near
// 20 mV.
void CheckContactedJunction(DetailedColumn& column, double doping) {
  // Expects a freshly constructed column. The caller chooses the material through the constructor,
  // and this helper fixes everything else, with the same doping on both sides of the junction.
  column.setup.recombination.type = RecombinationSettings::kIntrinsic;
  BuildJunction(column, 6, 2e-5, doping, doping);
  Contact(column.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kIdeal);
  Contact(column.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kIdeal);
  column.mesh.contacted = true;
  column.mesh.vintern = 0.02;
  column.Randomise(7, 0.02);
  column.CheckJacobian();
}

// An n++/p++ junction whose majority carriers are degenerate (reduced energies of about 2 to 6 at
// 1e20 to 5e20 cm-3): a Boltzmann slope of the densities would be wrong by 30 % to 60 % here.
TEST(DetailedFDJacobianTest, DegenerateJunctionAgreesWithDifferences) {
  for (const double doping : {1e20, 5e20}) {
    SCOPED_TRACE(doping);
    DetailedColumn column;
    CheckContactedJunction(column, doping);
  }
}

// The same junction with the default narrowing model, which moves the band edges with n and p.
TEST(DetailedFDJacobianTest, NarrowedDegenerateJunctionAgreesWithDifferences) {
  for (const double doping : {1e17, 1e20, 5e20}) {
    SCOPED_TRACE(doping);
    // These lines fix both mobilities and say nothing about band-gap narrowing, which therefore
    // stays at its default. The mobilities must stay constant, or their own dependence on the
    // state would add slopes and blur a failure of the narrowing terms.
    DetailedColumn column({"Material.Si.MobilityModel = 'user-const';",
                           "Material.Si.ElectronMobility = 1200;", "Material.Si.HoleMobility = 450;"});
    CheckContactedJunction(column, doping);
  }
}

// Varies which unknowns and time terms a node carries, while the contacts stay the same: a
// resistive hole contact at the bottom and an ideal electron contact at the top.
TEST(DetailedFDJacobianTest, FieldLayoutsAgreeWithDifferences) {
  struct Layout {
    std::string name;
    std::function<void(DetailedColumn&)> configure;
  };
  const Layout layouts[] = {
      {"potential only", [](DetailedColumn& c) { c.mesh.poissonOnly = true; }},
      {"carrier transient",
       [](DetailedColumn& c) {
         c.mesh.transient = true;
         // A theta of 0.6 weighs the new time level with 0.6 and the old one with 0.4, so both
         // parts of the scheme enter the residual.
         c.mesh.theta = 0.6;
         c.mesh.timeStep = 1e-7;
         // The records of the previous step are constants as far as the Jacobian is concerned:
         // they shift the residuals but not the slopes. The values therefore need not come from a
         // solved step.
         for (std::size_t i = 0; i < c.previous.size(); ++i) {
           c.previous[i].electronDensity = 1e14 * static_cast<double>(i + 1);
           c.previous[i].holeDensity = 3e15;
           c.previous[i].electronTerm = 1e-4;
           c.previous[i].holeTerm = -2e-4;
         }
       }},
      {"trapping model in steady state",
       [](DetailedColumn& c) {
         c.mesh.trapping = true;
         // Trapping takes two switches, one on the mesh and one on each node that has trap states.
         // Setting the mesh flag alone would leave the nodes as the build made them.
         for (NodeState& node : c.mesh.nodes) node.trapping = true;
         for (double& u : c.trap) u = 0.01;
       }},
      {"trapping model in a transient",
       [](DetailedColumn& c) {
         c.mesh.trapping = true;
         c.mesh.transient = true;
         // With theta at 1 the old time level drops out of the weighted rates, so this is the
         // backward Euler form, in contrast to the mixed weights of the carrier transient.
         c.mesh.theta = 1.0;
         c.mesh.timeStep = 1e-8;
         for (NodeState& node : c.mesh.nodes) node.trapping = true;
         for (double& u : c.trap) u = 0.02;
         for (TransientNodeRecord& r : c.previous) {
           r.electronDensity = r.holeDensity = 1e15;
           r.trappedDensity = 5e11;
           r.trapTerm = 1e-6;
         }
       }},
      {"trap states on part of the column",
       [](DetailedColumn& c) {
         c.mesh.trapping = true;
         // Only nodes 1 and 4 are switched on, so nodes with and without trap states are
         // neighbours. The trap unknown is still filled for all nodes, because the vector covers
         // the whole column.
         c.mesh.nodes[1].trapping = true;
         c.mesh.nodes[4].trapping = true;
         for (double& u : c.trap) u = 0.015;
       }},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    DetailedColumn column;
    column.setup.recombination.type = RecombinationSettings::kIntrinsic;
    // The trap parameters are present in every layout, including those without trapping. What
    // decides whether trap unknowns take part is the flags that configure sets on the mesh and the
    // nodes.
    column.setup.trapping.enable = true;
    column.setup.trapping.Ntrap = 1e13;
    column.setup.trapping.Rpop = 1e-9;
    column.setup.trapping.Rdep = 3e-10;
    BuildJunction(column, 6, 3e-4, 1e13, 4e13);
    Contact(column.mesh.bottomBoundary, DetailedBoundary::kHoleContact, SurfaceSettings::kResistive);
    column.mesh.bottomBoundary.surface.ohmicHoleResistivity = 0.3;
    Contact(column.mesh.topBoundary, DetailedBoundary::kElectronContact, SurfaceSettings::kIdeal);
    column.mesh.contacted = true;
    layout.configure(column);
    column.mesh.vintern = 0.03;
    // The potential-only layout passes false as the last argument and the others pass true. This
    // must come after configure, which is where poissonOnly is set.
    column.Randomise(5, 0.03, !column.mesh.poissonOnly);
    column.CheckJacobian();
  }
}

}  // namespace

namespace {

// Turns the nodes of a built column into ion conductors by hand, then checks the ion rows in a
// Crank-Nicolson step. BuildJunction is still needed for the mesh geometry and the sizes of the
// state vectors.
TEST(DetailedFDJacobianTest, IonTransientAgreesWithDifferences) {
  DetailedColumn column;
  BuildJunction(column, 5, 2e-4, 1e13, 1e13);
  for (std::size_t i = 0; i < column.mesh.nodes.size(); ++i) {
    NodeState& node = column.mesh.nodes[i];
    // The reset discards what the build stored in the node. MakeIonNode then fills it, and only
    // after that may the permittivity be changed and eqFermiLevel be read for the starting
    // potential.
    node = NodeState();
    const ErrorClass status = MakeIonNode(node, column.setup, 1e13, 2e14, 1e14);
    ASSERT_FALSE(status.hasErrors);
    node.material->relativePermittivity = 24.0;
    column.psi[i] = node.eqFermiLevel + 0.01 * static_cast<double>(i);
    // The ion vector holds two unknowns per node, the anion at 2i and the cation at 2i + 1. Their
    // offsets from -psi have opposite signs and grow along the column: node 4 gets +20 mV and -16
    // mV, so neither ion is in equilibrium and both fluxes are driven.
    column.ion[2 * i] = -column.psi[i] + 0.005 * static_cast<double>(i);
    column.ion[2 * i + 1] = -column.psi[i] - 0.004 * static_cast<double>(i);
  }
  // A node without mobile ions keeps both ion unknowns pinned.
  column.mesh.nodes[3].mobileIons = false;
  // Ion transport is on for the mesh as a whole, so node 3 still owns two ion rows. They need an
  // equation of their own, or the linear system would have empty rows.
  column.mesh.nodes[3].fixedIons = true;
  column.mesh.ionTransport = true;
  column.mesh.transient = true;
  column.mesh.theta = 0.5;
  column.mesh.timeStep = 1e-3;
  for (TransientNodeRecord& r : column.previous) {
    r.electronDensity = r.holeDensity = 1e13;
    r.anionDensity = 2e14;
    r.cationDensity = 1.2e14;
    r.anionTerm = 1e-9;
    r.cationTerm = -2e-9;
  }
  column.Randomise(9, 0.02);
  column.CheckJacobian();
  const ColumnEvaluation pinned = column.Evaluate(false);
  ASSERT_FALSE(pinned.status.hasErrors);
  // For a pinned node the residual is the unknown itself, so its slope is 1 and a Newton step
  // brings it to zero. Node 3 has its anion at index 2 * 3 = 6 and its cation at 7. The comparison
  // is exact because no arithmetic is involved.
  EXPECT_EQ(pinned.residuals[3][DetailedFDClass::kRowAnion], column.ion[6]);
  EXPECT_EQ(pinned.residuals[3][DetailedFDClass::kRowCation], column.ion[7]);
}

}  // namespace
