#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "model/MeshClass.h"
#include "model/MeshNodeLimit.h"
#include "model/ResultsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// A mesh with only what the segmentation reads: the growth factor, the tolerance and the limit.
class LimitedMesh : public MeshClass {
 public:
  LimitedMesh(double growth, std::int64_t nodes) {
    inflation = growth;
    nodeLimit.nodes = nodes;
  }
  ErrorClass AssignPhysics() override { return ErrorClass(); }
  ErrorClass ExportGeometry(ResultsClass&) override { return ErrorClass(); }
  ErrorClass DestroyMesh() override { return ErrorClass(); }
  void GetCombinationFeatures(int, int&, int&, int&, int&) const override {}
};

constexpr std::int64_t kGiB = 1024 * 1024 * 1024;

// The per-node figures of the model and dimension, 4 KiB and 12 KiB here, so that the counts
// are easy to follow.
MeshNodeLimit::PerNode TestPerNode() { return {4 * 1024, 12 * 1024, "the quasi-neutral model in 3-D"}; }

TEST(MeshNodeLimit, TheTighterMemoryBindsUpToTheIndexLimit) {
  struct Case {
    std::int64_t physical;
    std::int64_t address;
    std::int64_t nodes;
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {8 * kGiB, 0, 2097152,
       "the 2,097,152 nodes that the 8.0 GiB of physical memory left to this process can hold at 4 KiB per "
       "node (the quasi-neutral model in 3-D)",
       "no address-space limit: 8 GiB at 4 KiB per node"},
      {8 * kGiB, 12 * kGiB, 1048576,
       "the 1,048,576 nodes that the 12.0 GiB of address space left to this process (ulimit -v) can hold at "
       "12 KiB per node (the quasi-neutral model in 3-D)",
       "ulimit -v binds: its 12 KiB per node of address space"},
      {8 * kGiB, 48 * kGiB, 2097152,
       "the 2,097,152 nodes that the 8.0 GiB of physical memory left to this process can hold at 4 KiB per "
       "node (the quasi-neutral model in 3-D)",
       "a generous ulimit -v: the physical memory binds again"},
      {0, 0, MeshNodeLimit::kIndexNodeLimit,
       "the 268,435,455 nodes whose unknowns fit the solver's 32-bit indices",
       "memory unknown: the index limit alone"},
      {std::int64_t{1} << 50, 0, MeshNodeLimit::kIndexNodeLimit,
       "the 268,435,455 nodes whose unknowns fit the solver's 32-bit indices",
       "a petabyte: the 32-bit indices bind first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const MeshNodeLimit limit = MeshNodeLimit::ForMemory(c.physical, c.address, TestPerNode());
    EXPECT_EQ(limit.nodes, c.nodes);
    EXPECT_EQ(limit.Describe(), c.text);
    EXPECT_FALSE(limit.Exceeded(static_cast<double>(c.nodes)));
    EXPECT_TRUE(limit.Exceeded(static_cast<double>(c.nodes) + 1.0));
  }
  const MeshNodeLimit limit = MeshNodeLimit::ForMemory(8 * kGiB, 0, TestPerNode());
  EXPECT_TRUE(limit.Exceeded(HUGE_VAL));
  EXPECT_TRUE(limit.Exceeded(std::numeric_limits<double>::quiet_NaN())) << "NaN is no count to accept";
  EXPECT_EQ(limit.MemoryNeeded(3e6), " and about 11.4 GiB of memory");
  EXPECT_EQ(limit.MemoryNeeded(1000.0), " and about 4 MiB of memory");
  EXPECT_EQ(MeshNodeLimit::ForMemory(0, 0, TestPerNode()).MemoryNeeded(3e6), "")
      << "the index bound needs no memory";
}

// Every model and dimension has a figure, and the address space a solve reserves is never less
// than what it touches.
TEST(MeshNodeLimit, PeakPerNodeOfEveryModelAndDimension) {
  struct Case {
    int model;
    int dimension;
    const char* name;
  };
  const Case cases[] = {
      {MeshClass::kOhmicModel, 3, "the ohmic model in 3-D"},
      {MeshClass::kOhmicModel, 1, "the ohmic model in 1-D"},
      {MeshClass::kQuasiNeutralModel, 1, "the quasi-neutral model in 1-D"},
      {MeshClass::kQuasiNeutralModel, 2, "the quasi-neutral model in 2-D"},
      {MeshClass::kQuasiNeutralModel, 3, "the quasi-neutral model in 3-D"},
      {MeshClass::kDetailedModel, 1, "the detailed model in 1-D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshNodeLimit::PerNode perNode = MeshNodeLimit::PeakPerNode(c.model, c.dimension);
    EXPECT_EQ(perNode.model, c.name);
    EXPECT_GE(perNode.resident, 512);
    EXPECT_GE(perNode.addressSpace, perNode.resident);
  }
}

// The process's own limits: the physical memory, and an address-space limit set as `ulimit -v`
// does, less what the process holds already.
TEST(MeshNodeLimit, OfProcessFollowsTheAddressSpaceLimit) {
  const MeshNodeLimit machine = MeshNodeLimit::OfProcess(MeshClass::kQuasiNeutralModel, 3);
  ASSERT_NE(machine.bound, MeshNodeLimit::Bound::kIndices) << "this machine says how much memory it has";
  EXPECT_FALSE(machine.Exceeded(20000.0)) << "a mesh of the shipped examples' size fits";
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  // 2 GiB more than the process holds now; the hard limit, if any, must allow it.
  std::int64_t inUse = 0;
  {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmSize:", 0) == 0) inUse = std::stoll(line.substr(7)) * 1024;
    }
  }
  ASSERT_GT(inUse, 0);
  const std::int64_t allowed = inUse + 2 * kGiB;
  if (saved.rlim_max != RLIM_INFINITY) {
    ASSERT_GE(static_cast<std::int64_t>(saved.rlim_max), allowed);
  }
  struct rlimit lowered = saved;
  lowered.rlim_cur = static_cast<rlim_t>(allowed);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
  const MeshNodeLimit limited = MeshNodeLimit::OfProcess(MeshClass::kQuasiNeutralModel, 3);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  const MeshNodeLimit::PerNode perNode = MeshNodeLimit::PeakPerNode(MeshClass::kQuasiNeutralModel, 3);
  EXPECT_EQ(limited.bound, MeshNodeLimit::Bound::kAddressSpace);
  // What is left is the 2 GiB, less what the process took between reading its size and the limit.
  EXPECT_LE(limited.memoryBytes, 2 * kGiB);
  EXPECT_GT(limited.memoryBytes, kGiB);
  EXPECT_EQ(limited.nodes, limited.memoryBytes / perNode.addressSpace);
  EXPECT_NE(limited.Describe().find("of address space left to this process (ulimit -v)"), std::string::npos)
      << limited.Describe();
}

TEST(MeshNodeLimit, CountsAndSettingsAsText) {
  EXPECT_EQ(NodeCountText(1441792.0), "1,441,792");
  EXPECT_EQ(NodeCountText(999.0), "999");
  EXPECT_EQ(NodeCountText(1000.0), "1,000");
  EXPECT_EQ(NodeCountText(1e304), "1.0e+304");
  EXPECT_EQ(NodeCountText(HUGE_VAL), "inf");
  EXPECT_EQ(MicrometreText(1e296), "1e+300");
  EXPECT_EQ(MicrometreText(0.018), "180");
  // A resolution beyond an int would overflow its conversion.
  EXPECT_EQ(CountSetting(1e10), 1000000000);
  EXPECT_EQ(CountSetting(12.0), 12);
  EXPECT_EQ(CountSetting(-3.0), 0);
  EXPECT_EQ(CountSetting(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The estimate decides refusals before anything is placed: it must never fall below the nodes
// the segmentation really places (or a mesh could run past the limit), and stay close to them
// (or valid meshes would be refused).
TEST(SegmentNodeEstimate, BoundsThePlacedNodesFromAboveAndClosely) {
  struct Case {
    double growth;
    double length;
    double first;
    double largest;
    const char* why;
  };
  const Case cases[] = {
      {1.0, 0.018, 1e-5, 1e-3, "no growth: length / first width"},
      {1.4, 0.018, 1e-6, 1e-3, "growth reaching the largest width"},
      {1.4, 0.018, 1e-6, 1.0, "growth never reaching it"},
      {1.9, 1.0, 1e-7, 1e-2, "fast growth over a long interval"},
      {1.05, 0.5, 1e-5, 1e-4, "slow growth, long plateau"},
      {1.2, 0.01, 1e-3, 1e-4, "largest width below the first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const LimitedMesh mesh(c.growth, MeshNodeLimit::kIndexNodeLimit);
    std::vector<double> positions;
    std::vector<double> widths;
    ASSERT_FALSE(mesh.MeshSegmentAxis(0.0, c.length, c.first, c.largest, positions, widths).hasErrors);
    const double placed = static_cast<double>(positions.size());
    const double estimate = mesh.SegmentNodeEstimate(c.length, c.first, c.largest);
    EXPECT_GE(estimate, placed);
    // Four nodes of slack, the rounding of the growth steps, and cells wider than the largest node
    // distance where the widths alternate behind a first cell wider than it.
    EXPECT_LE(estimate, 1.2 * placed + 6.0);
  }
  const LimitedMesh mesh(1.4, MeshNodeLimit::kIndexNodeLimit);
  EXPECT_EQ(mesh.SegmentNodeEstimate(HUGE_VAL, 1e-4, 1.0), HUGE_VAL);
  EXPECT_EQ(mesh.SegmentNodeEstimate(1.0, 0.0, 1.0), 0.0) << "MeshSegmentAxis refuses a zero width itself";
}

TEST(MeshSegmentAxis, RefusesASegmentBeyondTheLimitBeforePlacingIt) {
  LimitedMesh mesh(1.0, 0);
  mesh.nodeLimit = MeshNodeLimit::ForMemory(4 * kGiB, 0, TestPerNode());  // 1,048,576 nodes
  std::vector<double> positions = {0.5};
  std::vector<double> widths = {1.0};
  // 1 cm in cells of 2^-21 cm: 2,097,152 nodes, four of slack and the one placed before.
  const double cell = std::ldexp(1.0, -21);
  const ErrorClass status = mesh.MeshSegmentAxis(1.0, 2.0, cell, cell, positions, widths);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(
      FirstError(status),
      "an axis of the mesh would need 2,097,157 nodes and about 8.0 GiB of memory, more than the 1,048,576 "
      "nodes that the 4.0 GiB of physical memory left to this process can hold at 4 KiB per node (the "
      "quasi-neutral model in 3-D); coarsen the mesh");
  EXPECT_EQ(positions.size(), 1u) << "nothing is placed";
  // Within the limit a segment of a quarter of that meshes.
  EXPECT_FALSE(mesh.MeshSegmentAxis(1.0, 1.25, cell, cell, positions, widths).hasErrors);
  EXPECT_GT(positions.size(), 500000u);
}

}  // namespace
