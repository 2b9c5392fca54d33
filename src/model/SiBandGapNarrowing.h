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
};

// Schenk's finite-temperature random-phase model (1998), for the carrier densities n, p and the
// ionised dopant densities; `thermalVoltage` in V (kT in eV).
BandGapNarrowingParts SchenkNarrowing(double thermalVoltage, double n, double p, double ionizedDonors,
                                      double ionizedAcceptors, SchenkNarrowingTerms& terms);

// Yan and Cuevas' empirical fit (2014): dEg from the dominant dopant, split evenly.
BandGapNarrowingParts YanCuevasNarrowing(double ionizedDonors, double ionizedAcceptors);

// The low-injection fit of Schenk's model: dEg from the dominant dopant, split evenly.
BandGapNarrowingParts SchenkLowInjectionNarrowing(double ionizedDonors, double ionizedAcceptors);
