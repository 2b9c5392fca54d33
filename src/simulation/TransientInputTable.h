#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/ErrorClass.h"

struct ProfileInput;

// One input of a transient over time (the terminal condition or the generation scale): values
// at non-decreasing times (s), linear in between and held beyond both ends. A time given twice
// is a jump: from that time on the later value holds.
//
// A table whose values are all equal is a constant input and is never evaluated during the
// steps; every other table is followed, whatever its number of points (a two-point ramp over
// the whole span is an input that changes).
class TransientInputTable {
 public:
  // The table of `profile` (X in s). Refuses an empty table, X and Y of unequal lengths and
  // falling times, naming `key`.
  static ErrorClass Build(const ProfileInput& profile, const std::string& key, TransientInputTable& table);

  // Some value differs from the first one.
  bool Varies() const { return varies_; }
  std::size_t Size() const { return times_.size(); }
  double Time(std::size_t k) const { return times_[k]; }
  double Value(std::size_t k) const { return values_[k]; }
  double First() const { return values_.front(); }
  // The value at time t (linear interpolation; after a jump the later value).
  double ValueAt(double t) const;
  // The interval [Time(k), Time(k + 1)) of positive length that holds t: k, or -1 when t lies
  // before the first or at or after the last time.
  int IntervalAt(double t) const;
  // The index of the first time after t (Size() when none).
  std::size_t NextAfter(double t) const;

 private:
  std::vector<double> times_;
  std::vector<double> values_;
  bool varies_ = false;
};
