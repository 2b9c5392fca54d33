#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/WallClockTime.h"

namespace {

TEST(WallClockTime, MeasuresASleepAndNeverRunsBackwards) {
  const double start = GetWallClockTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double end = GetWallClockTime();
  // A sleep lasts at least as long as asked; how much longer depends on the machine, so only
  // the lower bound is checked.
  EXPECT_GE(end - start, 0.05);

  double previous = GetWallClockTime();
  for (int i = 0; i < 1000; ++i) {
    const double now = GetWallClockTime();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

}  // namespace
