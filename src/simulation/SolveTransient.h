#pragma once

#include <ostream>

#include "core/ErrorClass.h"
#include "simulation/TransientStepControl.h"

class DomainClass;
class SettingsClass;
class TransientDeviceClass;

// The outcome of a time integration: the time reached (s). It is the span unless a step failed
// after the start, which ends the run early with a warning and keeps the curve recorded so far.
struct TransientOutcome {
  double endTime = 0.0;
  int acceptedSteps = 0;
};

// The time integration of `device` from its prepared state over the span of `control`: steps
// planned by `control`, the first with theta 0.8 and the others with `theta`, the followed inputs
// applied at the weighted time t + theta dt, each accepted step recorded. A failure of the first
// step is the error "convergence problem while starting time stepping"; a later one the warning
// "convergence problem during time stepping: simulation stopped before reaching time span".
// With `progress` non-null the rate-limited progress lines go there.
ErrorClass RunTimeIntegration(TransientDeviceClass& device, TransientStepControl& control, double theta,
                              std::ostream* progress, TransientOutcome& outcome);

// The limits of the step from the transient settings.
TransientStepSettings StepSettingsOf(const SettingsClass& settings);

// The transient solution type on the domain's detailed mesh, from the operating point the domain
// holds: the inputs over time from the settings, the curves over time in the domain's curve
// vectors and the time reached in `transientEndTime`.
ErrorClass SolveTransient(DomainClass& domain);
