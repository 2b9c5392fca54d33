#pragma once

#include "core/ErrorClass.h"

class DomainClass;

// Runs the configured solution type on the meshed domain of the current sweep point: the solver
// initialisation, then the operation of the solution-type code (for single points the one of
// the single JV-point type, followed by the transient when one is asked for), then the line
// "simulation finished!" with the elapsed time. Stops at the first error.
ErrorClass SolveSolutionType(DomainClass& domain);
// The same on the global domain object.
ErrorClass SolveSolutionType();
