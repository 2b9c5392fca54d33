/*
 * Counts the trial solves of a voltage search and words a progress line for the caller to print,
 * timed from the start that Begin stored.
 */
#include "simulation/SearchProgress.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "model/MeshNodeLimit.h"

namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SearchProgress::SearchProgress() : clock_(SteadySeconds) {}

SearchProgress::SearchProgress(Clock clock) : clock_(std::move(clock)) {}

void SearchProgress::Begin(const std::string& search, std::int64_t nodeCount) {
  search_ = search;
  nodes_ = nodeCount;
  trials_ = 0;
  start_ = clock_();
  active_ = true;
}

void SearchProgress::End() { active_ = false; }

std::string SearchProgress::Trial(double vintern, std::int64_t nodeCount) {
  // The search opened here stays active, so later trials count on in it until End or another
  // Begin.
  if (!active_) Begin("search over Vintern", nodeCount);
  ++trials_;
  // Uses the node count stored by Begin, not this call's argument; exactly 100000 nodes already
  // gives a line.
  if (nodes_ < kLargeMeshNodes) return std::string();
  char line[256];
  std::snprintf(line, sizeof line, ": trial %d at Vintern = %.6g V, %.0f s since the search began",
                static_cast<int>(trials_), vintern, clock_() - start_);
  return search_ + " on " + NodeCountText(static_cast<double>(nodes_)) + " nodes" + line;
}
