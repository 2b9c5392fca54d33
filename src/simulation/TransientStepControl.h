#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/ErrorClass.h"
#include "simulation/TransientInputTable.h"

// The limits of the adaptive time step of a transient (times in s).
struct TransientStepSettings {
  double span = 0.0;             // end time
  double maxInitialStep = 1e-8;  // first step before inflation
  double maxStep = 1e20;
  double maxChange = 0.1;             // fraction of the solver's admissible step and of the input intervals
  double inflation = 1.3;             // growth of the step from one step to the next
  std::vector<double> snapshotTimes;  // a step ends at each of these
};

// The step-size choice of a transient: the step grows by the inflation factor, stays below
// MaxChange times the solver's admissible step and MaxTimeStep, is shortened around the changes
// of the followed inputs, and ends exactly on their breakpoints, on the snapshot times and on
// the span. It knows nothing of the device; the caller plans a step, solves it and accepts it.
//
// An input is followed when its table is given and varies (TransientInputTable::Varies); the
// terminal condition only on a contacted device, the generation scale only with optics.
class TransientStepControl {
 public:
  TransientStepControl(const TransientStepSettings& settings, std::optional<TransientInputTable> jvInput,
                       std::optional<TransientInputTable> generationScale);

  double Time() const { return t_; }
  double Step() const { return dt_; }  // of the last planned step
  bool Finished() const { return t_ >= settings_.span; }
  bool FollowsJV() const { return jv_.has_value() && jv_->Varies(); }
  bool FollowsGeneration() const { return generation_.has_value() && generation_->Varies(); }
  // The first values of the given tables (followed or constant), which the start applies.
  std::optional<double> FirstJV() const;
  std::optional<double> FirstGeneration() const;
  // The followed inputs at time t.
  double JVAt(double t) const { return jv_->ValueAt(t); }
  double GenerationAt(double t) const { return generation_->ValueAt(t); }

  // The next step from the present time: `admissibleStep` is the solver's largest admissible
  // step (s), `presentScale` the generation scale now applied. On success `endTime` is the end
  // of the step and Step() its length. An admissible step that is not a positive number is the
  // error "convergence error during transient solving".
  ErrorClass Plan(double admissibleStep, double presentScale, double& endTime);
  // The planned step reached `endTime`: it becomes the present time.
  void Accept(double endTime);

 private:
  // The breakpoint limit of one followed table: right after a breakpoint a tenth of MaxChange
  // times the interval that follows. `next` is the table's first breakpoint after the present
  // time, advanced here once it is reached.
  double AfterBreakpoint(const TransientInputTable& table, std::size_t& next) const;
  // The generation-scale limit: the time at which the table leaves the present scale by a
  // relative MaxChange, and MaxChange times the interval holding t.
  ErrorClass GenerationLimit(double presentScale, double& limit) const;

  TransientStepSettings settings_;
  std::optional<TransientInputTable> jv_;
  std::optional<TransientInputTable> generation_;
  std::vector<double> snapshots_;  // ascending, inside (0, span]
  std::size_t nextSnapshot_ = 0;
  std::size_t nextJVBreak_ = 0;
  std::size_t nextGenerationBreak_ = 0;
  double t_ = 0.0;
  double dt_ = 0.0;
};
