#pragma once

#include <cstdint>

// The lumped result of one detailed solve of a skin: what the power balance of the skin's
// electrical solver reduces the solved column to, copied by the skin solver once per solved
// point (the splitting sweep keeps one per point). A value record.
//
// Units: A/cm2, V, ohm cm2, ohm, cm/s, cm-3.
struct SkinLumpedRecord {
  double jGen = 0.0;                  // generation current density of the skin
  double j0 = 0.0;                    // jRec / (exp(qfpSplit / Vt) - 1)
  double rhoSkin = 0.0;               // deltaVSkin / jTerm
  double rhoContact = 0.0;            // contact resistivity
  double rSheetElectron = 0.0;        // 1 / (sum of electron conductivity times node width)
  double rSheetHole = 0.0;            // the same for holes
  double sEff = 0.0;                  // effective surface recombination velocity
  double jElectron = 0.0;             // electron current density at the inner end
  double jHole = 0.0;                 // hole current density at the inner end
  double jTerm = 0.0;                 // terminal current density
  double jRec = 0.0;                  // recombination current density
  double qfpSplit = 0.0;              // splitting of the solve
  double majorityDrop = 0.0;          // majority-carrier potential drop of the solve
  double deltaVSkin = 0.0;            // potential drop across the skin
  double deltaVContact = 0.0;         // potential drop across the contact
  double collectionEfficiency = 0.0;  // fraction; filled by the splitting sweep, not by the solver
  double nieff = 0.0;                 // effective intrinsic density J0 refers to
  double epsFELA = 0.0;               // relative error of the power balance
  std::int32_t polarity = 0;          // 0 n-type (electron sheet conductance larger), 1 p-type

  static constexpr std::int32_t kNType = 0;
  static constexpr std::int32_t kPType = 1;
};
