#include <gtest/gtest.h>

#include <cmath>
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

TEST(MeshNodeLimit, FollowsTheMemoryUpToTheIndexLimit) {
  struct Case {
    std::int64_t memory;
    std::int64_t nodes;
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {8 * kGiB, 2097152,
       "the 2,097,152 nodes that this machine's 8.0 GiB of memory can hold at 4 KiB per node",
       "8 GiB at 4 KiB per node"},
      {0, MeshNodeLimit::kIndexNodeLimit,
       "the 268,435,455 nodes whose unknowns fit the solver's 32-bit indices",
       "memory unknown: the index limit alone"},
      {std::int64_t{1} << 50, MeshNodeLimit::kIndexNodeLimit,
       "the 268,435,455 nodes whose unknowns fit the solver's 32-bit indices",
       "a petabyte: the 32-bit indices bind first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const MeshNodeLimit limit = MeshNodeLimit::ForMemory(c.memory);
    EXPECT_EQ(limit.nodes, c.nodes);
    EXPECT_EQ(limit.Describe(), c.text);
    EXPECT_FALSE(limit.Exceeded(static_cast<double>(c.nodes)));
    EXPECT_TRUE(limit.Exceeded(static_cast<double>(c.nodes) + 1.0));
  }
  const MeshNodeLimit limit = MeshNodeLimit::ForMemory(8 * kGiB);
  EXPECT_TRUE(limit.Exceeded(HUGE_VAL));
  EXPECT_TRUE(limit.Exceeded(std::numeric_limits<double>::quiet_NaN())) << "NaN is no count to accept";
  // This machine has memory, and a mesh of the shipped examples' size fits it.
  const MeshNodeLimit machine = MeshNodeLimit::OfMachine();
  EXPECT_GT(machine.memoryBytes, 0);
  EXPECT_FALSE(machine.Exceeded(600000.0));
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
  mesh.nodeLimit = MeshNodeLimit::ForMemory(4 * kGiB);  // 1,048,576 nodes
  std::vector<double> positions = {0.5};
  std::vector<double> widths = {1.0};
  // 1 cm in cells of 2^-21 cm: 2,097,152 nodes, four of slack and the one placed before.
  const double cell = std::ldexp(1.0, -21);
  const ErrorClass status = mesh.MeshSegmentAxis(1.0, 2.0, cell, cell, positions, widths);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(
      FirstError(status),
      "an axis of the mesh would need 2,097,157 nodes, more than the 1,048,576 nodes that this machine's "
      "4.0 GiB of memory can hold at 4 KiB per node; coarsen the mesh");
  EXPECT_EQ(positions.size(), 1u) << "nothing is placed";
  // Within the limit a segment of a quarter of that meshes.
  EXPECT_FALSE(mesh.MeshSegmentAxis(1.0, 1.25, cell, cell, positions, widths).hasErrors);
  EXPECT_GT(positions.size(), 500000u);
}

}  // namespace
