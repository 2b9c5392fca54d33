#include "core/SpecialFunctions.h"

#include <cmath>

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

// At and below this reduced energy the occupation series of the Fermi-Dirac integrals,
// sum over k of (-1)^(k+1) exp(k x) / k^(j+1), converges geometrically (by exp(x) <= 0.37 a term)
// and needs one exponential instead of the sum's dozens: most nodes of a cell are
// non-degenerate, so this is the common case of every density evaluation.
constexpr double kSeriesLimit = -1.0;
// exp(-1)^48 / 48 is below 1e-22: enough terms for double precision at the limit.
constexpr int kSeriesTerms = 48;

// sum over k of (-1)^(k+1) exp(k x) k^(-order), for x <= kSeriesLimit.
double OccupationSeries(double x, bool minusHalf) {
  struct Weights {
    double threeHalves[kSeriesTerms + 1];
    double half[kSeriesTerms + 1];
    Weights() {
      for (int k = 1; k <= kSeriesTerms; ++k) {
        half[k] = 1.0 / std::sqrt(static_cast<double>(k));
        threeHalves[k] = half[k] / k;
      }
    }
  };
  static const Weights weights;
  const double* w = minusHalf ? weights.half : weights.threeHalves;
  const double u = std::exp(x);
  double power = u;
  double sum = 0.0;
  for (int k = 1; k <= kSeriesTerms; ++k) {
    const double term = power * w[k];
    sum += (k % 2 == 1) ? term : -term;
    if (term <= 1e-18 * sum) break;
    power *= u;
  }
  return sum;
}

// The pole term j (odd) of the sums below at x: its phase, h = |x + i j pi|, rho = -+sqrt(h) and
// sqrt((h +- x)/2), from which omega and tau are 4 pi times the latter two.
struct PoleTerm {
  double jPi, phase, h, m, rho, plus, minus;
};

PoleTerm PoleTermAt(double x, int j) {
  PoleTerm t{};
  t.jPi = j * kPi;
  t.phase = 0.7853981633975;
  if (x > 0.0) t.phase = std::atan(t.jPi / x) / 2.0;
  if (x < 0.0) t.phase = -(std::atan(t.jPi / (-x)) + kPi) / 2.0;
  t.h = std::sqrt(t.jPi * t.jPi + x * x);
  t.m = std::sqrt(t.h);
  t.rho = x >= 0.0 ? -t.m : t.m;
  t.plus = std::sqrt((t.h + x) / 2.0);
  t.minus = std::sqrt((t.h - x) / 2.0);
  return t;
}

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
  if (x <= kSeriesLimit) return OccupationSeries(x, false);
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
    const PoleTerm t = PoleTermAt(x, j);
    const double phase = t.phase, rho = t.rho;
    const double omega = kFourPi * t.plus;
    const double tau = kFourPi * t.minus;
    if (!(tau <= 43.98229715026)) break;  // also ends the series for a NaN argument
    const double u = std::exp(tau);
    correction += (std::sin(omega + phase) * u - std::sin(phase)) * (kFourPi * rho) /
                  (1.0 - 2.0 * std::cos(omega) * u + u * u);
  }

  // 4. Step 1/2 in b, and the normalisation 2/sqrt(pi) = 1 / 0.886226925452758.
  return (0.5 * sum + correction) / 0.886226925452758;
}

// The derivative of the sum above, term by term, so that it is the exact slope of the function
// the models evaluate (the number of trapezoid terms changes only where a term is negligible).
// Each pole term is K N / D with K = 4 pi rho, N = sin(omega + phase) u - sin(phase),
// D = 1 - 2 cos(omega) u + u^2 and u = exp(tau); the slopes of h, rho, omega, tau and the phase
// are written in forms that do not cancel where h and |x| agree to many digits.
double FermiDiracHalfDerivative(double x) {
  if (x <= kSeriesLimit) return OccupationSeries(x, true);
  if (x > kDegenerateLimit) {
    const double root = std::sqrt(x);
    return 4.0 / (3.0 * std::sqrt(kPi)) * (1.5 * root - kPi * kPi / (16.0 * x * root));
  }

  const double a = x > 0.0 ? std::sqrt(x + 64.0) : 8.0;
  const int n = static_cast<int>(2.0 * a) + 1;
  double sum = 0.0;
  for (int k = 1; k < n; ++k) {
    const double b = 0.5 * k;
    const double e = std::exp(b * b - x);
    sum += 2.0 * b * b * e / ((e + 1.0) * (e + 1.0));
  }

  double correction = 0.0;
  for (int j = 1;; j += 2) {
    const PoleTerm t = PoleTermAt(x, j);
    const double jPi = t.jPi, phase = t.phase, h = t.h, m = t.m, rho = t.rho;
    const double plus = t.plus, minus = t.minus;
    const double omega = kFourPi * plus;
    const double tau = kFourPi * minus;
    if (!(tau <= 43.98229715026)) break;
    const double u = std::exp(tau);

    const double dH = x / h;
    const double dRho = (x >= 0.0 ? -1.0 : 1.0) * dH / (2.0 * m);
    const double dPhase = -jPi / (2.0 * h * h);
    // d/dx of 4 pi sqrt((h +- x)/2) = pi (h' +- 1) / sqrt((h +- x)/2) = +- 2 pi sqrt((h +- x)/2) / h.
    const double dOmega = 2.0 * kPi * plus / h;
    const double dTau = -2.0 * kPi * minus / h;
    const double dU = u * dTau;

    const double K = kFourPi * rho;
    const double N = std::sin(omega + phase) * u - std::sin(phase);
    const double D = 1.0 - 2.0 * std::cos(omega) * u + u * u;
    const double dK = kFourPi * dRho;
    const double dN = std::cos(omega + phase) * (dOmega + dPhase) * u + std::sin(omega + phase) * dU -
                      std::cos(phase) * dPhase;
    const double dD = 2.0 * std::sin(omega) * dOmega * u - 2.0 * std::cos(omega) * dU + 2.0 * u * dU;
    correction += (dK * N + K * dN) / D - K * N * dD / (D * D);
  }

  return (0.5 * sum + correction) / 0.886226925452758;
}
