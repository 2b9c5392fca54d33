#include "model/MeshNodeLimit.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

MeshNodeLimit MeshNodeLimit::ForMemory(std::int64_t memoryBytes) {
  MeshNodeLimit limit;
  if (memoryBytes > 0) {
    limit.memoryBytes = memoryBytes;
    limit.nodes = std::min(kIndexNodeLimit, memoryBytes / kBytesPerNode);
  }
  return limit;
}

MeshNodeLimit MeshNodeLimit::OfMachine() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // A machine that does not say leaves the index limit alone.
  if (pages <= 0 || pageSize <= 0) return ForMemory(0);
  const double bytes = static_cast<double>(pages) * static_cast<double>(pageSize);
  return ForMemory(bytes >= 9e18 ? std::int64_t{9000000000000000000} : static_cast<std::int64_t>(bytes));
}

bool MeshNodeLimit::Exceeded(double count) const { return !(count <= static_cast<double>(nodes)); }

std::string MeshNodeLimit::Describe() const {
  const std::string count = "the " + NodeCountText(static_cast<double>(nodes)) + " nodes ";
  if (memoryBytes > 0 && nodes < kIndexNodeLimit) {
    char memory[32];
    std::snprintf(memory, sizeof memory, "%.1f GiB", static_cast<double>(memoryBytes) / 1073741824.0);
    return count + "that this machine's " + memory + " of memory can hold at " +
           std::to_string(kBytesPerNode / 1024) + " KiB per node";
  }
  return count + "whose unknowns fit the solver's 32-bit indices";
}

std::int32_t CountSetting(double value) {
  if (!(value > 0.0)) return 0;
  return static_cast<std::int32_t>(std::min(value, 1e9));
}

std::string NodeCountText(double count) {
  char text[64];
  if (!std::isfinite(count) || count >= 1e15) {
    std::snprintf(text, sizeof text, "%.1e", count);
    return text;
  }
  std::snprintf(text, sizeof text, "%.0f", std::ceil(count));
  std::string digits = text;
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

std::string MicrometreText(double cm) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", cm * 1e4);
  return text;
}
