#pragma once

#include <cstdint>
#include <string>

#include "core/ErrorClass.h"

// The largest sweep a run may begin, so that a sweep whose results skeleton (a group and a status
// per point in the results file, the rows of its spreadsheet, the writer's records) would not fit
// is refused, naming its point count and the bound, before anything is written.
//
// The limit is the smallest of three: the points whose skeleton the free space of the results
// folder's disk holds at kDiskBytesPerPoint, the points whose records the physical memory left to
// the process holds at kMemoryBytesPerPoint, and kIndexLimit, the points that the program's 32-bit
// point indices count.
struct SweepSizeLimit {
  // The skeleton and spreadsheet rows of one point as a sweep of 10,000 points writes them (about
  // 0.8 KiB and 0.4 KiB), and the memory such a sweep grows by per point (1.7 KiB), with a margin.
  static constexpr std::int64_t kDiskBytesPerPoint = 2048;
  static constexpr std::int64_t kMemoryBytesPerPoint = 2048;
  static constexpr std::int64_t kIndexLimit = 2147483647;

  enum class Bound { kIndices, kDisk, kMemory };

  std::int64_t points = kIndexLimit;  // largest point count accepted
  Bound bound = Bound::kIndices;
  std::int64_t bytes = 0;  // the free space or memory of the bound

  // The limit for `diskBytes` free on the results folder's disk and `memoryBytes` of physical
  // memory left (each 0: unknown, no bound).
  static SweepSizeLimit ForResources(std::int64_t diskBytes, std::int64_t memoryBytes);
  // The limit of this process, for results written into `folder`.
  static SweepSizeLimit OfProcess(const std::string& folder);

  // "the 26,214,400 points whose skeleton the 50.0 GiB free on the disk of folder . holds at
  // 2 KiB per point", the memory form, or the index limit's reason.
  std::string Describe(const std::string& folder) const;
};

// Refuses a sweep of `countA` by `countB` values (the sizes of groups A and B) that exceeds
// `limit`, naming the point count, the two group sizes and the bound.
ErrorClass CheckSweepSize(std::int64_t countA, std::int64_t countB, const SweepSizeLimit& limit,
                          const std::string& folder);
