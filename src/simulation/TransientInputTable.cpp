/*
 * Checks a time table once in Build and then evaluates it by binary search. ValueAt relies on
 * IntervalAt, and that on NextAfter, so all three treat a repeated time alike; the search needs
 * the non-decreasing order that Build enforces.
 */
#include "simulation/TransientInputTable.h"

#include <algorithm>
#include <cmath>

#include "settings/ProfileInput.h"

ErrorClass TransientInputTable::Build(const ProfileInput& profile, const std::string& key,
                                      TransientInputTable& table) {
  ErrorClass status;
  if (profile.x.empty() || profile.x.size() != profile.y.size()) {
    status.AddError("the time table " + key + " needs as many times as values, and at least one");
    return status;
  }
  for (std::size_t k = 0; k < profile.x.size(); ++k) {
    // Equal neighbours pass, since a repeated time is how a jump is given.
    const bool falls = k > 0 && profile.x[k] < profile.x[k - 1];
    if (!std::isfinite(profile.x[k]) || !std::isfinite(profile.y[k]) || falls) {
      status.AddError("the times of " + key + " must be finite and must not decrease");
      return status;
    }
  }
  // Assigned only after every check, so a refused profile leaves the caller's table as it was.
  table.times_ = profile.x;
  table.values_ = profile.y;
  const double first = profile.y.front();
  table.varies_ = std::any_of(profile.y.begin(), profile.y.end(), [first](double v) { return v != first; });
  return status;
}

std::size_t TransientInputTable::NextAfter(double t) const {
  // With times 0, 1, 1, 2 and t = 1 this gives 3, so IntervalAt returns 2 and interpolation starts
  // from the later value at 1.
  return static_cast<std::size_t>(std::upper_bound(times_.begin(), times_.end(), t) - times_.begin());
}

int TransientInputTable::IntervalAt(double t) const {
  const std::size_t next = NextAfter(t);
  // Times equal to t all lie before `next`, so the interval ending at `next` has positive length.
  if (next == 0 || next >= times_.size()) return -1;
  return static_cast<int>(next) - 1;
}

double TransientInputTable::ValueAt(double t) const {
  const int k = IntervalAt(t);
  // A table of one point has no interval and ends here for every t.
  if (k < 0) return t < times_.front() ? values_.front() : values_.back();
  const auto i = static_cast<std::size_t>(k);
  const double x0 = times_[i];
  const double x1 = times_[i + 1];
  // y = y0 + (y1 - y0) (t - x0) / (x1 - x0)
  return values_[i] + (values_[i + 1] - values_[i]) * (t - x0) / (x1 - x0);
}
