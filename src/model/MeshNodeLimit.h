#pragma once

#include <cstdint>
#include <string>

// The largest mesh a run may build, so that a mesh too large for the machine is refused, naming
// the settings that make it, before any of its arrays exists.
//
// The limit is the smaller of two: what the machine's physical memory holds at kBytesPerNode
// bytes per node, and kIndexNodeLimit, the nodes whose unknowns still fit PETSc's 32-bit indices.
struct MeshNodeLimit {
  // Peak memory per node of a three-dimensional quasi-neutral operating point (mesh arrays, node
  // states, solver vectors, the Jacobian and its preconditioner) grows by about 1.3 KiB per node
  // between 8,000 and 40,000 nodes; three times that leaves room for the solver's growth on
  // larger meshes and for the rest of the machine.
  static constexpr std::int64_t kBytesPerNode = 4 * 1024;
  // 2^31 - 1 indices shared by up to 8 unknowns per node.
  static constexpr std::int64_t kIndexNodeLimit = 2147483647 / 8;

  std::int64_t nodes = kIndexNodeLimit;  // largest node count accepted
  std::int64_t memoryBytes = 0;          // physical memory the count derives from; 0 unknown

  // The limit of this machine: sysconf's physical pages times the page size.
  static MeshNodeLimit OfMachine();
  // The limit for a machine of `memoryBytes` (0: unknown, the index limit alone).
  static MeshNodeLimit ForMemory(std::int64_t memoryBytes);

  // "the 5,767,168 nodes that this machine's 22.0 GiB of memory can hold at 4 KiB per node",
  // or the index limit's reason when it is the smaller.
  std::string Describe() const;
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
