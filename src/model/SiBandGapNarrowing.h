#pragma once

// Band-gap narrowing of crystalline silicon. Each model gives the shift of the conduction band
// edge (down) and of the valence band edge (up) in eV, positive when the gap shrinks. Densities
// in cm-3.

struct BandGapNarrowingParts {
  double conduction = 0.0;  // dEc, eV
  double valence = 0.0;     // dEv, eV
};

// The intermediate values of Schenk's model, in units of the exciton Rydberg energy (negative
// when they narrow the gap).
struct SchenkNarrowingTerms {
  double exchangeElectron = 0.0;  // exchange-correlation part of the electrons
  double exchangeHole = 0.0;
  double ionicElectron = 0.0;  // carrier-dopant interaction of the electrons
  double ionicHole = 0.0;
  // The parts that depend only on the temperature and the dopants, kept for the next call: a
  // node's densities change at every evaluation, its dopants and temperature do not.
  struct FixedParts {
    double t = -1.0;  // kT/Ry they were computed for
    double ionizedDonors = -1.0;
    double ionizedAcceptors = -1.0;
    double tToTheFiveHalves = 0.0;  // t^(5/2)
    double ionicRoot = 0.0;         // sqrt(t ni/(2 pi)) (1 + h ln(1 + sqrt(ni)/t)), per species
    double ionicRootHole = 0.0;
    double mpToTheThreeQuarters = 0.0;  // mp^(3/4)
    double mpElectronTerm = 0.0;        // 1 + k mp^q, per species
    double mpHoleTerm = 0.0;
  } fixed;
  // The parts of the last call that depend on the carriers, for its slopes (SchenkNarrowingSlopes).
  struct CarrierParts {
    double n = -1.0;  // the densities they were computed for
    double p = -1.0;
    double npPower = 0.0;      // np^(7/30)
    double ownElectron = 0.0;  // (48 na/(pi g))^(1/3), per species
    double ownHole = 0.0;
    double logElectron = 0.0;  // ln(1 + d np^(7/30)), per species
    double logHole = 0.0;
  } carriers;
};

// Schenk's finite-temperature random-phase model (1998), for the carrier densities n, p and the
// ionised dopant densities; `thermalVoltage` in V (kT in eV).
BandGapNarrowingParts SchenkNarrowing(double thermalVoltage, double n, double p, double ionizedDonors,
                                      double ionizedAcceptors, SchenkNarrowingTerms& terms);

// The slopes of Schenk's two parts by the carrier densities (eV cm3), at n, p > 0; they leave
// the intermediate values of `terms` at (n, p) as SchenkNarrowing does.
struct BandGapNarrowingSlopes {
  double conductionByN = 0.0;
  double conductionByP = 0.0;
  double valenceByN = 0.0;
  double valenceByP = 0.0;
};
BandGapNarrowingSlopes SchenkNarrowingSlopes(double thermalVoltage, double n, double p, double ionizedDonors,
                                             double ionizedAcceptors, SchenkNarrowingTerms& terms);

// Yan and Cuevas' empirical fit (2014): dEg from the dominant dopant, split evenly.
BandGapNarrowingParts YanCuevasNarrowing(double ionizedDonors, double ionizedAcceptors);

// The low-injection fit of Schenk's model: dEg from the dominant dopant, split evenly.
BandGapNarrowingParts SchenkLowInjectionNarrowing(double ionizedDonors, double ionizedAcceptors);
