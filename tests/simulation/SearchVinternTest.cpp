#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SolveSettings.h"
#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "simulation/DomainClass.h"
#include "simulation/SearchVintern.h"

namespace {

// kT/q at 300 K.
constexpr double kVt = 0.025852;

// A domain whose generation is already solved, with a bulk mesh that has no solver.
struct SearchPoint {
  SettingsClass s;
  DomainClass domain;
  explicit SearchPoint(bool contacted = true) {
    s.temperature = 300.0;
    s.vocGuess = 0.64;
    s.initPrevious = true;
    domain.settings = &s;
    domain.ownedMainMesh = std::make_unique<BulkMeshClass>();
    domain.mainMesh = domain.ownedMainMesh.get();
    domain.mainMesh->contacted = contacted;
    domain.generationStale = false;
  }
};

TEST(SearchVintern, DarkDevicesHaveNoOpenCircuitShortCircuitOrMaximumPower) {
  struct Case {
    const char* name;
    std::function<ErrorClass(DomainClass&)> search;
    bool contacted;
    std::string error;
  };
  const Case cases[] = {
      {"open circuit", FindOpenCircuit, true,
       "not possible to solve for open circuit: optical modeling resulted in zero generation"},
      {"open circuit of a sample", FindOpenCircuit, false,
       "not possible to solve for open circuit: optical modeling resulted in zero generation"},
      {"short circuit", FindJsc, true,
       "not possible to solve for Jsc: optical modeling resulted in zero generation"},
      {"maximum power", FindMPP, true,
       "not possible to solve for MPP: optical modeling resulted in zero generation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchPoint p(c.contacted);
    p.domain.totalGenerationCurrent = 0.0;
    const ErrorClass status = c.search(p.domain);
    ASSERT_TRUE(status.hasErrors);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(status.nErrors, 1);
    // Refused before any trial.
    EXPECT_TRUE(p.domain.vinternCurve.empty());
    EXPECT_EQ(p.domain.solveCounter, 0);
  }
}

TEST(EstimateJtermSearchStart, DiodeLawFromVocGuessWithTargetsInAmperePerSquareCentimetre) {
  const double voc = 0.64;
  // The saturation current that puts the open circuit at VocGuess under 40 mA/cm2.
  const double j0 = 0.04 / (std::exp(voc / kVt) - 1.0);
  struct Case {
    const char* name;
    bool ohmic;
    double jgen;    // A/cm2
    double target;  // A/cm2
    double start;   // V
    double step;
  };
  const Case cases[] = {
      {"open circuit is VocGuess", false, 0.04, 0.0, voc, 0.04},
      {"short circuit is 0 V", false, 0.04, -0.04, 0.0, 0.04},
      {"half the generation current", false, 0.04, -0.02, kVt * std::log(0.02 / j0 + 1.0), 0.04},
      {"forward current in the dark", false, 0.0, 0.004, kVt * std::log(0.004 / j0 + 1.0), 0.04},
      {"dark equilibrium", false, 0.0, 0.0, 0.0, 0.04},
      {"ohmic device", true, 0.0, 0.5, voc, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JtermSearchStart start;
    const ErrorClass status = EstimateJtermSearchStart(c.ohmic, voc, kVt, c.jgen, c.target, start);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_NEAR(start.start, c.start, 1e-9);
    EXPECT_DOUBLE_EQ(start.step, c.step);
    EXPECT_DOUBLE_EQ(start.lower, -3.0 * std::fabs(c.start));
    EXPECT_DOUBLE_EQ(start.upper, 3.0 * std::fabs(c.start));
  }
  // Half the generation current lies between short and open circuit, 18 mV (Vt ln 2) below Voc.
  JtermSearchStart half;
  ASSERT_FALSE(EstimateJtermSearchStart(false, voc, kVt, 0.04, -0.02, half).hasErrors);
  EXPECT_NEAR(half.start, voc - kVt * std::log(2.0), 1e-6);
}

TEST(EstimateJtermSearchStart, TargetsBeyondTheReverseCurrentHaveNoStart) {
  const double voc = 0.64;
  const double j0 = 0.04 / (std::exp(voc / kVt) - 1.0);
  // A target of -20 mA/cm2 read without its conversion would be -20 A/cm2.
  for (const double target : {-20.0, -0.05, -0.04 - 2.0 * j0}) {
    SCOPED_TRACE(target);
    JtermSearchStart start;
    const ErrorClass status = EstimateJtermSearchStart(false, voc, kVt, 0.04, target, start);
    ASSERT_TRUE(status.hasErrors);
    EXPECT_NE(FirstError(status).find("no start voltage for the Jterm search"), std::string::npos);
  }
  // Just beyond the generation current the start is negative and the bounds still ordered.
  JtermSearchStart start;
  ASSERT_FALSE(EstimateJtermSearchStart(false, voc, kVt, 0.04, -0.04 - 0.5 * j0, start).hasErrors);
  EXPECT_NEAR(start.start, -kVt * std::log(2.0), 1e-6);
  EXPECT_LT(start.lower, start.start);
  EXPECT_GT(start.upper, 0.0);
}

TEST(EstimateJtermSearchStart, NeedsAPositiveTemperature) {
  JtermSearchStart start;
  const ErrorClass status = EstimateJtermSearchStart(false, 0.64, 0.0, 0.04, -0.02, start);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(FirstError(status), "the device temperature Thermal.T must be positive for the Jterm search");
}

// The common steps of the solving callbacks, on a domain whose points solve nothing (no
// electrical model): the trial voltage is kept, the status holds the latest evaluation only,
// the trial is counted, and after it every later trial starts from the previous solution unless
// Solver.Electrical.InitPrevious is off.
TEST(SearchCallbacks, EveryTrialIsCountedAndSetsTheStartOfTheNext) {
  for (const bool initPrevious : {true, false}) {
    SCOPED_TRACE(initPrevious);
    SearchPoint p;
    p.s.initPrevious = initPrevious;
    p.domain.initialisation = true;
    p.domain.vterm = 0.4;
    p.domain.jterm = -0.03;
    ErrorClass status;
    status.AddWarning("a warning of an earlier trial");
    const double jterm = JtermAtVintern(0.61, &p.domain, status);
    EXPECT_DOUBLE_EQ(p.domain.vintern, 0.61);
    EXPECT_FALSE(status.hasWarnings);
    EXPECT_EQ(status.nWarnings, 0);
    EXPECT_EQ(p.domain.solveCounter, 1);
    EXPECT_EQ(p.domain.initialisation, !initPrevious);
    EXPECT_DOUBLE_EQ(jterm, -0.03);
    EXPECT_DOUBLE_EQ(VtermAtVintern(0.62, &p.domain, status), 0.4);
    EXPECT_DOUBLE_EQ(OutputPowerAtVintern(0.63, &p.domain, status), 0.4 * 0.03);
    EXPECT_EQ(p.domain.solveCounter, 3);
    EXPECT_DOUBLE_EQ(p.domain.vintern, 0.63);
    EXPECT_FALSE(status.hasErrors);
  }
}

// The internal current density of an ideal diode under 40 mA/cm2, A/cm2.
double IdealDiode(double v) { return 1e-9 * (std::exp(v / kVt) - 1.0) - 0.04; }

// Records the diode's curve from `high` down to `low` in 10 mV steps, as a short-circuit sweep
// leaves it: the lowest current density last, with its voltage.
void RecordSweep(DomainClass& domain, double high, double low) {
  for (double v = high; v > low - 1e-9; v -= 0.01) {
    domain.vinternCurve.push_back(v);
    domain.jinternCurve.push_back(IdealDiode(v));
  }
  domain.lowestJintern = domain.jinternCurve.back();
  domain.vinternAtLowestJintern = domain.vinternCurve.back();
}

// The zero of f between a and b by bisection (f(a) < 0 < f(b)).
double Bisect(const std::function<double(double)>& f, double a, double b) {
  for (int i = 0; i < 200; ++i) {
    const double m = 0.5 * (a + b);
    (f(m) < 0.0 ? a : b) = m;
  }
  return 0.5 * (a + b);
}

TEST(InUserTerms, SearchLimitsAreToldAsWhatWasSearchedAndHowFarItEnded) {
  // A search that ended on a bound or at its iteration limit, at 0.7 V with 2 mA/cm2 left.
  SolveSettings record;
  record.xHistory = {0.6, 0.7};
  record.fHistory = {0.01, 0.002};
  record.funTolerance = 1e-6;
  record.maxIterations = 15;
  struct Case {
    const char* warning;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {kSingleSolveBoundWarning,
       {"open-circuit search: the voltage searched (Vintern) reached the end of its range at 0.7 V, where "
        "the "
        "value is 2 mA/cm2 instead of 0 mA/cm2; the point reported there is not the one asked for",
        "the solve's own warning"}},
      {kSingleSolveLimitWarning,
       {"open-circuit search: Jterm = 0 mA/cm2 not reached to the search's tolerance of 0.001 mA/cm2 within "
        "15 iterations; the point reported has Jterm = 2 mA/cm2, off by 2 mA/cm2, at Vintern = 0.7 V",
        "the solve's own warning"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    ErrorClass search;
    search.AddWarning(c.warning);
    search.AddWarning("the solve's own warning");
    search.AddError("a solve's error");
    const ErrorClass told = InUserTerms(search, record, "open-circuit search", 0.0, 1000.0, "mA/cm2");
    EXPECT_EQ(told.warnings, c.told);
    EXPECT_EQ(told.errors, std::vector<std::string>{"a solve's error"});
    for (const std::string& w : told.warnings) EXPECT_EQ(w.find("internal"), std::string::npos) << w;
  }
}

TEST(FindJscWithExternalCircuit, WithoutSeriesResistanceJscIsTheLowestCurrent) {
  for (const bool circuit : {false, true}) {
    SCOPED_TRACE(circuit);
    SearchPoint p;
    p.s.externalCircuit = circuit;
    p.s.Rseries = 0.0;  // with the circuit on, no series resistance: nothing to find either
    p.s.Rshunt = 10.0;
    p.domain.cellArea = 0.25;
    p.domain.vintern = 0.123;
    RecordSweep(p.domain, 0.6, 0.1);
    const ErrorClass status = FindJscWithExternalCircuit(p.domain);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_DOUBLE_EQ(p.domain.jsc, -p.domain.lowestJintern);
    EXPECT_DOUBLE_EQ(p.domain.isc, 0.25 * p.domain.jsc);
    EXPECT_DOUBLE_EQ(p.domain.vintern, 0.123);
  }
}

TEST(FindJscWithExternalCircuit, SeriesResistanceMovesShortCircuitAlongTheRecordedCurve) {
  struct Case {
    const char* name;
    double rseries;  // Ohm cm2
    double rshunt;   // Ohm cm2
    double diodeJ0;  // A/cm2, ideality 2
    double low;      // V, lowest voltage of the recorded sweep
  };
  const Case cases[] = {
      // 12 Ohm cm2 puts the short circuit of the terminals near 0.4 V internal, where the diode
      // already takes a sixth of the generation current.
      {"series resistance", 12.0, 1e30, 0.0, 0.0},
      {"with shunt and external diode", 12.0, 100.0, 1e-7, 0.0},
      {"small series resistance", 0.5, 1e30, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchPoint p;
    p.s.externalCircuit = true;
    p.s.Rseries = c.rseries;
    p.s.Rshunt = c.rshunt;
    p.s.DiodeJ0 = c.diodeJ0;
    p.s.DiodeIdeality = 2.0;
    p.domain.vintern = 0.3;
    RecordSweep(p.domain, 0.5, c.low);
    // The terminal voltage of the circuit, (J Rs + V), is 0 at the short circuit of the terminals.
    const auto terminalCurrent = [&c](double v) {
      return IdealDiode(v) + v / c.rshunt + c.diodeJ0 * (std::exp(v / (2.0 * kVt)) - 1.0);
    };
    const double v0 = Bisect([&](double v) { return terminalCurrent(v) + v / c.rseries; }, 0.0, 0.5);
    const ErrorClass status = FindJscWithExternalCircuit(p.domain);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_FALSE(status.hasWarnings);
    EXPECT_NEAR(p.domain.jsc, -terminalCurrent(v0), 2e-6);
    EXPECT_NEAR(p.domain.jsc, v0 / c.rseries, 2e-6);
    EXPECT_DOUBLE_EQ(p.domain.vintern, 0.3);
  }
}

TEST(FindJscWithExternalCircuit, CurveIsHeldAtItsLowestValueBelowTheSweep) {
  // The sweep stopped at 0.3 V; below it the circuit sees the lowest recorded current.
  SearchPoint p;
  p.s.externalCircuit = true;
  p.s.Rseries = 1.0;
  p.s.Rshunt = 1e30;
  RecordSweep(p.domain, 0.6, 0.3);
  ASSERT_NEAR(p.domain.vinternAtLowestJintern, 0.3, 1e-9);
  const ErrorClass status = FindJscWithExternalCircuit(p.domain);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_NEAR(p.domain.jsc, -IdealDiode(0.3), 1e-9);
}

TEST(ExternalCircuitResidual, NeverBelowTheLowestRecordedCurrent) {
  SearchPoint p;
  p.s.externalCircuit = true;
  p.s.Rseries = 2.0;
  p.s.Rshunt = 1e30;
  RecordSweep(p.domain, 0.5, 0.2);
  // A lowest value above the curve (a clamped sweep) wins over the interpolation.
  p.domain.lowestJintern = -0.035;
  p.domain.vinternAtLowestJintern = 0.2;
  ErrorClass status;
  const double below = ExternalCircuitResidual(0.1, &p.domain, status);
  EXPECT_DOUBLE_EQ(p.domain.jintern, -0.035);
  EXPECT_NEAR(below, -0.035 + 0.1 / 2.0, 1e-12);
  const double inside = ExternalCircuitResidual(0.405, &p.domain, status);
  EXPECT_NEAR(p.domain.jintern, IdealDiode(0.405), 1e-5);
  EXPECT_NEAR(inside, p.domain.jintern + 0.405 / 2.0, 1e-12);
  // Above the recorded range the curve keeps its end value.
  static_cast<void>(ExternalCircuitResidual(0.8, &p.domain, status));
  EXPECT_NEAR(p.domain.jintern, IdealDiode(0.5), 1e-9);
  EXPECT_FALSE(status.hasErrors);
}

}  // namespace
