#include "model/MeshNodeLimit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::int64_t kKiB = 1024;
// The codes of MeshClass::electricalModel.
constexpr int kOhmicModel = 0;
constexpr int kDetailedModel = 2;

// A "VmRSS:" or "VmSize:" line of /proc/self/status in bytes; 0 when it can not be read.
std::int64_t ProcessStatusBytes(const char* field) {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return 0;
  const std::size_t length = std::strlen(field);
  char line[256];
  long long kib = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && std::sscanf(line + length, "%lld", &kib) == 1) break;
  }
  std::fclose(file);
  return kib > 0 ? static_cast<std::int64_t>(kib) * kKiB : 0;
}

std::int64_t ClampedBytes(double bytes) {
  return bytes >= 9e18 ? std::int64_t{9000000000000000000} : static_cast<std::int64_t>(bytes);
}

}  // namespace

MeshNodeLimit::PerNode MeshNodeLimit::PeakPerNode(int electricalModel, int dimension) {
  // The growth per node that bench/memory-per-node.sh fits over three or four mesh sizes per model
  // and dimension (KiB, resident / address space; bench/memory-per-node.txt): quasi-neutral
  // 3.6 / 4.2 in 1-D, 4.1 / 29 in 2-D (a direct factorisation in nested dissection, whose address
  // space grows faster than its node count: 32 KiB per node between the two larger meshes),
  // 3.5 / 7.8 in 3-D up to 78,000 nodes and 4.0 / 12.4 on a cell of 1 m x 1 m and 268,224 nodes
  // (the coarse factorisation of the sheets grows with the lateral nodes); detailed 9.4 / 10.7;
  // ohmic in 3-D 0.55 / 0.45. The figures below take the largest growth of each with half as much
  // again on top, for larger meshes and the allocator's rounding. The ohmic model solves one
  // unknown per node with the quasi-neutral model's solvers; in 1-D and 2-D, where those factorise
  // directly, it takes the quasi-neutral figures, which bound it from above.
  const int d = dimension < 1 ? 1 : dimension > 3 ? 3 : dimension;
  static const char* const kDimension[] = {"1-D", "2-D", "3-D"};
  static const std::int64_t kResident[] = {6 * kKiB, 7 * kKiB, 6 * kKiB};
  static const std::int64_t kAddress[] = {7 * kKiB, 48 * kKiB, 19 * kKiB};
  PerNode perNode{kResident[d - 1], kAddress[d - 1], "the quasi-neutral model"};
  if (electricalModel == kOhmicModel) {
    perNode.model = "the ohmic model";
    if (d == 3) {
      perNode.resident = kKiB;
      perNode.addressSpace = kKiB;
    }
  } else if (electricalModel == kDetailedModel) {
    perNode = {15 * kKiB, 17 * kKiB, "the detailed model"};
  }
  perNode.model += std::string(" in ") + kDimension[d - 1];
  return perNode;
}

MeshNodeLimit MeshNodeLimit::ForMemory(std::int64_t physicalBytes, std::int64_t addressBytes,
                                       const PerNode& perNode) {
  MeshNodeLimit limit;
  limit.model = perNode.model;
  const auto consider = [&limit](std::int64_t bytes, std::int64_t perNodeBytes, Bound bound) {
    if (bytes <= 0 || perNodeBytes <= 0) return;
    const std::int64_t nodes = bytes / perNodeBytes;
    if (nodes >= limit.nodes) return;
    limit.nodes = nodes;
    limit.bound = bound;
    limit.memoryBytes = bytes;
    limit.bytesPerNode = perNodeBytes;
  };
  consider(physicalBytes, perNode.resident, Bound::kPhysicalMemory);
  consider(addressBytes, perNode.addressSpace, Bound::kAddressSpace);
  return limit;
}

MeshNodeLimit MeshNodeLimit::OfProcess(int electricalModel, int dimension) {
  const PerNode perNode = PeakPerNode(electricalModel, dimension);
  std::int64_t physical = 0;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // A machine that does not say leaves that bound out.
  if (pages > 0 && pageSize > 0) {
    const std::int64_t total = ClampedBytes(static_cast<double>(pages) * static_cast<double>(pageSize));
    // At least one byte stays, so that a process over the memory already refuses every mesh.
    physical = std::max<std::int64_t>(1, total - ProcessStatusBytes("VmRSS:"));
  }
  std::int64_t address = 0;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const std::int64_t allowed = ClampedBytes(static_cast<double>(limit.rlim_cur));
    address = std::max<std::int64_t>(1, allowed - ProcessStatusBytes("VmSize:"));
  }
  return ForMemory(physical, address, perNode);
}

bool MeshNodeLimit::Exceeded(double count) const { return !(count <= static_cast<double>(nodes)); }

std::string MeshNodeLimit::Describe() const {
  const std::string count = "the " + NodeCountText(static_cast<double>(nodes)) + " nodes ";
  if (bound == Bound::kIndices) return count + "whose unknowns fit the solver's 32-bit indices";
  const std::string memory = bound == Bound::kAddressSpace
                                 ? " of address space left to this process (ulimit -v)"
                                 : " of physical memory left to this process";
  return count + "that the " + MemoryText(static_cast<double>(memoryBytes)) + memory + " can hold at " +
         std::to_string((bytesPerNode + kKiB - 1) / kKiB) + " KiB per node (" + model + ")";
}

std::string MeshNodeLimit::MemoryNeeded(double count) const {
  if (bound == Bound::kIndices) return std::string();
  return " and about " + MemoryText(count * static_cast<double>(bytesPerNode)) + " of memory";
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

std::string MemoryText(double bytes) {
  char text[32];
  constexpr double kGiB = 1073741824.0;
  if (!std::isfinite(bytes) || bytes >= 1e15) {
    std::snprintf(text, sizeof text, "%.1e bytes", bytes);
  } else if (bytes >= kGiB) {
    std::snprintf(text, sizeof text, "%.1f GiB", bytes / kGiB);
  } else {
    std::snprintf(text, sizeof text, "%.0f MiB", std::ceil(bytes / 1048576.0));
  }
  return text;
}
