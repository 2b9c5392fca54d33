#pragma once

#include <cstdint>
#include <string>

// The largest mesh a run may build, so that a mesh too large for the process is refused, naming
// the settings that make it and the memory it would need, before any of its arrays exists.
//
// The limit is the smallest of three: the nodes whose solve the physical memory still holds at
// the resident peak per node of the model and dimension, the nodes whose solve the address-space
// limit (`ulimit -v`, RLIMIT_AS) still allows at the address-space peak per node, and
// kIndexNodeLimit, the nodes whose unknowns still fit PETSc's 32-bit indices. What the process
// already holds counts against both memories.
struct MeshNodeLimit {
  // Peak growth of a solve per mesh node (mesh arrays, node states, solver vectors, the Jacobian
  // and the default preconditioner), as bench/memory-per-node.sh measures it, with a margin.
  struct PerNode {
    std::int64_t resident = 0;      // bytes of physical memory
    std::int64_t addressSpace = 0;  // bytes of address space (allocated, not all of it touched)
    std::string model;              // "the quasi-neutral model in 3-D"
  };
  // 2^31 - 1 indices shared by up to 8 unknowns per node.
  static constexpr std::int64_t kIndexNodeLimit = 2147483647 / 8;

  // Which of the three bounds `nodes` comes from.
  enum class Bound { kIndices, kPhysicalMemory, kAddressSpace };

  std::int64_t nodes = kIndexNodeLimit;  // largest node count accepted
  Bound bound = Bound::kIndices;
  std::int64_t memoryBytes = 0;   // the memory of the bound (what is left of it), 0 for the indices
  std::int64_t bytesPerNode = 0;  // the per-node peak that goes with that memory
  std::string model;

  // The peak per node of a solve of `electricalModel` (MeshClass codes) in `dimension` (1 to 3).
  static PerNode PeakPerNode(int electricalModel, int dimension);
  // The limit of this process for the model and dimension: the physical memory (sysconf) less the
  // resident size, and the address-space limit less the address space in use (/proc/self/status).
  static MeshNodeLimit OfProcess(int electricalModel, int dimension);
  // The limit for `physicalBytes` of physical memory and `addressBytes` of address space still
  // free (each 0: unknown or unlimited, no bound).
  static MeshNodeLimit ForMemory(std::int64_t physicalBytes, std::int64_t addressBytes,
                                 const PerNode& perNode);

  // "the 2,097,152 nodes that the 8.0 GiB of physical memory left to this process can hold at
  // 4 KiB per node (the quasi-neutral model in 3-D)", the address-space form naming `ulimit -v`,
  // or the index limit's reason.
  std::string Describe() const;
  // The memory a solve of `count` nodes needs at the bound's per-node peak: " and about 1.2 GiB
  // of memory", or empty under the index bound.
  std::string MemoryNeeded(double count) const;
  // Whether `count` nodes (a double, so that estimates of 1e300 or inf compare) exceed the limit;
  // NaN counts as exceeding.
  bool Exceeded(double count) const;
};

// A count setting (a resolution) as an int: values beyond 1e9 become 1e9, where every mesh it
// governs is far beyond any node limit, instead of overflowing the conversion.
std::int32_t CountSetting(double value);

// A node count in digits grouped by thousands ("1,441,792"), or in exponent form ("1.0e+304")
// when it lies beyond 1e15.
std::string NodeCountText(double count);
// A length in cm as micrometres in the shortest form ("180", "1e+300").
std::string MicrometreText(double cm);
// A size in bytes in GiB with one decimal ("8.0 GiB"), or in MiB below 1 GiB ("312 MiB"); beyond
// 1e15 bytes in exponent form.
std::string MemoryText(double bytes);
