// The parts of the light and dark JV curves that solve nothing: the row order of the recorded
// curve, the step tables and the bound of the automatic dark sweep, and the figures of merit of a
// recorded curve, checked against the closed-form single-diode cell.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/SplineClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/JVCurveSteps.h"
#include "simulation/SortJVCurves.h"

namespace {

using Codes = SolverSettings;

// Every column of row k encodes k, so a row that lost its alignment shows at once.

void Record(DomainClass& d, const double vterm, const int k) {
  d.vtermCurve.push_back(vterm);
  d.jtermCurve.push_back(-0.04 - 0.001 * k);  // falls with k, the other columns rise
  d.vinternCurve.push_back(vterm + 0.01 * k);
  d.jinternCurve.push_back(-0.05 + 0.001 * k);
  d.itermCurve.push_back(-1.0 + 0.01 * k);
  d.cellCurrentCurve.push_back(-2.0 + 0.01 * k);
  d.deltanAvgCurve.push_back(1e15 * (k + 1));
  d.recombinationRateCurve.push_back(1e18 * (k + 1));
  d.luminescenceCurve.push_back(1e10 * (k + 1));
}

// The row id that each column of row i encodes; all equal when the row is intact.
std::vector<int> RowIds(const DomainClass& d, const std::size_t i, const bool withLuminescence) {
  std::vector<int> ids = {
      static_cast<int>(std::lround(-(d.jtermCurve[i] + 0.04) / 0.001)),
      static_cast<int>(std::lround((d.vinternCurve[i] - d.vtermCurve[i]) / 0.01)),
      static_cast<int>(std::lround((d.jinternCurve[i] + 0.05) / 0.001)),
      static_cast<int>(std::lround((d.itermCurve[i] + 1.0) / 0.01)),
      static_cast<int>(std::lround((d.cellCurrentCurve[i] + 2.0) / 0.01)),
      static_cast<int>(std::lround(d.deltanAvgCurve[i] / 1e15)) - 1,
      static_cast<int>(std::lround(d.recombinationRateCurve[i] / 1e18)) - 1,
  };
  if (withLuminescence) ids.push_back(static_cast<int>(std::lround(d.luminescenceCurve[i] / 1e10)) - 1);
  return ids;
}

TEST(SortJVCurves, RepeatedVoltagesKeepEveryRowTogether) {
  // Points 1 and 3 share a voltage, as do 0 and 4: the order by voltage is 2, 1, 3, 0, 4, with
  // equal voltages in the order they were solved.
  for (const bool luminescence : {false, true}) {
    SCOPED_TRACE(luminescence ? "with luminescence" : "without luminescence");
    DomainClass d;
    d.luminescence = luminescence;
    const double voltages[] = {0.6, 0.3, 0.1, 0.3, 0.6};
    for (int k = 0; k < 5; ++k) Record(d, voltages[k], k);
    // Sorting each column by (voltage, value) would put point 3's current density before
    // point 1's, and the other columns the other way round.
    SortJVCurves(d);
    const int expected[] = {2, 1, 3, 0, 4};
    ASSERT_EQ(d.vtermCurve.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_DOUBLE_EQ(d.vtermCurve[i], voltages[expected[i]]) << "row " << i;
      for (const int id : RowIds(d, i, luminescence)) EXPECT_EQ(id, expected[i]) << "row " << i;
    }
    if (!luminescence) {
      // Not computed, so left in recording order.
      EXPECT_DOUBLE_EQ(d.luminescenceCurve[0], 1e10);
      EXPECT_DOUBLE_EQ(d.luminescenceCurve[2], 3e10);
    }
  }
}

TEST(SortJVCurves, VectorsOfAnotherLengthAndEmptyCurvesAreLeftAlone) {
  DomainClass d;
  Record(d, 0.5, 0);
  Record(d, 0.2, 1);
  d.deltanAvgCurve.push_back(7.0);  // one entry too many: not a column of this curve
  const std::vector<double> deltan = d.deltanAvgCurve;
  SortJVCurves(d);
  EXPECT_EQ(d.vtermCurve, (std::vector<double>{0.2, 0.5}));
  EXPECT_EQ(d.deltanAvgCurve, deltan);
  EXPECT_EQ(RowIds(d, 0, false)[0], 1);

  DomainClass empty;
  SortJVCurves(empty);
  EXPECT_TRUE(empty.vtermCurve.empty());
}

TEST(JVCurveSteps, StepFactorsAndDarkVoltageSteps) {
  struct Case {
    int stepType;
    double light;
    double dark;
    double darkStep;  // V
  };
  const Case cases[] = {
      {Codes::kStepsCoarse, 0.0, 0.0, 0.15},      {Codes::kStepsStandard, 1.0, 3.0, 0.15 / 4.0},
      {Codes::kStepsFine, 3.0, 9.0, 0.15 / 10.0}, {Codes::kStepsVeryFine, 7.0, 27.0, 0.15 / 28.0},
      {Codes::kStepsUser, -1.0, -1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepType);
    EXPECT_EQ(LightJVStepFactor(c.stepType), c.light);
    EXPECT_EQ(DarkJVStepFactor(c.stepType), c.dark);
    if (c.dark >= 0.0) {
      EXPECT_DOUBLE_EQ(DarkJVVoltageStep(c.dark), c.darkStep);
    }
  }
}

TEST(JVCurveSteps, AutomaticDarkSweepIsBoundedAtItsLargestVoltage) {
  // The coarse sweep solves 0.1, 0.25, 0.4 ... V; its last permitted point is the last one at
  // or below the largest internal voltage, and one more step would pass it.
  for (const double f : {0.0, 3.0, 9.0, 27.0}) {
    const double step = DarkJVVoltageStep(f);
    const int limit = DarkJVPointLimit(step);
    SCOPED_TRACE(step);
    const double last = kDarkJVStartVoltage + (limit - 1) * step;
    EXPECT_LE(last, kDarkJVLargestInternalVoltage + 1e-9);
    EXPECT_GT(last + step, kDarkJVLargestInternalVoltage);
  }
  EXPECT_EQ(DarkJVPointLimit(0.15), 33);  // 0.1 V to 4.9 V
  const ErrorClass status = DarkJVBoundReached(4.9, 33);
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0],
            "dark JV-curve: the terminal current density stayed below 100 mA/cm2 up to Vintern = 4.9 V (33 "
            "points); check the device, or set Solver.JVCurve.VtermStepSize = 'user' with "
            "Solver.JVCurve.VtermUserSteps");
}

// The ideal single-diode cell: J(V) = J0 (exp(V / Vt) - 1) - JL, negative in the power quadrant.
struct Diode {
  double j0 = 1e-13;     // A/cm2
  double jl = 0.04;      // A/cm2
  double vt = 0.025852;  // V at 300 K
  double J(const double v) const { return j0 * std::expm1(v / vt) - jl; }
  double Voc() const { return vt * std::log1p(jl / j0); }
  // The maximum power voltage: the root of d(-V J)/dV = 0, by Newton's method.
  double Vmpp() const {
    double v = Voc() - 3.0 * vt;
    for (int i = 0; i < 50; ++i) {
      const double e = std::exp(v / vt);
      const double g = jl + j0 - j0 * e * (1.0 + v / vt);  // d(-V J)/dV
      const double dg = -j0 * e * (2.0 + v / vt) / vt;
      v -= g / dg;
    }
    return v;
  }
};

// A user-step curve of the diode without external circuit: terminal and internal values agree.
void RecordDiodeCurve(DomainClass& d, const Diode& diode, const double vMax, const int points) {
  for (int i = 0; i < points; ++i) {
    const double v = vMax * i / (points - 1);
    const double j = diode.J(v);
    d.vtermCurve.push_back(v);
    d.vinternCurve.push_back(v);
    d.jtermCurve.push_back(j);
    d.jinternCurve.push_back(j);
    d.itermCurve.push_back(j * d.cellArea);
    d.cellCurrentCurve.push_back(j * d.cellArea);
    d.powerCurve.push_back(-v * j);
  }
}

TEST(JVCurveSteps, FiguresOfMeritOfARecordedCurveMatchTheSingleDiode) {
  const Diode diode;
  DomainClass d;
  d.cellArea = 2.0;
  RecordDiodeCurve(d, diode, 0.72, 49);  // 15 mV steps across the whole power quadrant

  double voc = 0.0;
  ASSERT_FALSE(VocFromRecordedCurve(d.vtermCurve, d.jtermCurve, voc).hasErrors);
  // Linear interpolation between 15 mV steps of a convex curve: within a millivolt.
  EXPECT_NEAR(voc, diode.Voc(), 1e-3);

  double vmpp = 0.0;
  const ErrorClass status = MppFromRecordedPower(d, vmpp);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  EXPECT_NEAR(vmpp, diode.Vmpp(), 2e-3);

  // The curve ends at that point; Jsc and Voc are the diode's.
  d.vintern = d.vterm = diode.Vmpp();
  d.jterm = diode.J(d.vterm);
  d.iterm = d.jterm * d.cellArea;
  d.jsc = diode.jl;
  d.voc = diode.Voc();
  d.pin = 0.1;  // W/cm2
  ASSERT_FALSE(FinalLightJVValues(d).hasErrors);
  const double pmax = -diode.Vmpp() * diode.J(diode.Vmpp());
  EXPECT_DOUBLE_EQ(d.vmpp, diode.Vmpp());
  EXPECT_DOUBLE_EQ(d.jmpp, -diode.J(diode.Vmpp()));
  EXPECT_DOUBLE_EQ(d.impp, -diode.J(diode.Vmpp()) * 2.0);
  EXPECT_DOUBLE_EQ(d.pmax, pmax);
  EXPECT_DOUBLE_EQ(d.eta, pmax / 0.1);
  // Green's closed form for the ideal diode's fill factor, good to about 1e-4 here.
  const double voc_n = diode.Voc() / diode.vt;
  const double ffGreen = (voc_n - std::log(voc_n + 0.72)) / (voc_n + 1.0);
  EXPECT_NEAR(d.ff, ffGreen, 1e-3);
  EXPECT_GT(d.ff, 0.8);
  EXPECT_LT(d.ff, 0.9);
}

TEST(JVCurveSteps, DistanceFromShortCircuitExtrapolatesAlongTheEndSegments) {
  // A diode curve recorded from 0.7 V down to 0.5 V: its last segment still falls steeply, and
  // the value at 0 V extrapolated along it lies far below the last point, so the sweep is not
  // near short circuit yet.
  const Diode diode;
  std::vector<double> v;
  std::vector<double> j;
  for (const double x : {0.7, 0.65, 0.6, 0.55, 0.5}) {
    v.push_back(x);
    j.push_back(diode.J(x));
  }
  double atZero = 0.0;
  ASSERT_FALSE(InterpolateLinearWithEndSegments(v, j, 0.0, atZero).hasErrors);
  const double slope = (j[3] - j[4]) / (v[3] - v[4]);
  EXPECT_DOUBLE_EQ(atZero, j[4] - slope * 0.5);
  // Within the samples: linear; above them along the first segment; any sample order.
  double mid = 0.0;
  ASSERT_FALSE(InterpolateLinearWithEndSegments(v, j, 0.625, mid).hasErrors);
  EXPECT_DOUBLE_EQ(mid, 0.5 * (j[1] + j[2]));
  double above = 0.0;
  ASSERT_FALSE(InterpolateLinearWithEndSegments(v, j, 0.8, above).hasErrors);
  EXPECT_NEAR(above, j[0] + (j[0] - j[1]) / 0.05 * 0.1, 1e-15);

  struct Bad {
    std::vector<double> x;
    std::vector<double> y;
    const char* error;
  };
  const Bad bad[] = {
      {{0.1, 0.2}, {1.0}, "spline interpolation error: X and Y data need to have same length"},
      {{}, {}, "spline: at least one data point is needed"},
      {{0.1, 0.2, 0.1}, {1.0, 2.0, 3.0}, "spline: X-values must be unique"},
  };
  for (const Bad& b : bad) {
    double out = -7.0;
    const ErrorClass status = InterpolateLinearWithEndSegments(b.x, b.y, 0.0, out);
    ASSERT_TRUE(status.hasErrors);
    EXPECT_EQ(status.errors[0], b.error);
    EXPECT_EQ(out, -7.0);
  }
  double single = 0.0;
  ASSERT_FALSE(InterpolateLinearWithEndSegments({0.3}, {-0.02}, 0.0, single).hasErrors);
  EXPECT_EQ(single, -0.02);
}

TEST(JVCurveSteps, WithoutIncidentPowerTheEfficiencyIsNotTouched) {
  DomainClass d;
  d.vterm = 0.5;
  d.jterm = -0.03;
  d.iterm = -0.03;
  d.jsc = 0.035;
  d.voc = 0.6;
  d.eta = 0.123;  // whatever an earlier curve left
  d.pin = 0.0;
  ASSERT_FALSE(FinalLightJVValues(d).hasErrors);
  EXPECT_DOUBLE_EQ(d.eta, 0.123);
  EXPECT_DOUBLE_EQ(d.pmax, 0.015);
  EXPECT_DOUBLE_EQ(d.ff, 0.015 / 0.035 / 0.6);
}

TEST(JVCurveSteps, AFillFactorOutsideZeroToOneHundredPercentIsAnErrorNotAFigure) {
  // Each curve's maximum power point against its Jsc and Voc: more power than Jsc Voc (a Jsc
  // that the short-circuit solve lost), a maximum that draws power, and no Jsc at all.
  struct Case {
    double vterm;
    double jterm;
    double jsc;
    double voc;
    const char* figure;
  };
  const Case cases[] = {
      {0.5, -0.0159, 0.0106, 0.617,
       "the fill factor 121.556 % lies outside 0 to 100 %, so the curve is not "
       "that of one working cell (Voc = 0.617 V, Jsc = 10.6 mA/cm2, maximum "
       "power 7.95 mW/cm2 at Vterm = 0.5 V)"},
      {0.5, 0.002, 0.035, 0.6, "the fill factor -4.7619 %"},
      {0.5, -0.03, 0.0, 0.6, "the fill factor inf %"},
      {0.0, 0.0, 0.0, 0.6, "the fill factor "},
  };
  for (const Case& c : cases) {
    DomainClass d;
    d.vterm = c.vterm;
    d.jterm = c.jterm;
    d.iterm = c.jterm;
    d.jsc = c.jsc;
    d.voc = c.voc;
    d.pin = 0.1;
    const ErrorClass status = FinalLightJVValues(d);
    ASSERT_TRUE(status.hasErrors) << c.jterm << " " << c.jsc;
    const std::string& text = status.errors.front();
    EXPECT_EQ(text.rfind("light JV-curve: " + std::string(c.figure), 0), 0u) << text;
    EXPECT_NE(text.find("lies outside 0 to 100 %"), std::string::npos) << text;
  }
  // The ends of the range are figures.
  DomainClass ideal;
  ideal.vterm = 0.6;
  ideal.jterm = -0.035;
  ideal.iterm = -0.035;
  ideal.jsc = 0.035;
  ideal.voc = 0.6;
  EXPECT_FALSE(FinalLightJVValues(ideal).hasErrors);
  EXPECT_DOUBLE_EQ(ideal.ff, 1.0);
}

TEST(JVCurveSteps, PowerCurveThatDoesNotMatchTheRecordedPointsIsAnInternalError) {
  DomainClass d;
  d.vinternCurve = {0.1, 0.2, 0.3};
  d.powerCurve = {0.01, 0.02};
  double vmpp = -1.0;
  const ErrorClass status = MppFromRecordedPower(d, vmpp);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(status.errors[0], "internal: light JV-curve: the power curve does not match the recorded points");
  EXPECT_EQ(vmpp, -1.0);
}

}  // namespace
