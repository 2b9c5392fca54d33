#pragma once

#include "core/ErrorClass.h"

// A doped transport layer between a metal and the semiconductor (the ".TransportLayer" group of a
// contact or interface). The reader stores the inputs and derives the reduced Fermi level, the
// Debye-length factor and the vertical resistance; the detailed mesh and its discretisation fill
// the fields marked as theirs.
struct TransportLayerSettings {
  double thickness = 0.0;        // cm (entered in micrometres)
  double relPermittivity = 1.0;  // relative to the vacuum permittivity
  double densityOfStates = 1.0;  // cm-3, effective density of states of the transport band
  double dopingDensity = 1.0;    // cm-3
  // Written by the detailed mesh from the boundary node's thermal voltage Vt:
  double debyeLength = 0.0;  // cm, debyeFactor * sqrt(Vt)
  double fermiOffset = 0.0;  // V, Vt * fermiLevel
  // sqrt(eps_r eps0 / (q N)) in cm V^-1/2: the Debye length is debyeFactor * sqrt(Vt), so the mesh
  // can scale it to the temperature of its node.
  double debyeFactor = 0.0;
  double electronAffinity = 1.0;  // eV
  // Reduced Fermi level with the sign flipped: eta = (E_F - E_band) / kT solves
  // dopingDensity = densityOfStates * F_1/2(eta), and fermiLevel = -eta (dimensionless).
  double fermiLevel = 0.0;
  double mobility = 1e10;           // cm2/Vs; the default makes the layer's resistance vanish
  double verticalResistance = 0.0;  // Ohm cm2, thickness / (q N mobility)
  double bandGap = 0.0;             // eV
  // Written by the detailed discretisation at every evaluation:
  double surfaceDisplacement = 0.0;   // C/cm2, displacement term at the surface
  double chargeTableValue = 0.0;      // value read from the mesh's charge table
  double conductionBandOffset = 0.0;  // eV, layer's electron affinity less the semiconductor's
  double electronBarrier = 0.0;       // eV
};

// The function whose zero is the reduced Fermi level of a transport layer: ln(F_1/2(x) * r) with
// r = densityOfStates / dopingDensity, the double that `data` points to. It rises with x, so the
// root finder can walk to it from any start. Adds nothing to `status`.
double TransportLayerFermiResidual(double x, void* data, ErrorClass& status);
