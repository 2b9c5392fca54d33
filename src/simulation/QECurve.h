#pragma once

#include <string>

#include "core/ErrorClass.h"

class DomainClass;

// The quantum-efficiency curve: the device held at its short-circuit operating point under a
// weak monochromatic light added one wavelength after the other; from the change of the
// terminal current the external and internal quantum efficiency, the collection efficiency and
// the effective optical transmission of the illuminated side.
ErrorClass SolveQECurve(DomainClass& domain);

// The four values of one wavelength (fractions) from the terminal current densities with and
// without the monochromatic light (A/cm2, negative for generated current), its photon flux
// (cm-2 s-1), its generation current density (A/cm2) and the shaded and transmitted fractions of
// the illuminated side. A zero denominator leaves its values NaN and names them in `missing`.
struct QEPoint {
  double eqe = 0.0;
  double iqe = 0.0;
  double ce = 0.0;
  double teff = 0.0;
};
QEPoint ComputeQEPoint(double jterm, double jbias, double photonFlux, double jmono, double shaded,
                       double transmitted, std::string& missing);
