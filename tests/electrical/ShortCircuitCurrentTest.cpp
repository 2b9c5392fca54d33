// The short-circuit current of a one-dimensional quasi-neutral cell against the long-base diode
// under uniform generation: a p-type wafer much thinner than its diffusion length between an
// ideal n-type front skin and a p-type rear skin, both recombining through J0, on a mesh that is
// fine at the front as the mesher makes it. At short circuit the excess density vanishes at the
// front junction and rises into the bulk; every minority carrier generated must diffuse into the
// skin through nodes whose electron density grows by orders of magnitude over a few cells. The
// collected current is the generation less the bulk and rear recombination of the analytic
// profile, and it hardly changes up to a few hundred millivolts, where the front junction still
// holds far fewer carriers than the bulk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/PhysicalConstants.h"
#include "electrical/BulkCallbacksFixture.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SurfaceRecombinationSettings.h"

namespace {

constexpr double kAcceptors = 1e16;     // cm-3
constexpr double kLifetime = 1e-3;      // s
constexpr double kThickness = 0.018;    // cm of bulk between the two skin planes
constexpr double kGeneration = 1.4e19;  // cm-3 s-1, uniform in the bulk: about 40 mA/cm2
constexpr double kFrontJ0 = 2e-14;      // A/cm2
constexpr double kRearJ0 = 3e-14;       // A/cm2

// Bulk cell widths from the rear to the front: 0.5 um cells at the front growing by 1.5 up to
// 15 um, coarser towards the rear, the whole adding up to the thickness.
std::vector<double> BulkWidths() {
  std::vector<double> fromFront;
  double total = 0.0;
  double width = 0.5e-4;
  while (total + width < kThickness) {
    fromFront.push_back(width);
    total += width;
    width = std::min(1.5 * width, 15e-4);
  }
  fromFront.back() += kThickness - total;
  return {fromFront.rbegin(), fromFront.rend()};
}

struct IdealCell {
  NodeSetup setup{kPlainSilicon};
  SettingsClass settings;
  BulkMeshClass mesh;

  IdealCell() {
    setup.recombination.type = RecombinationSettings::kFixedLifetime;
    setup.recombination.fixedLifetime = kLifetime;
    EXPECT_FALSE(setup.Make(mesh.bulkNode, NodeState::kQuasiNeutral, 0.0, kAcceptors).hasErrors);
    // The two skin planes lie on the surfaces and have no volume of their own.
    std::vector<double> widthsX = {0.0};
    for (const double w : BulkWidths()) widthsX.push_back(w);
    widthsX.push_back(0.0);
    BuildHandMesh(mesh, 1, MeshClass::kQuasiNeutralModel, widthsX);
    mesh.settings = &settings;
    ContactedLumpedSkins(mesh, 1e-3, 1e-3);
    ForEachElement(mesh.front, [](BoundaryElement& e) {
      e.j0 = kFrontJ0;
      e.collectionEfficiency = 1.0;
    });
    ForEachElement(mesh.rear, [](BoundaryElement& e) {
      e.j0 = kRearJ0;
      e.collectionEfficiency = 1.0;
    });
    settings.illumination = true;
    for (int ix = 1; ix + 1 < mesh.nx; ++ix)
      mesh.generation[0][0][ix] = kElementaryCharge * kGeneration * mesh.nodeVolume[0][0][ix];
  }

  // Solves at the internal voltage and returns the current density collected at the front
  // contact (A/cm2, positive for a generating cell).
  double CollectedCurrent(double voltage) {
    mesh.vintern = voltage;
    BareSnes solve(mesh);
    EXPECT_TRUE(solve.ok());
    std::vector<double> guess(static_cast<std::size_t>(2 * mesh.nx), 0.0);
    for (int ix = 0; ix < mesh.nx; ++ix) guess[static_cast<std::size_t>(2 * ix)] = voltage;
    solve.SetSolution(guess);
    double largest = 1.0;
    for (int attempt = 0; attempt < 4 && largest > 1e-12; ++attempt) {
      SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
      EXPECT_EQ(solve.Solve(reason), 0);
      std::vector<double> residual;
      EXPECT_EQ(solve.Residual(solve.Solution(), residual), 0);
      largest = 0.0;
      for (const double r : residual) largest = std::max(largest, std::fabs(r));
    }
    EXPECT_LT(largest, 1e-12);
    std::vector<double> solution = solve.Solution();
    StencilClass stencil(&mesh);
    stencil.solution1D = solution.data();
    stencil.ix = mesh.nx - 1;
    stencil.EvaluateStencil();
    stencil.ComputeFluxTerms();
    EXPECT_FALSE(mesh.status.hasErrors);
    // Electrons leave the front skin through its outer face towards the terminal.
    const double area = mesh.wy * mesh.wz;
    return -stencil.flux[StencilClass::kFaceXPlus].electron / area;
  }
};

// Generation less the recombination of the long-base profile at short circuit (A/cm2): with x the
// depth below the front, D dn'' = dn/tau - G, dn(0) = 0 at the ideal junction and
// -D dn'(W) = S dn(W) at the rear skin, whose J0 recombines like the velocity S = J0 / (q n0).
double AnalyticShortCircuitCurrent(double D, double n0) {
  const double q = kElementaryCharge;
  const double L = std::sqrt(D * kLifetime);
  const double S = kRearJ0 / (q * n0);
  const double W = kThickness;
  const double base = kGeneration * kLifetime;
  // dn = base (1 - cosh(x/L)) + B sinh(x/L); B from the rear condition.
  const double c = std::cosh(W / L);
  const double s = std::sinh(W / L);
  const double B = base * (D / L * s + S * (c - 1.0)) / (D / L * c + S * s);
  const double rearDensity = base * (1.0 - c) + B * s;
  const double integral = base * (W - L * s) + B * L * (c - 1.0);
  return q * kGeneration * W - q * integral / kLifetime - q * S * rearDensity;
}

TEST(ShortCircuitCurrentTest, CollectedCurrentIsTheGenerationLessTheLongBaseRecombination) {
  IdealCell cell;
  const NodeState& node = cell.mesh.bulkNode;
  const double D = node.quantities.electronMobility * node.thermalVoltage;
  const double n0 = node.eqElectronConcentration;
  ASSERT_GT(D, 0.0);
  ASSERT_GT(n0, 0.0);
  const double generated = kElementaryCharge * kGeneration * kThickness;
  const double expected = AnalyticShortCircuitCurrent(D, n0);
  // The losses are a few percent of the generation; the collected current must not lose more.
  ASSERT_GT(generated - expected, 0.002 * generated);
  ASSERT_LT(generated - expected, 0.03 * generated);

  const double shortCircuit = cell.CollectedCurrent(0.0);
  EXPECT_NEAR(shortCircuit, expected, 0.005 * expected);
  // The loss itself: within a tenth of its analytic value.
  EXPECT_NEAR(generated - shortCircuit, generated - expected, 0.1 * (generated - expected));
}

TEST(ShortCircuitCurrentTest, CollectedCurrentStaysFlatBelowTheKnee) {
  // At these voltages the front junction holds n0 exp(V/Vt) < 1e9 cm-3 excess electrons against
  // some 1e13 cm-3 in the bulk: the collection is that of short circuit.
  IdealCell cell;
  const double shortCircuit = cell.CollectedCurrent(0.0);
  for (const double voltage : {0.05, 0.2, 0.3}) {
    SCOPED_TRACE(voltage);
    IdealCell biased;
    EXPECT_NEAR(biased.CollectedCurrent(voltage), shortCircuit, 1e-3 * shortCircuit);
  }
}

}  // namespace
