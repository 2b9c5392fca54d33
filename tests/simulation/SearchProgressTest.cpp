#include <gtest/gtest.h>

#include <string>

#include "simulation/SearchProgress.h"

namespace {

TEST(SearchProgress, ALineBeforeEveryTrialOnALargeMeshOnly) {
  double now = 1000.0;  // s, the clock the test drives
  SearchProgress progress([&now]() { return now; });
  progress.Begin("open-circuit search", 600000);
  EXPECT_EQ(
      progress.Trial(0.6552, 600000),
      "open-circuit search on 600,000 nodes: trial 1 at Vintern = 0.6552 V, 0 s since the search began");
  now += 125.4;
  EXPECT_EQ(
      progress.Trial(0.69615, 600000),
      "open-circuit search on 600,000 nodes: trial 2 at Vintern = 0.69615 V, 125 s since the search began");
  // A new search counts and times from its own start.
  now += 50.0;
  progress.Begin("maximum-power search", 600000);
  now += 10.0;
  EXPECT_EQ(
      progress.Trial(0.58, 600000),
      "maximum-power search on 600,000 nodes: trial 1 at Vintern = 0.58 V, 10 s since the search began");
  progress.End();
  EXPECT_FALSE(progress.Active());
  // A trial outside a named search (the light JV-curve's own searches) begins an unnamed one.
  EXPECT_EQ(progress.Trial(0.6, SearchProgress::kLargeMeshNodes),
            "search over Vintern on 100,000 nodes: trial 1 at Vintern = 0.6 V, 0 s since the search began");
}

TEST(SearchProgress, SmallMeshesPrintNothingHoweverLongTheyTake) {
  double now = 0.0;
  SearchProgress progress([&now]() { return now; });
  progress.Begin("open-circuit search", SearchProgress::kLargeMeshNodes - 1);
  for (int trial = 0; trial < 5; ++trial) {
    now += 3600.0;
    EXPECT_EQ(progress.Trial(0.6, SearchProgress::kLargeMeshNodes - 1), "");
  }
}

}  // namespace
