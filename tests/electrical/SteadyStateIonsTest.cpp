// The steady state of the mobile ions on the perovskite p-i-n cell of the shipped example: the
// search holds each mobile species at its given mean while the ions follow the Boltzmann
// distribution in the potential, by the logarithmic iteration (anions alone) and by the fit
// (both species); the step rule; a species without ions and a tolerance no search reaches end
// with their errors in bounded time; a failure in the middle leaves the solver of the full model.

#include <gtest/gtest.h>
#include <petscdmcomposite.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/PhysicalConstants.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/IonSearchStep.h"
#include "model/DetailedMeshClass.h"
#include "model/NodeState.h"
#include "settings/SettingsClass.h"
#include "simulation/PerovskiteCell.h"

namespace {

// The ion nodes' n exp(-psi/Vt) (anions) or n exp(psi/Vt) (cations), over their mean: all 1 for
// a Boltzmann distribution with one constant. Nodes depleted to the floor of the statistics are
// left out.
std::vector<double> BoltzmannSpread(const DetailedMeshClass& m, bool anions) {
  std::vector<double> values;
  std::size_t layer = 0;
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    while (layer + 1 < m.layerLastNode.size() && static_cast<int>(i) > m.layerLastNode[layer]) ++layer;
    if (!m.layerIons[layer]) continue;
    const CarrierQuantities& q = m.nodes[i].quantities;
    const double Vt = m.nodes[i].thermalVoltage;
    // The statistics hold a density at 1 cm-3 at least (the depletion of the far side).
    if ((anions ? q.anionConcentration : q.cationConcentration) <= 1.0) continue;
    values.push_back(anions ? q.anionConcentration * std::exp(-q.electrostaticPotential / Vt)
                            : q.cationConcentration * std::exp(q.electrostaticPotential / Vt));
  }
  double mean = 0.0;
  for (const double v : values) mean += v / static_cast<double>(values.size());
  for (double& v : values) v /= mean;
  return values;
}

TEST(SteadyStateIons, StepRuleTable) {
  const double Vt = 298.15 * kBoltzmannConstant / kElementaryCharge;
  const double beyond = std::exp(0.25 / Vt) * 1.01;
  struct Case {
    double target, total, expected;
    const char* why;
  };
  const Case cases[] = {
      {1e17, 2e17, -Vt * std::log(2.0), "a mean twice its target lowers P by Vt ln 2"},
      {2e17, 1e17, Vt * std::log(2.0), "half its target raises it alike"},
      {1e17, 1e17, 0.0, "on target: no step"},
      {1e17, 1e17 * beyond, -0.25, "a ratio beyond exp(0.25/Vt) is held to 0.25 V"},
      {1e17 * beyond, 1e17, 0.25, "and the other way"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_NEAR(IonSearchStep(c.target, c.total, Vt), c.expected, 1e-15);
  }
  EXPECT_NEAR(Vt * std::log(2.0), 0.0178, 0.0002);
}

// Anions alone take the logarithmic iteration, both species the fit; either way each mobile
// species keeps its mean and follows one Boltzmann constant, at every point of a sweep.
TEST(SteadyStateIons, MeansHeldAndBoltzmannDistributed) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    bool bothMobile;
  };
  const Case cases[] = {
      {"anions alone: logarithmic iteration", {}, false},
      {"both mobile: the fit", {"Material.MAPbI3.CationMobility = 1e-12;"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PerovskiteCell cell;
    ASSERT_TRUE(cell.Mesh(c.lines));
    ASSERT_EQ(cell.mesh->bothIonsMobile, c.bothMobile);
    const double anionTarget = cell.mesh->meanAnionDensity;
    ASSERT_NEAR(anionTarget, 1e17, 1e11);
    for (const double v : {0.0, 0.6, 1.0}) {
      SCOPED_TRACE(v);
      const ErrorClass status = cell.Solve(v, v == 0.0);
      ASSERT_FALSE(status.hasErrors) << FirstError(status);
      EXPECT_TRUE(cell.solver->ionsSettled);
      EXPECT_FALSE(cell.solver->initPhase);
      EXPECT_FALSE(cell.mesh->poissonOnly);
      EXPECT_LE(std::fabs(cell.solver->anionTotal / anionTarget - 1.0), 1e-4);
      for (const double r : BoltzmannSpread(*cell.mesh, true)) EXPECT_NEAR(r, 1.0, 1e-8);
      if (c.bothMobile) {
        EXPECT_LE(std::fabs(cell.solver->cationTotal / cell.mesh->meanCationDensity - 1.0), 1e-4);
        for (const double r : BoltzmannSpread(*cell.mesh, false)) EXPECT_NEAR(r, 1.0, 1e-8);
      }
    }
    // The ions gather where the potential draws them: the distribution is not flat.
    double lowest = 1e30;
    double highest = 0.0;
    for (const NodeState& node : cell.mesh->nodes) {
      lowest = std::min(lowest, node.quantities.anionConcentration);
      highest = std::max(highest, node.quantities.anionConcentration);
    }
    EXPECT_GT(highest / lowest, 10.0);
  }
}

// Runs `operation` under a wall-clock guard: a search that does not end is a failure, not a
// hang. The operation stays on this thread (PETSc's); a watchdog ends the process after 120 s.
ErrorClass Guarded(const std::function<ErrorClass()>& operation) {
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  std::thread watchdog([&done]() {
    if (done.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
      std::fprintf(stderr, "the ion search did not end within 120 s\n");
      std::_Exit(1);
    }
  });
  const ErrorClass status = operation();
  finished.set_value();
  watchdog.join();
  return status;
}

TEST(SteadyStateIons, SearchesThatCannotSucceedEndWithTheirErrors) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    double tolerance;  // 0: the settings' value
    std::string error;
  };
  const Case cases[] = {
      {"no anions in the layers (the default N0an)",
       {"Material.MAPbI3.N0an = 0;"},
       0.0,
       "mobile anions need a positive mean anion density in the ion layers, not 0 cm-3 (set "
       "Material.MAPbI3.N0an "
       "or an initial anion profile)"},
      {"a tolerance below rounding",
       {},
       1e-300,
       "steady-state ion concentrations not found within 200 steps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PerovskiteCell cell;
    ASSERT_TRUE(cell.Mesh(c.lines));
    if (c.tolerance > 0.0) cell.s.ionConcentrationTolerance = c.tolerance;
    const ErrorClass status = Guarded([&cell]() { return cell.Solve(0.0, true); });
    ASSERT_TRUE(status.hasErrors);
    EXPECT_EQ(FirstError(status).rfind(c.error, 0), 0u) << FirstError(status);
    // The solver is left for the full model with mobile ions, as it was given.
    EXPECT_FALSE(cell.mesh->poissonOnly);
    EXPECT_TRUE(cell.mesh->ionTransport);
    EXPECT_TRUE(cell.solver->created);
    EXPECT_NE(cell.solver->detailedContext->qfpGrid, nullptr);
  }
}

// A solve that fails during the electrostatics-only stage (here its time-out) must not leave the
// solver of that stage behind: the next point finds the full model and solves.
TEST(SteadyStateIons, FailureInTheMiddleRestoresTheFullModel) {
  PerovskiteCell cell;
  ASSERT_TRUE(cell.Mesh({}));
  cell.mesh->timeout = 1e-12;
  const ErrorClass failed = cell.Solve(0.0, true);
  ASSERT_TRUE(failed.hasErrors);
  EXPECT_EQ(FirstError(failed), "aborted as simulation time exceeded Solver.Timeout");
  EXPECT_FALSE(cell.mesh->poissonOnly);
  EXPECT_TRUE(cell.mesh->ionTransport);
  EXPECT_FALSE(cell.mesh->frozenIons);
  ASSERT_TRUE(cell.solver->created);
  EXPECT_NE(cell.solver->detailedContext->qfpGrid, nullptr);
  cell.mesh->timeout = 0.0;
  const ErrorClass again = cell.Solve(0.0, true);
  ASSERT_FALSE(again.hasErrors) << FirstError(again);
  EXPECT_LE(std::fabs(cell.solver->anionTotal / cell.mesh->meanAnionDensity - 1.0), 1e-4);
}

// The progress of a verbose search: the electrostatics-only stage, its iteration (and the second
// one on the full model, where that moves the mean), and the means after every solve.
TEST(SteadyStateIons, VerboseSearchReportsItsStages) {
  PerovskiteCell cell;
  ASSERT_TRUE(cell.Mesh({}));
  cell.solver->verbose = true;
  testing::internal::CaptureStdout();
  const ErrorClass status = cell.Solve(0.3, true);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  const std::size_t start = out.find("initializing to find steady-state ion concentrations\n");
  const std::size_t first = out.find("\niterating to find steady-state ion concentrations, step 1\n");
  const std::size_t second =
      out.find("second-time iterating to find steady-state ion concentrations, step 1\n");
  ASSERT_NE(start, std::string::npos) << out;
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_LT(start, first);
  // The full model iterates again only when it moved the mean off its target.
  EXPECT_TRUE(second == std::string::npos || first < second);
  EXPECT_NE(out.find("Can = ", first), std::string::npos);
  EXPECT_NE(out.find(", Ccat = ", first), std::string::npos);
}

// A transient with mobile ions starts its ion unknowns from the steady state: rebuilt with the
// ions as unknowns, every ion node's anion unknown is the Boltzmann constant found, and a solve
// from there stays where it is.
TEST(SteadyStateIons, TransientIonUnknownsStartFromTheSteadyState) {
  PerovskiteCell cell;
  ASSERT_TRUE(cell.Mesh({}));
  const ErrorClass solved = cell.Solve(0.5, true);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  const double P = cell.mesh->anionBoundaryParameter;
  cell.mesh->transient = true;
  ASSERT_FALSE(cell.solver->Recreate().hasErrors);
  ASSERT_NE(cell.solver->detailedContext->ionGrid, nullptr);
  const ErrorClass set = cell.solver->SetValuesFromPhysics();
  ASSERT_FALSE(set.hasErrors) << FirstError(set);
  Vec ions = nullptr;
  Vec parts[4] = {nullptr, nullptr, nullptr, nullptr};
  DM composite = cell.solver->detailedContext->composite;
  ASSERT_EQ(DMCompositeGetAccessArray(composite, cell.solver->solution, 3, nullptr, parts), 0);
  ions = parts[2];
  const PetscScalar* values = nullptr;
  ASSERT_EQ(VecGetArrayRead(ions, &values), 0);
  std::size_t layer = 0;
  int checked = 0;
  for (std::size_t i = 0; i < cell.mesh->nodes.size(); ++i) {
    while (layer + 1 < cell.mesh->layerLastNode.size() &&
           static_cast<int>(i) > cell.mesh->layerLastNode[layer])
      ++layer;
    const double an = cell.mesh->nodes[i].quantities.anionConcentration;
    if (!cell.mesh->layerIons[layer] || an <= 1.0) continue;
    EXPECT_NEAR(values[2 * i], P, 1e-9) << "node " << i;
    ++checked;
  }
  ASSERT_EQ(VecRestoreArrayRead(ions, &values), 0);
  ASSERT_EQ(DMCompositeRestoreAccessArray(composite, cell.solver->solution, 3, nullptr, parts), 0);
  EXPECT_GT(checked, 10);
}

// The solution the ion search leaves is that of the point's voltage: a stored one is loaded back
// at the voltage it was solved at (the maximum-power search starts from it and bounds itself by
// it), and the point is solved again from there.
TEST(SteadyStateIons, StoredSolutionKeepsItsVoltage) {
  PerovskiteCell cell;
  ASSERT_TRUE(cell.Mesh({}));
  const double voltages[] = {0.3, 0.6, 0.9};
  for (const double v : voltages) {
    SCOPED_TRACE(v);
    const ErrorClass solved = cell.Solve(v, v == voltages[0]);
    ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
    EXPECT_EQ(cell.solver->solvedVintern, v);
    if (v == 0.6) {
      ASSERT_FALSE(cell.solver->StoreSolution().hasErrors);
    }
  }
  const ErrorClass loaded = cell.solver->LoadSolution();
  ASSERT_FALSE(loaded.hasErrors) << FirstError(loaded);
  EXPECT_EQ(cell.mesh->vintern, 0.6);
  EXPECT_EQ(cell.solver->solvedVintern, 0.6);
  const ErrorClass again = cell.Solve(0.6, false);
  ASSERT_FALSE(again.hasErrors) << FirstError(again);
  EXPECT_LE(std::fabs(cell.solver->anionTotal / cell.mesh->meanAnionDensity - 1.0), 1e-4);
}

}  // namespace
