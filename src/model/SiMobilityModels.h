#pragma once

// Carrier mobilities of crystalline silicon from the unified model: lattice scattering, dopant
// scattering with clustering of heavy doping, carrier-carrier scattering and screening, combined
// by Matthiessen's rule; optionally with the correction for compensated silicon. Temperatures in
// K, densities in cm-3, mobilities in cm2/(V s).

// The powers of the temperature that the models use, which a caller may keep between calls at
// the same temperature (`temperature` < 0: not computed yet).
struct SiMobilityTemperaturePowers {
  double temperature = -1.0;
  double latticeElectron = 0.0;         // 1414 (300/T)^2.285
  double latticeHole = 0.0;             // 470.5 (300/T)^2.247
  double compensatedLatticeHole = 0.0;  // the same plus 4800 exp(-(T/120)^1.9)
  double tElectron = 0.0;               // (T/300)^0.633
  double tHole = 0.0;                   // (T/300)^0.657
  double rootR = 0.0;                   // (300/T)^0.5
  double tMinorityElectron = 0.0;       // (T/300)^0.28227
  double rMinorityElectron = 0.0;       // (300/T)^0.72169
  double tMinorityHole = 0.0;           // (0.794912559618442 T/300)^0.28227
  double rMinorityHole = 0.0;           // (377.4/T)^0.72169
  // The compensation correction depends only on the dopants and the equilibrium densities (and
  // T): kept with the inputs it was computed for.
  double compensationKey[5] = {-1.0, -1.0, -1.0, -1.0, -1.0};  // T, NA-, ND+, n0, p0
  double compensationRatio = 1.0;
  double minorityCorrection = 0.0;
  double majorityCorrection = 0.0;
};

// What the models read of a node.
struct SiMobilityInput {
  double temperature = 300.0;      // K
  double ionizedDonors = 0.0;      // ND+
  double ionizedAcceptors = 0.0;   // NA-
  double electronDensity = 0.0;    // n
  double holeDensity = 0.0;        // p
  double eqElectronDensity = 0.0;  // n0, read by the compensation correction only
  double eqHoleDensity = 0.0;      // p0
  // Kept powers of the temperature, updated when the temperature differs; none: computed here.
  SiMobilityTemperaturePowers* powers = nullptr;
};

// The intermediate values of one evaluation and its two results.
struct SiMobilityTerms {
  double latticeElectron = 0.0;  // mu_L of electrons
  double latticeHole = 0.0;
  double clusteringDonors = 1.0;  // Z_D: effective donor density ND* = Z_D ND+
  double clusteringAcceptors = 1.0;
  double screeningElectron = 0.0;  // P of electrons (Conwell-Weisskopf and Brooks-Herring combined)
  double screeningHole = 0.0;
  double carrierFactorElectron = 0.0;  // F(P): weight of carrier-carrier scattering
  double carrierFactorHole = 0.0;
  double minorityFactorElectron = 0.0;  // G(P): weight of the attractive (minority) impurities
  double minorityFactorHole = 0.0;
  double scatterersElectron = 0.0;  // N_I: all scattering centres seen by an electron
  double scatterersHole = 0.0;
  double effectiveScatterersElectron = 0.0;  // N_sc: the same weighted by G and F
  double effectiveScatterersHole = 0.0;
  double compensationRatio = 1.0;   // Cr = max((NA- + ND+)/(n0 + p0), 1), compensation correction only
  double minorityCorrection = 0.0;  // A, taken by the minority carriers
  double majorityCorrection = 0.0;  // B, taken by the majority carriers
  double impurityElectron = 0.0;    // mu_DAeh: dopant and carrier scattering together
  double impurityHole = 0.0;
  double electronMobility = 0.0;  // results
  double holeMobility = 0.0;
};

// Klaassen's unified mobility model (1992).
SiMobilityTerms KlaassenMobility(const SiMobilityInput& input);

// Schindler's extension of it to compensated silicon (2014), which uses the equilibrium densities
// and raises the lattice mobility of holes.
SiMobilityTerms SchindlerMobility(const SiMobilityInput& input);
