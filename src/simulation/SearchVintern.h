#pragma once

#include <string>

#include "core/ErrorClass.h"

class DomainClass;
struct SolveSettings;

// Operating points found by searching over the internal voltage of the domain. Each search
// leaves the domain at the last point its callback solved; every trial appends a point to the
// curve vectors.
ErrorClass SolveAtVterm(DomainClass& domain);
// The same search with its first trial started, as the domain's initialisation flag says, from
// the solution the solvers hold (a solved neighbour) instead of from the physics guess.
ErrorClass SolveAtVtermFromPresentSolution(DomainClass& domain);
ErrorClass SolveAtJterm(DomainClass& domain);
ErrorClass FindMPP(DomainClass& domain);
ErrorClass FindOpenCircuit(DomainClass& domain);
ErrorClass FindJsc(DomainClass& domain);
// "Jsc" and "Isc" from the recorded curve: at the internal voltage where the external circuit's
// terminal voltage is 0, or the lowest internal current density recorded without a series
// resistance.
ErrorClass FindJscWithExternalCircuit(DomainClass& domain);
// How near the internal current density must come to its value at 0 V for a sweep towards short
// circuit to end there: 0.003 of the smaller of the generation current and the largest current
// the curve has delivered so far (`lowestJintern`, negative when delivering), so that a cell
// whose resistance limits its current to a small part of its generation sweeps on to short
// circuit.
double ShortCircuitStopDistance(double jgen, double lowestJintern);
// "EdgeLoss" of a multi-domain device with an edge-loss reference sub-domain.
ErrorClass ComputeEdgeLoss(DomainClass& domain);

// The functions of the searches, in the form SingleSolve and SingleMaximize call: x the trial
// internal voltage (the suns value for SunsVocPseudoPower), `data` the DomainClass.
//
// Solve at x and return the terminal current density (A/cm2), the terminal voltage (V) or the
// power density the device delivers (W/cm2).
double JtermAtVintern(double x, void* data, ErrorClass& status);
double VtermAtVintern(double x, void* data, ErrorClass& status);
double OutputPowerAtVintern(double x, void* data, ErrorClass& status);
// How accurately the last solve's terminal current density is known (A/cm2): its relative
// power-balance error times the larger of that current and the generation current.
double JtermAccuracy(void* data);
// The function tolerance of the open-circuit searches (A/cm2): 0.001 of the smaller of the
// generation current and the largest current the curve has delivered so far (of the generation
// current before it has delivered any), so that a cell whose resistance limits its current is
// searched to the same share of its own current.
double OpenCircuitTolerance(void* data);
// Sets the illumination to x suns, finds the open circuit there and returns the pseudo power.
double SunsVocPseudoPower(double x, void* data, ErrorClass& status);
// The domain's work spline at x (no solve).
double SplineValueAt(double x, void* data, ErrorClass& status);
// The external circuit's condition for a terminal voltage of 0 at internal voltage x, from the
// recorded curve (no solve).
double ExternalCircuitResidual(double x, void* data, ErrorClass& status);

// A search's status with the root finder's bound and iteration-limit warnings put in the user's
// terms: `what` was searched, where the search ended and how far from `target` (values and
// target in the unit of the search's function, shown times `scale` in `unit`). Its other
// warnings and its errors pass unchanged.
ErrorClass InUserTerms(const ErrorClass& search, const SolveSettings& record, const std::string& what,
                       double target, double scale, const std::string& unit);

// The start of the terminal-current search. For an ohmic device VocGuess; otherwise the voltage
// at which an ideal diode whose open-circuit voltage under `jgen` is VocGuess carries the target
// current density. All current densities in A/cm2.
struct JtermSearchStart {
  double start = 0.0;  // V
  double step = 0.0;   // relative to the start
  double lower = 0.0;  // V
  double upper = 0.0;  // V
};
ErrorClass EstimateJtermSearchStart(bool ohmicDevice, double vocGuess, double thermalVoltage, double jgen,
                                    double targetJterm, JtermSearchStart& result);
