/*
 * Turns free disk space and physical memory into the largest point count a sweep may have, and
 * refuses a larger sweep with an error. OfProcess reads the system and hands two byte counts to
 * ForResources, which keeps the tightest bound; CheckSweepSize compares that with the product of
 * the group sizes and lets Describe word the reason. A reading that fails stays 0 and so sets no
 * bound.
 */
#include "simulation/SweepSizeLimit.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "model/MeshNodeLimit.h"

namespace {

// The resident size of this process in bytes, 0 when it can not be read.
std::int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel gives this figure in units of 1024 bytes; stoll skips the padding and stops at
    // the unit, so "VmRSS:   2048 kB" yields 2097152.
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

}  // namespace

SweepSizeLimit SweepSizeLimit::ForResources(const std::int64_t diskBytes, const std::int64_t memoryBytes) {
  SweepSizeLimit limit;
  const auto consider = [&limit](std::int64_t bytes, std::int64_t perPoint, Bound bound) {
    if (bytes <= 0) return;
    // Rounds down: 5000 bytes at 2048 per point hold 2 points, and fewer than 2048 bytes hold 0,
    // which refuses every sweep that has a point.
    const std::int64_t points = bytes / perPoint;
    // On a tie the bound considered earlier stays, so the index limit goes before disk and disk
    // before memory.
    if (points >= limit.points) return;
    limit.points = points;
    limit.bound = bound;
    limit.bytes = bytes;
  };
  consider(diskBytes, kDiskBytesPerPoint, Bound::kDisk);
  consider(memoryBytes, kMemoryBytesPerPoint, Bound::kMemory);
  return limit;
}

SweepSizeLimit SweepSizeLimit::OfProcess(const std::string& folder) {
  std::int64_t disk = 0;
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) == 0) {
    // Multiplied as doubles, since the integer product could overflow; the cut at 9e18 lies below
    // the int64 maximum of about 9.22e18, which keeps the cast defined.
    const double free = static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
    // At least one byte: a full disk refuses every sweep rather than none.
    disk = free >= 9e18 ? std::int64_t{9000000000000000000}
                        : std::max<std::int64_t>(1, static_cast<std::int64_t>(free));
  }
  std::int64_t memory = 0;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    const double total = static_cast<double>(pages) * static_cast<double>(pageSize);
    const std::int64_t whole =
        total >= 9e18 ? std::int64_t{9000000000000000000} : static_cast<std::int64_t>(total);
    // The floor of 1 keeps an exhausted memory from reading as 0, that is, as unknown.
    memory = std::max<std::int64_t>(1, whole - ResidentBytes());
  }
  return ForResources(disk, memory);
}

std::string SweepSizeLimit::Describe(const std::string& folder) const {
  const std::string count = "the " + NodeCountText(static_cast<double>(points)) + " points ";
  switch (bound) {
    case Bound::kDisk:
      return count + "whose results skeleton the " + MemoryText(static_cast<double>(bytes)) +
             " free on the disk of folder " + folder + " holds at 2 KiB per point";
    case Bound::kMemory:
      return count + "whose records the " + MemoryText(static_cast<double>(bytes)) +
             " of physical memory left to this process holds at 2 KiB per point";
    case Bound::kIndices:
      break;
  }
  return count + "that the program's 32-bit point indices count";
}

ErrorClass CheckSweepSize(const std::int64_t countA, const std::int64_t countB, const SweepSizeLimit& limit,
                          const std::string& folder) {
  ErrorClass status;
  // Each group holds at most a few million values: the product fits 64 bits.
  const double points = static_cast<double>(countA) * static_cast<double>(countB);
  if (points <= static_cast<double>(limit.points)) return status;
  status.AddError("the sweep of " + NodeCountText(points) + " points (" +
                  NodeCountText(static_cast<double>(countA)) + " values of Sweep.GroupA times " +
                  NodeCountText(static_cast<double>(countB)) + " of Sweep.GroupB) is too large: at most " +
                  limit.Describe(folder) + " can be run");
  return status;
}
