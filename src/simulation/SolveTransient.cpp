// The transient solution type: the time loop over the adaptive steps of TransientStepControl,
// driving the device through TransientDeviceClass, and its set-up from the settings.

#include "simulation/SolveTransient.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "core/WallClockTime.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"
#include "simulation/DomainClass.h"
#include "simulation/DomainTransientDevice.h"
#include "simulation/TransientDeviceClass.h"

namespace {

// The weight of the new time level in the first step: between the trapezoid's 0.5 and the
// backward step's 1, damping the jump from the starting state.
constexpr double kFirstStepTheta = 0.8;
// Progress lines: the first interval (s of wall-clock time), its growth and its bound.
constexpr double kFirstPrintInterval = 0.1;
// After every printed line the pause grows by a tenth, 0.1 s, 0.11 s, 0.121 s and so on, and
// reaches the 4 s bound after 39 lines, so short runs show progress at once and long ones print
// little.
constexpr double kPrintIntervalGrowth = 1.1;
constexpr double kLongestPrintInterval = 4.0;

// Warnings of a step that succeeded are merged too, while the result looks at that step alone and
// not at errors gathered earlier.
bool Failed(ErrorClass& status, const ErrorClass& step) {
  status.Merge(step);
  return step.hasErrors;
}

}  // namespace

TransientStepSettings StepSettingsOf(const SettingsClass& settings) {
  TransientStepSettings step;
  step.span = settings.transientTimeSpan;
  step.maxInitialStep = settings.transientMaxInitialTimeStep;
  step.maxStep = settings.transientMaxTimeStep;
  step.maxChange = settings.transientMaxChange;
  step.inflation = settings.transientInflation;
  step.snapshotTimes = settings.transientSnapshotTimes;
  return step;
}

ErrorClass RunTimeIntegration(TransientDeviceClass& device, TransientStepControl& control, double theta,
                              std::ostream* progress, TransientOutcome& outcome) {
  ErrorClass status;
  // Cleared before anything can fail, so a failing preparation reports time 0 and no accepted
  // steps, not values of an earlier run.
  outcome = TransientOutcome();
  if (progress != nullptr) *progress << "starting time integration ..." << std::endl;
  if (Failed(status, device.Prepare(control.FirstJV(), control.FirstGeneration()))) return status;
  // The prepared state is the point at t = 0, so three accepted steps leave four recorded points.
  if (Failed(status, device.Record(0.0))) return status;

  const double start = GetWallClockTime();
  double printInterval = kFirstPrintInterval;
  // With no time elapsed the difference is 0.2 s, above the first interval of 0.1 s.
  double lastPrint = -2.0 * kFirstPrintInterval;  // the first step prints
  while (!control.Finished()) {
    double tn = 0.0;
    // Planning must precede the read of the step below, as it sets the new time tn from the state
    // the device reached in the last accepted step.
    if (Failed(status, control.Plan(device.AdmissibleStep(), device.GenerationScale(), tn))) return status;
    const double dt = control.Step();
    if (progress != nullptr) {
      const double elapsed = GetWallClockTime() - start;
      if (elapsed - lastPrint > printInterval) {
        *progress << "time integration running, t = " << tn << " s (current deltat = " << dt << " s)\r"
                  << std::flush;
        lastPrint = elapsed;
        printInterval = std::min(printInterval * kPrintIntervalGrowth, kLongestPrintInterval);
      }
    }
    // Time advances through the control's Accept at the end of the loop body, so the exact
    // comparison with zero singles out the step that leaves the start.
    const bool first = control.Time() == 0.0;
    const double stepTheta = first ? kFirstStepTheta : theta;
    if (Failed(status, device.BeginStep(first, stepTheta, dt))) return status;
    // The inputs at the weighted time t + theta dt of the scheme.
    const double weighted = tn - (1.0 - stepTheta) * dt;
    // An input that is not followed is passed as empty, not as zero. With tn = dt = 1e-6 s and
    // theta 0.8, a followed one is read at 1e-6 - 0.2e-6 = 0.8e-6 s.
    const std::optional<double> jv =
        control.FollowsJV() ? std::optional<double>(control.JVAt(weighted)) : std::nullopt;
    const std::optional<double> scale =
        control.FollowsGeneration() ? std::optional<double>(control.GenerationAt(weighted)) : std::nullopt;
    if (Failed(status, device.ApplyInputs(jv, scale))) return status;
    if (Failed(status, device.SolveStep(first))) return status;
    // A step can fail without an error in the returned status, hence this separate test. It comes
    // before the acceptance, so a failed step is neither recorded nor counted in the outcome.
    if (device.StepFailed()) {
      if (first) {
        status.AddError("convergence problem while starting time stepping");
        return status;
      }
      status.AddWarning(
          "convergence problem during time stepping: simulation stopped before reaching time span");
      break;
    }
    // The device takes over the new state first, then the point is recorded, and the control moves
    // its time last.
    if (Failed(status, device.AcceptStep())) return status;
    if (Failed(status, device.Record(tn))) return status;
    control.Accept(tn);
    outcome.endTime = tn;
    ++outcome.acceptedSteps;
  }
  // The progress lines end in a carriage return, so this moves the console off the last one.
  if (progress != nullptr) *progress << std::endl;
  return status;
}

ErrorClass SolveTransient(DomainClass& domain) {
  ErrorClass status;
  // The null tests stand first because the mesh kind is read through the same pointer.
  if (domain.mainMesh == nullptr || domain.settings == nullptr || domain.electricalSolver == nullptr ||
      domain.mainMesh->meshKind != MeshClass::kDetailedCell) {
    status.AddError("internal: a transient needs the electrical solver of a detailed cell");
    return status;
  }
  const SettingsClass& s = *domain.settings;
  std::optional<TransientInputTable> jvInput;
  std::optional<TransientInputTable> generationScale;
  // A device without contacts has no terminal condition; without optics no light to scale.
  if (domain.mainMesh->contacted) {
    jvInput.emplace();
    if (Failed(status,
               TransientInputTable::Build(s.transientJVInput, "Solver.Transient.JVInput", *jvInput))) {
      return status;
    }
  }
  if (domain.optics) {
    generationScale.emplace();
    if (Failed(status, TransientInputTable::Build(s.transientGenerationScale,
                                                  "Solver.Transient.GenerationScale", *generationScale))) {
      return status;
    }
  }
  // The tables are moved into the control and must not be read here afterwards.
  TransientStepControl control(StepSettingsOf(s), std::move(jvInput), std::move(generationScale));
  DomainTransientDevice device(domain);
  TransientOutcome outcome;
  domain.transientEndTime = 0.0;
  // Merged without an early return, so the missed-current warning and the time reached are still
  // stored when the integration ends in an error.
  status.Merge(
      RunTimeIntegration(device, control, s.transientTheta, domain.progress ? &std::cout : nullptr, outcome));
  status.Merge(device.MissedCurrentWarning());
  domain.transientEndTime = outcome.endTime;
  return status;
}
