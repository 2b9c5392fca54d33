// A cumulative generation profile in a whole run, in the generic and in the legacy syntax: a
// table that starts at the lit surface runs and generates q times its last value (less the
// legacy front shading), a rate table generates its piecewise-linear integral, and a table no
// cumulative generation can be, a negative rate, or a legacy device
// temperature the models are not used at, ends the run with an error naming the key the user
// wrote.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "simulation/ChildProcess.h"

namespace {

// The short-circuit point of a copy of the shipped example, with the table as "c.txt" beside it.
ProcessRun RunWithTable(const std::string& example, const std::string& table,
                        const std::vector<std::string>& settings) {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string dir = ::testing::TempDir() + "kelvor3_cumulative_" + test + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/" + example + ".m", dir + "run.m");
  std::ofstream(dir + "c.txt", std::ios::binary) << table;
  std::vector<std::string> arguments = {"settingsfile='run.m'"};
  arguments.insert(arguments.end(), settings.begin(), settings.end());
  return RunProgramIn(dir, arguments);
}

// The figure of the console line "solving generation finished, total generation current = ...".
double GenerationCurrent(const std::string& out) {
  const std::string mark = "total generation current = ";
  const std::size_t at = out.find(mark);
  return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + mark.size());
}

const std::vector<std::string> kGeneric = {"Optical.GenerationModelType='defined-generation'",
                                           "Optical.DefinedGeneration.Type='profile'",
                                           "Optical.DefinedGeneration.Profile.Type='file'",
                                           "Optical.DefinedGeneration.Profile.File='c.txt'",
                                           "Optical.DefinedGeneration.Profile.Cumulative=1",
                                           "Solver.SolutionType='single JV-point'",
                                           "Solver.SingleJVPoint.Type='Jsc'"};
const std::vector<std::string> kLegacy = {"generation.type='ext_file'", "generation.ext_file='c.txt'",
                                          "generation.profile_type='cumulative'", "circuit.terminal='Jsc'"};

std::vector<std::string> With(std::vector<std::string> lines, const std::string& more) {
  lines.push_back(more);
  return lines;
}

const std::string kRates = "0 1e20\n5 1e19\n50 1e18\n180 1e17\n";
const double kRateCurrent =
    kElementaryCharge * 1e-4 *
    ((1e20 + 1e19) / 2.0 * 5.0 + (1e19 + 1e18) / 2.0 * 45.0 + (1e18 + 1e17) / 2.0 * 130.0) * 1e3;  // mA/cm2
const std::vector<std::string> kLegacyRate = {"generation.type='ext_file'", "generation.ext_file='c.txt'",
                                              "circuit.terminal='Jsc'"};
const std::vector<std::string> kGenericRate = {"Optical.GenerationModelType='defined-generation'",
                                               "Optical.DefinedGeneration.Type='profile'",
                                               "Optical.DefinedGeneration.Profile.Type='file'",
                                               "Optical.DefinedGeneration.Profile.File='c.txt'",
                                               "Optical.DefinedGeneration.Profile.Cumulative=0",
                                               "Solver.SolutionType='single JV-point'",
                                               "Solver.SingleJVPoint.Type='Jsc'"};

TEST(CumulativeGenerationRun, RunsOrNamesTheKeyTheUserWrote) {
  const std::string fromSurface = "0 0\n90 1.5e17\n180 2.2e17\n";
  const double current = kElementaryCharge * 2.2e17 * 1e3;  // mA/cm2
  // The legacy cell shades 20 um of its 500 um half pitch at the front.
  const double shaded = current * (1.0 - 20.0 / 500.0);
  struct Case {
    const char* why;
    const char* example;
    std::string table;
    std::vector<std::string> settings;
    double current;     // mA/cm2, of a run that ends well
    std::string error;  // the first error line, whole
  };
  const Case cases[] = {
      {"generic, from the lit surface", "LightJV1D", fromSurface, kGeneric, current, ""},
      {"generic, from below the lit surface", "LightJV1D", "60 1e17\n120 1.8e17\n180 2.2e17\n", kGeneric,
       current, ""},
      {"generic, not 0 at the lit surface", "LightJV1D", "0 5e15\n90 1.5e17\n180 2.2e17\n", kGeneric, 0.0,
       "input file 'c.txt' of Optical.DefinedGeneration.Profile.File: Y value 1 (5e+15) at depth 0 um is not "
       "0: nothing is generated above the illuminated surface"},
      {"generic, shallower than the wafer: nothing past its deepest point", "LightJV1D",
       "0 0\n60 1.2e17\n100 1.5e17\n", kGeneric, kElementaryCharge * 1.5e17 * 1e3, ""},
      {"generic, a doping shape is no generation profile", "LightJV1D", fromSurface,
       With(kGeneric, "Optical.DefinedGeneration.Profile.Type='gauss'"), 0.0,
       "invalid setting 'gauss' for Optical.DefinedGeneration.Profile.Type: a generation profile is given as "
       "'const', 'XY' or 'file'"},
      {"legacy, from the lit surface", "LegacyCell2D", fromSurface, kLegacy, shaded, ""},
      {"legacy, falls with depth", "LegacyCell2D", "0 0\n90 1.5e17\n180 1e17\n", kLegacy, 0.0,
       "input file 'c.txt' of generation.ext_file: Y value 3 (1e+17) at depth 180 um is below value 2 "
       "(1.5e+17) at depth 90 um: a cumulative generation can not fall with depth"},
      // A rate table (legacy syntax without profile_type 'cumulative') of four points over three
      // decades, followed piecewise linearly: 5.94e16 cm-2 s-1 over the wafer.
      {"legacy rate table, falling", "LegacyCell2D", kRates, kLegacyRate, kRateCurrent * (1.0 - 20.0 / 500.0),
       ""},
      {"generic rate table, falling", "LightJV1D", kRates, kGenericRate, kRateCurrent, ""},
      {"legacy rate table, a negative rate", "LegacyCell2D", "0 1e20\n5 -1e19\n50 1e18\n180 1e17\n",
       kLegacyRate, 0.0,
       "input file 'c.txt' of generation.ext_file: Y value 2 (-1e+19) at depth 5 um is a negative generation "
       "rate: the rates of a generation profile must not be negative"},
      {"legacy, at 0 K", "LegacyCell2D", fromSurface, With(kLegacy, "bulk.T=0"), 0.0,
       "bulk.T must be greater than zero"},
      {"legacy, at 700 K", "LegacyCell2D", fromSurface, With(kLegacy, "bulk.T=700"), 0.0,
       "bulk.T = 700 K is above 600 K, the highest temperature the material models are used at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ProcessRun run = RunWithTable(c.example, c.table, c.settings);
    if (!c.error.empty()) {
      EXPECT_EQ(run.exitStatus, 255) << run.out;
      EXPECT_EQ(FirstErrorLine(run.out), c.error) << run.out;
      continue;
    }
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(FirstErrorLine(run.out), "") << run.out;
    // The console prints six figures.
    EXPECT_NEAR(GenerationCurrent(run.out), c.current, 1e-5 * c.current) << run.out;
  }
}

}  // namespace
