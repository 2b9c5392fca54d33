// The bound of a sweep's size: the smallest of the disk, the memory and the 32-bit point
// indices, and a sweep beyond it refused before anything is written, naming its point count, its
// groups and the bound.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "simulation/ChildProcess.h"
#include "simulation/SweepFixture.h"
#include "simulation/SweepSizeLimit.h"

namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

TEST(SweepSizeLimit, TheSmallestBoundCounts) {
  struct Case {
    const char* why;
    std::int64_t disk;
    std::int64_t memory;
    std::int64_t points;
    SweepSizeLimit::Bound bound;
  };
  const Case cases[] = {
      {"nothing known", 0, 0, SweepSizeLimit::kIndexLimit, SweepSizeLimit::Bound::kIndices},
      {"a small disk", 2 * kMiB, 0, 1024, SweepSizeLimit::Bound::kDisk},
      {"a small memory", 0, 4 * kMiB, 2048, SweepSizeLimit::Bound::kMemory},
      {"the disk below the memory", 2 * kMiB, 4 * kMiB, 1024, SweepSizeLimit::Bound::kDisk},
      {"the memory below the disk", 8 * kMiB, 4 * kMiB, 2048, SweepSizeLimit::Bound::kMemory},
      {"both beyond the indices", std::int64_t{1} << 60, std::int64_t{1} << 60, SweepSizeLimit::kIndexLimit,
       SweepSizeLimit::Bound::kIndices},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const SweepSizeLimit limit = SweepSizeLimit::ForResources(c.disk, c.memory);
    EXPECT_EQ(limit.points, c.points);
    EXPECT_EQ(limit.bound, c.bound);
  }
}

TEST(SweepSizeLimit, ASweepBeyondTheBoundIsRefusedNamingBoth) {
  const SweepSizeLimit disk = SweepSizeLimit::ForResources(2 * kMiB, 0);
  EXPECT_FALSE(CheckSweepSize(1024, 1, disk, "runs").hasErrors);
  EXPECT_FALSE(CheckSweepSize(32, 32, disk, "runs").hasErrors);
  const ErrorClass over = CheckSweepSize(1025, 1, disk, "runs");
  ASSERT_TRUE(over.hasErrors);
  EXPECT_EQ(
      over.errors.front(),
      "the sweep of 1,025 points (1,025 values of Sweep.GroupA times 1 of Sweep.GroupB) is too large: at "
      "most the 1,024 points whose results skeleton the 2 MiB free on the disk of folder runs holds at 2 KiB "
      "per point can be run");
  // Two groups of a million values: a count beyond 32 bits, never wrapped round.
  const ErrorClass huge = CheckSweepSize(1000000, 1000000, SweepSizeLimit::ForResources(0, 0), ".");
  ASSERT_TRUE(huge.hasErrors);
  EXPECT_EQ(huge.errors.front(),
            "the sweep of 1,000,000,000,000 points (1,000,000 values of Sweep.GroupA times 1,000,000 of "
            "Sweep.GroupB) is too large: at most the 2,147,483,647 points that the program's 32-bit point "
            "indices count can be run");
  const ErrorClass memory = CheckSweepSize(3000, 1, SweepSizeLimit::ForResources(0, 4 * kMiB), ".");
  ASSERT_TRUE(memory.hasErrors);
  EXPECT_NE(
      memory.errors.front().find("whose records the 4 MiB of physical memory left to this process holds"),
      std::string::npos)
      << memory.errors.front();
}

// The program refuses two groups of a million values at once, before it writes anything: no
// results file, no working file, no lock, and an earlier results file stays.
TEST(SweepSizeLimit, TheProgramRefusesAHugeSweepBeforeWritingAnything) {
  const std::string dir = ::testing::TempDir() + "kelvor3-sweep-size-" + std::to_string(getpid()) + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "run.m", std::ios::binary) << ExampleSettingsText() << '\n';
  std::ofstream(dir + "run_results.h5", std::ios::binary) << "earlier results";
  const ProcessRun run = RunProgramIn(
      dir, {"settingsfile='run.m'", "Solver.Sweep.Enable=1", "Sweep.NGroups=2",
            "Sweep.GroupA(1).Parameter='Thermal.T'", "Sweep.GroupA(1).Values=lin[300 310 1000000]",
            "Sweep.GroupB(1).Parameter='Domain.Wz'", "Sweep.GroupB(1).Values=lin[100 200 1000000]"});
  EXPECT_EQ(run.exitStatus, 255);
  EXPECT_EQ(FirstErrorLine(run.out).rfind(
                "the sweep of 1,000,000,000,000 points (1,000,000 values of "
                "Sweep.GroupA times 1,000,000 of Sweep.GroupB) is too large: at most the ",
                0),
            0u)
      << run.out;
  EXPECT_EQ(ReadWhole(dir + "run_results.h5"), "earlier results");
  EXPECT_FALSE(std::filesystem::exists(dir + "run_results.h5.part"));
  EXPECT_FALSE(std::filesystem::exists(dir + "run_results.h5.lock"));
  EXPECT_FALSE(std::filesystem::exists(dir + "run_results.xls"));
  std::filesystem::remove_all(dir);
}

}  // namespace
