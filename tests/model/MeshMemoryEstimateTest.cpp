// The memory estimate of the mesh admission against the memory a solve really takes: the
// program solves one operating point of a 3-D quasi-neutral cell at two mesh sizes, each in a
// process of its own, and the growth of its peak resident size (the kernel's account of the
// child, wait4) and of its peak address space (/proc/<pid>/status while it runs) from the small
// mesh to the large one must lie below the estimate for the added nodes, and the resident
// estimate must not be more than a few times the growth, or meshes that fit would be refused.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "model/MeshClass.h"
#include "model/MeshNodeLimit.h"

namespace {

struct PeakRun {
  int exitStatus = -1;
  std::int64_t nodes = 0;
  std::int64_t residentBytes = 0;  // peak resident size
  std::int64_t addressBytes = 0;   // peak address space
  std::string out;
};

// The "VmPeak:" of a running process in bytes, 0 once it is gone.
std::int64_t AddressPeakOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmPeak:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
  }
  return 0;
}

// Runs the program in `dir` on `arguments`, its console output into a file of the directory.
PeakRun RunMeasured(const std::string& dir, const std::vector<std::string>& arguments) {
  PeakRun run;
  const std::string program = KELVOR_BIN_DIR "/kelvor3";
  const std::string outPath = dir + "console.txt";
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The environment of the tests, but for the address sanitizer's quarantine: it would hold freed
  // blocks back from reuse, which in its build would count as growth the release program never has.
  std::vector<std::string> environment;
  std::string sanitizer = "ASAN_OPTIONS=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind(sanitizer, 0) == 0) {
      sanitizer = text + ":";
    } else {
      environment.push_back(text);
    }
  }
  environment.push_back(sanitizer + "quarantine_size_mb=0");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Only calls that are safe in the child of a process with threads (MPI's) run after the fork.
  const int outFile = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (outFile < 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || dup2(outFile, STDOUT_FILENO) < 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(outFile);
  if (pid < 0) return run;
  int status = 0;
  struct rusage usage {};
  for (;;) {
    const std::int64_t peak = AddressPeakOf(pid);
    if (peak > run.addressBytes) run.addressBytes = peak;
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return run;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.residentBytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
  std::ifstream out(outPath);
  for (std::string line; std::getline(out, line);) {
    run.out += line + "\n";
    const std::string marker = "mesh size = ";
    const std::size_t at = line.find(marker);
    if (at != std::string::npos) run.nodes = std::stoll(line.substr(at + marker.size()));
  }
  return run;
}

// The shipped 180 um wafer as a 3-D cell of 500 um x 300 um, every feature over its whole side,
// in a uniform lateral mesh of `step` um, solved once in the dark at 0.4 V: the Jacobian, the
// incomplete factorisation and the coarse correction of the sheets are all built.
std::vector<std::string> CellWithLateralStep(const std::string& step) {
  std::vector<std::string> arguments = {"settingsfile='run.m'",
                                        "Domain.Dimensions=3",
                                        "Domain.Wx=500",
                                        "Domain.Wy=300",
                                        "Solver.Electrical.MetalModelType='constant-potential'",
                                        "Bulk.Mesh.Quality='user'",
                                        "Bulk.Mesh.dzmin=1",
                                        "Bulk.Mesh.dzmax=10",
                                        "Bulk.Mesh.dxmin=" + step,
                                        "Bulk.Mesh.dxmax=" + step,
                                        "Bulk.Mesh.dymin=" + step,
                                        "Bulk.Mesh.dymax=" + step,
                                        "Bulk.Mesh.inflation=2",
                                        "Bulk.Mesh.resolution=3",
                                        "Solver.SolutionType='single JV-point'",
                                        "Solver.SingleJVPoint.Type='Vterm'",
                                        "Solver.SingleJVPoint.Vterm=0.4",
                                        "Solver.Illumination.Enable=0"};
  for (const char* feature : {"SkinFeature(1)", "SkinFeature(2)", "ContactFeature(1)", "ContactFeature(2)",
                              "MetalFeature(1)", "MetalFeature(2)"}) {
    arguments.push_back(std::string(feature) + ".Geometry.Shape='full'");
  }
  return arguments;
}

// The estimate is of the release program. The sanitizers' allocator keeps red zones around every
// block and a shadow of an eighth of the memory, but takes its memory from the system in its own
// size classes and regions: its build's growth differs from the release build's both ways (less
// than half of it on this cell), so that build is held to the bounds widened by a factor of two.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kAllocatorAllowance = 2.0;
#else
constexpr double kAllocatorAllowance = 1.0;
#endif

TEST(MeshMemoryEstimate, BoundsTheMeasuredGrowthOfA3DSolveFromAboveAndClosely) {
  const std::string dir = ::testing::TempDir() + "kelvor3_memory_estimate/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/LightJV1D.m", dir + "run.m");
  const PeakRun small = RunMeasured(dir, CellWithLateralStep("100"));
  ASSERT_EQ(small.exitStatus, 0) << small.out;
  const PeakRun large = RunMeasured(dir, CellWithLateralStep("12"));
  ASSERT_EQ(large.exitStatus, 0) << large.out;
  ASSERT_EQ(small.nodes, 480);
  ASSERT_EQ(large.nodes, 32760);

  const MeshNodeLimit::PerNode perNode = MeshNodeLimit::PeakPerNode(MeshClass::kQuasiNeutralModel, 3);
  const double added = static_cast<double>(large.nodes - small.nodes);
  const double residentGrowth = static_cast<double>(large.residentBytes - small.residentBytes);
  const double addressGrowth = static_cast<double>(large.addressBytes - small.addressBytes);
  const double residentEstimate = added * static_cast<double>(perNode.resident);
  const double addressEstimate = added * static_cast<double>(perNode.addressSpace);
  SCOPED_TRACE("resident growth " + std::to_string(residentGrowth / added) +
               " bytes per node, address space " + std::to_string(addressGrowth / added));
  ASSERT_GT(residentGrowth, 0.0);
  EXPECT_LE(residentGrowth, kAllocatorAllowance * residentEstimate);
  EXPECT_LE(addressGrowth, kAllocatorAllowance * addressEstimate);
  EXPECT_LE(residentEstimate, 4.0 * kAllocatorAllowance * residentGrowth)
      << "an estimate this large refuses meshes that fit";
}

}  // namespace
