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
//   t^(5/2)] / [t^3 + (4 pi)^3 ns^2 + b sqrt(ns) t^2 + 40 ns^(3/2) t]; np^(7/30) and t^(5/2) are
// passed in, as both species share them.
// `own` and `logTerm` are (48 na/(pi g))^(1/3) and ln(1 + d np^(7/30)), which the slopes reuse.
double ExchangeCorrelation(const SchenkSpecies& s, double na, double ns, double t, double tPower, double own,
                           double logTerm) {
  const double rootNs = std::sqrt(ns);
  const double numerator = kFourPiCubed * ns * ns * (own + s.c * logTerm) + s.eightPiAlphaOverG * na * t * t +
                           std::sqrt(8.0 * kPi * ns) * tPower;
  const double denominator =
      t * t * t + kFourPiCubed * ns * ns + s.b * rootNs * t * t + 40.0 * ns * rootNs * t;
  return -numerator / denominator;
}

// The slopes of ExchangeCorrelation by the own density na, by ns and by np, as its value x.
struct ExchangeSlopes {
  double byOwn = 0.0;
  double byTotal = 0.0;
  double byPair = 0.0;
};
ExchangeSlopes ExchangeCorrelationSlopes(const SchenkSpecies& s, double na, double ns, double np,
                                         double npPower, double t, double tPower, double x, double own,
                                         double logTerm) {
  const double rootNs = std::sqrt(ns);
  const double denominator =
      t * t * t + kFourPiCubed * ns * ns + s.b * rootNs * t * t + 40.0 * ns * rootNs * t;
  const double denominatorByNs = 2.0 * kFourPiCubed * ns + s.b * t * t / (2.0 * rootNs) + 60.0 * rootNs * t;
  const double numeratorByOwn = kFourPiCubed * ns * ns * own / (3.0 * na) + s.eightPiAlphaOverG * t * t;
  const double numeratorByNs =
      2.0 * kFourPiCubed * ns * (own + s.c * logTerm) + std::sqrt(8.0 * kPi) * tPower / (2.0 * rootNs);
  const double numeratorByNp =
      kFourPiCubed * ns * ns * s.c * s.d * kPairExponent * npPower / (np * (1.0 + s.d * npPower));
  // x = -N/D: dx = -(dN + x dD)/D.
  return {-numeratorByOwn / denominator, -(numeratorByNs + x * denominatorByNs) / denominator,
          -numeratorByNp / denominator};
}

// The dopant parts of the ionic term of one species: sqrt(t ni/(2 pi)) (1 + h ln(1 + sqrt(ni)/t))
// and 1 + k mp^q.
double IonicRoot(const SchenkSpecies& s, double ni, double t) {
  return std::sqrt(t * ni / (2.0 * kPi)) * (1.0 + s.h * std::log(1.0 + std::sqrt(ni) / t));
}
double IonicPairTerm(const SchenkSpecies& s, double mp) { return 1.0 + s.k * std::pow(mp, s.q); }

// Ionic part in Rydberg units, with the dopant densities ni and mp in place of the carrier
// densities (U keeps the carrier value): -ni (1 + U) / [sqrt(t ni/(2 pi)) (1 + h ln(1 + sqrt(ni)/t))
// + j U mp^(3/4) (1 + k mp^q)]. Without dopants the part is 0, its limit for ni -> 0 (the
// quotient itself would be 0/0).
double Ionic(const SchenkSpecies& s, double ni, double U, double root, double mpPower, double pairTerm) {
  if (ni <= 0.0) return 0.0;
  return -ni * (1.0 + U) / (root + s.j * U * mpPower * pairTerm);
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

  SchenkNarrowingTerms::FixedParts& f = terms.fixed;
  if (f.t != t || f.ionizedDonors != ionizedDonors || f.ionizedAcceptors != ionizedAcceptors) {
    f.t = t;
    f.ionizedDonors = ionizedDonors;
    f.ionizedAcceptors = ionizedAcceptors;
    f.tToTheFiveHalves = std::pow(t, 2.5);
    f.ionicRoot = IonicRoot(kElectrons, ni, t);
    f.ionicRootHole = IonicRoot(kHoles, ni, t);
    f.mpToTheThreeQuarters = std::pow(mp, 0.75);
    f.mpElectronTerm = IonicPairTerm(kElectrons, mp);
    f.mpHoleTerm = IonicPairTerm(kHoles, mp);
  }
  SchenkNarrowingTerms::CarrierParts& c = terms.carriers;
  c.n = n;
  c.p = p;
  c.npPower = std::pow(np, kPairExponent);
  c.ownElectron = std::cbrt(48.0 * ne / (kPi * kElectrons.g));
  c.ownHole = std::cbrt(48.0 * nh / (kPi * kHoles.g));
  c.logElectron = std::log(1.0 + kElectrons.d * c.npPower);
  c.logHole = std::log(1.0 + kHoles.d * c.npPower);
  terms.exchangeElectron =
      ExchangeCorrelation(kElectrons, ne, ns, t, f.tToTheFiveHalves, c.ownElectron, c.logElectron);
  terms.exchangeHole = ExchangeCorrelation(kHoles, nh, ns, t, f.tToTheFiveHalves, c.ownHole, c.logHole);
  terms.ionicElectron = Ionic(kElectrons, ni, U, f.ionicRoot, f.mpToTheThreeQuarters, f.mpElectronTerm);
  terms.ionicHole = Ionic(kHoles, ni, U, f.ionicRootHole, f.mpToTheThreeQuarters, f.mpHoleTerm);
  return {-kExcitonRydberg * (terms.ionicElectron + terms.exchangeElectron),
          -kExcitonRydberg * (terms.ionicHole + terms.exchangeHole)};
}

BandGapNarrowingSlopes SchenkNarrowingSlopes(double thermalVoltage, double n, double p, double ionizedDonors,
                                             double ionizedAcceptors, SchenkNarrowingTerms& terms) {
  const double t = thermalVoltage / kExcitonRydberg;
  // The settled densities were the last ones narrowed; only other densities need a new call.
  const SchenkNarrowingTerms::FixedParts& f = terms.fixed;
  const SchenkNarrowingTerms::CarrierParts& c = terms.carriers;
  if (c.n != n || c.p != p || f.t != t || f.ionizedDonors != ionizedDonors ||
      f.ionizedAcceptors != ionizedAcceptors) {
    SchenkNarrowing(thermalVoltage, n, p, ionizedDonors, ionizedAcceptors, terms);
  }
  const double ne = n * kExcitonBohrVolume;
  const double nh = p * kExcitonBohrVolume;
  const double ns = ne + nh;
  const double np = kAlphaElectron * ne + kAlphaHole * nh;
  const double U = ns * ns / (t * t * t);
  const double UByNs = 2.0 * ns / (t * t * t);
  const double ni = (ionizedDonors + ionizedAcceptors) * kExcitonBohrVolume;
  const ExchangeSlopes e = ExchangeCorrelationSlopes(kElectrons, ne, ns, np, c.npPower, t, f.tToTheFiveHalves,
                                                     terms.exchangeElectron, c.ownElectron, c.logElectron);
  const ExchangeSlopes h = ExchangeCorrelationSlopes(kHoles, nh, ns, np, c.npPower, t, f.tToTheFiveHalves,
                                                     terms.exchangeHole, c.ownHole, c.logHole);
  // Ionic part: I = -ni (1 + U)/(R + j U M), dI/dU = -ni (R - j M)/(R + j U M)^2.
  const auto ionicByU = [&](const SchenkSpecies& s, double root, double pairTerm) {
    if (ni <= 0.0) return 0.0;
    const double M = f.mpToTheThreeQuarters * pairTerm;
    const double denominator = root + s.j * U * M;
    return -ni * (root - s.j * M) / (denominator * denominator);
  };
  const double ionicElectronByNs = ionicByU(kElectrons, f.ionicRoot, f.mpElectronTerm) * UByNs;
  const double ionicHoleByNs = ionicByU(kHoles, f.ionicRootHole, f.mpHoleTerm) * UByNs;
  // By ne and nh (Rydberg per Bohr volume), then by n and p.
  const double electronByNe = e.byOwn + e.byTotal + e.byPair * kAlphaElectron + ionicElectronByNs;
  const double electronByNh = e.byTotal + e.byPair * kAlphaHole + ionicElectronByNs;
  const double holeByNe = h.byTotal + h.byPair * kAlphaElectron + ionicHoleByNs;
  const double holeByNh = h.byOwn + h.byTotal + h.byPair * kAlphaHole + ionicHoleByNs;
  const double scale = -kExcitonRydberg * kExcitonBohrVolume;
  return {scale * electronByNe, scale * electronByNh, scale * holeByNe, scale * holeByNh};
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
