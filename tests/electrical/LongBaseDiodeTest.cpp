// A detailed pn diode in the dark against the long-base diode: both sides much thicker than their
// minority diffusion lengths, ohmic contacts, a fixed lifetime, constant mobilities and no band-gap
// narrowing, so that at low injection J = J0 (exp(Vj/Vt) - 1) with
// J0 = q ni^2 (Dn / (NA Ln) + Dp / (ND Lp)) and Vj the applied voltage less the ohmic drop of the
// majority carriers across the thick neutral regions.
//
// The lifetime is long and the base doped 1e17 cm-3 on purpose: the fixed-lifetime recombination
// inside the space-charge region adds a current of ideality two that is only negligible (below 1 %)
// at three decades of low-injection current when Ln is some hundreds of micrometres. With
// NA = 1e16 cm-3 and Ln = 56 um it is 30 % of the current at 0.35 V.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/PhysicalConstants.h"
#include "electrical/DetailedFDFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/ElectricalSolverFixture.h"

namespace {

constexpr double kAcceptors = 1e17;      // cm-3, base
constexpr double kDonors = 1e18;         // cm-3, emitter
constexpr double kLifetime = 30e-6;      // s, both sides
constexpr double kBaseLength = 0.16;     // cm
constexpr double kEmitterLength = 0.10;  // cm

// Distances of the nodes of one side from the junction (cm): the first half spacing `first`,
// spacings growing geometrically up to `widest`, the last node at `length`.
std::vector<double> SideDistances(double length, double first, double growth, double widest) {
  std::vector<double> distances;
  double position = first / 2.0;
  double spacing = first;
  while (position < length) {
    distances.push_back(position);
    position += spacing;
    spacing = std::min(spacing * growth, widest);
  }
  // The last spacing is stretched to end at the contact rather than leaving a sliver.
  if (distances.size() > 1 && length - distances.back() < spacing / 2.0) distances.pop_back();
  distances.push_back(length);
  return distances;
}

// Base (p) from the hole contact at x = 0 up to the junction, emitter (n) above it up to the
// electron contact; both contacts recombine every minority carrier that reaches them.
void LongDiode(DetailedColumn& column) {
  column.setup.recombination.type = RecombinationSettings::kFixedLifetime;
  column.setup.recombination.fixedLifetime = kLifetime;
  const std::vector<double> base = SideDistances(kBaseLength, 2e-7, 1.1, 20e-4);
  const std::vector<double> emitter = SideDistances(kEmitterLength, 2e-7, 1.1, 20e-4);
  std::vector<double> x;
  std::vector<double> donors;
  std::vector<double> acceptors;
  for (auto d = base.rbegin(); d != base.rend(); ++d) {
    x.push_back(kBaseLength - *d);
    donors.push_back(1.0);
    acceptors.push_back(kAcceptors);
  }
  for (const double d : emitter) {
    x.push_back(kBaseLength + d);
    donors.push_back(kDonors);
    acceptors.push_back(1.0);
  }
  column.Build(x, donors, acceptors);
  AsDetailedCell(column);
  DetailedMeshClass& m = column.mesh;
  m.contacted = true;
  m.bottomBoundary.type = DetailedBoundary::kHoleContact;
  m.topBoundary.type = DetailedBoundary::kElectronContact;
  for (DetailedBoundary* end : {&m.bottomBoundary, &m.topBoundary}) {
    end->surface.currentTransportModel = SurfaceSettings::kIdeal;
    end->surface.recombinationModel = SurfaceSettings::kS;
    end->surface.SnA = 1e7;
    end->surface.SpA = 1e7;
  }
}

TEST(LongBaseDiodeTest, DarkCurrentIsTheLongBaseDiodeCurrent) {
  DetailedColumn column;
  LongDiode(column);
  const DetailedMeshClass& m = column.mesh;
  const NodeState& baseNode = m.nodes.front();
  const NodeState& emitterNode = m.nodes.back();
  // The material's own ni, without narrowing, and the diffusion constants of the constant
  // mobilities.
  const double ni = baseNode.intrinsicDensity;
  ASSERT_EQ(baseNode.quantities.effectiveIntrinsicDensity, ni);
  ASSERT_EQ(baseNode.quantities.electronMobility, 1200.0);
  ASSERT_EQ(emitterNode.quantities.holeMobility, 450.0);
  const double vt = baseNode.thermalVoltage;
  const double Dn = baseNode.quantities.electronMobility * vt;
  const double Dp = emitterNode.quantities.holeMobility * vt;
  const double Ln = std::sqrt(Dn * kLifetime);
  const double Lp = std::sqrt(Dp * kLifetime);
  ASSERT_GE(kBaseLength, 5.0 * Ln);
  ASSERT_GE(kEmitterLength, 5.0 * Lp);
  const double q = kElementaryCharge;
  const double J0 = q * ni * ni * (Dn / (kAcceptors * Ln) + Dp / (kDonors * Lp));
  // Series resistance of the neutral regions (Ohm cm2): the majority current is J less the minority
  // current, which decays over one diffusion length from the junction.
  const double Rs = (kBaseLength - Ln) / (q * kAcceptors * baseNode.quantities.holeMobility) +
                    (kEmitterLength - Lp) / (q * kDonors * emitterNode.quantities.electronMobility);

  const double voltages[] = {0.52, 0.61, 0.70};
  // Three decades of current, all at low injection: the electrons injected into the base stay
  // below 1 % of its doping.
  ASSERT_GT(std::expm1(voltages[2] / vt) / std::expm1(voltages[0] / vt), 1e3);
  ASSERT_LT(ni * ni / kAcceptors * std::exp(voltages[2] / vt), 0.01 * kAcceptors);

  ElectricalSolverClass solver(column.mesh);
  ASSERT_FALSE(solver.CreateDetailed().hasErrors);
  // The first point with the continuation from equilibrium, the later ones from their
  // predecessor.
  bool first = true;
  for (const double v : voltages) {
    SCOPED_TRACE(v);
    column.mesh.vintern = v;
    solver.initPhase = first;
    first = false;
    const ErrorClass point = solver.SolveCarrierTransport();
    ASSERT_FALSE(point.hasErrors) << FirstMessage(point);
    EXPECT_TRUE(point.warnings.empty()) << point.warnings[0];
    EXPECT_EQ(solver.solvedVintern, v);
    const double J = solver.terminalCurrent;
    const double junction = v - J * Rs;
    EXPECT_NEAR(J / std::expm1(junction / vt), J0, 0.01 * J0)
        << "J " << J << " A/cm2, J/(exp(V/Vt)-1) " << J / std::expm1(v / vt) << " A/cm2, ohmic drop "
        << J * Rs << " V";
    EXPECT_LT(solver.balanceError, 1e-6);
  }
  EXPECT_FALSE(solver.Destroy().hasErrors);
}

}  // namespace
