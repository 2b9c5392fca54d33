#pragma once

// The previous-step terms of one node of a detailed transient: balances in A/cm2, densities in
// cm-3, resistances in ohm cm2. The defaults are those of a record added by growing the vector;
// a fresh detailed solver sets the first ten entries to 0 and keeps the two resistances.
struct TransientNodeRecord {
  double electronTerm = 0.0;
  double holeTerm = 0.0;
  double electronDensity = 1.0;
  double holeDensity = 1.0;
  double anionTerm = 0.0;
  double cationTerm = 0.0;
  double anionDensity = 1.0;
  double cationDensity = 1.0;
  double trappedDensity = 1.0;
  double trapTerm = 0.0;
  double electronResistance = 0.0;
  double holeResistance = 0.0;
};
