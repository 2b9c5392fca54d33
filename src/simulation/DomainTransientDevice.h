#pragma once

#include <optional>

#include "core/ErrorClass.h"
#include "simulation/TransientDeviceClass.h"

class DomainClass;

// The domain's one-dimensional detailed cell as the device of a transient: it switches the mesh
// and its electrical solver into transient mode (re-creating the solver when the ions move),
// applies the terminal condition (voltage control, or current control through a search of the
// internal voltage) and the generation scale, solves the time steps and appends each time level
// to the domain's curve vectors.
//
// Ownership: the domain, its mesh, solver and optics are borrowed and must outlive the device.
class DomainTransientDevice : public TransientDeviceClass {
 public:
  explicit DomainTransientDevice(DomainClass& domain);

  ErrorClass Prepare(std::optional<double> firstJV, std::optional<double> firstScale) override;
  double AdmissibleStep() const override;
  double GenerationScale() const override;
  ErrorClass BeginStep(bool first, double theta, double dt) override;
  ErrorClass ApplyInputs(std::optional<double> jv, std::optional<double> scale) override;
  ErrorClass SolveStep(bool first) override;
  bool StepFailed() const override;
  ErrorClass AcceptStep() override;
  ErrorClass Record(double t) override;

  // After the run: a warning that names the time steps whose search of the internal voltage
  // ended at its range or iteration limit off the imposed terminal current, so that their
  // recorded voltages are not at that current; empty when there was none.
  ErrorClass MissedCurrentWarning() const;

 private:
  // Steps of Prepare.
  ErrorClass EnterTransientMode();
  ErrorClass ApplyFirstGenerationScale(double firstScale);
  ErrorClass StartFromLaserPulse();
  // The steady state that carries the terminal current density `jterm` (A/cm2), found by the
  // search of a single Jterm point; the domain's internal voltage becomes its voltage.
  ErrorClass SolveSteadyStateAtCurrent(double jterm);

  DomainClass& domain_;
  bool currentControl_ = false;   // the terminal current is prescribed
  double startGeneration_ = 0.0;  // A/cm2, the mesh's total generation when the run started
  // The step being solved missed the imposed current by this much (A/cm2), or 0.
  double stepMiss_ = 0.0;
  int missedSteps_ = 0;
  int recordedSteps_ = 0;
  double firstMissTime_ = 0.0;  // s
  double lastMissTime_ = 0.0;   // s
  double largestMiss_ = 0.0;    // A/cm2
};
