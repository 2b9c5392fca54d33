#pragma once

#include <cstdint>
#include <vector>

#include "core/ErrorClass.h"
#include "core/SplineClass.h"

class DomainClass;

// The pieces of the light and dark JV curves that solve nothing: step factors and voltage steps,
// the bound of the automatic dark sweep, the figures of merit of a recorded curve and of the
// point the curve ends at.

// Step factors by Solver.JVCurve.VtermStepSize code (coarse, standard, fine, very fine, user);
// -1 for user steps.
double LightJVStepFactor(std::int32_t stepType);
double DarkJVStepFactor(std::int32_t stepType);
// V, the internal-voltage step of the automatic dark sweep.
double DarkJVVoltageStep(double stepFactor);

// The automatic dark sweep climbs from 0.1 V until the terminal current density reaches
// 100 mA/cm2. A device that never gets there (a large series resistance, a wrong polarity)
// would climb for ever, so the sweep gives up above this internal voltage.
constexpr double kDarkJVStartVoltage = 0.1;            // V
constexpr double kDarkJVLargestInternalVoltage = 5.0;  // V
// The number of points the automatic dark sweep may solve with the given step: every step from
// the start voltage up to the largest internal voltage.
std::int32_t DarkJVPointLimit(double voltageStep);
// The error of a dark sweep that used all its points.
ErrorClass DarkJVBoundReached(double vintern, std::int32_t points);

// Piecewise-linear interpolation of y over x at `query`, continued beyond the first and the last
// sample along the first and the last segment: how far the recorded curve is from short circuit
// and where it crosses zero current. (The spline's linear form continues below its range along
// the cubic's end tangent, which near short circuit can be much flatter than the curve's last
// segment and so end a sweep early.) The samples may come in any order; one sample gives its y.
// Errors for samples of different lengths, none, or two at the same x.
ErrorClass InterpolateLinearWithEndSegments(const std::vector<double>& x, const std::vector<double>& y,
                                            double query, double& out);

// V, the terminal voltage at terminal current density 0: linear interpolation of the terminal
// voltages over the terminal current densities, extended linearly beyond the ends.
ErrorClass VocFromRecordedCurve(const std::vector<double>& vterm, const std::vector<double>& jterm,
                                double& voc);

// The internal voltage of the largest output power of the user-step curve: the maximum of a
// cubic spline (the domain's work spline) of the power curve over the internal voltages,
// searched within the recorded voltages from the best recorded point.
ErrorClass MppFromRecordedPower(DomainClass& domain, double& vinternMpp);

// The figures of merit of a finished light curve, from the point the domain is at (the maximum
// power point) and from "Jsc" and "Voc": "Jmpp", "Vmpp", "Impp", the internal voltage at the
// maximum power point, the maximum power density, "eta" (only with incident power) and "FF". A
// fill factor outside 0 to 100 % (or not a number) is an error naming the figures it came from.
ErrorClass FinalLightJVValues(DomainClass& domain);
