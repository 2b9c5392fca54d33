#pragma once

// A shipped example run by the built program in a scratch directory of the running test, with
// extra command-line assignments, and its results file read back.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ChildProcess.h"

struct ExampleRun {
  ProcessRun run;
  std::string results;  // path of the results file
};

// The settings file `stem`.m of `folder`, run the same way: `tag` tells apart several runs of
// one test; each line of the file that starts with one of `dropped` is left out of the copy.
inline ExampleRun RunSettingsWith(const std::string& folder, const std::string& stem,
                                  const std::vector<std::string>& extra, const std::string& tag = "",
                                  const std::vector<std::string>& dropped = {}) {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string dir = ::testing::TempDir() + "kelvor3_example_" + test + tag + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::istringstream in(ReadWhole(folder + "/" + stem + ".m"));
  std::ofstream copy(dir + stem + ".m", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    bool keep = true;
    for (const std::string& start : dropped) keep = keep && line.rfind(start, 0) != 0;
    if (keep) copy << line << '\n';
  }
  copy.close();
  std::vector<std::string> arguments = {"settingsfile='" + stem + ".m'"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  ExampleRun r;
  r.run = RunProgramIn(dir, arguments);
  r.results = dir + stem + "_results.h5";
  return r;
}

// A shipped example of examples/, run the same way.
inline ExampleRun RunExampleWith(const std::string& stem, const std::vector<std::string>& extra,
                                 const std::string& tag = "", const std::vector<std::string>& dropped = {}) {
  return RunSettingsWith(KELVOR_SOURCE_DIR "/examples", stem, extra, tag, dropped);
}

// The one value of a scalar dataset, NaN when it is missing.
inline double ScalarOf(const ResultsFileReader& file, const std::string& name) {
  const std::vector<double> values = file.Doubles("/Scalars/" + name);
  return values.size() == 1 ? values[0] : std::nan("");
}
