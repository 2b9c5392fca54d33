#include "model/SiBandGapNarrowing.h"

#include <algorithm>
#include <cmath>

#include "core/PhysicalConstants.h"

namespace {

// pi as the narrowing model has always been evaluated; its results depend on these digits.
// (4 pi)^3.
constexpr double kFourPiCubed = (4.0 * kPi) * (4.0 * kPi) * (4.0 * kPi);

// Exciton Rydberg energy (eV) and exciton Bohr volume a^3 (cm3) of silicon: the units of
// Schenk's model.
constexpr double kExcitonRydberg = 0.01655;
constexpr double kExcitonBohrVolume = 5.1437343959e-20;

// The weights of electrons and holes in the pair densities (alpha_e, alpha_h).
constexpr double kAlphaElectron = 0.5187;
constexpr double kAlphaHole = 0.4813;

// Parameters of one carrier species.
struct SchenkSpecies {
  double eightPiAlphaOverG = 0.0;  // 8 pi alpha / g
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
  double g = 0.0;
  double h = 0.0;
  double j = 0.0;
  double k = 0.0;
  double q = 0.0;
};

constexpr SchenkSpecies kElectrons{1.0863627396114222, 8.0, 1.3346, 0.893, 12.0, 3.91, 2.8585, 0.012, 0.75};
constexpr SchenkSpecies kHoles{3.024097088345734, 1.0, 1.2365, 1.153, 4.0, 4.2, 2.9307, 0.19, 0.25};

// The exponent 7/30 of the pair density, with the digits the model has always used.
constexpr double kPairExponent = 0.23333333;

// Exchange-correlation part of species a (density na) in Rydberg units, t = kT/Ry:
// -[(4 pi)^3 ns^2 ((48 na/(pi g))^(1/3) + c ln(1 + d np^(7/30))) + (8 pi alpha/g) na t^2 + sqrt(8 pi ns)
//   t^(5/2)] / [t^3 + (4 pi)^3 ns^2 + b sqrt(ns) t^2 + 40 ns^(3/2) t].
double ExchangeCorrelation(const SchenkSpecies& s, double na, double ns, double np, double t) {
  const double numerator =
      kFourPiCubed * ns * ns *
          (std::cbrt(48.0 * na / (kPi * s.g)) + s.c * std::log(1.0 + s.d * std::pow(np, kPairExponent))) +
      s.eightPiAlphaOverG * na * t * t + std::sqrt(8.0 * kPi * ns) * std::pow(t, 2.5);
  const double denominator =
      t * t * t + kFourPiCubed * ns * ns + s.b * std::sqrt(ns) * t * t + 40.0 * ns * std::sqrt(ns) * t;
  return -numerator / denominator;
}

// Ionic part in Rydberg units, with the dopant densities ni and mp in place of the carrier
// densities (U keeps the carrier value): -ni (1 + U) / [sqrt(t ni/(2 pi)) (1 + h ln(1 + sqrt(ni)/t))
// + j U mp^(3/4) (1 + k mp^q)]. Without dopants the part is 0, its limit for ni -> 0 (the
// quotient itself would be 0/0).
double Ionic(const SchenkSpecies& s, double ni, double mp, double U, double t) {
  if (ni <= 0.0) return 0.0;
  const double denominator =
      std::sqrt(t * ni / (2.0 * kPi)) * (1.0 + s.h * std::log(1.0 + std::sqrt(ni) / t)) +
      s.j * U * std::pow(mp, 0.75) * (1.0 + s.k * std::pow(mp, s.q));
  return -ni * (1.0 + U) / denominator;
}

// dEc = dEv = dEg/2.
BandGapNarrowingParts Halves(double gapNarrowing) { return {gapNarrowing / 2.0, gapNarrowing / 2.0}; }

}  // namespace

BandGapNarrowingParts SchenkNarrowing(double thermalVoltage, double n, double p, double ionizedDonors,
                                      double ionizedAcceptors, SchenkNarrowingTerms& terms) {
  const double t = thermalVoltage / kExcitonRydberg;
  const double ne = n * kExcitonBohrVolume;
  const double nh = p * kExcitonBohrVolume;
  const double ns = ne + nh;
  const double np = kAlphaElectron * ne + kAlphaHole * nh;
  const double U = ns * ns / (t * t * t);
  const double ni = (ionizedDonors + ionizedAcceptors) * kExcitonBohrVolume;
  const double mp = (kAlphaElectron * ionizedDonors + kAlphaHole * ionizedAcceptors) * kExcitonBohrVolume;

  terms.exchangeElectron = ExchangeCorrelation(kElectrons, ne, ns, np, t);
  terms.exchangeHole = ExchangeCorrelation(kHoles, nh, ns, np, t);
  terms.ionicElectron = Ionic(kElectrons, ni, mp, U, t);
  terms.ionicHole = Ionic(kHoles, ni, mp, U, t);
  return {-kExcitonRydberg * (terms.ionicElectron + terms.exchangeElectron),
          -kExcitonRydberg * (terms.ionicHole + terms.exchangeHole)};
}

// Both logarithmic fits turn negative below 1e14 cm-3 and are left so. Without any dopant the
// logarithm would be -inf; no dopant means no dopant-induced narrowing, so they give 0 there.
BandGapNarrowingParts YanCuevasNarrowing(double ionizedDonors, double ionizedAcceptors) {
  const double dominant = std::max(ionizedAcceptors, ionizedDonors);
  if (dominant <= 0.0) return {};
  const double coefficient = ionizedAcceptors > ionizedDonors ? 4.72e-5 : 4.2e-5;  // eV
  const double L = std::log(dominant / 1e14);
  return Halves(coefficient * L * L * L);
}

BandGapNarrowingParts SchenkLowInjectionNarrowing(double ionizedDonors, double ionizedAcceptors) {
  if (ionizedAcceptors > ionizedDonors) {
    const double L = std::log(ionizedAcceptors / 1e14);
    return Halves(4.2e-5 * L * L * L);
  }
  if (ionizedDonors <= 0.0) return {};
  const double L = std::log(ionizedDonors / 1e14);
  // n-type: each band edge moves by half the fit plus 0.87 meV.
  const double part = 3.5e-5 * L * L * L / 2.0 + 8.7e-4;
  return {part, part};
}
