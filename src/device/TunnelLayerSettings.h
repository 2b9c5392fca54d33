#pragma once

// The insulator of a metal-insulator-semiconductor contact (the ".Tunnel" group of a contact or
// interface). Carriers tunnel through it; the detailed model reads the thickness, the barriers
// and the effective masses for the tunnel exponents and the permittivity for the insulator's
// share of the gate voltage.
struct TunnelLayerSettings {
  double thickness = 0.0;              // cm (entered in nm)
  double relPermittivity = 1.0;        // relative to the vacuum permittivity
  double electronBarrier = 0.0;        // eV
  double holeBarrier = 0.0;            // eV
  double electronEffectiveMass = 1.0;  // relative to the free electron mass
  double holeEffectiveMass = 1.0;      // relative to the free electron mass
};
