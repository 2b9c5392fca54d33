// The bulk callbacks driven by a bare nonlinear solve: resistors and sheets against Ohm's law,
// a dark diode against its saturation currents, the assembled Jacobians against finite
// differences of the residual callback, the matrix pattern and the error paths.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "electrical/BulkCallbacksFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SurfaceRecombinationSettings.h"

namespace {

// Elementary charge in coulomb. It turns a recombination rate per cm2 into a current density in
// the closed form of the diode test.
constexpr double kCharge = 1.602176e-19;

// Must equal the solver's text character for character, since CountMessage compares whole strings.
// Rewording it on one side only makes the count 0.
const std::string kNanMessage =
    "Electrical solver didn't converge, sanity check settings or report bug (internal: NaN or Inf residual "
    "detected)";

// Counts exact matches, so a message that merely contains the text is not counted. The error path
// test relies on this to tell one report from a repeated one.
int CountMessage(const ErrorClass& status, const std::string& text) {
  int count = 0;
  for (const std::string& message : status.errors) count += message == text ? 1 : 0;
  return count;
}

double Sum(const std::vector<double>& values) {
  double total = 0.0;
  for (const double v : values) total += v;
  return total;
}

// The layers are in series, so the current density is the voltage over the summed area
// resistances. The widths add up to 0.0227 cm, which gives 2 x 0.0227 + 0.003 + 0.007 = 0.0554 ohm
// cm2 and 0.45 / 0.0554 = 8.12 A/cm2 in both cases.
TEST(BulkCallbacksTest, OhmicResistorCarriesVoltageOverSeriesResistivities) {
  struct Case {
    const char* name;
    int dimension;
    std::vector<double> widthsZ;
  };
  const Case cases[] = {{"2-D", 2, {1.0}}, {"3-D", 3, {0.004, 0.011}}};
  const double rho = 2.0;        // ohm cm
  const double rhoFront = 3e-3;  // ohm cm2
  const double rhoRear = 7e-3;
  const double voltage = 0.45;
  // Deliberately uneven. Each face joins two half cells, and the halves sum to the full width only
  // if every cell is weighted by its own width; equal cells would not show a mix-up.
  const std::vector<double> widthsX = {0.002, 0.005, 0.011, 0.004, 0.0007};
  const std::vector<double> widthsY = {0.01, 0.03, 0.002};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulkMeshClass mesh;
    BuildHandMesh(mesh, c.dimension, MeshClass::kOhmicModel, widthsX, widthsY, c.widthsZ);
    mesh.bulkNode.eqResistivity = rho;
    FullAreaContacts(mesh, rhoFront, rhoRear);
    mesh.vintern = voltage;
    BareSnes solve(mesh);
    ASSERT_TRUE(solve.ok());
    // The system is linear, so zero is as good a start as any other guess.
    solve.SetSolution(std::vector<double>(static_cast<std::size_t>(solve.Size()), 0.0));
    SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
    ASSERT_EQ(solve.Solve(reason), 0) << (mesh.status.errors.empty() ? "" : mesh.status.errors[0]);
    EXPECT_GT(reason, 0);
    const double expected = voltage / (rho * Sum(widthsX) + rhoFront + rhoRear);  // A/cm2
    double total = 0.0;
    for (int iz = 0; iz < mesh.nz; ++iz) {
      for (int iy = 0; iy < mesh.ny; ++iy) {
        // The x axis runs from the rear (ix = 0) to the front (ix = nx - 1). Checking both end
        // faces of each column shows that no current is lost in between.
        for (const int ix : {0, mesh.nx - 1}) {
          StencilClass stencil(&mesh);
          solve.EvaluateAt(stencil, ix, iy, iz);
          const int face = ix == 0 ? StencilClass::kFaceXMinus : StencilClass::kFaceXPlus;
          // The ohmic model has one unknown per node, and its current is read from the electron
          // member of the flux. The absolute value drops the sign, which depends on the face.
          const double current = std::fabs(stencil.flux[static_cast<std::size_t>(face)].electron);
          // Both contacts cover the full area, so no current flows sideways and every column
          // carries the same density whatever its width.
          EXPECT_NEAR(current / stencil.areaX, expected, 1e-10 * expected);
          // Only the rear face is added up; adding the front as well would count the same current
          // twice.
          if (ix == 0) total += current;
        }
      }
    }
    EXPECT_NEAR(total / (mesh.wy * mesh.wz), expected, 1e-10 * expected);
    EXPECT_FALSE(mesh.status.hasErrors);
  }
}

// Current enters at one end of the front skin and leaves at the other. With a length of 0.075 cm
// the 2-D sheet has 120 x 0.075 / 1 = 9 ohm and carries 0.0333 A; the 3-D one is 0.5 cm wide, so
// 18 ohm and 0.0167 A.
TEST(BulkCallbacksTest, LateralSheetHasSheetResistanceTimesLengthOverWidth) {
  struct Case {
    const char* name;
    int dimension;
    std::vector<double> widthsZ;
  };
  const Case cases[] = {{"2-D", 2, {1.0}}, {"3-D", 3, {0.2, 0.3}}};
  const double rsheet = 120.0;  // ohm
  const double voltage = 0.3;
  const std::vector<double> widthsY = {0.01, 0.04, 0.02, 0.005};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulkMeshClass mesh;
    // The last x cell, 1e-4 cm wide, is the row of the front skin, because hasSkinNode is set on
    // the front below.
    BuildHandMesh(mesh, c.dimension, MeshClass::kOhmicModel, {0.01, 0.01, 1e-4}, widthsY, c.widthsZ);
    // Only the skin conducts: the bulk has no conductance and is pinned.
    mesh.bulkNode.eqResistivity = std::numeric_limits<double>::infinity();
    mesh.front.hasSkinNode = true;
    ForEachElement(mesh.front, [&](BoundaryElement& e) {
      e.electronSheetConductance = 1.0 / rsheet;
      // Cuts the skin off from the bulk node beneath it, so that the sheet is the only path
      // between the two contacts.
      e.couplingConductanceB = 0.0;
    });
    // Contacts at the two ends of the sheet.
    mesh.contacted = true;
    for (int iz = 0; iz < mesh.nz; ++iz) {
      // The planes of the west and east sides are indexed [iz][ix], so ix = nx - 1 picks the skin
      // row alone. West is the end at iy = 0, east the one at iy = ny - 1. No contact resistivity
      // is set here, and the closed form has no term for one.
      mesh.west.plane[iz][mesh.nx - 1].skinContactState = BoundaryElement::kGroundedTerminal;
      mesh.east.plane[iz][mesh.nx - 1].skinContactState = BoundaryElement::kInternalTerminal;
    }
    mesh.vintern = voltage;
    BareSnes solve(mesh);
    ASSERT_TRUE(solve.ok());
    solve.SetSolution(std::vector<double>(static_cast<std::size_t>(solve.Size()), 0.0));
    SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
    ASSERT_EQ(solve.Solve(reason), 0);
    double current = 0.0;
    for (int iz = 0; iz < mesh.nz; ++iz) {
      StencilClass stencil(&mesh);
      // Reads the west end face of the skin row. Each iz carries its share of the current, so the
      // sum over iz is the terminal current.
      solve.EvaluateAt(stencil, mesh.nx - 1, 0, iz);
      current += stencil.flux[StencilClass::kFaceYMinus].electron;
    }
    // The contacts sit on the outer faces, not on the end nodes, so the full length counts,
    // including the half cell at each end.
    const double resistance = rsheet * Sum(widthsY) / mesh.wz;
    EXPECT_NEAR(std::fabs(current), voltage / resistance, 1e-10 * voltage / resistance);
    EXPECT_FALSE(mesh.status.hasErrors);
  }
}

// A front metal finger of zero thickness with a pad at each end: its sheet resistance must cost
// voltage along it.
TEST(BulkCallbacksTest, MetalFingerConductsThroughItsSheetResistance) {
  // The nodes lie at 0.005, 0.02, 0.045 and 0.065 cm, so the finger is 0.06 cm long between its
  // end nodes.
  const std::vector<double> widthsY = {0.01, 0.02, 0.03, 0.01};
  const double padResistivity = 2e-3;  // ohm cm2
  const double voltage = 0.05;
  for (const double rmetal : {0.01, 0.05}) {
    SCOPED_TRACE(rmetal);
    BulkMeshClass mesh;
    // The last x cell has zero width and holds the metal node. Its node volume is therefore zero
    // and its position coincides with the front face.
    BuildHandMesh(mesh, 2, MeshClass::kOhmicModel, {0.01, 0.01, 0.0}, widthsY);
    mesh.bulkNode.eqResistivity = std::numeric_limits<double>::infinity();
    mesh.front.hasMetalNode = true;
    ForEachElement(mesh.front, [&](BoundaryElement& e) {
      e.onMetal = true;
      e.metalPolarity = BoundaryElement::kNType;
      e.metalSheetConductance = 1.0 / rmetal;
      e.padResistivity = padResistivity;
    });
    mesh.contacted = true;
    // Every element has a pad resistivity, but only these two have a terminal. Current has to
    // enter at iy = 0 and run along the whole finger to leave at the last iy.
    mesh.front.plane[0][0].metalContactState = BoundaryElement::kInternalTerminal;
    mesh.front.plane[0][mesh.ny - 1].metalContactState = BoundaryElement::kGroundedTerminal;
    mesh.vintern = voltage;
    BareSnes solve(mesh);
    ASSERT_TRUE(solve.ok());
    solve.SetSolution(std::vector<double>(static_cast<std::size_t>(solve.Size()), 0.0));
    SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
    ASSERT_EQ(solve.Solve(reason), 0);
    // Measured from node to node, unlike the skin sheet above: the pads feed the metal nodes from
    // above, so the outer half cells carry no lateral current.
    const double length = mesh.y.back() - mesh.y.front();
    // A pad covers its cell width times the 1 cm depth of a 2-D mesh, so each adds 0.002 / 0.01 =
    // 0.2 ohm. With 0.01 ohm/sq the metal adds 0.0006 ohm, giving 0.4006 ohm and 0.125 A.
    const double resistance =
        padResistivity / widthsY.front() + rmetal * length / mesh.wz + padResistivity / widthsY.back();
    const double current = voltage / resistance;
    const std::vector<double> u = solve.Solution();
    const int ix = mesh.nx - 1;
    // The difference between the end nodes leaves out the pads and isolates the metal: about
    // 7.5e-5 V at 0.01 ohm/sq and 3.7e-4 V at 0.05. A check of the total current alone would
    // hardly notice so small a share.
    const double drop = u[static_cast<std::size_t>(solve.Index(ix, 0, 0, 0))] -
                        u[static_cast<std::size_t>(solve.Index(ix, mesh.ny - 1, 0, 0))];
    EXPECT_NEAR(drop, current * rmetal * length / mesh.wz, 1e-10 * voltage);
    // Covers the bulk nodes too, which have no conductance to any neighbour and would be
    // undetermined if they were not pinned.
    for (const double value : u) EXPECT_TRUE(std::isfinite(value));
    EXPECT_FALSE(mesh.status.hasErrors);
  }
}

// A quasi-neutral device: a p-type bulk at 1e16 cm-3 with an n-type front skin and a p-type
// rear skin, both contacted; silicon with constant mobilities, no narrowing and a fixed lifetime.
struct QuasiNeutralDevice {
  // The mesh keeps pointers to the members declared before it. Being declared last it is destroyed
  // first, and a copied device would still point into the original one.
  NodeSetup setup{kPlainSilicon};
  SettingsClass settings;
  SurfaceRecombinationSettings tables;  // the J0(V) and Seff(deltan) tables some elements point to
  BulkMeshClass mesh;

  // The lifetime is in seconds. Assertions that return early cannot be used in a constructor, so a
  // failed setup is recorded and the test carries on.
  QuasiNeutralDevice(int dimension, const std::vector<double>& widthsX, const std::vector<double>& widthsY,
                     const std::vector<double>& widthsZ, double lifetime) {
    setup.recombination.type = RecombinationSettings::kFixedLifetime;
    setup.recombination.fixedLifetime = lifetime;
    EXPECT_FALSE(setup.Make(mesh.bulkNode, NodeState::kQuasiNeutral, 0.0, 1e16).hasErrors);
    BuildHandMesh(mesh, dimension, MeshClass::kQuasiNeutralModel, widthsX, widthsY, widthsZ);
    mesh.settings = &settings;
    ContactedLumpedSkins(mesh, 1e-3, 2e-3);
  }
};

// With flat potentials the skins and the bulk each add a saturation current, and all of them grow
// as exp(V / Vt) - 1. The solved terminal current is compared with that sum.
TEST(BulkCallbacksTest, DarkDiodeFollowsItsSaturationCurrents) {
  // 100 um of bulk between two 1 um skins; the diffusion length (about 1 mm) is much longer.
  std::vector<double> widthsX = {1e-4};
  // The twelve bulk cells widen from 4 to 15 um and sum to 0.0114 cm.
  for (int k = 0; k < 12; ++k) widthsX.push_back(0.0004 + 0.0001 * k);
  widthsX.push_back(1e-4);
  double bulkWidth = 0.0;
  // Leaves out the first and last cell: they are the skins, whose recombination is already counted
  // through their J0.
  for (std::size_t k = 1; k + 1 < widthsX.size(); ++k) bulkWidth += widthsX[k];
  const double tau = 1e-3;  // s
  const double j0Front = 2e-14;
  const double j0Rear = 5e-14;
  QuasiNeutralDevice device(1, widthsX, {1.0}, {1.0}, tau);
  BulkMeshClass& mesh = device.mesh;
  mesh.nodeDependentPhysics = true;
  mesh.front.plane[0][0].j0 = j0Front;
  mesh.rear.plane[0][0].j0 = j0Rear;
  const double ni = mesh.bulkNode.eqIntrinsicDensity;
  const double vt = mesh.bulkNode.thermalVoltage;
  // In low injection the excess electron density is ni^2 / NA x (exp(V / Vt) - 1), taken as
  // uniform over the bulk. Charge times width over lifetime turns it into a current density, with
  // NA = 1e16 cm-3 as set in the device.
  const double j0Bulk = kCharge * bulkWidth * ni * ni / (1e16 * tau);
  for (const double voltage : {0.4, 0.5, 0.6}) {
    SCOPED_TRACE(voltage);
    mesh.vintern = voltage;
    // A new solver for each voltage, so that each solve starts from its own guess. Its destructor
    // takes its SNES off the mesh again.
    BareSnes solve(mesh);
    ASSERT_TRUE(solve.ok());
    // Looser than the 1e-13 that BareSnes sets, which rounding in the exponential terms can keep
    // out of reach.
    solve.SetRelativeTolerance(1e-9);
    std::vector<double> guess(static_cast<std::size_t>(solve.Size()), 0.0);
    // Component 0, the electron potential, starts at the applied voltage and component 1, the hole
    // potential, at ground. This is the ideal diode with flat potentials, close to the solution.
    for (int ix = 0; ix < mesh.nx; ++ix) guess[static_cast<std::size_t>(solve.Index(ix, 0, 0, 0))] = voltage;
    solve.SetSolution(guess);
    SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
    ASSERT_EQ(solve.Solve(reason), 0) << (mesh.status.errors.empty() ? "" : mesh.status.errors[0]);
    EXPECT_GT(reason, 0);
    StencilClass stencil(&mesh);
    solve.EvaluateAt(stencil, mesh.nx - 1, 0, 0);
    // The front skin is n-type, so its contact current is read from the electrons. The 1-D cell
    // has an area of 1 cm2, so the flux is already a density.
    const double current = std::fabs(stencil.flux[StencilClass::kFaceXPlus].electron);
    const double expected = (j0Front + j0Rear + j0Bulk) * std::expm1(voltage / vt);
    // The 3 % leave room for what the closed form ignores: the finite diffusion length and the
    // voltage lost in the bulk and at the contacts.
    EXPECT_NEAR(current, expected, 0.03 * expected);
    EXPECT_FALSE(mesh.status.hasErrors);
  }
}

// A quasi-neutral device with every kind of boundary: an ideal front skin with J0, a second diode
// and partial collection, contacted through a simple MIS contact in 2-D, a non-ideal rear skin
// with a ramped Seff(deltan) at the bulk node next to it, in 2-D and 3-D a west skin with a J0(V)
// junction taken below it, a rear metal layer with pads, generation and the continuation ramps.
void RichDevice(QuasiNeutralDevice& device, bool rearMetal) {
  BulkMeshClass& mesh = device.mesh;
  SurfaceRecombinationSettings& tables = device.tables;
  // The tables belong to the device and the elements only point to them. The points must increase,
  // and they enclose the voltages near 0.55 V at which the Jacobian is tested.
  ASSERT_FALSE(tables.j0VSpline.Construct({0.0, 0.2, 0.4, 0.55, 0.7}, {5e-14, 6e-14, 8e-14, 1.2e-13, 2e-13})
                   .hasErrors);
  ASSERT_FALSE(
      tables.seffDeltanSpline.Construct({1e6, 1e10, 1e12, 1e14, 1e16}, {600.0, 700.0, 900.0, 1200.0, 2000.0})
          .hasErrors);
  mesh.nodeDependentPhysics = true;
  mesh.continuation = true;
  // A value between 0 and 1 keeps the ramps part way, so that terms scaled by the ramp enter both
  // the residual and the Jacobian.
  mesh.continuationLambda = 0.3;
  device.settings.illumination = true;
  ForEachElement(mesh.front, [](BoundaryElement& e) {
    e.j0 = 3e-13;
    e.j02 = 1e-9;
    e.edgeIdeality = 2.0;
    e.collectionEfficiency = 0.8;
  });
  ForEachElement(mesh.rear, [&](BoundaryElement& e) {
    // Replaces the 1e30 set by ContactedLumpedSkins. With a finite coupling the skin and the bulk
    // node next to it can take different potentials.
    e.couplingConductanceA = 40.0;
    e.couplingConductanceB = 25.0;
    e.recombinationModel = SurfaceRecombinationSettings::kSeffOfDeltan;
    e.seffDeltanSettings = &tables;
  });
  // Contacts only on part of the front.
  for (int iz = 0; iz < mesh.nz; ++iz)
    for (int iy = 1; iy < mesh.ny; ++iy)
      mesh.front.plane[iz][iy].skinContactState = BoundaryElement::kNotContacted;
  // A 1-D mesh has no west neighbour, so it gets neither the west skin nor the MIS contact. Its
  // single front element also keeps its ohmic contact, since the loop above starts at iy = 1.
  if (mesh.dimension > 1) {
    mesh.west.hasSkinNode = true;
    ForEachElement(mesh.west, [&](BoundaryElement& e) {
      e.skinPolarity = BoundaryElement::kNType;
      e.electronSheetConductance = 0.005;
      e.couplingConductanceA = 30.0;
      e.couplingConductanceB = 60.0;
      e.recombinationModel = SurfaceRecombinationSettings::kJ0OfV;
      e.j0vTable = &tables.j0VSpline;
    });
    // The contacted front column through a simple MIS contact.
    ASSERT_NO_FATAL_FAILURE(BuildLambertTable(mesh));
    // Only iy = 0 is still contacted after the loop above, so this changes the type of every
    // remaining front contact. The Lambert table is built first because the MIS contact depends on
    // it.
    for (int iz = 0; iz < mesh.nz; ++iz) {
      ContactTypeSettings& contact = mesh.front.plane[iz][0].contactType;
      contact.type = ContactTypeSettings::kMisSimple;
      contact.schottkyBarrier = 0.55;
      contact.tunnellingProbability = 0.05;
      contact.ohmicResistivity = 0.5;
    }
  }
  // The metal node takes the first x cell, so a caller that asks for rear metal must pass widthsX
  // with a leading 0.0; the rear skin then moves to ix = 1.
  if (rearMetal) {
    mesh.rear.hasMetalNode = true;
    ForEachElement(mesh.rear, [](BoundaryElement& e) {
      e.onMetal = true;
      e.metalPolarity = BoundaryElement::kPType;
      e.metalSheetConductance = 50.0;
      e.padResistivity = 1e-3;
    });
    // A single grounded pad forces current from the other rear elements to run along the metal,
    // which brings its lateral terms into play.
    mesh.rear.plane[0][0].metalContactState = BoundaryElement::kGroundedTerminal;
  }
  for (int iz = 0; iz < mesh.nz; ++iz)
    for (int iy = 0; iy < mesh.ny; ++iy)
      for (int ix = 0; ix < mesh.nx; ++ix) mesh.generation[iz][iy][ix] = 3e-2 * mesh.nodeVolume[iz][iy][ix];
}

// No solve is needed: the derivatives must agree at any state, so both matrices are taken at one
// made-up point. The differences need two residuals per unknown, for example 120 evaluations for
// the 60 unknowns of the 3-D case.
TEST(BulkCallbacksTest, QuasiNeutralJacobianMatchesFiniteDifferencesOfTheResidual) {
  struct Case {
    const char* name;
    int dimension;
    std::vector<double> widthsX;
    std::vector<double> widthsY;
    std::vector<double> widthsZ;
    bool rearMetal;
  };
  // The x widths run from rear to front: a zero-width metal cell where there is rear metal, a 1e-4
  // cm skin, the bulk cells and the front skin. The 1e-4 at the start of the y widths is the west
  // skin.
  const Case cases[] = {
      {"1-D with rear metal", 1, {0.0, 1e-4, 0.002, 0.003, 0.004, 1e-4}, {1.0}, {1.0}, true},
      {"2-D", 2, {1e-4, 0.002, 0.003, 0.004, 1e-4}, {1e-4, 0.003, 0.004}, {1.0}, false},
      {"3-D with rear metal", 3, {0.0, 1e-4, 0.003, 0.002, 1e-4}, {1e-4, 0.003, 0.004}, {0.003, 0.002}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuasiNeutralDevice device(c.dimension, c.widthsX, c.widthsY, c.widthsZ, 2e-4);
    ASSERT_NO_FATAL_FAILURE(RichDevice(device, c.rearMetal));
    BulkMeshClass& mesh = device.mesh;
    mesh.vintern = 0.55;
    BareSnes solve(mesh);
    ASSERT_TRUE(solve.ok());
    std::vector<double> u(static_cast<std::size_t>(solve.Size()), 0.0);
    // Even entries are electron potentials and odd ones hole potentials. The wobble makes
    // neighbours differ, since equal potentials would hide a wrong derivative that is multiplied
    // by a gradient. At k = 0 the pair is 0.553 V and 0.004 V.
    for (std::size_t k = 0; k < u.size(); k += 2) {
      const double wobble = 0.01 * std::sin(0.7 * static_cast<double>(k) + 0.3);
      u[k] = 0.55 + wobble;
      u[k + 1] = 0.004 * std::cos(1.3 * static_cast<double>(k));
    }
    std::vector<std::vector<double>> assembled;
    std::vector<std::vector<double>> differences;
    ASSERT_EQ(solve.Jacobian(u, assembled), 0) << (mesh.status.errors.empty() ? "" : mesh.status.errors[0]);
    ASSERT_EQ(solve.FiniteDifferenceJacobian(u, differences), 0);
    std::string where;
    // Entries below 1e-3 of the largest in their row are measured against that floor, so they may
    // be off by 1e-9 of the row maximum. Without it, rounding in the differences of near-zero
    // entries would dominate.
    EXPECT_LT(WorstRelativeDifference(assembled, differences, where), 1e-6) << where;
    EXPECT_FALSE(mesh.status.hasErrors);
  }
}

TEST(BulkCallbacksTest, OhmicJacobianMatchesFiniteDifferencesOfTheResidual) {
  for (const int dimension : {2, 3}) {
    SCOPED_TRACE(dimension);
    BulkMeshClass mesh;
    BuildHandMesh(mesh, dimension, MeshClass::kOhmicModel, {0.0, 0.002, 0.005, 1e-4}, {0.01, 0.03, 0.002},
                  dimension == 3 ? std::vector<double>{0.004, 0.011} : std::vector<double>{1.0});
    mesh.bulkNode.eqResistivity = 1.5;
    // Comes first because the settings below override part of it: the front loses its terminal
    // everywhere and then gets it back at one element.
    FullAreaContacts(mesh, 3e-3, 7e-3);
    // A rear metal layer with one pad, a front skin contacted at one column.
    mesh.rear.hasMetalNode = true;
    ForEachElement(mesh.rear, [](BoundaryElement& e) {
      e.onMetal = true;
      e.metalPolarity = BoundaryElement::kPType;
      e.metalSheetConductance = 20.0;
      e.padResistivity = 1e-3;
      e.skinPolarity = BoundaryElement::kNType;
      e.contactType.type = ContactTypeSettings::kOhmic;
      e.contactType.ohmicResistivity = 5e-3;
    });
    // This pad is at iy = 2 and the only front contact at iy = 0, so the current has to cross the
    // cell sideways through skin, bulk and metal.
    mesh.rear.plane[0][2].metalContactState = BoundaryElement::kGroundedTerminal;
    mesh.front.hasSkinNode = true;
    ForEachElement(mesh.front, [](BoundaryElement& e) {
      e.skinPolarity = BoundaryElement::kNType;
      e.electronSheetConductance = 0.01;
      e.couplingConductanceB = 1e30;
      e.contactType.type = ContactTypeSettings::kOhmic;
      e.contactType.ohmicResistivity = 2e-3;
      e.skinContactState = BoundaryElement::kNotContacted;
    });
    mesh.front.plane[0][0].skinContactState = BoundaryElement::kInternalTerminal;
    mesh.vintern = 0.4;
    BareSnes solve(mesh);
    ASSERT_TRUE(solve.ok());
    std::vector<double> u(static_cast<std::size_t>(solve.Size()));
    for (std::size_t k = 0; k < u.size(); ++k) u[k] = 0.2 + 0.05 * std::sin(0.9 * static_cast<double>(k));
    std::vector<std::vector<double>> assembled;
    std::vector<std::vector<double>> differences;
    ASSERT_EQ(solve.Jacobian(u, assembled), 0);
    // The residual is linear here, so central differences have no truncation error and a step
    // larger than the default only reduces the rounding.
    ASSERT_EQ(solve.FiniteDifferenceJacobian(u, differences, 1e-6), 0);
    std::string where;
    EXPECT_LT(WorstRelativeDifference(assembled, differences, where), 1e-6) << where;
    EXPECT_FALSE(mesh.status.hasErrors);
  }
}

// A row couples both components of its own node and of each neighbour: 2 nodes x 2 = 4 entries at
// the ends and 3 x 2 = 6 inside. Stored zeros count as well, so this checks the pattern, not the
// values.
TEST(BulkCallbacksTest, OneDimensionalRowsHaveTheirNeighboursOnlyAndThePatternIsFixed) {
  QuasiNeutralDevice device(1, {1e-4, 0.002, 0.003, 0.004, 1e-4}, {1.0}, {1.0}, 1e-3);
  BulkMeshClass& mesh = device.mesh;
  mesh.vintern = 0.5;
  BareSnes solve(mesh);
  ASSERT_TRUE(solve.ok());
  std::vector<double> u(static_cast<std::size_t>(solve.Size()), 0.0);
  for (std::size_t k = 0; k < u.size(); k += 2) u[k] = 0.5;
  std::vector<std::vector<double>> assembled;
  // Must come before RowLength and matrix(), because this call creates the matrix.
  ASSERT_EQ(solve.Jacobian(u, assembled), 0);
  for (int ix = 0; ix < mesh.nx; ++ix) {
    SCOPED_TRACE(ix);
    const int expected = ix == 0 || ix == mesh.nx - 1 ? 4 : 6;
    EXPECT_EQ(solve.RowLength(solve.Index(ix, 0, 0, 0)), expected);
    EXPECT_EQ(solve.RowLength(solve.Index(ix, 0, 0, 1)), expected);
  }
  // A value outside the assembled pattern is refused.
  const PetscErrorCode code =
      MatSetValue(solve.matrix(), 0, solve.Index(mesh.nx - 1, 0, 0, 0), 1.0, INSERT_VALUES);
  // BareSnes installs the PETSc handler that returns errors, so the refused entry comes back as a
  // code instead of ending the program. Row 0 reaches only column 3, while this column is 8.
  EXPECT_NE(code, 0);
}

TEST(BulkCallbacksTest, GrooveNodeIsPinnedInTheAssembledSystem) {
  QuasiNeutralDevice device(1, {1e-4, 0.002, 0.003, 0.004, 0.001, 1e-4}, {1.0}, {1.0}, 1e-3);
  BulkMeshClass& mesh = device.mesh;
  // The groove of the front skin reaches past the bulk node next to the front skin (at 0.0006 cm
  // below the front) but not the next one.
  mesh.front.plane[0][0].groove = true;
  // The front face is at 0.0102 cm, so the nodes at 0.0096 and 0.0071 cm lie 0.0006 and 0.0031 cm
  // deep. A depth of 0.001 falls between them and takes in only the first.
  mesh.front.plane[0][0].grooveDepth = 0.001;
  mesh.vintern = 0.5;
  BareSnes solve(mesh);
  ASSERT_TRUE(solve.ok());
  std::vector<double> u(static_cast<std::size_t>(solve.Size()), 0.0);
  // Every unknown gets its own value, so a pinned row that read the wrong node or component would
  // show.
  for (std::size_t k = 0; k < u.size(); k += 2) {
    u[k] = 0.45 + 0.01 * static_cast<double>(k);
    u[k + 1] = 0.002 * static_cast<double>(k);
  }
  std::vector<double> residual;
  ASSERT_EQ(solve.Residual(u, residual), 0);
  std::vector<std::vector<double>> assembled;
  ASSERT_EQ(solve.Jacobian(u, assembled), 0);
  const int groove = mesh.nx - 2;
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    const auto row = static_cast<std::size_t>(solve.Index(groove, 0, 0, c));
    // A pinned row is the unknown minus its target, the internal voltage for electrons and 0 for
    // holes. At node 4 this gives 0.53 - 0.5 = 0.03 and 0.016.
    EXPECT_DOUBLE_EQ(residual[row], u[row] - (c == 0 ? mesh.vintern : 0.0));
    for (std::size_t k = 0; k < assembled[row].size(); ++k)
      EXPECT_EQ(assembled[row][k], k == row ? 1.0 : 0.0);
  }
  // The node before it is connected as usual: its face terms give about -6 on the diagonal.
  const auto before = static_cast<std::size_t>(solve.Index(groove - 1, 0, 0, 0));
  EXPECT_NEAR(assembled[before][before], -6.0, 0.1);
  for (const double value : residual) EXPECT_TRUE(std::isfinite(value));
}

TEST(BulkCallbacksTest, NonFiniteResidualStopsTheEvaluationWithOneMessage) {
  QuasiNeutralDevice device(1, {1e-4, 0.002, 0.003, 0.004, 1e-4}, {1.0}, {1.0}, 1e-3);
  BulkMeshClass& mesh = device.mesh;
  device.settings.illumination = true;
  // Poisons one bulk cell in the middle of the device. Illumination is switched on above so that
  // the generation counts at all.
  mesh.generation[0][0][2] = std::numeric_limits<double>::quiet_NaN();
  mesh.vintern = 0.5;
  BareSnes solve(mesh);
  ASSERT_TRUE(solve.ok());
  std::vector<double> u(static_cast<std::size_t>(solve.Size()), 0.0);
  for (std::size_t k = 0; k < u.size(); k += 2) u[k] = 0.5;
  std::vector<double> residual;
  // The evaluation must report the NaN as an error code; Residual then returns before copying and
  // leaves its output at zero.
  EXPECT_NE(solve.Residual(u, residual), 0);
  EXPECT_EQ(CountMessage(mesh.status, kNanMessage), 1);
  // A second evaluation on the same status does not repeat the message.
  EXPECT_NE(solve.Residual(u, residual), 0);
  EXPECT_EQ(CountMessage(mesh.status, kNanMessage), 1);
}

TEST(BulkCallbacksTest, UncontactedMeshHoldsItsHolesAtZeroAtTheRearCorner) {
  // No contact anywhere: only the tie at node (0, 0, 0) fixes the hole potential; the electron
  // potential follows through the recombination.
  QuasiNeutralDevice device(1, {1e-4, 0.002, 0.003, 1e-4}, {1.0}, {1.0}, 1e-3);
  BulkMeshClass& mesh = device.mesh;
  // ContactedLumpedSkins set both this flag and the states of the elements, so both have to be
  // undone.
  mesh.contacted = false;
  ForEachElement(mesh.front, [](BoundaryElement& e) { e.skinContactState = BoundaryElement::kNotContacted; });
  ForEachElement(mesh.rear, [](BoundaryElement& e) { e.skinContactState = BoundaryElement::kNotContacted; });
  mesh.vintern = 0.0;
  BareSnes solve(mesh);
  ASSERT_TRUE(solve.ok());
  std::vector<double> u(static_cast<std::size_t>(solve.Size()), 0.0);
  // Starts away from the answer. A uniform shift of both potentials leaves all their differences
  // at zero, so only the tie can pull the solution back to 0.
  for (std::size_t k = 0; k < u.size(); ++k) u[k] = 0.05;
  solve.SetSolution(u);
  SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
  ASSERT_EQ(solve.Solve(reason), 0);
  EXPECT_GT(reason, 0);
  const std::vector<double> solution = solve.Solution();
  for (int ix = 0; ix < mesh.nx; ++ix) {
    SCOPED_TRACE(ix);
    // In the dark and without contacts the device is in equilibrium: both potentials at 0.
    EXPECT_NEAR(solution[static_cast<std::size_t>(solve.Index(ix, 0, 0, 1))], 0.0, 1e-9);
    EXPECT_NEAR(solution[static_cast<std::size_t>(solve.Index(ix, 0, 0, 0))], 0.0, 1e-9);
  }
}

}  // namespace
