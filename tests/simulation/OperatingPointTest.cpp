/*
 * Drives the lumped external circuit, the inaccuracy warning, the photon recycling loop and the
 * early return of the operating point with hand-computed cases. The circuit cases set an internal
 * voltage and a cell current on a bare domain, call ApplyExternalCircuit and compare the terminal
 * quantities it leaves there. The recycling cases go through RunLoop, which feeds prepared totals
 * to the loop until it wants no further pass and then reads its outcome. Tables of cases carry
 * most tests, with a trace naming the case that fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "simulation/DomainClass.h"
#include "simulation/PhotonRecyclingLoop.h"
#include "simulation/SolveOperatingPoint.h"

namespace {

// kT/q at 300 K, from k = 1.38065e-23 J/K and q = 1.602176e-19 C.
constexpr double kVt300 = 0.025852;

// A domain at a given internal operating point, without meshes or solvers: what the external
// circuit needs.
struct CircuitPoint {
  // Declared before the domain, which keeps a pointer to it: members are destroyed in reverse
  // order, so the settings outlive the domain.
  SettingsClass s;
  DomainClass domain;
  CircuitPoint() {
    s.temperature = 300.0;
    domain.settings = &s;
  }
};

struct CircuitCase {
  const char* name;
  bool enabled;
  double rseries;      // Ohm cm2
  double rshunt;       // Ohm cm2
  double diodeJ0;      // A/cm2
  double ideality;     //
  double area;         // cm2
  double vintern;      // V
  double cellCurrent;  // A
  double jterm;        // A/cm2, expected
  double vterm;        // V, expected
  double diode;        // A/cm2, expected
};

TEST(ApplyExternalCircuit, TerminalQuantitiesFollowTheLumpedCircuit) {
  // With ideality 2 the exponent is 0.6 / 0.051704 = 11.6, which gives about 1.1e-4 A/cm2.
  const double diodeAt06 = 1e-9 * (std::exp(0.6 / (2.0 * kVt300)) - 1.0);
  // Expected values follow Jterm = I / area + Vintern / Rshunt + Jdiode and Vterm = Vintern +
  // Jterm * Rseries, where a negative current delivers power. For "all three" this is -0.03 +
  // 0.0006 + 0.00011 = -0.02929 A/cm2 and 0.6 - 0.02929 = 0.57071 V. A shunt of 1e30 or a J0 of 0
  // takes that element out of the circuit.
  const CircuitCase cases[] = {
      // The diode current density keeps its last value (7) when the circuit is off.
      {"off: terminal = internal", false, 2.0, 100.0, 1e-9, 2.0, 1.0, 0.6, -0.03, -0.03, 0.6, 7.0},
      {"on, neutral circuit", true, 0.0, 1e30, 0.0, 2.0, 1.0, 0.6, -0.03, -0.03, 0.6, 0.0},
      {"series resistance shifts Vterm by J Rs", true, 2.0, 1e30, 0.0, 1.0, 1.0, 0.6, -0.03, -0.03, 0.54,
       0.0},
      {"shunt draws V / Rsh", true, 0.0, 100.0, 0.0, 1.0, 1.0, 0.6, -0.03, -0.024, 0.6, 0.0},
      {"external diode", true, 0.0, 1e30, 1e-9, 2.0, 1.0, 0.6, -0.03, -0.03 + diodeAt06, 0.6, diodeAt06},
      {"all three", true, 1.0, 1000.0, 1e-9, 2.0, 1.0, 0.6, -0.03, -0.03 + 0.0006 + diodeAt06,
       0.6 + (-0.03 + 0.0006 + diodeAt06) * 1.0, diodeAt06},
      {"reverse bias in the dark", true, 0.5, 50.0, 0.0, 1.0, 1.0, -0.5, -1e-6, -0.01 - 1e-6,
       -0.5 + 0.5 * (-0.01 - 1e-6), 0.0},
      // 1.5 mA over 0.05 cm2 is 30 mA/cm2.
      {"cell area", true, 2.0, 1e30, 0.0, 1.0, 0.05, 0.6, -0.0015, -0.03, 0.54, 0.0},
  };
  for (const CircuitCase& c : cases) {
    SCOPED_TRACE(c.name);
    CircuitPoint p;
    p.s.externalCircuit = c.enabled;
    p.s.Rseries = c.rseries;
    p.s.Rshunt = c.rshunt;
    p.s.DiodeJ0 = c.diodeJ0;
    p.s.DiodeIdeality = c.ideality;
    p.domain.cellArea = c.area;
    p.domain.vintern = c.vintern;
    p.domain.cellCurrent = c.cellCurrent;
    // A marker value: it must survive when the circuit is off, and must be overwritten, even by 0,
    // when the circuit is on.
    p.domain.diodeCurrentDensity = 7.0;
    const double iterm = p.domain.ApplyExternalCircuit();
    const double tolerance = 1e-9;
    EXPECT_NEAR(p.domain.jintern, c.cellCurrent / c.area, tolerance);
    EXPECT_NEAR(p.domain.jterm, c.jterm, 1e-5 * std::fabs(c.jterm));
    EXPECT_NEAR(p.domain.vterm, c.vterm, 1e-6);
    // Relative, because the exponential magnifies the rounding of kVt300: about 1e-6 there becomes
    // about 1.4e-5 in the diode current. The absolute 1e-15 keeps the tolerance above zero for
    // cases without a diode.
    EXPECT_NEAR(p.domain.diodeCurrentDensity, c.diode, 1e-4 * std::fabs(c.diode) + 1e-15);
    // Compared with the computed jterm, not the expected one, so the tolerance can be far tighter
    // than the one on jterm itself.
    EXPECT_NEAR(iterm, c.area * p.domain.jterm, 1e-15);
    EXPECT_DOUBLE_EQ(p.domain.iterm, iterm);
    EXPECT_DOUBLE_EQ(p.domain.vintern, c.vintern);  // the circuit never moves the internal voltage
  }
}

TEST(InaccuracyWarning, LargeBalanceErrorsWarnWithTheVoltage) {
  struct Case {
    double error;
    double vintern;
    std::string warning;  // "" none
  };
  // The lower limits are inclusive: 0.01 already warns and 0.1 already counts as very high, while
  // 0.05 is still moderate. The voltage is printed with six decimals, so -0.1234567 appears as
  // -0.123457.
  const Case cases[] = {
      {0.0, 0.65, ""},
      {0.005, 0.65, ""},
      {0.01, 0.65, "moderate solution inaccuracy detected at Vintern = 0.650000 V"},
      {0.05, -0.1234567, "moderate solution inaccuracy detected at Vintern = -0.123457 V"},
      {0.1, 0.65,
       "very high solution inaccuracy detected at Vintern = 0.650000 V; sanity check settings, or report "
       "bug"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ErrorClass status = InaccuracyWarning(c.error, c.vintern);
    EXPECT_FALSE(status.hasErrors);
    if (c.warning.empty()) {
      EXPECT_FALSE(status.hasWarnings);
    } else {
      // Fatal on a mismatch, since front() on an empty vector is undefined.
      ASSERT_EQ(status.warnings.size(), 1u);
      EXPECT_EQ(status.warnings.front(), c.warning);
    }
  }
}

// Runs the loop as the operating point does, handing it the re-absorbed totals of successive
// passes (the last one repeated when the loop asks for more).
struct LoopRun {
  int passes = 0;
  ErrorClass outcome;
};
// The totals must not be empty: size() - 1 would wrap around to a huge unsigned number and the
// index would run past the end.
LoopRun RunLoop(int limit, const std::vector<double>& totals) {
  PhotonRecyclingLoop loop(limit);
  LoopRun run;
  while (loop.NeedsPass()) {
    // Passes() counts the finished passes, so it is the index of the next total; {5e-3} is read at
    // index 0 in both passes.
    const std::size_t k = std::min(static_cast<std::size_t>(loop.Passes()), totals.size() - 1);
    loop.Record(totals[k]);
    // The expectation only records the failure; the break below is what ends a loop that would
    // never stop.
    EXPECT_LT(loop.Passes(), 1000) << "the loop must end";
    if (loop.Passes() >= 1000) break;
  }
  run.passes = loop.Passes();
  run.outcome = loop.Outcome();
  return run;
}

TEST(PhotonRecyclingLoop, PassesUntilSettledOrBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int limit;
    std::vector<double> totals;  // A/cm2
    int passes;
    bool warned;
  };
  // Settling compares a total with the one before, so at least two passes are needed whatever the
  // limit. Two zero totals count as settled, whereas comparisons with NaN are false, so that case
  // runs to its limit of 4 and warns.
  const Case cases[] = {
      {"settled at once still makes two passes", 3, {5e-3}, 2, false},
      // Changes 9 %, 0.9 %, 0.09 %: settled after the fourth pass.
      {"settles within 0.1 %", 10, {1.1e-3, 1.01e-3, 1.001e-3, 1.0001e-3}, 4, false},
      {"a change of exactly 0.1 % is settled", 10, {1.0e-3, 1.001e-3}, 2, false},
      {"never settling stops at the bound", 5, {1e-3, 2e-3, 1e-3, 2e-3, 1e-3, 2e-3, 1e-3}, 5, true},
      {"a bound below two still makes two passes", 0, {5e-3}, 2, false},
      {"a bound of one is raised to two", 1, {1e-3, 2e-3}, 2, true},
      {"no re-absorption at all", 3, {0.0}, 2, false},
      {"an undefined total never settles", 4, {nan}, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoopRun run = RunLoop(c.limit, c.totals);
    EXPECT_EQ(run.passes, c.passes);
    EXPECT_FALSE(run.outcome.hasErrors);
    EXPECT_EQ(run.outcome.hasWarnings, c.warned);
    if (c.warned) {
      ASSERT_EQ(run.outcome.warnings.size(), 1u);
      // The message must quote the bound in force, not the setting: a limit of 1 is reported as 2.
      const std::string bound = std::to_string(std::max(c.limit, 2));
      EXPECT_NE(run.outcome.warnings.front().find("within " + bound + " iterations"), std::string::npos)
          << run.outcome.warnings.front();
      EXPECT_NE(run.outcome.warnings.front().find("Solver.PhotonRecycling.Iterations"), std::string::npos);
    }
  }
}

// A point of a run without the electrical model (optics only) or before the solvers exist.
TEST(SolveOperatingPoint, WithoutElectricalSolutionNothingIsAppended) {
  // With solversCreated false, both values must end without a solution: the flag for the
  // electrical model alone is not enough to solve a point.
  for (const bool electrical : {false, true}) {
    SCOPED_TRACE(electrical);
    SettingsClass s;
    DomainClass domain;
    domain.settings = &s;
    domain.ownedMainMesh = std::make_unique<BulkMeshClass>();
    // A plain pointer to the mesh that ownedMainMesh owns; the domain works through it.
    domain.mainMesh = domain.ownedMainMesh.get();
    domain.electricalSolution = electrical;
    domain.solversCreated = false;
    domain.cellArea = 0.25;
    domain.vintern = 0.6;
    const ErrorClass status = domain.SolveOperatingPoint();
    EXPECT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_TRUE(domain.vinternCurve.empty());
    EXPECT_TRUE(domain.jtermCurve.empty());
    EXPECT_TRUE(domain.luminescenceCurve.empty());
    // The cell area reaches the mesh all the same: the optics read it there.
    EXPECT_DOUBLE_EQ(domain.mainMesh->cellArea, 0.25);
  }
}

TEST(ThermalVoltage, IsKTOverQ) {
  EXPECT_NEAR(ThermalVoltage(300.0), kVt300, 1e-6);
  // The voltage is proportional to temperature: 0.025852 * 298.15 / 300 = 0.0256926 V.
  EXPECT_NEAR(ThermalVoltage(298.15), 0.0256926, 1e-6);
}

}  // namespace
