#include "core/SpecialFunctions.h"

#include "core/PhysicalConstants.h"

namespace {

// 4 pi as the models have always written it; the results depend on these digits.
constexpr double kFourPi = 12.56637061436;

// Above this reduced energy (258 eV above the band edge at 300 K: only a diverging iteration
// gets here) the degenerate expansion 4/(3 sqrt(pi)) x^1.5 (1 + pi^2 / (8 x^2)) takes over. It is
// exact to double precision there (its next term is 7 pi^4 / (640 x^4), 1e-18 at 1e4, and the
// rest is of order exp(-x)), while the sum below needs 2 sqrt(x) terms, loses digits as x grows
// (1e-11 relative at 1e4, 1e-7 near 1e7) and could not even count its terms near 1e18.
constexpr double kDegenerateLimit = 1e4;

}  // namespace

double InverseErfSeries(double z) {
  return std::sqrt(kPi) * (0.5 * z + 0.13089969389958334 * FastPow(z, 3.0) +
                           0.07196586542461939 * FastPow(z, 5.0) + 0.04883180975196993 * FastPow(z, 7.0));
}

// F(x) = 2/sqrt(pi) * integral of sqrt(e) / (1 + exp(e - x)) de, with e = b^2:
// integral of 2 b^2 / (1 + exp(b^2 - x)) db. The trapezoidal rule with step 1/2 in b converges
// exponentially for this analytic integrand except for the poles of the Fermi function at
// b^2 = x + i j pi (j odd); the series T adds their residue contributions, which is what makes
// the short sum accurate also where the occupation edge is far sharper than the step.
double FermiDiracHalf(double x) {
  if (x > kDegenerateLimit) {
    const double inverse = 1.0 / x;
    return 4.0 / (3.0 * std::sqrt(kPi)) * x * std::sqrt(x) * (1.0 + kPi * kPi / 8.0 * inverse * inverse);
  }

  // 1. Trapezoidal sum over b = k/2 up to where the integrand is below exp(-64) of its peak.
  const double a = x > 0.0 ? std::sqrt(x + 64.0) : 8.0;
  const int n = static_cast<int>(2.0 * a) + 1;
  double sum = 0.0;
  for (int k = 1; k < n; ++k) {
    const double b = 0.5 * k;
    sum += 2.0 * b * b / (std::exp(b * b - x) + 1.0);
  }

  // 2.-3. Pole corrections, odd j, until their weight exp(-tau) is negligible (tau > 14 pi).
  double correction = 0.0;
  for (int j = 1;; j += 2) {
    const double jPi = j * kPi;
    double phase = 0.7853981633975;
    if (x > 0.0) phase = std::atan(jPi / x) / 2.0;
    if (x < 0.0) phase = -(std::atan(jPi / (-x)) + kPi) / 2.0;
    const double h = FastPow(jPi * jPi + x * x, 0.5);
    const double m = FastPow(h, 0.5);
    const double rho = x >= 0.0 ? -m : m;
    const double omega = kFourPi * FastPow((h + x) / 2.0, 0.5);
    const double tau = kFourPi * FastPow((h - x) / 2.0, 0.5);
    if (!(tau <= 43.98229715026)) break;  // also ends the series for a NaN argument
    const double u = std::exp(tau);
    correction += (std::sin(omega + phase) * u - std::sin(phase)) * (kFourPi * rho) /
                  (1.0 - 2.0 * std::cos(omega) * u + u * u);
  }

  // 4. Step 1/2 in b, and the normalisation 2/sqrt(pi) = 1 / 0.886226925452758.
  return (0.5 * sum + correction) / 0.886226925452758;
}
