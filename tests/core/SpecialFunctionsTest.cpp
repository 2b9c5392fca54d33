#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/SpecialFunctions.h"

namespace {

const double kPi = std::acos(-1.0);

TEST(SpecialFunctions, FastPowShortcutsAndGeneralPower) {
  struct Case {
    double a, b, expected;
  };
  const Case cases[] = {
      {4, 0.5, 2},
      {16, 0.75, 8},
      {4, 2.5, 32},
      {2, 3, 8},
      {16, 0.25, 2},
      {9, 1.5, 27},
      {3, 2, 9},
      {-2, 3, -8},
      {2, 10, 1024},
      {8, 1.0 / 3, std::pow(8, 1.0 / 3)},
      {2.5, -1.3, std::pow(2.5, -1.3)},
      {0, 0.5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "^" + std::to_string(c.b));
    EXPECT_NEAR(FastPow(c.a, c.b), c.expected, 1e-15 * std::fabs(c.expected));
  }
}

TEST(SpecialFunctions, InverseErfSeriesInvertsErfForSmallArguments) {
  EXPECT_EQ(InverseErfSeries(0.0), 0.0);
  for (double y = 0.01; y <= 0.48; y += 0.01) {
    SCOPED_TRACE(y);
    const double z = std::erf(y);
    EXPECT_EQ(InverseErfSeries(-z), -InverseErfSeries(z));  // odd
    // The four-term series is short of the rest of the Maclaurin series, whose first term is
    // sqrt(pi) 4369 pi^4 / 5806080 z^9 and which falls off faster than geometrically with ratio
    // 1/2 here, so the error stays below twice that term.
    const double firstOmitted = std::sqrt(kPi) * 4369 * std::pow(kPi, 4) / 5806080 * std::pow(z, 9);
    EXPECT_NEAR(InverseErfSeries(z), y, 2 * firstOmitted + 1e-15);
  }
}

// Adaptive Simpson for the reference values.
template <typename F>
double Simpson(const F& f, double a, double b, double fa, double fm, double fb, double whole, double tol,
               int depth) {
  const double m = 0.5 * (a + b);
  const double flm = f(0.5 * (a + m));
  const double frm = f(0.5 * (m + b));
  const double left = (m - a) / 6 * (fa + 4 * flm + fm);
  const double right = (b - m) / 6 * (fm + 4 * frm + fb);
  if (depth <= 0 || std::fabs(left + right - whole) <= 15 * tol)
    return left + right + (left + right - whole) / 15;
  return Simpson(f, a, m, fa, flm, fm, left, tol / 2, depth - 1) +
         Simpson(f, m, b, fm, frm, fb, right, tol / 2, depth - 1);
}

// 2/sqrt(pi) times the integral of g over t from 0 to where g is below exp(-60) of its peak, to a
// tolerance of 1e-13 of the size of the result.
template <typename Integrand>
double FermiDiracIntegral(double x, Integrand g, double size) {
  const double top = std::sqrt(std::max(x, 0.0) + 60);
  const double fa = g(0), fm = g(top / 2), fb = g(top);
  return 2 / std::sqrt(kPi) *
         Simpson(g, 0.0, top, fa, fm, fb, top / 6 * (fa + 4 * fm + fb), 1e-13 * size, 40);
}

// 2/sqrt(pi) * integral over e of sqrt(e) / (1 + exp(e - x)), with e = t^2 so that the integrand
// 2 t^2 / (1 + exp(t^2 - x)) is smooth at 0.
double FermiDiracQuadrature(double x) {
  const auto g = [x](double t) { return 2 * t * t / (1 + std::exp(t * t - x)); };
  return FermiDiracIntegral(x, g, std::exp(std::min(x, 0.0)) * (1 + std::pow(std::max(x, 0.0), 1.5)));
}

TEST(SpecialFunctions, FermiDiracHalfAgreesWithQuadrature) {
  struct Case {
    double x, relative;
  };
  // The sum with its pole corrections is good to rounding for moderate x (the digits of pi the
  // models use limit it to about 1e-13); towards 1e4 it loses digits as its 2 sqrt(x) terms grow.
  // Above 1e4 the degenerate expansion is exact to rounding.
  const Case cases[] = {{-50, 1e-12},     {-10, 1e-12},  {-3, 1e-12},  {-1, 1e-12},   {-1e-9, 1e-12},
                        {0, 1e-12},       {1e-9, 1e-12}, {0.5, 1e-12}, {1, 1e-12},    {3, 1e-12},
                        {10, 1e-12},      {30, 1e-12},   {100, 1e-11}, {1000, 1e-11}, {9999, 1e-10},
                        {1e4 + 1, 1e-12}, {1e6, 1e-12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const double reference = FermiDiracQuadrature(c.x);
    EXPECT_NEAR(FermiDiracHalf(c.x), reference, c.relative * reference);
  }
}

TEST(SpecialFunctions, FermiDiracHalfLimits) {
  // Non-degenerate: F = sum over k of (-1)^(k+1) exp(k x) / k^1.5, which tends to exp(x).
  const double e = std::exp(-10.0);
  EXPECT_NEAR(FermiDiracHalf(-10), e - e * e / std::pow(2, 1.5) + e * e * e / std::pow(3, 1.5), 1e-12 * e);
  // At 0: (1 - 2^-1/2) zeta(3/2), zeta(3/2) = 2.612375348685488.
  EXPECT_NEAR(FermiDiracHalf(0), (1 - 1 / std::sqrt(2.0)) * 2.612375348685488, 1e-12);
  // Degenerate: 4/(3 sqrt(pi)) x^1.5 (1 + pi^2/(8 x^2)); the next term is 7 pi^4/(640 x^4).
  for (const double x : {1e3, 1e5, 1e9}) {
    SCOPED_TRACE(x);
    const double degenerate = 4 / (3 * std::sqrt(kPi)) * std::pow(x, 1.5) * (1 + kPi * kPi / (8 * x * x));
    EXPECT_NEAR(FermiDiracHalf(x), degenerate, 1e-10 * degenerate);
  }
  // Continuous across 0, where the phase of the pole series has its own branch (the slope there
  // is F_-1/2(0) = 0.60), and across 1e4, above which the degenerate expansion takes over from
  // the sum (which is good to 1e-11 there).
  EXPECT_NEAR(FermiDiracHalf(-1e-12), FermiDiracHalf(1e-12), 2e-12);
  const double below = FermiDiracHalf(1e4 * (1 - 1e-12));
  const double above = FermiDiracHalf(1e4 * (1 + 1e-12));
  EXPECT_NEAR(above / below, 1 + 3e-12, 2e-11);
}

// Non-degenerate energies take the occupation series, the rest the sum with its pole terms: the
// two forms meet at x = -1 without a step in the value or the slope, which the electrical solver's
// Jacobian would otherwise see as a kink in every density.
TEST(SpecialFunctions, FermiDiracFormsMeetWithoutAStep) {
  for (const double x : {-1.0, -2.0, -0.5}) {
    SCOPED_TRACE(x);
    const double below = x * (1 + 1e-13), above = x * (1 - 1e-13);
    EXPECT_NEAR(FermiDiracHalf(above) / FermiDiracHalf(below), 1.0, 1e-12);
    EXPECT_NEAR(FermiDiracHalfDerivative(above) / FermiDiracHalfDerivative(below), 1.0, 1e-12);
  }
  // Far below the band edge the density underflows to zero, never to a NaN.
  EXPECT_EQ(FermiDiracHalf(-800.0), 0.0);
  EXPECT_EQ(FermiDiracHalfDerivative(-800.0), 0.0);
  EXPECT_NEAR(FermiDiracHalf(-1.5), FermiDiracQuadrature(-1.5), 1e-13 * FermiDiracQuadrature(-1.5));
}

// F_-1/2(x) = 2/sqrt(pi) * integral over t of 1 / (1 + exp(t^2 - x)): the slope of F_1/2 by an
// independent quadrature.
double FermiDiracMinusHalfQuadrature(double x) {
  const auto g = [x](double t) { return 1 / (1 + std::exp(t * t - x)); };
  return FermiDiracIntegral(x, g, std::exp(std::min(x, 0.0)) * (1 + std::sqrt(std::max(x, 0.0))));
}

TEST(SpecialFunctions, FermiDiracHalfDerivativeIsTheIntegralOfOrderMinusHalf) {
  struct Case {
    double x, relative;
  };
  // Across the non-degenerate tail, both branches of the pole phase, the degenerate range of
  // heavily doped emitters (x of 1 to 30) and both sides of the switch to the expansion at 1e4;
  // just below 1e4 the sum of the slopes loses digits as the function's own sum does.
  const Case cases[] = {{-50, 1e-11},  {-10, 1e-11}, {-1, 1e-11},      {-1e-9, 1e-11}, {0, 1e-11},
                        {1e-9, 1e-11}, {0.5, 1e-11}, {2, 1e-11},       {5, 1e-11},     {30, 1e-11},
                        {300, 1e-10},  {9999, 1e-7}, {1e4 + 1, 1e-11}, {1e6, 1e-11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const double reference = FermiDiracMinusHalfQuadrature(c.x);
    EXPECT_NEAR(FermiDiracHalfDerivative(c.x), reference, c.relative * reference);
    // And it is the slope of the function itself, which is what makes a Newton step exact.
    const double step = 1e-4 * std::max(1.0, std::sqrt(std::fabs(c.x)));
    const double central = (FermiDiracHalf(c.x + step) - FermiDiracHalf(c.x - step)) / (2 * step);
    // Where the sum of F itself carries noise of 1e-11 of F (near 1e4), the difference quotient
    // carries that noise over the step.
    const double noise = c.x > 1000 && c.x < 1e4 ? 1e-5 : 1e-7;
    EXPECT_NEAR(FermiDiracHalfDerivative(c.x), central, noise * reference);
  }
  // At 0: (1 - 2^1/2) zeta(1/2), zeta(1/2) = -1.4603545088095868.
  EXPECT_NEAR(FermiDiracHalfDerivative(0), (1 - std::sqrt(2.0)) * -1.4603545088095868, 1e-12);
  // Far below 0 it is the Boltzmann slope exp(x); at x = 5 it is well below F itself.
  EXPECT_NEAR(FermiDiracHalfDerivative(-30) / std::exp(-30.0), 1.0, 1e-12);
  EXPECT_LT(FermiDiracHalfDerivative(5), 0.5 * FermiDiracHalf(5));
}

TEST(SpecialFunctions, FermiDiracHalfOfNonFiniteArguments) {
  // Diverging solver iterations hand these in: they must come back, not hang or overflow a count.
  EXPECT_TRUE(std::isnan(FermiDiracHalf(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(FermiDiracHalf(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
  EXPECT_EQ(FermiDiracHalf(-std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_TRUE(std::isfinite(FermiDiracHalf(1e200)));
}

}  // namespace
