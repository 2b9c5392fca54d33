#include "simulation/TransientStepControl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();

// The end of a step pulled back to `landing` when that lies inside the step.
void PullBack(double t, double landing, double& endTime) {
  if (landing > t && landing < endTime) endTime = landing;
}

}  // namespace

TransientStepControl::TransientStepControl(const TransientStepSettings& settings,
                                           std::optional<TransientInputTable> jvInput,
                                           std::optional<TransientInputTable> generationScale)
    : settings_(settings), jv_(std::move(jvInput)), generation_(std::move(generationScale)) {
  for (const double time : settings_.snapshotTimes) {
    if (time > 0.0 && time <= settings_.span) snapshots_.push_back(time);
  }
  std::sort(snapshots_.begin(), snapshots_.end());
  // The step before the first one is the initial step; Plan inflates it.
  dt_ = settings_.maxInitialStep;
}

std::optional<double> TransientStepControl::FirstJV() const {
  if (!jv_) return std::nullopt;
  return jv_->First();
}

std::optional<double> TransientStepControl::FirstGeneration() const {
  if (!generation_) return std::nullopt;
  return generation_->First();
}

double TransientStepControl::AfterBreakpoint(const TransientInputTable& table, std::size_t& next) const {
  if (next >= table.Size() || table.Time(next) > t_) return kInfinite;
  // Several equal times (a jump) are one breakpoint.
  next = table.NextAfter(t_);
  if (next >= table.Size()) return kInfinite;
  return settings_.maxChange * (table.Time(next) - table.Time(next - 1)) / 10.0;
}

ErrorClass TransientStepControl::GenerationLimit(double presentScale, double& limit) const {
  ErrorClass status;
  limit = kInfinite;
  const int k = generation_->IntervalAt(t_);
  if (k < 0) return status;
  const auto i = static_cast<std::size_t>(k);
  const double x0 = generation_->Time(i);
  const double x1 = generation_->Time(i + 1);
  const double y0 = generation_->Value(i);
  const double y1 = generation_->Value(i + 1);
  if (y0 == y1) return status;
  const double change = settings_.maxChange;
  // The scale a step may reach: a relative change of MaxChange, with 0.01 added so that a scale
  // near 0 can still move.
  const double target =
      y1 > y0 ? (1.0 + change) * (presentScale + 0.01) : (1.0 - change) * (presentScale - 0.01);
  const double reached = x0 + (target - y0) / (y1 - y0) * (x1 - x0);
  if (!std::isfinite(reached)) {
    status.AddError("internal: the generation-scale table gives no time for the scale " +
                    std::to_string(target));
    return status;
  }
  // The optics' scale was taken at the weighted time of the last step, so the table can already
  // be past the target; such a target limits nothing.
  if (reached > t_) limit = reached - t_;
  limit = std::min(limit, change * (x1 - x0));
  return status;
}

ErrorClass TransientStepControl::Plan(double admissibleStep, double presentScale, double& endTime) {
  ErrorClass status;
  double dt = dt_ * settings_.inflation;
  if (!(admissibleStep > 0.0)) {
    status.AddError("convergence error during transient solving");
    return status;
  }
  dt = std::min({dt, settings_.maxChange * admissibleStep, settings_.maxStep});

  if (FollowsJV()) {
    dt = std::min(dt, AfterBreakpoint(*jv_, nextJVBreak_));
    const int k = jv_->IntervalAt(t_);
    if (k >= 0) {
      const auto i = static_cast<std::size_t>(k);
      if (jv_->Value(i) != jv_->Value(i + 1)) {
        dt = std::min(dt, settings_.maxChange * (jv_->Time(i + 1) - jv_->Time(i)));
      }
    }
  }
  if (FollowsGeneration()) {
    dt = std::min(dt, AfterBreakpoint(*generation_, nextGenerationBreak_));
    double limit = kInfinite;
    status.Merge(GenerationLimit(presentScale, limit));
    if (status.hasErrors) return status;
    dt = std::min(dt, limit);
  }

  // The step lands on the first breakpoint, snapshot or the span that lies inside it.
  double tn = t_ + dt;
  if (FollowsJV() && nextJVBreak_ < jv_->Size()) PullBack(t_, jv_->Time(nextJVBreak_), tn);
  if (FollowsGeneration() && nextGenerationBreak_ < generation_->Size()) {
    PullBack(t_, generation_->Time(nextGenerationBreak_), tn);
  }
  if (nextSnapshot_ < snapshots_.size()) PullBack(t_, snapshots_[nextSnapshot_], tn);
  tn = std::min(tn, settings_.span);
  dt_ = tn - t_;
  endTime = tn;
  return status;
}

void TransientStepControl::Accept(double endTime) {
  t_ = endTime;
  while (nextSnapshot_ < snapshots_.size() && snapshots_[nextSnapshot_] <= t_) ++nextSnapshot_;
}
