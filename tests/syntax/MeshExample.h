#pragma once

// Meshes a shipped example with the built program in a scratch directory of this process, for
// the tests that read the geometry a syntax builds from the results file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "simulation/ChildProcess.h"

// The scratch directory holding "cell_results.h5" of a run of examples/`example`.m with the
// further command-line `settings`; `run` gets the run's exit status and output.
inline std::string RunExample(const std::string& example, const std::vector<std::string>& settings,
                              ProcessRun& run) {
  // Of this process alone: other builds of the project may run the same test at the same time.
  const std::string dir =
      ::testing::TempDir() + "kelvor3_meshing_" + example + "_" + std::to_string(getpid()) + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::string(KELVOR_SOURCE_DIR "/examples/") + example + ".m", dir + "cell.m");
  std::vector<std::string> arguments = {"settingsfile='cell.m'"};
  arguments.insert(arguments.end(), settings.begin(), settings.end());
  run = RunProgramIn(dir, arguments);
  return dir;
}

// The same for a meshing-only run.
inline std::string MeshExample(const std::string& example, ProcessRun& run) {
  return RunExample(example, {"Solver.SolutionType='meshing only'"}, run);
}
