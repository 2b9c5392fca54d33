#pragma once

#include <cmath>

// Scalar functions that the carrier statistics and the residual callbacks call per node. All are
// pure, take and return doubles, allocate nothing and report nothing.

// a raised to the power b. The exponents the models use most are exact multiplications and square
// roots instead of the general power function; any other b goes to std::pow. Inline, so that a
// constant exponent at the call site folds to its shortcut.
inline double FastPow(double a, double b) {
  if (b == 3.0) return a * a * a;
  if (b == 2.0) return a * a;
  if (b == 0.5) return std::sqrt(a);
  if (b == 0.25) return std::sqrt(std::sqrt(a));
  if (b == 0.75) return std::sqrt(std::sqrt(a)) * std::sqrt(a);
  if (b == 1.5) return std::sqrt(a) * a;
  if (b == 2.5) return std::sqrt(a) * (a * a);
  return std::pow(a, b);
}

// (exp(x) - 1) / x and its derivative by x, without the 0/0 at x = 0: the logarithmic mean of two
// carrier conductivities whose densities differ by the factor exp(x), relative to the first.
inline double RelativeExpm1(double x, double& derivative) {
  if (std::fabs(x) <= 1e-4) {
    derivative = 0.5 + x / 3.0;
    return 1.0 + x / 2.0 + x * x / 6.0;
  }
  const double em1 = std::expm1(x);
  derivative = (x * (em1 + 1.0) - em1) / (x * x);
  return em1 / x;
}

// The first four terms of the Maclaurin series of the inverse error function,
// sqrt(pi) (z/2 + pi/24 z^3 + 7 pi^2/960 z^5 + 127 pi^3/80640 z^7); accurate for small |z| only
// (about 1e-6 absolute at |z| = 0.3). Used to place error-function doping profiles.
double InverseErfSeries(double z);

// Fermi-Dirac integral of order 1/2 of the reduced energy x, normalised so that it tends to
// exp(x) far below 0: F(x) = 2/sqrt(pi) * integral from 0 to inf of sqrt(e) / (1 + exp(e - x)) de.
// NaN gives NaN; +inf gives +inf.
double FermiDiracHalf(double x);

// The slope dF/dx of FermiDiracHalf, which is the Fermi-Dirac integral of order -1/2 (tending to
// exp(x) far below 0 and to 2 sqrt(x / pi) far above): the derivative of the carrier densities
// in degenerate material, where the Boltzmann slope F(x) is wrong by up to a factor of two.
double FermiDiracHalfDerivative(double x);
