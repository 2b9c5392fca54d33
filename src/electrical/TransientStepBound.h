#pragma once

#include <algorithm>
#include <cmath>

// The time (s) in which a balance `balance` (A/cm2) moves the charge max(floor, chargeFloor)
// (C/cm3) held in a control volume of width `width` (cm): the largest step over which the
// balance changes a node's density by a fraction of itself. A zero balance with a positive
// charge gives infinity (no bound); a NaN balance, or no balance and no charge, gives NaN, on
// which the transient driver stops.
inline double TransientStepBound(double width, double floor, double chargeFloor, double balance) {
  return std::fabs(width * std::max(floor, chargeFloor) / balance);
}

// Lowers `bound` to `dt` when dt is smaller or not a number (a NaN must reach the driver).
inline void LowerTransientBound(double& bound, double dt) {
  if (std::isnan(dt) || dt < bound) bound = dt;
}
