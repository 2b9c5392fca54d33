#pragma once

#include "core/SplineClass.h"

// The integral of a built spline's cubic value from lower to upper (lower > upper gives the
// negative), by the midpoint rule on 3, 8, 13, ... equal intervals (five more each pass), at least
// two passes, until the change of the sum between two passes is at most `tolerance` times the
// larger of |sum| and the integral of |value| (for an integrand of one sign: the relative change
// of the sum). Stops after 2000 passes (10,000 intervals) at the latest. Returns the last sum.
double IntegrateSpline(const SplineClass& spline, double lower, double upper, double tolerance);

// The exact integral of the spline's piecewise linear form (EvaluateLinear, with its end rules
// clampEnds or the end slopes; not constantAbove) from lower to upper.
double IntegrateLinear(const SplineClass& spline, double lower, double upper);
