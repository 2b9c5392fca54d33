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
