#pragma once

#include <optional>

#include "core/ErrorClass.h"

// What the time integration of a transient asks of the device it integrates. The domain's
// detailed solver is the one device of the program (DomainTransientDevice); a test device stands
// in for it where only the step control is under test. The integration calls, in order: Prepare
// once, Record at t = 0, then per step AdmissibleStep, BeginStep, ApplyInputs, SolveStep,
// StepFailed and, for an accepted step, AcceptStep and Record.
class TransientDeviceClass {
 public:
  TransientDeviceClass() = default;
  TransientDeviceClass(const TransientDeviceClass&) = delete;
  TransientDeviceClass& operator=(const TransientDeviceClass&) = delete;
  virtual ~TransientDeviceClass() = default;

  // Puts the device into transient mode at its starting state: `firstJV` is the first value of
  // the terminal-condition table (none on a non-contacted device), `firstScale` the first
  // generation scale (none without optics). Ends with the solver's transient initialisation.
  virtual ErrorClass Prepare(std::optional<double> firstJV, std::optional<double> firstScale) = 0;
  // The solver's largest admissible time step (s) at the present state.
  virtual double AdmissibleStep() const = 0;
  // The generation scale applied now.
  virtual double GenerationScale() const = 0;
  // The step about to be solved: whether it is the first, the weight `theta` of the new time
  // level and its length `dt` (s).
  virtual ErrorClass BeginStep(bool first, double theta, double dt) = 0;
  // The followed inputs at the weighted time of the step: the terminal condition (V, or A/cm2
  // under current control) and the generation scale; none for an input that is constant.
  virtual ErrorClass ApplyInputs(std::optional<double> jv, std::optional<double> scale) = 0;
  // Solves the step. A step that does not converge is not an error: StepFailed tells.
  virtual ErrorClass SolveStep(bool first) = 0;
  virtual bool StepFailed() const = 0;
  // The solved state becomes the old time level of the next step.
  virtual ErrorClass AcceptStep() = 0;
  // Appends the present state at time t (s) to the curves.
  virtual ErrorClass Record(double t) = 0;
};
