#pragma once

#include "core/ErrorClass.h"

class DomainClass;

// The operations around DomainClass::SolveOperatingPoint that the solution types share. Each
// works on the domain of the current sweep point and stops at the first error.
//
// The optical generation of every domain, computed when the generation is stale, then reused.
ErrorClass SolveGeneration(DomainClass& domain);
// One electrical solve of the single domain at the internal voltage already on its mesh, then,
// with photon recycling, solves again under the re-absorbed luminescence until it settles.
ErrorClass SolveWithPhotonRecycling(DomainClass& domain);
// Every electrical solver of the domain keeps its present solution and voltage, or puts the
// kept ones back (the domain's internal voltage becomes the restored one).
ErrorClass StoreAllSolutions(DomainClass& domain);
ErrorClass LoadAllSolutions(DomainClass& domain);

// The warning of a solved point whose relative power-balance error is large (above 0.005
// "moderate", above 0.05 "very high"); the point is kept either way.
ErrorClass InaccuracyWarning(double balanceError, double vintern);

// kT/q (V) at the temperature (K), with the constants of the operating point.
double ThermalVoltage(double temperature);
