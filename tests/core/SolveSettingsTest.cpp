#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/SolveSettings.h"

namespace {

const char* const kBoundWarning = "internal: SingleSolve bound reach";
const char* const kLimitWarning = "internal: SingleSolve max iterations";

// The callback's data: the function, a call counter and the call on which it reports an error.
struct Problem {
  explicit Problem(double (*function)(double)) : g(function) {}
  double (*g)(double) = nullptr;
  int calls = 0;
  int errorAt = 0;
  double lastAt = std::numeric_limits<double>::quiet_NaN();  // x of the newest call
};

double Call(double x, void* data, ErrorClass& status) {
  Problem* p = static_cast<Problem*>(data);
  ++p->calls;
  p->lastAt = x;
  if (p->calls == p->errorAt) status.AddError("callback failed at call " + std::to_string(p->calls));
  return p->g(x);
}

double Identity(double x) { return x; }
double Square(double x) { return x * x; }
double Cube(double x) { return x * x * x; }
double Constant(double) { return 0.0; }
// Flat up to 1, then rising: a device that does not conduct below its threshold.
double Threshold(double x) { return x < 1 ? 0.0 : x - 1; }

// An ideal solar cell, J(V) = J0 (exp(V/Vt) - 1) - Jsc in A/cm2: steep near its root, the open
// circuit voltage Voc = Vt ln(Jsc/J0 + 1).
constexpr double kJ0 = 1e-12;
constexpr double kJsc = 0.04;
constexpr double kVt = 0.025852;
double Diode(double v) { return kJ0 * (std::exp(v / kVt) - 1) - kJsc; }

// A deterministic noise of amplitude `amplitude` at x: the same x gives the same value, two
// neighbouring x unrelated ones (a hash of the bits of x), as a solve that resolves its value
// only to some accuracy.
double Noise(double x, double amplitude) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  bits ^= bits >> 33;
  bits *= 0xff51afd7ed558ccdULL;
  bits ^= bits >> 33;
  bits *= 0xc4ceb9fe1a85ec53ULL;
  bits ^= bits >> 33;
  return amplitude * (2.0 * static_cast<double>(bits >> 11) / 9007199254740992.0 - 1.0);
}

// The ideal cell's current known to 1e-6 A/cm2 only, fifty times the search tolerance below.
constexpr double kCurrentNoise = 1e-6;
double NoisyDiode(double v) { return Diode(v) + Noise(v, kCurrentNoise); }
double NoiseAccuracy(void*) { return kCurrentNoise; }

// A search record that walks with absolute steps.
SolveSettings AbsoluteSteps(double step) {
  SolveSettings solve;
  solve.absoluteStep = true;
  solve.step = step;
  return solve;
}

TEST(SolveSettingsKeepNearestBracket, KeepsTheNearestPointOnEachSide) {
  std::vector<double> xs = {1, 2, 3, 4, 5, 6};
  std::vector<double> fs = {0.5, 1.9, 2.4, 2.1, 1.9, 2.1};
  ASSERT_TRUE(KeepNearestBracket(xs, fs, 2.0));
  // Above: 2.1 at x = 4 and x = 6, the smaller x wins. At or below: 1.9 at x = 2 and 5.
  EXPECT_EQ(xs, (std::vector<double>{4, 2}));
  EXPECT_EQ(fs, (std::vector<double>{2.1, 1.9}));

  xs = {1, 2};
  fs = {2.0, 3.0};  // a value equal to the target belongs below
  ASSERT_TRUE(KeepNearestBracket(xs, fs, 2.0));
  EXPECT_EQ(xs, (std::vector<double>{2, 1}));

  xs = {1, 2};
  fs = {0.0, 2.0};  // nothing above: refused, vectors untouched
  EXPECT_FALSE(KeepNearestBracket(xs, fs, 2.0));
  EXPECT_EQ(xs, (std::vector<double>{1, 2}));
  EXPECT_EQ(fs, (std::vector<double>{0.0, 2.0}));
}

struct SolveCase {
  const char* why;
  double (*g)(double);
  double start, target, lower, upper;
  bool absolute;
  double step;
  int maxIterations;
  bool inverseSpline, allPoints;
  double root, tolerance;
  std::vector<std::string> warnings;
  std::vector<double> visited;  // checked when given
};

TEST(SolveSettingsSingleSolve, Table) {
  const double voc = kVt * std::log(kJsc / kJ0 + 1);
  // The defaults walk by 1% of the start, growing 1.5 times per step: after ten steps from 1,
  // x = 1 + 0.01 (1.5^10 - 1) / 0.5.
  const double tenSteps = 1 + 0.02 * (std::pow(1.5, 10) - 1);
  // Near Voc, dJ/dV = (J + Jsc)/Vt = 1.5 A/cm2/V, so |J| <= 1e-7 pins V to 1e-7 V.
  const double vocTolerance = 1e-7;
  // clang-format off
  const SolveCase cases[] = {
      // why, g, start, target, lower, upper, absolute, step, maxIterations, inverseSpline,
      // allPoints, root, tolerance, warnings, visited
      {"linear: walk, regula falsi, stop on the exact root",
       Identity, 1, 2, 0, 10, true, 0.5, 10, false, false, 2, 0, {}, {1, 1.5, 2.25, 2}},
      {"linear with the defaults: the walk uses up the iterations",
       Identity, 1, 2, 0, 10, false, 0.01, 10, false, false, tenSteps, 1e-12, {kLimitWarning}, {}},
      {"no root in the bounds: the walk stops at the upper bound",
       Identity, 1, 20, 0, 10, true, 5, 10, false, false, 10, 0, {kBoundWarning}, {1, 6, 10}},
      {"no root in the bounds: the walk stops at the lower bound",
       Identity, 1, -5, 0, 10, true, 0.5, 10, false, false, 0, 0, {kBoundWarning}, {}},
      {"a root on the bound is reached as the bound",
       Identity, 5, 10, 0, 10, true, 1, 10, false, false, 10, 0, {kBoundWarning}, {5, 6, 7.5, 9.75, 10}},
      {"relative step from 0 does not move",
       Identity, 0, 0.5, -1, 1, false, 0.01, 10, false, false, 0, 0, {kLimitWarning}, std::vector<double>(11, 0.0)},
      {"a flat region turns the walk back and forth until it leaves it",
       Threshold, 0.5, 0.5, 0, 10, true, 0.2, 10, false, false, 1.5, 1e-12, {}, {}},
      {"diode: steep exponential",
       Diode, 0.5, 0, 0, 1, false, 0.01, 50, false, false, voc, vocTolerance, {}, {}},
      {"diode with inverse-spline steps",
       Diode, 0.5, 0, 0, 1, false, 0.01, 50, true, false, voc, vocTolerance, {}, {}},
      {"start above the root: the walk goes down",
       Diode, 0.7, 0.02, 0, 1, true, 0.05, 50, false, false, kVt * std::log((kJsc + 0.02) / kJ0 + 1), vocTolerance,
       {}, {}},
      {"cube with inverse-spline steps",
       Cube, 1, 2, 0, 4, true, 0.1, 30, true, false, std::cbrt(2.0), 1e-7, {}, {}},
      {"cube with inverse-spline steps through all points",
       Cube, 1, 2, 0, 4, true, 0.1, 30, true, true, std::cbrt(2.0), 1e-7, {}, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SolveSettings solve;
    solve.absoluteStep = c.absolute;
    solve.step = c.step;
    solve.maxIterations = c.maxIterations;
    solve.inverseSpline = c.inverseSpline;
    solve.splineAllPoints = c.allPoints;
    Problem p(c.g);
    double x = c.start;
    const ErrorClass status = solve.SingleSolve(Call, x, c.target, c.lower, c.upper, &p);
    EXPECT_FALSE(status.hasErrors);
    EXPECT_NEAR(x, c.root, c.tolerance);
    EXPECT_EQ(status.warnings, c.warnings);
    EXPECT_EQ(x, solve.xHistory.back());  // the newest point is the answer
    EXPECT_EQ(solve.xHistory.size(), solve.fHistory.size());
    EXPECT_EQ(static_cast<int>(solve.xHistory.size()), p.calls);
    for (std::size_t i = 0; i < solve.xHistory.size(); ++i)
      EXPECT_EQ(solve.fHistory[i], c.g(solve.xHistory[i]));
    if (!c.visited.empty()) {
      EXPECT_EQ(solve.xHistory, c.visited);
    }
  }
}

// Functions whose values do not follow x everywhere: the search keeps to the bracket of its
// first sign change and ends on its best point inside it, or warns.
double FlatStretch(double x) { return x < 1.0 ? x - 1.5 : (x < 2.0 ? -0.5 : x - 2.5); }
double Step(double x) { return x < 1.0 ? -1.0 : 1.0; }
// A solve that within 1e-4 V of its previous point returns that point's value unchanged, as a
// solve accepted at its start did.
struct StaleDiode {
  double lastX = -1.0;
  double lastValue = 0.0;
};
double StaleCall(double x, void* data, ErrorClass&) {
  StaleDiode& d = *static_cast<StaleDiode*>(data);
  if (std::fabs(x - d.lastX) >= 1e-4) d.lastValue = Diode(x);
  d.lastX = x;
  return d.lastValue;
}

TEST(SolveSettingsSingleSolve, UnresolvedValuesEndInsideTheBracketOnTheBestPoint) {
  const double voc = kVt * std::log(kJsc / kJ0 + 1);
  struct Case {
    const char* why;
    SolveFunction f;
    double (*plain)(double);  // null for the stale diode
    double start, target, lower, upper;
    bool inverseSpline;
    double funTolerance;
    SolveAccuracy accuracy;
    double root, within;  // the answer lies within `within` of `root`
  };
  const Case cases[] = {
      {"a flat stretch between start and root", Call, FlatStretch, 0.5, 0, 0, 10, true, 1e-9, nullptr, 2.5,
       1e-9},
      {"a flat stretch, regula falsi", Call, FlatStretch, 0.5, 0, 0, 10, false, 1e-9, nullptr, 2.5, 1e-9},
      {"a step across the target: bracketed to the x tolerance", Call, Step, 0.3, 0, -10, 10, true, 1e-9,
       nullptr, 1.0, 2e-5},
      {"a value repeated at a second x (a stale solve)", StaleCall, nullptr, 0.6, 0, 1e-10, 1.6, true, 1e-7,
       nullptr, voc, 2e-4},
      {"known to 1e-6 only, accuracy reported", Call, NoisyDiode, 0.6, 0, 1e-10, 1.6, true, 2e-8,
       NoiseAccuracy, voc, kCurrentNoise / 1.5 + 1e-5 * voc},
      {"known to 1e-6 only, accuracy not reported", Call, NoisyDiode, 0.6, 0, 1e-10, 1.6, true, 2e-8, nullptr,
       voc, kCurrentNoise / 1.5 + 1e-5 * voc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SolveSettings solve;
    solve.inverseSpline = c.inverseSpline;
    solve.funTolerance = c.funTolerance;
    solve.accuracy = c.accuracy;
    solve.maxIterations = 40;
    StaleDiode stale;
    Problem plain(c.plain);
    void* data = c.plain != nullptr ? static_cast<void*>(&plain) : static_cast<void*>(&stale);
    double x = c.start;
    const ErrorClass status = solve.SingleSolve(c.f, x, c.target, c.lower, c.upper, data);
    ASSERT_FALSE(status.hasErrors);
    EXPECT_EQ(x, solve.xHistory.back());
    EXPECT_GT(x, c.lower);
    EXPECT_LT(x, c.upper);
    // Inside the bracket: between the nearest visited points on each side of the root.
    double below = c.lower;
    double above = c.upper;
    for (std::size_t i = 0; i < solve.xHistory.size(); ++i) {
      const double v = solve.xHistory[i];
      if (v < x && solve.fHistory[i] * solve.fHistory.back() <= 0.0) below = std::max(below, v);
      if (v > x && solve.fHistory[i] * solve.fHistory.back() <= 0.0) above = std::min(above, v);
    }
    if (!status.warnings.empty()) {
      EXPECT_EQ(status.warnings, std::vector<std::string>{kLimitWarning});
      continue;
    }
    EXPECT_NEAR(x, c.root, c.within);
    const double residual = std::fabs(c.target - solve.fHistory.back());
    for (std::size_t i = 0; i < solve.xHistory.size(); ++i) {
      if (solve.xHistory[i] >= below && solve.xHistory[i] <= above) {
        EXPECT_LE(residual, std::fabs(c.target - solve.fHistory[i]))
            << "a better point at " << solve.xHistory[i];
      }
    }
  }
}

TEST(SolveSettingsSingleSolve, NoiseAboveTheToleranceEndsOnTheBracketedRoot) {
  // The current of a device known to 1e-6 A/cm2, searched for 0 to 2e-8 A/cm2 within 15 steps:
  // with the accuracy reported the search ends on the function tolerance that accuracy allows;
  // without it, once the root is bracketed to the x tolerance and the steps no longer come
  // nearer. Either way no iteration-limit warning, and a root within the noise's reach: the
  // noise moves the root by at most 1e-6 / 1.5 V (dJ/dV = 1.5 A/cm2/V at Voc), the bracket adds
  // the x tolerance, 1e-5 of the voltage.
  const double voc = kVt * std::log(kJsc / kJ0 + 1);
  for (const bool reported : {true, false}) {
    SCOPED_TRACE(reported ? "accuracy reported" : "no accuracy reported");
    SolveSettings solve;
    solve.funTolerance = 2e-8;
    solve.inverseSpline = true;
    solve.maxIterations = 15;
    if (reported) solve.accuracy = NoiseAccuracy;
    Problem p(NoisyDiode);
    double x = 0.6;
    const ErrorClass status = solve.SingleSolve(Call, x, 0, 1e-10, 1.6, &p);
    EXPECT_EQ(status.nErrors + status.nWarnings, 0) << (status.nWarnings > 0 ? status.warnings[0] : "");
    EXPECT_LT(solve.iterations, solve.maxIterations);
    EXPECT_EQ(x, solve.xHistory.back());
    EXPECT_NEAR(x, voc, kCurrentNoise / 1.5 + 1e-5 * voc);
    if (reported) {
      EXPECT_LE(std::fabs(NoisyDiode(x)), kCurrentNoise);
    }
  }
}

TEST(SolveSettingsSingleSolve, ReachableToleranceIsNotCutShortByTheBracket) {
  // A smooth function meets its function tolerance: the bracket test must not end the search
  // at the x tolerance first (at 1e-4 of x the current would be 1e-4 A/cm2 off).
  const double voc = kVt * std::log(kJsc / kJ0 + 1);
  SolveSettings solve;
  solve.funTolerance = 1e-10;
  solve.xTolerance = 1e-4;
  solve.inverseSpline = true;
  solve.maxIterations = 50;
  Problem p(Diode);
  double x = 0.6;
  const ErrorClass status = solve.SingleSolve(Call, x, 0, 1e-10, 1.6, &p);
  EXPECT_EQ(status.nErrors + status.nWarnings, 0);
  EXPECT_LE(std::fabs(Diode(x)), 1e-10);
  EXPECT_NEAR(x, voc, 1e-9);
}

TEST(SolveSettingsSingleSolve, StartOnTheTargetReturnsAtOnce) {
  SolveSettings solve;
  solve.iterations = 77;
  Problem p(Identity);
  double x = 1.0;
  const ErrorClass status = solve.SingleSolve(Call, x, 1.0 + 5e-8, 0, 10, &p);
  EXPECT_EQ(status.nErrors + status.nWarnings, 0);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(p.calls, 1);
  EXPECT_EQ(solve.iterations, 77);  // untouched
}

// A current limited by a resistance, 1e-3 A/cm2 per volt below its root at 0.7 V: at 0.663 V it
// is within a tolerance made for the generation current (0.001 of 40 mA/cm2).
double LimitedCurrent(double v) { return 1e-3 * (v - 0.7); }

TEST(SolveSettingsSingleSolve, StartMeetingTheToleranceIsBracketedWhenAsked) {
  struct Case {
    const char* why;
    double (*g)(double);
    double start, target, funTolerance;
    double root, within;
    std::size_t evaluations;  // 0: not checked
  };
  const Case cases[] = {
      {"a start on the root: its neighbour lies across, the start is the best point", Identity, 1.0 + 5e-8,
       1.0, 1e-7, 1.0, 5e-8, 3},
      {"a start within a coarse tolerance of a shallow function walks on to its root", LimitedCurrent, 0.663,
       0.0, 4e-5, 0.7, 1e-5 * 0.7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SolveSettings solve;
    solve.acceptStartOnValue = false;
    solve.funTolerance = c.funTolerance;
    solve.inverseSpline = true;
    solve.maxIterations = 20;
    Problem p(c.g);
    double x = c.start;
    const ErrorClass status = solve.SingleSolve(Call, x, c.target, 0.1, 3.5, &p);
    EXPECT_EQ(status.nErrors + status.nWarnings, 0);
    EXPECT_NEAR(x, c.root, c.within);
    EXPECT_EQ(x, solve.xHistory.back());
    if (c.evaluations > 0) {
      EXPECT_EQ(solve.xHistory.size(), c.evaluations);
    }
    // Accepted on its value, the shallow function's start would stand 37 mV off.
    SolveSettings plain = solve;
    plain.acceptStartOnValue = true;
    double y = c.start;
    static_cast<void>(plain.SingleSolve(Call, y, c.target, 0.1, 3.5, &p));
    EXPECT_EQ(y, c.start);
  }
}

TEST(SolveSettingsSingleSolve, SignChangeInTheFirstStepIsRefinedBySecant) {
  SolveSettings solve = AbsoluteSteps(1);
  solve.maxIterations = 50;  // regula falsi on a convex function keeps one end: linear convergence
  Problem p(Square);
  double x = 1;
  const ErrorClass status = solve.SingleSolve(Call, x, 2, 0, 10, &p);
  EXPECT_EQ(status.nWarnings, 0);
  ASSERT_GE(solve.xHistory.size(), 3u);
  // Through (1, 1) and (2, 4): x = 2 + (2 - 1)/(4 - 1) (2 - 4) = 4/3.
  EXPECT_DOUBLE_EQ(solve.xHistory[2], 4.0 / 3);
  EXPECT_NEAR(x, std::sqrt(2.0), 1e-7);
}

TEST(SolveSettingsSingleSolve, FlatWalkEndsAtTheLimitWithoutAStepBeyondIt) {
  // One allowed step on a flat function: no sign change, so no secant through the two equal
  // values (it would be infinite); the search ends on its best point, the newer of two equals.
  SolveSettings solve = AbsoluteSteps(0.1);
  solve.maxIterations = 1;
  Problem p(Constant);
  double x = 0.5;
  const ErrorClass status = solve.SingleSolve(Call, x, 1, 0, 1, &p);
  EXPECT_EQ(solve.xHistory, (std::vector<double>{0.5, 0.6}));
  EXPECT_EQ(x, 0.6);
  EXPECT_EQ(status.warnings, std::vector<std::string>{kLimitWarning});
}

TEST(SolveSettingsSingleSolve, ExactHitFromBelowEndsWithThatPoint) {
  // The walk lands on the target exactly (1, 1.5, 2.25), so no visited point lies above it and
  // regula falsi has no bracket: the hit itself is the answer.
  SolveSettings solve = AbsoluteSteps(0.5);
  Problem p(Identity);
  double x = 1;
  const ErrorClass status = solve.SingleSolve(Call, x, 2.25, 0, 10, &p);
  EXPECT_EQ(status.nErrors + status.nWarnings, 0);
  EXPECT_EQ(solve.xHistory, (std::vector<double>{1, 1.5, 2.25}));
  EXPECT_EQ(x, 2.25);
}

TEST(SolveSettingsSingleSolve, IterationLimitBelowOneIsReported) {
  SolveSettings solve;
  solve.maxIterations = 0;
  Problem p(Identity);
  double x = 1;
  const ErrorClass status = solve.SingleSolve(Call, x, 3, 0, 10, &p);
  EXPECT_EQ(status.warnings, std::vector<std::string>{kLimitWarning});
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(p.calls, 1);
}

TEST(SolveSettingsSingleSolve, CallbackErrorEndsTheSearch) {
  SolveSettings solve = AbsoluteSteps(0.5);
  Problem p(Identity);
  p.errorAt = 3;
  double x = 1;
  const ErrorClass status = solve.SingleSolve(Call, x, 2, 0, 10, &p);
  EXPECT_EQ(status.errors, std::vector<std::string>{"callback failed at call 3"});
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(solve.xHistory.size(), 3u);
  EXPECT_EQ(solve.fHistory.size(), 3u);
}

TEST(SolveSettingsSingleSolve, VerboseLines) {
  SolveSettings solve = AbsoluteSteps(0.5);
  solve.verbose = true;
  Problem p(Identity);
  std::ostringstream captured;
  std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
  double x = 1;
  static_cast<void>(solve.SingleSolve(Call, x, 2, 0, 10, &p));
  x = 1;
  static_cast<void>(solve.SingleSolve(Call, x, 1, 0, 10, &p));
  solve.step = 20;
  static_cast<void>(solve.SingleSolve(Call, x, 20, 0, 10, &p));
  std::cout.rdbuf(saved);
  EXPECT_EQ(captured.str(),
            "iteration: 0 , X = 1, Y = 1, FunResidual: 1\n"
            "iteration: 1 , X = 1.5, Y = 1.5, FunResidual: 0.5\n"
            "iteration: 2 , X = 2.25, Y = 2.25, FunResidual: 0.25\n"
            "iteration: 3 , X = 2, Y = 2, FunResidual: 0\n"
            "Equation solved\n"
            "Equation solved at initial point, X = 1, FunResidual: 0\n"
            "iteration: 0 , X = 1, Y = 1, FunResidual: 19\n"
            "iteration: 1 , X = 9.1, Y = 9.1, FunResidual: 10.9\n"
            "iteration: 2 , X = 10, Y = 10, FunResidual: 10\n"
            "upper bound reached\n");
}

// Maximiser.

double Parabola(double x) { return -(x - 1) * (x - 1); }

// Power density of the ideal cell, P(V) = V (Jsc - J0 (exp(V/Vt) - 1)) in W/cm2.
double Power(double v) { return v * (kJsc - kJ0 * (std::exp(v / kVt) - 1)); }

// The maximum power voltage, where dP/dV = Jsc - J0 (exp(V/Vt) - 1) - V J0 exp(V/Vt) / Vt = 0,
// by bisection: dP/dV falls monotonically from Jsc at 0 to below 0 at Voc.
double MaximumPowerVoltage() {
  const auto slope = [](double v) {
    return kJsc - kJ0 * (std::exp(v / kVt) - 1) - v * kJ0 * std::exp(v / kVt) / kVt;
  };
  double low = 0, high = kVt * std::log(kJsc / kJ0 + 1);
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (low + high);
    (slope(mid) > 0 ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

TEST(SolveSettingsSingleMaximize, WalksUphillThenRefinesAtTheZeroSlope) {
  SolveSettings solve = AbsoluteSteps(0.3);
  Problem p(Parabola);
  double x = 0;
  const ErrorClass status = solve.SingleMaximize(Call, x, -5, 5, &p);
  EXPECT_EQ(status.nErrors + status.nWarnings, 0);
  ASSERT_GE(solve.xHistory.size(), 6u);
  const std::vector<double> walk(solve.xHistory.begin(), solve.xHistory.begin() + 5);
  const std::vector<double> expected = {0, 0.3, 0.6, 0.9, 1.2};
  for (std::size_t i = 0; i < walk.size(); ++i) EXPECT_NEAR(walk[i], expected[i], 1e-15);
  // The spline of a parabola through the points has its zero slope near 1; the search stops when
  // the last two values agree within 1e-7, i.e. |x - 1| of about 3e-4 at most.
  EXPECT_NEAR(x, 1.0, 1e-3);
  EXPECT_EQ(solve.dfHistory.size(), solve.xHistory.size());
  EXPECT_EQ(static_cast<int>(solve.xHistory.size()), p.calls);
}

TEST(SolveSettingsSingleMaximize, DownhillFirstStepTurnsBack) {
  SolveSettings solve = AbsoluteSteps(0.3);
  Problem p(Parabola);
  double x = 2;
  const ErrorClass status = solve.SingleMaximize(Call, x, -5, 5, &p);
  EXPECT_FALSE(status.hasErrors);
  const std::vector<double> expected = {2, 2.3, 1.7, 1.4, 1.1, 0.8};
  ASSERT_GE(solve.xHistory.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(solve.xHistory[i], expected[i], 1e-12);
  EXPECT_NEAR(x, 1.0, 1e-3);
}

TEST(SolveSettingsSingleMaximize, PowerCurveMaximum) {
  const double vmp = MaximumPowerVoltage();
  SolveSettings solve = AbsoluteSteps(0.01);
  solve.maxIterations = 30;
  Problem p(Power);
  double v = 0.45;
  const ErrorClass status = solve.SingleMaximize(Call, v, 0, 0.7, &p);
  EXPECT_EQ(status.nErrors + status.nWarnings, 0);
  // The search ends when its last two points differ by at most xTolerance = 1e-5 relative
  // (5.5e-6 V here); two such steps are allowed. Near the maximum P falls by |P''| dV^2 / 2 with
  // |P''| = 2 |J'| + V |J''| of about 1.6 W/cm2/V^2, 1e-10 W/cm2 for 1.1e-5 V.
  EXPECT_NEAR(v, vmp, 2e-5 * vmp);
  EXPECT_NEAR(Power(v), Power(vmp), 1e-10);
}

// A maximum that is flat on top: exactly 0 for |x - 1| <= 0.2, falling as a parabola outside.
double FlatTop(double x) {
  const double outside = std::max(0.0, std::fabs(x - 1) - 0.2);
  return -outside * outside;
}
// The parabola seen through a noise of 1e-4, a thousand times the function tolerance.
constexpr double kValueNoise = 1e-4;
double NoisyParabola(double x) { return Parabola(x) + Noise(x, kValueNoise); }
// Rising up to the upper bound of the search.
double Rising(double x) { return x; }

struct MaximumCase {
  const char* why;
  double (*g)(double);
  double start, step, lower, upper;
  int maxIterations;
  double bestAt, within;  // where the maximum is, and how near the result must come
};

TEST(SolveSettingsSingleMaximize, FlatNoisyAndBoundMaximaEndAtTheBestPoint) {
  // clang-format off
  const MaximumCase cases[] = {
      // A flat top has equal values and equal (zero) slopes: no spline step, yet a maximum. Its
      // bracket shrinks by golden sections only, from 0.6 to 6e-4, which takes some 15 steps.
      {"flat top", FlatTop, 0.0, 0.3, -5, 5, 30, 1.0, 0.2},
      {"flat top reached from above", FlatTop, 2.5, 0.3, -5, 5, 30, 1.0, 0.2},
      // Noise far above the tolerance: the slope's zero is anywhere among the points near the
      // top; the result is a point whose parabola lies within a few noise amplitudes of 0.
      {"noisy parabola", NoisyParabola, 0.0, 0.3, -5, 5, 17, 1.0, 4.0 * std::sqrt(kValueNoise)},
      {"noisy parabola with more iterations", NoisyParabola, 0.0, 0.3, -5, 5, 60, 1.0,
       4.0 * std::sqrt(kValueNoise)},
      // The walk meets the bound: the maximum is the bound, no point is visited twice.
      {"maximum at the upper bound", Rising, 0.5, 0.3, 0, 1, 17, 1.0, 1e-4},
      {"start on the upper bound", Rising, 1.0, 0.3, 0, 1, 17, 1.0, 1e-4},
  };
  // clang-format on
  for (const MaximumCase& c : cases) {
    SCOPED_TRACE(c.why);
    SolveSettings solve = AbsoluteSteps(c.step);
    solve.maxIterations = c.maxIterations;
    solve.xTolerance = 3e-4;
    Problem p(c.g);
    double x = c.start;
    const ErrorClass status = solve.SingleMaximize(Call, x, c.lower, c.upper, &p);
    EXPECT_EQ(status.nErrors + status.nWarnings, 0) << (status.nErrors > 0 ? status.errors[0] : "");
    EXPECT_NEAR(x, c.bestAt, c.within);
    ASSERT_FALSE(solve.xHistory.empty());
    // The answer is the newest point and the best one visited, so that whatever state the
    // function leaves behind belongs to it.
    EXPECT_EQ(x, solve.xHistory.back());
    EXPECT_GE(solve.fHistory.back(),
              *std::max_element(solve.fHistory.begin(), solve.fHistory.end()) - solve.funTolerance);
    EXPECT_EQ(solve.dfHistory.size(), solve.xHistory.size());
    // Every point but a final re-evaluation of the best one is new.
    std::vector<double> points(solve.xHistory.begin(), solve.xHistory.end() - 1);
    std::sort(points.begin(), points.end());
    EXPECT_EQ(std::adjacent_find(points.begin(), points.end()), points.end());
  }
}

// A power curve sampled like a light JV sweep: steps of tens of millivolts in its falling part,
// the maximum between two samples.
double PowerInMilliwatts(double v) { return 1000.0 * Power(v); }

struct BestPointCase {
  const char* why;
  double (*g)(double);
  std::vector<double> warm;  // the caller's points; empty for a cold start from `start`
  double start, step;
  int maxIterations;
  double xTolerance;
  double bestAt, within;  // where the maximum is (NaN: unknown), and how near the result must come
};

TEST(SolveSettingsSingleMaximize, EndsOnItsBestPointWithTheBracketWithinTheTolerance) {
  const double vmp = MaximumPowerVoltage();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // clang-format off
  const BestPointCase cases[] = {
      // The sweep's samples around the maximum, which lies between two of them: a search that
      // ends on or near a sample falls short of the maximum power by more than 1e-6.
      {"warm start on a fine sweep", PowerInMilliwatts,
       {0.50, 0.54, 0.58, 0.62, 0.64}, 0, 0, 15, 3e-4, vmp, 6e-4 * vmp},
      {"warm start on a coarse sweep", PowerInMilliwatts, {0.40, 0.48, 0.56, 0.64}, 0, 0, 15, 3e-4, vmp,
       6e-4 * vmp},
      // A cold start whose first step goes downhill: 0.606 V, 0.628 V and 0.584 V once ended on
      // the last of them, 1.5 % below the start.
      {"cold start with a downhill first step", PowerInMilliwatts, {}, 0.606, 0.0357, 17, 3e-4, vmp,
       6e-4 * vmp},
      {"cold start far below the maximum", PowerInMilliwatts, {}, 0.3, 0.05, 17, 3e-4, vmp, 6e-4 * vmp},
      // Values known only to 1e-4: the search ends where they stop resolving the maximum, on
      // its best point.
      {"noisy parabola", NoisyParabola, {}, 0.0, 0.3, 17, 3e-4, nan, 0},
  };
  // clang-format on
  for (const BestPointCase& c : cases) {
    SCOPED_TRACE(c.why);
    SolveSettings solve;
    solve.step = c.step;
    solve.absoluteStep = true;
    solve.funTolerance = 0.001;
    solve.xTolerance = c.xTolerance;
    solve.maxIterations = c.maxIterations;
    Problem p(c.g);
    for (const double v : c.warm) {
      solve.xHistory.push_back(v);
      solve.fHistory.push_back(c.g(v));
    }
    double x = c.start;
    const ErrorClass status = solve.SingleMaximize(Call, x, 1e-10, 2.0, &p);
    EXPECT_EQ(status.nErrors + status.nWarnings, 0) << (status.nWarnings > 0 ? status.warnings[0]
                                                        : status.nErrors > 0 ? status.errors[0]
                                                                             : "");
    // The answer is the best point visited, and the newest one.
    EXPECT_EQ(x, solve.xHistory.back());
    EXPECT_EQ(x, p.lastAt);
    EXPECT_EQ(solve.fHistory.back(), *std::max_element(solve.fHistory.begin(), solve.fHistory.end()));
    if (!std::isnan(c.bestAt)) {
      EXPECT_NEAR(x, c.bestAt, c.within);
      // Within the x tolerance of the maximum the power lies within 1e-6 of itself.
      EXPECT_NEAR(c.g(x), c.g(c.bestAt), 1e-6 * c.g(c.bestAt));
    }
  }
}

TEST(SolveSettingsSingleMaximize, BracketWiderThanTheToleranceAtTheLimitWarns) {
  SolveSettings solve = AbsoluteSteps(0.3);
  solve.maxIterations = 5;  // four of them walk up the parabola
  Problem p(Parabola);
  double x = 0;
  const ErrorClass status = solve.SingleMaximize(Call, x, -5, 5, &p);
  EXPECT_EQ(status.nErrors, 0);
  ASSERT_EQ(status.nWarnings, 1);
  EXPECT_EQ(status.warnings[0].rfind("maximization: the maximum found at ", 0), 0u) << status.warnings[0];
  EXPECT_NE(status.warnings[0].find("within 5 iterations; possible error in results"), std::string::npos)
      << status.warnings[0];
  // Still the best point visited.
  EXPECT_EQ(solve.fHistory.back(), *std::max_element(solve.fHistory.begin(), solve.fHistory.end()));
  EXPECT_EQ(x, solve.xHistory.back());
}

TEST(SolveSettingsSingleMaximize, WarmStartKeepsThePointsAroundTheLastSlopeChange) {
  SolveSettings solve;
  solve.xHistory = {0, 0.5, 1.2, 1.6, 2.0};
  for (const double v : solve.xHistory) solve.fHistory.push_back(Parabola(v));
  Problem p(Parabola);
  double x = 99;  // not evaluated: the search resumes from the points
  const ErrorClass status = solve.SingleMaximize(Call, x, -5, 5, &p);
  EXPECT_FALSE(status.hasErrors);
  // Rising to 1.2, falling after it: the slope changes sign at 1.2.
  ASSERT_GE(solve.xHistory.size(), 4u);
  EXPECT_EQ(std::vector<double>(solve.xHistory.begin(), solve.xHistory.begin() + 3),
            (std::vector<double>{0.5, 1.2, 1.6}));
  EXPECT_EQ(p.calls, static_cast<int>(solve.xHistory.size()) - 3);
  EXPECT_NE(solve.xHistory[3], 99.0);
  EXPECT_NEAR(x, 1.0, 1e-3);
}

// A warm start whose points already hold the maximum leaves nothing to refine, but the caller's
// state is that of whatever it evaluated last (a light JV curve ends at short circuit, its
// maximum lies near open circuit): the answer must be evaluated by the search itself.
TEST(SolveSettingsSingleMaximize, WarmStartEndsOnAPointItEvaluated) {
  struct WarmCase {
    const char* why;
    std::vector<double> points;
    double funTolerance, xTolerance;
  };
  // clang-format off
  const WarmCase cases[] = {
      {"the slope's zero is the best point, its neighbours within the value tolerance",
       {0.5, 1.0, 1.5}, 0.3, 3e-4},
      {"the bracket of the best point is narrower than the x tolerance",
       {0.9999, 1.0, 1.0001}, 1e-7, 3e-4},
  };
  // clang-format on
  for (const WarmCase& c : cases) {
    SCOPED_TRACE(c.why);
    SolveSettings solve;
    solve.funTolerance = c.funTolerance;
    solve.xTolerance = c.xTolerance;
    solve.xHistory = c.points;
    for (const double v : c.points) solve.fHistory.push_back(Parabola(v));
    Problem p(Parabola);
    double x = 99;
    const ErrorClass status = solve.SingleMaximize(Call, x, -5, 5, &p);
    EXPECT_EQ(status.nErrors + status.nWarnings, 0) << (status.nErrors > 0 ? status.errors[0] : "");
    ASSERT_GE(p.calls, 1);
    EXPECT_EQ(x, p.lastAt);
    EXPECT_EQ(x, solve.xHistory.back());
    EXPECT_NEAR(x, 1.0, 1e-3);
  }
}

TEST(SolveSettingsSingleMaximize, WarmStartNeedsAValuePerPoint) {
  SolveSettings solve;
  solve.xHistory = {0, 1, 2};
  solve.fHistory = {0, 1};
  Problem p(Parabola);
  double x = 0.5;
  const ErrorClass status = solve.SingleMaximize(Call, x, -5, 5, &p);
  EXPECT_EQ(status.errors,
            std::vector<std::string>{"internal: SingleMaximize warm start with 3 points but 2 values"});
  EXPECT_EQ(p.calls, 0);
  EXPECT_EQ(x, 0.5);
}

TEST(SolveSettingsSingleMaximize, ColdStartDiscardsAFewLeftOverPoints) {
  SolveSettings solve;
  solve.xHistory = {7, 8};
  solve.fHistory = {-1e9, 5};
  solve.absoluteStep = true;
  solve.step = 0.3;
  Problem p(Parabola);
  double x = 0;
  const ErrorClass status = solve.SingleMaximize(Call, x, -5, 5, &p);
  EXPECT_FALSE(status.hasErrors);
  EXPECT_EQ(solve.xHistory[0], 0.0);
  EXPECT_NEAR(x, 1.0, 1e-3);
}

TEST(SolveSettingsSingleMaximize, CallbackErrorEndsTheSearch) {
  SolveSettings solve = AbsoluteSteps(0.3);
  Problem p(Parabola);
  p.errorAt = 2;
  double x = 0;
  const ErrorClass status = solve.SingleMaximize(Call, x, -5, 5, &p);
  EXPECT_EQ(status.errors, std::vector<std::string>{"callback failed at call 2"});
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(solve.xHistory.size(), 2u);
  EXPECT_EQ(solve.fHistory.size(), 2u);
}

}  // namespace
