#pragma once

#include <array>
#include <cstdint>
#include <string>

// The run-wide record of one program run: owned by the entry function as a local object and
// handed by reference to the start-up, the sweep driver and the cloud-input preparation. A
// plain record; it owns nothing but its version text.
struct RunContext {
  std::int32_t processRank = 0;   // always 0: the program runs as one process
  std::string versionText;        // as printed in the banner and written into the results file
  bool cloudPreparation = false;  // the run prepares "CloudInput.h5" instead of simulating
  // Flags of a parallel mode, which a run of one process never enters; always false.
  std::array<bool, 4> parallelModeFlags{};
  std::int32_t processCount = 1;
  std::int32_t groupASize = 1;       // values of sweep group A (1 without a sweep)
  std::int32_t groupBSize = 1;       // values of sweep group B (1 without a second group)
  std::int64_t sweepPointCount = 1;  // groupASize * groupBSize, within SweepSizeLimit
  double startTime = 0.0;            // s, wall clock when the start-up began
  double endTime = 0.0;              // s, wall clock when the sweep driver finished
};
