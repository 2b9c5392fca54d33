#include "core/WallClockTime.h"

#include <chrono>

double GetWallClockTime() {
  // The clock's tick period is a compile-time constant, so there is no frequency to query.
  const auto sinceOrigin = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(sinceOrigin).count();
}
