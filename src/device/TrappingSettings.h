#pragma once

// Carrier trapping in one layer (the bulk or a layer of a detailed skin): the trap density and
// the rate coefficients that fill and empty the traps. Owned by the mesh or layer. The numbers
// are written only when trapping is enabled and are kept as entered, in the units of the trap
// equation of the detailed model.
struct TrappingSettings {
  bool enable = false;
  double Ntrap = 0.0;  // cm-3
  double Rpop = 0.0;   // cm3/s, trap population
  double Rdep = 0.0;   // cm3/s, trap depopulation
};
