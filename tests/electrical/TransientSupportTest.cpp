// The transient support of the detailed solver: the time-step bound, the previous-step records,
// the moves between node states and the solution vector, and a slab whose excess carriers decay
// through a fixed lifetime, stepped by the theta scheme and compared with the closed form of
// each scheme.

#include <gtest/gtest.h>
#include <petscvec.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "electrical/DetailedFDFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/ElectricalSolverFixture.h"
#include "electrical/TransientStepBound.h"
#include "model/BulkMeshClass.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TransientSupportTest, TimeStepBoundTable) {
  const double q = kElementaryCharge;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double width, floor, chargeFloor, balance, expected;
    const char* why;
  };
  const Case cases[] = {
      {1e-5, q * 1e10, 0.1 * 1.602176e-8, 1e-3, 1.602176e-11, "density and charge floors alike"},
      {1e-5, q * 1e10, 0.0, -1e-3, 1e-5 * q * 1e10 / 1e-3, "a negative balance bounds alike"},
      {1e-5, 0.0, 1e-9, 1e-3, 1e-11, "the space charge floors an empty node"},
      {1e-5, q * 1e10, 0.0, 0.0, kInf, "no balance: no bound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const double dt = TransientStepBound(c.width, c.floor, c.chargeFloor, c.balance);
    if (std::isinf(c.expected)) {
      EXPECT_TRUE(std::isinf(dt));
    } else {
      EXPECT_NEAR(dt, c.expected, 1e-6 * c.expected);
    }
  }
  // A NaN, from the balance or from no balance over no charge, reaches the driver.
  EXPECT_TRUE(std::isnan(TransientStepBound(1e-5, 1.0, 0.0, nan)));
  EXPECT_TRUE(std::isnan(TransientStepBound(1e-5, 0.0, 0.0, 0.0)));
  double bound = 1e30;
  LowerTransientBound(bound, kInf);
  EXPECT_EQ(bound, 1e30);
  LowerTransientBound(bound, nan);
  LowerTransientBound(bound, 1e-9);
  EXPECT_TRUE(std::isnan(bound)) << "a NaN is never lowered away";
}

TEST(TransientSupportTest, BulkMeshIsRefusedByEveryOperation) {
  BulkMeshClass bulk;
  ElectricalSolverClass solver(bulk);
  struct Case {
    ErrorClass (ElectricalSolverClass::*operation)();
    const char* message;
  };
  const Case cases[] = {
      {&ElectricalSolverClass::InitializeTransient,
       "internal: transient initialization of electrical solver on BulkMesh!"},
      {&ElectricalSolverClass::PrepareTimeStep,
       "internal: time-step preparation of electrical solver on BulkMesh!"},
      {&ElectricalSolverClass::SetStateFromDensities,
       "internal: SetStateFromDensities not possible for a BulkMesh"},
      {&ElectricalSolverClass::SetValuesFromPhysics,
       "internal: SetValuesFromPhysics not possible for a BulkMesh"},
  };
  for (const Case& c : cases) {
    bulk.maxTimeStep = 7.0;
    const ErrorClass status = (solver.*c.operation)();
    EXPECT_EQ(FirstMessage(status), c.message);
    EXPECT_EQ(bulk.maxTimeStep, 7.0);
  }
}

// A uniformly doped n-type slab, non-contacted at both ends, no light.
void Slab(DetailedColumn& column, std::int32_t recombination, double lifetime) {
  column.setup.recombination.type = recombination;
  column.setup.recombination.fixedLifetime = lifetime;
  const std::size_t n = 11;
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = 1e-4 * static_cast<double>(i);
  column.Build(x, std::vector<double>(n, 1e16), std::vector<double>(n, 1.0));
  AsDetailedCell(column);
}

// Sets the slab to `excess` cm-3 through a pulse-integrated generation. The levels of a sample
// without contacts are referred to its top hole level (u_p = 0 there; any other value drives a
// hole current through that end), so the start is moved to that reference as a whole, which
// leaves every density as it is.
void Excite(ElectricalSolverClass& solver, DetailedColumn& column, double excess) {
  const std::size_t n = column.mesh.nodes.size();
  for (std::size_t i = 0; i < n; ++i)
    column.mesh.generation[0][0][i] = excess * kElementaryCharge * column.mesh.controlWidthX[i];
  const ErrorClass status = solver.SetStateFromDensities();
  ASSERT_FALSE(status.hasErrors) << FirstMessage(status);
  ExchangeUnknowns(solver, column, false);
  const double shift = -column.qfp[2 * n - 1];
  for (std::size_t i = 0; i < n; ++i) {
    column.psi[i] -= shift;
    column.qfp[2 * i] += shift;
    column.qfp[2 * i + 1] += shift;
  }
  ExchangeUnknowns(solver, column, true);
}

TEST(TransientSupportTest, EquilibriumWithoutRecombinationGivesNoBound) {
  DetailedColumn column;
  Slab(column, RecombinationSettings::kOff, 0.0);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_FALSE(solver.SetInitialGuess().hasErrors);
  const ErrorClass status = solver.InitializeTransient();
  ASSERT_FALSE(status.hasErrors) << FirstMessage(status);
  EXPECT_EQ(column.mesh.maxTimeStep, 1e30);
  EXPECT_EQ(column.mesh.timeStep, 1.0);
  for (std::size_t i = 0; i < column.mesh.nodes.size(); ++i) {
    const TransientNodeRecord& r = column.mesh.transientNodes[i];
    EXPECT_EQ(r.electronTerm, 0.0);
    EXPECT_DOUBLE_EQ(r.electronDensity, column.mesh.nodes[i].quantities.electronConcentration);
    EXPECT_DOUBLE_EQ(r.electronResistance,
                     column.mesh.controlWidthX[i] / column.mesh.nodes[i].quantities.electronConductivity);
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// Holes, the minority, decay through R = dp/tau. The first bound is the time in which that rate
// removes the hole density itself, tau p/dp; with the carriers held steady nothing bounds.
TEST(TransientSupportTest, RecordsAndBoundOfAnExcitedSlab) {
  const double tau = 1e-6;
  const double excess = 1e13;
  DetailedColumn column;
  Slab(column, RecombinationSettings::kFixedLifetime, tau);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_FALSE(solver.SetInitialGuess().hasErrors);
  const std::size_t n = column.mesh.nodes.size();
  ASSERT_NO_FATAL_FAILURE(Excite(solver, column, excess));
  column.mesh.transient = true;
  column.mesh.theta = 1.0;
  ErrorClass status = solver.InitializeTransient();
  ASSERT_FALSE(status.hasErrors) << FirstMessage(status);
  const NodeState& node = column.mesh.nodes[n / 2];
  const double p = node.quantities.holeConcentration;
  const double p0 = node.quantities.holeConcentration0;
  EXPECT_NEAR(p - p0, excess, 1e-6 * excess);
  EXPECT_NEAR(column.mesh.maxTimeStep, tau * p / (p - p0), 1e-6 * tau);
  const TransientNodeRecord& r = column.mesh.transientNodes[n / 2];
  EXPECT_NEAR(r.electronTerm, -kElementaryCharge * column.mesh.controlWidthX[n / 2] * (p - p0) / tau,
              1e-6 * std::fabs(r.electronTerm));
  EXPECT_DOUBLE_EQ(r.holeTerm, -r.electronTerm);

  column.mesh.steadyStateSemiconductor = true;
  for (TransientNodeRecord& record : column.mesh.transientNodes)
    record.electronTerm = record.holeDensity = 3.0;
  status = solver.PrepareTimeStep();
  ASSERT_FALSE(status.hasErrors) << FirstMessage(status);
  EXPECT_EQ(column.mesh.maxTimeStep, 1e30);
  for (const TransientNodeRecord& record : column.mesh.transientNodes) {
    EXPECT_EQ(record.electronTerm, 3.0);
    EXPECT_EQ(record.holeDensity, 3.0);
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// The mean excess of the slab, width-weighted (cm-3).
double MeanExcess(const DetailedColumn& column) {
  double sum = 0.0;
  double width = 0.0;
  for (std::size_t i = 0; i < column.mesh.nodes.size(); ++i) {
    const double w = column.mesh.controlWidthX[i];
    sum +=
        w * (column.mesh.transientNodes[i].holeDensity - column.mesh.nodes[i].quantities.holeConcentration0);
    width += w;
  }
  return sum / width;
}

// Recombination through a fixed lifetime is linear in the excess, so the mean excess of a closed
// slab follows the theta scheme of d(dp)/dt = -dp/tau: backward Euler gives dp_k = dp_1 (1 +
// dt/tau)^-(k-1), the trapezoid rule dp_1 ((1 - dt/(2 tau)) / (1 + dt/(2 tau)))^(k-1). The fit
// of the excited start leaves it off neutral by a few 1e9 cm-3 of the 1e16 majority electrons;
// the first step restores neutrality through a small current at the top reference, so the
// closed forms are held from the state of the first step on, and the first step to 1e-3.
TEST(TransientSupportTest, ExcessDecaysAsTheThetaSchemeOfTheLifetime) {
  const double tau = 1e-6;
  const double dt = 0.2 * tau;
  struct Case {
    double theta;
    double ratio;
  };
  const Case cases[] = {{1.0, 1.0 / (1.0 + dt / tau)},
                        {0.5, (1.0 - dt / (2.0 * tau)) / (1.0 + dt / (2.0 * tau))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theta);
    DetailedColumn column;
    Slab(column, RecombinationSettings::kFixedLifetime, tau);
    ElectricalSolverClass solver(column.mesh);
    ASSERT_FALSE(solver.CreateDetailed().hasErrors);
    ASSERT_FALSE(solver.SetInitialGuess().hasErrors);
    ASSERT_NO_FATAL_FAILURE(Excite(solver, column, 1e13));
    column.mesh.transient = true;
    column.mesh.theta = c.theta;
    ASSERT_FALSE(solver.InitializeTransient().hasErrors);
    column.mesh.timeStep = dt;
    const double start = MeanExcess(column);
    EXPECT_NEAR(start, 1e13, 1e-6 * 1e13);
    double first = 0.0;
    for (int k = 1; k <= 10; ++k) {
      const ErrorClass step = solver.Solve();
      ASSERT_FALSE(step.hasErrors) << FirstMessage(step);
      ASSERT_FALSE(solver.transientStepFailed);
      ASSERT_FALSE(solver.PrepareTimeStep().hasErrors);
      const double mean = MeanExcess(column);
      if (k == 1) {
        first = mean;
        EXPECT_NEAR(first, start * c.ratio, 1e-3 * start);
        continue;
      }
      const double expected = first * std::pow(c.ratio, k - 1);
      EXPECT_NEAR(mean, expected, 1e-6 * expected) << "step " << k;
    }
    EXPECT_FALSE(solver.Destroy().hasErrors);
  }
}

TEST(TransientSupportTest, SetValuesFromPhysicsReproducesASolvedPoint) {
  DetailedColumn column;
  DarkDiode(column);
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  column.mesh.vintern = 0.3;
  solver.initPhase = true;
  const ErrorClass solved = solver.SolveCarrierTransport();
  ASSERT_FALSE(solved.hasErrors) << FirstMessage(solved);
  Vec kept = nullptr;
  ASSERT_EQ(VecDuplicate(solver.solution, &kept), 0);
  ASSERT_EQ(VecCopy(solver.solution, kept), 0);
  ASSERT_EQ(VecSet(solver.solution, 0.0), 0);
  const ErrorClass status = solver.SetValuesFromPhysics();
  EXPECT_FALSE(status.hasErrors) << FirstMessage(status);
  PetscReal size = 0.0;
  PetscReal difference = 0.0;
  ASSERT_EQ(VecNorm(kept, NORM_INFINITY, &size), 0);
  ASSERT_EQ(VecAXPY(kept, -1.0, solver.solution), 0);
  ASSERT_EQ(VecNorm(kept, NORM_INFINITY, &difference), 0);
  EXPECT_GT(size, 0.1);
  EXPECT_LE(difference, 1e-12 * size);
  ASSERT_EQ(VecDestroy(&kept), 0);
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

// In a transient the ion unknowns are the inverse Boltzmann potentials of the ion layers and 0
// elsewhere: a node at its reference density gets -psi.
TEST(TransientSupportTest, IonUnknownsInvertTheBoltzmannDensities) {
  DetailedColumn column;
  Slab(column, RecombinationSettings::kOff, 0.0);
  const std::size_t n = column.mesh.nodes.size();
  column.mesh.layerLastNode = {2, static_cast<int>(n) - 1};
  column.mesh.layerIons = {false, true};
  column.mesh.ionTransport = true;
  column.mesh.transient = true;
  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  ASSERT_NE(solver.detailedContext->ionGrid, nullptr);
  for (std::size_t i = 0; i < n; ++i) {
    NodeState& node = column.mesh.nodes[i];
    node.N0Anion = 1e17;
    node.N0Cation = 2e17;
    node.quantities.electrostaticPotential = 0.1 * static_cast<double>(i);
    node.quantities.anionConcentration = 1e17;
    node.quantities.cationConcentration = 2e17 * std::exp(-1.0);
  }
  const ErrorClass status = solver.SetValuesFromPhysics();
  ASSERT_FALSE(status.hasErrors) << FirstMessage(status);
  ExchangeUnknowns(solver, column, false);
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const double psi = column.mesh.nodes[i].quantities.electrostaticPotential;
    const double Vt = column.mesh.nodes[i].thermalVoltage;
    EXPECT_DOUBLE_EQ(column.psi[i], psi);
    EXPECT_NEAR(column.ion[2 * i], i <= 2 ? 0.0 : -psi, 1e-14);
    EXPECT_NEAR(column.ion[2 * i + 1], i <= 2 ? 0.0 : -psi + Vt, 1e-14);
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

}  // namespace
