#pragma once

#include "core/ErrorClass.h"

class DomainClass;

// The temperature coefficients of the light JV figures: the light JV-curve on a domain meshed
// anew at T + dT, then on one meshed anew at T, and forward differences of Voc, Jsc, FF, eta and
// the MPP power. The base-temperature run comes last, so the domain afterwards holds its curve.
ErrorClass SolveTcLightJV(DomainClass& domain);
