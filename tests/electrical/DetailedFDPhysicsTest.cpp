// The detailed discretisation against closed-form physics: the built-in potential of a pn
// junction, Gauss's law at a charged surface, the theta scheme of the trap equation, the
// Richardson law of a current-controlled contact, and the reports of faulty states.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "core/WallClockTime.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/DetailedFDFixture.h"
#include "model/BulkMeshClass.h"

namespace {

// Newton on the potential alone (quasi-Fermi potentials held) with the tridiagonal psi block of
// the Jacobian. Returns the last correction.
double SolvePotential(DetailedColumn& column) {
  // The column needs at least one node, since n - 1 is unsigned and would wrap for an empty one.
  // With a single node both sweeps are skipped and the step is simply rhs / diagonal.
  const std::size_t n = column.psi.size();
  double largest = 0.0;
  for (int iteration = 0; iteration < 100; ++iteration) {
    const ColumnEvaluation e = column.Evaluate(true);
    EXPECT_FALSE(e.status.hasErrors);
    // A function that returns a value cannot use ASSERT, so a failed evaluation returns 1.0
    // instead. Callers demand a result below 1e-12, so they stop there too. Running out of
    // iterations has the same effect, because the last correction is then still large.
    if (e.status.hasErrors) return 1.0;
    std::vector<double> lower(n), diagonal(n), upper(n), rhs(n);
    for (std::size_t i = 0; i < n; ++i) {
      const JacobianRow& row = e.rows[i][DetailedFDClass::kRowPsi];
      diagonal[i] = row.Centre(JacobianRow::kPsi);
      upper[i] = row.Upper(JacobianRow::kPsi);
      lower[i] = row.Lower(JacobianRow::kPsi);
      // The right-hand side is the negative residual, so the solution of the system is the
      // correction to add to psi.
      rhs[i] = -e.residuals[i][DetailedFDClass::kRowPsi];
    }
    // Forward elimination of the tridiagonal system without pivoting. It relies on the diagonal
    // staying well away from zero, which the potential equation provides: both the coupling to the
    // neighbours and the screening by the carriers strengthen the diagonal.
    for (std::size_t i = 1; i < n; ++i) {
      const double f = lower[i] / diagonal[i - 1];
      diagonal[i] -= f * upper[i - 1];
      rhs[i] -= f * rhs[i - 1];
    }
    std::vector<double> step(n);
    step[n - 1] = rhs[n - 1] / diagonal[n - 1];
    // The decrement sits in the condition because the index is unsigned. The body first sees n - 2
    // and last sees 0, and the loop ends without ever testing for a negative value.
    for (std::size_t i = n - 1; i-- > 0;) step[i] = (rhs[i] - upper[i] * step[i + 1]) / diagonal[i];
    largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      // Carrier densities are exponential in psi, so a full step from a poor start could overshoot
      // badly. A correction of 0.35 V is applied as 0.1 V. The limited value is what gets
      // recorded, so the loop cannot end while the limit is still active.
      const double limited = std::max(-0.1, std::min(0.1, step[i]));
      column.psi[i] += limited;
      largest = std::max(largest, std::fabs(limited));
    }
    if (largest < 1e-13) break;
  }
  return largest;
}

// Integrates the space charge over the control widths, giving a charge per area that already
// contains the elementary charge. Fixed charge at the surfaces is not part of the sum, which the
// surface charge test relies on.
double ChargeSum(DetailedColumn& column) {
  DetailedFDClass fd(&column.mesh);
  EXPECT_FALSE(column.Run(fd, false).hasErrors);
  double sum = 0.0;
  for (std::size_t i = 0; i < column.psi.size(); ++i)
    sum += fd.chargeDensity[i] * column.mesh.controlWidthX[i];
  return sum;
}

TEST(DetailedFDPhysicsTest, PnJunctionInEquilibrium) {
  const double donors = 1e16;
  const double acceptors = 2e15;
  DetailedColumn column;
  column.setup.recombination.type = RecombinationSettings::kIntrinsic;
  BuildJunction(column, 161, 12e-4, donors, acceptors);
  ASSERT_LT(SolvePotential(column), 1e-12);

  const NodeState& rear = column.mesh.nodes.front();
  const double Vt = rear.thermalVoltage;
  const double ni = rear.intrinsicDensity;
  // Neutrality together with n p = ni^2 gives 2 ni sinh(phi / Vt) = N on each side, hence the two
  // asinh terms. For doping far above ni this becomes the familiar Vt ln(Nd Na / ni^2). The donor
  // side is at the last node, so back minus front is positive.
  const double builtIn = Vt * (std::asinh(donors / (2.0 * ni)) + std::asinh(acceptors / (2.0 * ni)));
  EXPECT_NEAR(column.psi.back() - column.psi.front(), builtIn, 1e-4 * builtIn);
  // The whole column is neutral: its ends carry no charge and no field.
  EXPECT_NEAR(ChargeSum(column) / (kElementaryCharge * donors * 12e-4), 0.0, 1e-9);

  // With both quasi-Fermi potentials flat no current flows and nothing recombines.
  const ColumnEvaluation e = column.Evaluate(false);
  ASSERT_FALSE(e.status.hasErrors);
  // SolvePotential only looked at the psi row. The electron and hole rows were never solved for,
  // so their vanishing is an independent check of the flux and recombination terms.
  for (std::size_t i = 0; i < column.psi.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(e.residuals[i][DetailedFDClass::kRowElectron], 0.0, 1e-10);
    EXPECT_NEAR(e.residuals[i][DetailedFDClass::kRowHole], 0.0, 1e-10);
    EXPECT_NEAR(e.residuals[i][DetailedFDClass::kRowPsi], 0.0, 1e-9);
  }
}

TEST(DetailedFDPhysicsTest, FixedSurfaceChargeSetsTheSurfaceField) {
  struct Case {
    const char* name;
    double bottomCharge;  // cm-2
    double topCharge;
  };
  const Case cases[] = {{"positive charge at the top", 0.0, 2e11},
                        {"negative charge at the top", 0.0, -1e11},
                        {"charge at the bottom", 5e11, 0.0},
                        {"both ends", -3e11, 1e11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetailedColumn column;
    std::vector<double> x(121);
    for (std::size_t i = 0; i < x.size(); ++i) {
      // The cubic has zero slope at both ends, which packs nodes at the surfaces. Over 30 um the
      // first interval is about 6 nm and the ones in the middle are about 375 nm.
      const double s = static_cast<double>(i) / 120.0;
      x[i] = 30e-4 * (s * s * (3.0 - 2.0 * s));  // fine at both surfaces
    }
    column.Build(x, std::vector<double>(x.size(), 1e15), std::vector<double>(x.size(), 1.0));
    column.mesh.bottomBoundary.surface.charge = c.bottomCharge;
    column.mesh.topBoundary.surface.charge = c.topCharge;
    ASSERT_LT(SolvePotential(column), 1e-12);

    DetailedFDClass fd(&column.mesh);
    ASSERT_FALSE(column.Run(fd, false).hasErrors);
    const double epsR = column.mesh.nodes.front().material->relativePermittivity;
    // Converts a sheet charge in elementary charges per cm2 to a field. With a relative
    // permittivity of 11.7, a charge of 2e11 gives about 3.1e4 V/cm.
    const double scale = kElementaryCharge / (kVacuumPermittivity * epsR);
    // The field points away from a positive surface charge, into the semiconductor.
    EXPECT_NEAR(fd.electricField.back(), -scale * c.topCharge, 1e-9 * scale * 1e12);
    // The sign is opposite to the one at the top, because at the bottom the way into the
    // semiconductor is the direction of increasing x. The tolerance is absolute, tied to a charge
    // of 1e12, so it also works at an end whose charge is zero.
    EXPECT_NEAR(fd.electricField.front(), scale * c.bottomCharge, 1e-9 * scale * 1e12);
    // Gauss: the space charge screens the surface charges exactly.
    const double total = kElementaryCharge * (c.bottomCharge + c.topCharge);
    // In the last case the surfaces hold -3e11 + 1e11 = -2e11 charges per cm2, so the
    // semiconductor must hold +2e11.
    EXPECT_NEAR(ChargeSum(column), -total, 1e-6 * kElementaryCharge * 1e12);
  }
}

// One node whose traps empty at the rate nt / tau with tau = 1 / (n Rdep): the trap equation of
// each theta step must reproduce the theta scheme of dnt/dt = -nt/tau.
TEST(DetailedFDPhysicsTest, TrapEquationFollowsTheThetaScheme) {
  struct Case {
    const char* name;
    double theta;
  };
  const Case cases[] = {{"backward Euler", 1.0}, {"Crank-Nicolson", 0.5}, {"theta 0.7", 0.7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetailedColumn column;
    column.setup.trapping.enable = true;
    column.setup.trapping.Ntrap = 1e12;
    // With the filling rate at zero only emptying is left, which makes the trap equation linear in
    // nt and gives it a closed-form solution per step.
    column.setup.trapping.Rpop = 0.0;
    column.setup.trapping.Rdep = 1e-11;
    column.Build({0.0}, {1e17}, {1.0});
    NodeState& node = column.mesh.nodes[0];
    node.trapping = true;
    column.mesh.trapping = true;
    column.mesh.transient = true;
    // Keeps time terms out of the carrier rows, so that the step length and theta act on the trap
    // equation alone.
    column.mesh.steadyStateSemiconductor = true;
    column.mesh.theta = c.theta;
    column.mesh.timeStep = 2e-7;
    const double Vt = node.thermalVoltage;
    double nt = 1e8;
    // The trap unknown is a potential, not a density. A density of 1e8 against 1e12 traps
    // corresponds to about 1e-4 Vt, so log1p is used to keep the digits that log(1 + x) would
    // lose.
    column.trap[0] = Vt * std::log1p(nt / 1e12);
    double trapTerm = 0.0;
    {
      DetailedFDClass fd(&column.mesh);
      ASSERT_FALSE(column.Run(fd, false).hasErrors);
      // Any theta below 1 also weighs the rate at the old time level. The first step therefore
      // needs the trap source of the initial state, which is available only after a run.
      trapTerm = fd.trapSource[0];
    }
    // Must follow the run above, which fills the node quantities. Only the trap unknown changes
    // from here on, so the electron density, and with it tau, stays constant over all steps.
    const double tau = 1.0 / (node.quantities.electronConcentration * 1e-11);
    const double r = column.mesh.timeStep / tau;
    // With n close to 1e17, tau is 1e-6 s and r is 0.2. One step then multiplies nt by 1 / 1.2 =
    // 0.8333 for backward Euler, 0.9 / 1.1 = 0.8182 for Crank-Nicolson and 0.94 / 1.14 = 0.8246
    // for theta 0.7, against exp(-0.2) = 0.8187 for the exact decay.
    const double factor = (1.0 - (1.0 - c.theta) * r) / (1.0 + c.theta * r);
    double expected = nt;
    for (int step = 0; step < 5; ++step) {
      column.previous[0].trappedDensity = nt;
      column.previous[0].trapTerm = trapTerm;
      for (int iteration = 0; iteration < 50; ++iteration) {
        const ColumnEvaluation e = column.Evaluate(true);
        ASSERT_FALSE(e.status.hasErrors);
        // Newton on a single unknown: the negative trap residual over its slope with respect to
        // the trap unknown of the same node.
        const double change =
            -e.residuals[0][DetailedFDClass::kRowTrap] / e.rows[0][DetailedFDClass::kRowTrap].Trap();
        column.trap[0] += change;
        if (std::fabs(change) < 1e-16) break;
      }
      // The last correction was applied after the last evaluation, so the state is run once more.
      // Density and source then belong to the converged unknown before they become the records of
      // the next step.
      DetailedFDClass fd(&column.mesh);
      ASSERT_FALSE(column.Run(fd, false).hasErrors);
      nt = column.mesh.nodes[0].quantities.trappedElectronDensity;
      trapTerm = fd.trapSource[0];
      // The reference is multiplied on its own and never reset to nt, so errors of single steps
      // add up and must still stay within the tolerance at the fifth step.
      expected *= factor;
      EXPECT_NEAR(nt / expected, 1.0, 1e-7) << "step " << step;
    }
  }
}

TEST(DetailedFDPhysicsTest, NonFiniteResidualIsReported) {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (const double value : values) {
    SCOPED_TRACE(value);
    DetailedColumn column;
    BuildJunction(column, 5, 2e-4, 1e15, 1e15);
    // Generation has to be switched on for the planted value to reach the carrier balance of node
    // 2.
    column.setup.settings.illumination = true;
    column.mesh.generation[0][0][2] = value;
    DetailedFDClass fd(&column.mesh);
    // The run itself reports nothing, because residuals are formed only by ComputeNodeEquations.
    // Node 1 is evaluated first to show that the bad value stays with its own node, and node 2
    // then gives one message although both carrier residuals are affected. It lands in the status
    // of the mesh.
    ASSERT_FALSE(column.Run(fd, false).hasErrors);
    fd.ComputeNodeEquations(1);
    EXPECT_FALSE(column.mesh.status.hasErrors);
    fd.ComputeNodeEquations(2);
    EXPECT_FALSE(std::isfinite(fd.resElectron));
    EXPECT_FALSE(std::isfinite(fd.resHole));
    ASSERT_EQ(column.mesh.status.nErrors, 1);
    EXPECT_EQ(column.mesh.status.errors[0],
              "Electrical solver didn't converge, sanity check settings or report bug (internal: NaN or Inf "
              "residual detected)");
  }
}

TEST(DetailedFDPhysicsTest, StateErrorsAndTimeout) {
  {
    BulkMeshClass bulk;
    DetailedFDClass fd(bulk);
    // Each of the three stages has to check the kind of mesh by itself, since any of them can be
    // called first. The base mesh is passed by reference, unlike the detailed meshes elsewhere,
    // which are passed by pointer.
    for (const ErrorClass& status : {fd.UpdateNodeStates(), fd.ComputeEdgeTerms(), fd.ComputeNodeTerms()}) {
      ASSERT_EQ(status.nErrors, 1);
      EXPECT_EQ(status.errors[0], "internal: DetailedFDClass used on a mesh that is not detailed");
    }
  }
  {
    DetailedColumn column;
    BuildJunction(column, 4, 2e-4, 1e15, 1e15);
    // The two flags contradict each other: one holds the ions in place and the other lets them
    // move. The run must refuse the pair instead of giving one of them priority.
    column.mesh.frozenIons = true;
    column.mesh.ionTransport = true;
    DetailedFDClass fd(&column.mesh);
    const ErrorClass status = column.Run(fd, false);
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], "internal: both mobile and fixed ions set in DetailedFDClass");
  }
  {
    DetailedColumn column;
    BuildJunction(column, 4, 2e-4, 1e15, 1e15);
    column.mesh.timeout = 1e-3;
    // Moving the start one second into the past exceeds the limit of 1 ms at once, so the test
    // does not have to wait.
    column.mesh.solveStartTime = GetWallClockTime() - 1.0;
    const ColumnEvaluation e = column.Evaluate(false);
    ASSERT_GE(e.status.nErrors, 1);
    EXPECT_EQ(e.status.errors[0], "aborted as simulation time exceeded Solver.Timeout");
  }
  {
    // A transient needs the previous-step records of the solver.
    DetailedColumn column;
    BuildJunction(column, 4, 2e-4, 1e15, 1e15);
    column.mesh.transient = true;
    column.mesh.theta = 1.0;
    column.mesh.timeStep = 1e-6;
    // The build provides one record per node. Without them the old time level is undefined, and
    // the evaluation must stop at the first node, as the index in the message shows.
    column.previous.clear();
    const ColumnEvaluation e = column.Evaluate(false);
    ASSERT_GE(e.status.nErrors, 1);
    EXPECT_EQ(e.status.errors[0], "internal: no transient node record for node 0 of the detailed mesh");
  }
}

TEST(DetailedFDPhysicsTest, PotentialOnlyAndSteadyStateForms) {
  DetailedColumn column;
  column.setup.recombination.type = RecombinationSettings::kIntrinsic;
  BuildJunction(column, 6, 3e-4, 1e15, 3e15);
  column.mesh.vintern = 0.2;
  column.Randomise(21, 0.03);
  const ColumnEvaluation steady = column.Evaluate(false);
  ASSERT_FALSE(steady.status.hasErrors);
  column.mesh.transient = true;
  // Time stepping is on, but the semiconductor is kept in steady state. With a step of 1e-9 s any
  // time term left in the carrier rows would stand out, and the comparison below asks for
  // identical bits.
  column.mesh.steadyStateSemiconductor = true;
  column.mesh.theta = 0.5;
  column.mesh.timeStep = 1e-9;
  const ColumnEvaluation frozen = column.Evaluate(false);
  ASSERT_FALSE(frozen.status.hasErrors);
  for (std::size_t i = 0; i < column.psi.size(); ++i) {
    EXPECT_EQ(steady.residuals[i][DetailedFDClass::kRowElectron],
              frozen.residuals[i][DetailedFDClass::kRowElectron]);
    EXPECT_EQ(steady.residuals[i][DetailedFDClass::kRowHole], frozen.residuals[i][DetailedFDClass::kRowHole]);
  }
  column.mesh.transient = false;
  column.mesh.poissonOnly = true;
  DetailedFDClass fd(&column.mesh);
  ASSERT_FALSE(column.Run(fd, false).hasErrors);
  EXPECT_TRUE(fd.electronFlux.empty());
  EXPECT_TRUE(fd.holeFlux.empty());
  // One field value per edge between nodes plus one at each surface: 6 nodes give 5 + 2 = 7. The
  // carrier fluxes are not even allocated when only the potential is solved.
  EXPECT_EQ(fd.electricField.size(), column.psi.size() + 1);
  fd.ComputeNodeEquations(2);
  EXPECT_EQ(fd.resElectron, 0.0);
  EXPECT_DOUBLE_EQ(fd.resPsi, steady.residuals[2][DetailedFDClass::kRowPsi]);
}

TEST(DetailedFDPhysicsTest, ContactsAreSelective) {
  struct Case {
    const char* name;
    std::int32_t topType;
    bool electronsPass;
  };
  const Case cases[] = {{"electron contact", DetailedBoundary::kElectronContact, true},
                        {"hole contact", DetailedBoundary::kHoleContact, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetailedColumn column;
    BuildJunction(column, 5, 2e-4, 1e15, 1e15);
    column.mesh.topBoundary.type = c.topType;
    // The bottom always gets the opposite type, so each carrier has exactly one end through which
    // it can leave.
    column.mesh.bottomBoundary.type = c.topType == DetailedBoundary::kElectronContact
                                          ? DetailedBoundary::kHoleContact
                                          : DetailedBoundary::kElectronContact;
    column.Randomise(4, 0.02);
    DetailedFDClass fd(&column.mesh);
    ASSERT_FALSE(column.Run(fd, false).hasErrors);
    // Index back is the top surface and front the bottom one. A blocked carrier must have a flux
    // of exactly zero, not just a small one, so comparing with 0.0 is meaningful here.
    EXPECT_EQ(fd.electronFlux.back() != 0.0, c.electronsPass);
    EXPECT_EQ(fd.holeFlux.back() != 0.0, !c.electronsPass);
    EXPECT_EQ(fd.electronFlux.front() != 0.0, !c.electronsPass);
    EXPECT_EQ(fd.holeFlux.front() != 0.0, c.electronsPass);
    EXPECT_EQ(fd.anionFlux.size(), 0u);
  }
}

// Surface recombination through equal velocities S grows as S; during continuation the large
// velocities are scaled by lambda^4 but held at the limit of 500 cm/s.
TEST(DetailedFDPhysicsTest, SurfaceVelocitiesRampDuringContinuation) {
  struct Case {
    double velocity;
    double lambda;
    double effective;
  };
  // At lambda 0.5 the factor is 0.0625. 1e4 becomes 625; 2e3 would become 125 and is held at 500;
  // 300 is already below the limit and stays as it is. At lambda 1 even 1e5 is used in full.
  const Case cases[] = {{1e4, 0.5, 625.0}, {2e3, 0.5, 500.0}, {300.0, 0.5, 300.0}, {1e5, 1.0, 1e5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.velocity);
    DetailedColumn column;
    BuildJunction(column, 4, 2e-4, 1e15, 1e15);
    // Without a split of the quasi-Fermi potentials the surface rate would be zero, and the ratio
    // below would be 0 / 0.
    column.qfp[0] = 0.1;  // an excess at the rear surface
    SurfaceSettings& surface = column.mesh.bottomBoundary.surface;
    surface.recombinationModel = SurfaceSettings::kS;
    surface.SnA = surface.SpA = c.velocity;
    double rates[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
      // The first pass at lambda 1 gives the reference rate. The state is the same in both passes,
      // so the ratio of the rates is the ratio of the effective velocities.
      column.mesh.continuationLambda = k == 0 ? 1.0 : c.lambda;
      DetailedFDClass fd(&column.mesh);
      ASSERT_FALSE(column.Run(fd, false).hasErrors);
      rates[k] = fd.surfaceRecombination[0];
    }
    EXPECT_GT(rates[0], 0.0);
    EXPECT_NEAR(rates[1] / rates[0], c.effective / c.velocity, 1e-12);
  }
}

// A metal-insulator-semiconductor electron contact.
void MisElectronContact(DetailedColumn& column, double thickness, double barrier) {
  // Changes the top end only. The barrier argument is that of the insulator, for both carriers,
  // while the barrier on the semiconductor side is fixed at 0.1; a thickness of 0 stands for a
  // contact without an insulator.
  DetailedBoundary& top = column.mesh.topBoundary;
  top.type = DetailedBoundary::kElectronContact;
  top.surface.currentTransportModel = SurfaceSettings::kBarrier;
  top.surface.tunnelLayer.thickness = thickness;
  top.surface.tunnelLayer.relPermittivity = 3.9;
  top.surface.tunnelLayer.electronBarrier = barrier;
  top.surface.tunnelLayer.holeBarrier = barrier;
  top.electronBarrier = 0.1;
  column.mesh.contacted = true;
}

TEST(DetailedFDPhysicsTest, TunnelBarrierBelowHalfTheInsulatorVoltageIsTransparent) {
  double fluxes[3] = {0.0, 0.0, 0.0};
  const double barriers[3] = {1e-3, 0.0, 1.0};
  for (int k = 0; k < 3; ++k) {
    DetailedColumn column;
    BuildJunction(column, 5, 2e-4, 1e16, 1e15);
    MisElectronContact(column, 1e-6, barriers[k]);
    // Two quasi-Fermi potentials are stored per node, the electron one first, so index 8 belongs
    // to node 4, the last of five. The offset drives the electron current through the contact.
    column.qfp[8] = 0.05;
    DetailedFDClass fd(&column.mesh);
    ASSERT_FALSE(column.Run(fd, false).hasErrors);
    // The mean height of a tilted barrier is its height minus half the voltage across it. A drop
    // above 4 mV takes more than 2 mV off, so the barriers of 1 mV and 0 both end up below zero.
    // Both must then count as no barrier at all, with identical fluxes and no root of a negative
    // number.
    ASSERT_GT(fd.misInsulatorDropLast, 4e-3);
    fluxes[k] = fd.electronFlux.back();
    EXPECT_TRUE(std::isfinite(fluxes[k]));
  }
  EXPECT_NE(fluxes[1], 0.0);
  EXPECT_EQ(fluxes[0], fluxes[1]);
  // A real barrier suppresses the tunnelling current.
  EXPECT_LT(std::fabs(fluxes[2]), 1e-3 * std::fabs(fluxes[1]));
}

// The charge table of a transport-layer contact is built with the mesh's physics; a boundary that
// claims a transport layer without it is an internal fault, named as such.
TEST(DetailedFDPhysicsTest, TransportLayerWithoutItsChargeTableIsAnInternalError) {
  DetailedColumn column;
  BuildJunction(column, 5, 2e-4, 1e16, 1e15);
  MisElectronContact(column, 1e-6, 0.0);
  // Only the flag is set and no charge table is constructed, so the contact has nothing to look up
  // when it is evaluated.
  column.mesh.topBoundary.surface.hasTransportLayer = true;
  const ColumnEvaluation e = column.Evaluate(false);
  ASSERT_GE(e.status.nErrors, 1);
  EXPECT_EQ(e.status.errors[0],
            "internal: the charge table of a transport-layer contact is evaluated before the mesh physics "
            "built it");
}

TEST(DetailedFDPhysicsTest, CurrentControlOfAThermionicContact) {
  DetailedColumn column;
  BuildJunction(column, 5, 2e-4, 1e16, 1e15);
  MisElectronContact(column, 0.0, 3.0);
  column.mesh.currentControlled = true;
  // An arbitrary value that is easy to recognise, so that a contact potential left untouched can
  // be told from a computed one.
  column.floatingPotential = 0.123;
  // Richardson's law: without an insulator the contact saturates at A* T^2 exp(-phiB/Vt).
  DetailedFDClass probe(&column.mesh);
  ASSERT_FALSE(column.Run(probe, false).hasErrors);
  const NodeState& node = column.mesh.nodes.back();
  const double Vt = node.thermalVoltage;
  // The 0.1 is the semiconductor barrier that MisElectronContact sets. At 300 K the saturation
  // current comes to about 2.3e5 A/cm2.
  const double saturation = 120.173 * node.temperature * node.temperature * std::exp(-0.1 / Vt);
  // Inverting J = Js (exp(V / Vt) - 1) gives V = Vt ln(1 + J / Js). This choice of current makes
  // the logarithm 1, so the contact must settle exactly one Vt above the electron quasi-Fermi
  // potential.
  column.mesh.jtermImposed = saturation * (std::exp(1.0) - 1.0);
  {
    DetailedFDClass fd(&column.mesh);
    ASSERT_FALSE(column.Run(fd, false).hasErrors);
    EXPECT_EQ(fd.electronFlux.back(), column.mesh.jtermImposed);
    EXPECT_NEAR(column.mesh.floatingContactPotential - node.quantities.qfpElectron, Vt, 1e-9);
  }
  // A reverse current beyond saturation has no contact potential.
  column.mesh.jtermImposed = -2.0 * saturation;
  // Clears earlier messages so that the count below refers to this run. The imposed current is now
  // -2 Js, for which the logarithm would need 1 - 2 = -1.
  column.mesh.status.Reset();
  DetailedFDClass fd(&column.mesh);
  ASSERT_FALSE(column.Run(fd, false).hasErrors);
  // The contact potential falls back to the starting value although the block above had computed
  // another one. The run returns no error of its own; the failure is found in the status of the
  // mesh.
  EXPECT_EQ(column.mesh.floatingContactPotential, 0.123);
  ASSERT_EQ(column.mesh.status.nErrors, 1);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The minus sign is part of it, which confirms that the current is reported with its sign.
  EXPECT_EQ(column.mesh.status.errors[0].rfind("imposed current -", 0), 0u) << column.mesh.status.errors[0];
  EXPECT_NE(column.mesh.status.errors[0].find("electron contact"), std::string::npos);
}

}  // namespace
