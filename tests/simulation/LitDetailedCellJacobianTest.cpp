// The Jacobian of the detailed n+/p example cell under its own illumination, at operating points
// it solves on the way along a light JV curve, against central differences of its residual: near
// short circuit, where the quasi-Fermi potentials of the lit cell stay split while the terminal
// voltage goes to 0, and at the maximum power and open-circuit voltages. Silicon without band-gap
// narrowing and with constant mobilities, whose node derivatives are exact; the optics, the
// diffusions, the contacts and the recombination are the example's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "electrical/CompositeJacobianCheck.h"
#include "electrical/ElectricalSolverClass.h"
#include "settings/SettingsClass.h"
#include "simulation/DomainClass.h"
#include "simulation/InitializeSolver.h"
#include "simulation/RunContext.h"
#include "simulation/SolveOperatingPoint.h"
#include "simulation/SweepFixture.h"

namespace {

TEST(LitDetailedCellJacobian, JacobianAgreesWithDifferencesAlongTheLightCurve) {
  SettingsClass s;
  RunContext context;
  ASSERT_NO_FATAL_FAILURE(
      ReadExample(s, context,
                  {"Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = 1200;",
                   "Material.Si.HoleMobility = 450;", "Material.Si.BGNModel = 'off';"},
                  "DetailedPn1D"));
  DomainClass domain;
  ErrorClass status = domain.MeshDomain(s);
  if (!status.hasErrors) status.Merge(InitializeSolver(domain));
  if (!status.hasErrors) {
    domain.generationStale = true;
    status.Merge(SolveGeneration(domain));
  }
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  EXPECT_GT(domain.totalGenerationCurrent, 0.03);  // A/cm2
  // From open circuit down to short circuit, each point from the one before.
  domain.initialisation = true;
  for (const double vintern : {0.62, 0.55, 0.3, 0.05, 0.015, 0.01, 0.005, 0.0}) {
    SCOPED_TRACE("Vintern " + std::to_string(vintern) + " V");
    domain.vintern = vintern;
    status = domain.SolveOperatingPoint();
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    domain.initialisation = false;
    if (vintern > 0.5 || vintern <= 0.015) {
      ASSERT_NO_FATAL_FAILURE(CheckCompositeJacobian(*domain.electricalSolver));
    }
  }
  domain.Destroy();
}

}  // namespace
