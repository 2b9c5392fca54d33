// A cumulative generation profile, as a user gives it in a data file or a table: read by the
// generic reader or the legacy syntax, and solved by the defined-generation optics. Tables that
// start at the lit surface or deeper, in any order, generate in all what their last value
// holds (the generation current is q times it); a table that no cumulative generation can be
// is refused by the reader, naming the setting or the file and the point.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "device/LegacyCellFixture.h"
#include "model/BulkMeshClass.h"
#include "optics/DefinedGenerationFixture.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsFixture.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

constexpr double kW = 0.018;  // cm, the 180 um that the tables reach
const std::string kPrefix = "Optical.DefinedGeneration.Profile";

struct CumulativeCase {
  const char* why;
  std::string table;  // the data file, depths in um
  double total;       // cm-2 s-1, the generation of the whole depth when accepted
  // The first error after the name of the file's columns ("input file 'c.txt' of <key>: "),
  // empty when the table is accepted.
  std::string error;
};

const CumulativeCase kCases[] = {
    {"starts at the lit surface at 0", "0 0\n90 1.5e17\n180 2.2e17\n", 2.2e17, ""},
    {"starts below the lit surface", "60 1e17\n120 1.8e17\n180 2.2e17\n", 2.2e17, ""},
    {"in any order, under a header", "depth G\n180 2.2e17\n0 0\n90 1.5e17\n", 2.2e17, ""},
    {"a layer that generates nothing", "0 0\n60 1e17\n120 1e17\n180 2.5e17\n", 2.5e17, ""},
    {"a single point at the far surface", "180 2e17\n", 2e17, ""},
    {"not 0 at the lit surface", "0 5e15\n90 1.5e17\n180 2.2e17\n", 0.0,
     "Y value 1 (5e+15) at depth 0 um is not 0: nothing is generated above the illuminated surface"},
    {"falls with depth", "0 0\n90 1.5e17\n180 1e17\n", 0.0,
     "Y value 3 (1e+17) at depth 180 um is below value 2 (1.5e+17) at depth 90 um: a cumulative generation "
     "can not fall with depth"},
    {"falls with depth, given out of order", "180 1e17\n0 0\n90 1.5e17\n", 0.0,
     "Y value 1 (1e+17) at depth 180 um is below value 3 (1.5e+17) at depth 90 um: a cumulative generation "
     "can not fall with depth"},
    {"below 0 where it starts deeper", "90 -1e16\n180 1e17\n", 0.0,
     "Y value 1 (-1e+16) at depth 90 um is below the 0 at the illuminated surface: a cumulative generation "
     "can not fall with depth"},
    {"a negative depth", "-10 0\n180 2e17\n", 0.0,
     "X value 1 (-10) is a negative depth: the depths of a cumulative generation profile are measured from "
     "the illuminated surface"},
};

std::string WriteTable(const ScratchDirectory& dir, const std::string& text) {
  const std::string path = dir.Path("c.txt");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The slab of the optics tests lit from `side` by the cumulative generation of `lines`.
ErrorClass ReadGeneric(SettingsClass& s, int side, const std::vector<std::string>& lines) {
  return ReadProfileGeneration(s, side, true, lines);
}

void ExpectTotal(SettingsClass& s, double total) { ExpectProfileGeneration(s, total); }

TEST(CumulativeGenerationProfile, GenericFileGeneratesItsLastValueOrIsRefused) {
  for (const CumulativeCase& c : kCases) {
    for (const int side : {0, 1}) {
      SCOPED_TRACE(std::string(c.why) + (side == 0 ? ", front" : ", rear"));
      const ScratchDirectory dir;
      const std::string file = WriteTable(dir, c.table);
      SettingsClass s;
      const ErrorClass read =
          ReadGeneric(s, side, {kPrefix + ".Type = 'file';", kPrefix + ".File = '" + file + "';"});
      if (!c.error.empty()) {
        EXPECT_EQ(FirstError(read), "input file '" + file + "' of " + kPrefix + ".File: " + c.error);
        continue;
      }
      ASSERT_EQ(FirstError(read), "");
      ASSERT_TRUE(s.opticalSettings.generationProfile.cumulative);
      ASSERT_NO_FATAL_FAILURE(ExpectTotal(s, c.total));
      // The stored table stays as read, without the point the optics put at the surface.
      EXPECT_EQ(s.opticalSettings.generationProfile.x.size(), s.dataFiles.at(kPrefix).first.size());
    }
  }
}

TEST(CumulativeGenerationProfile, GenericTableAndConstantAreCheckedAlike) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    double total;
    std::string error;
  };
  const Case cases[] = {
      {"a table from the lit surface",
       {kPrefix + ".Type = 'XY';", kPrefix + ".X = [0 90 180];", kPrefix + ".Y = [0 1.5e17 2.2e17];"},
       2.2e17,
       ""},
      {"a table that falls",
       {kPrefix + ".Type = 'XY';", kPrefix + ".X = [0 90 180];", kPrefix + ".Y = [0 1.5e17 1e17];"},
       0.0,
       kPrefix + ".Y value 3 (1e+17) at depth 180 um is below value 2 (1.5e+17) at depth 90 um: a cumulative "
                 "generation can not fall with depth"},
      {"a table with a negative depth",
       {kPrefix + ".Type = 'XY';", kPrefix + ".X = [-5 180];", kPrefix + ".Y = [0 1e17];"},
       0.0,
       kPrefix + ".X value 1 (-5) is a negative depth: the depths of a cumulative generation profile are "
                 "measured from the illuminated surface"},
      {"a constant is its value at the lit surface",
       {kPrefix + ".Type = 'const';", kPrefix + ".Const = 5e15;"},
       0.0,
       kPrefix + ".Const value 1 (5e+15) at depth 0 um is not 0: nothing is generated above the illuminated "
                 "surface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    const ErrorClass read = ReadGeneric(s, 0, c.lines);
    EXPECT_EQ(FirstError(read), c.error);
    if (c.error.empty() && !read.hasErrors) {
      EXPECT_NO_FATAL_FAILURE(ExpectTotal(s, c.total));
    }
  }
}

// Between two depths of the table the rate is uniform: every layer gets the rise of the table
// across its own depths, and a flat stretch gets nothing, never less.
TEST(CumulativeGenerationProfile, EachLayerGetsTheRiseAcrossItsDepths) {
  const std::vector<double> depth = {0.0, 50e-4, 130e-4, kW};  // cm
  const std::vector<double> cumulative = {0.0, 1e17, 1e17, 2.5e17};
  const auto table = [&](double z) {
    for (std::size_t k = 1; k < depth.size(); ++k) {
      if (z <= depth[k])
        return cumulative[k - 1] +
               (cumulative[k] - cumulative[k - 1]) * (z - depth[k - 1]) / (depth[k] - depth[k - 1]);
    }
    return cumulative.back();
  };
  SettingsClass s;
  ASSERT_EQ(FirstError(ReadGeneric(s, 0,
                                   {kPrefix + ".Type = 'XY';", kPrefix + ".X = [0 50 130 180];",
                                    kPrefix + ".Y = [0 1e17 1e17 2.5e17];"})),
            "");
  BulkMeshClass mesh;
  OpticalSolverClass optics;
  ASSERT_NO_FATAL_FAILURE(MeshAndSolveGeneration(mesh, s, optics));
  int flat = 0;
  // The skin nodes at both ends and their neighbours take the skins' depths instead.
  for (int i = 2; i + 2 < mesh.nx; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const double lo = kW - mesh.xFace[k + 1];
    const double hi = kW - mesh.xFace[k];
    EXPECT_NEAR(optics.frontProfiles[0][i], table(hi) - table(lo), 1e-9 * 2.5e17) << "node " << i;
    if (lo >= depth[1] && hi <= depth[2]) ++flat;
  }
  EXPECT_GT(flat, 0);
  optics.Destroy();
}

// A depth given twice is the table check's, which names the file.
TEST(CumulativeGenerationProfile, RepeatedDepthNamesTheFile) {
  const ScratchDirectory dir;
  const std::string file = WriteTable(dir, "0 0\n90 1e17\n90 1.5e17\n180 2.2e17\n");
  SettingsClass s;
  const std::string error =
      FirstError(ReadGeneric(s, 0, {kPrefix + ".Type = 'file';", kPrefix + ".File = '" + file + "';"}));
  EXPECT_NE(error.find("input file '" + file + "'"), std::string::npos) << error;
  EXPECT_NE(error.find("must be unique"), std::string::npos) << error;
  SettingsClass legacy;
  const std::string legacyError = FirstError(
      TranslateLegacyCell(legacy, {"generation.type = 'ext_file';", "generation.ext_file = '" + file + "';",
                                   "generation.profile_type = 'cumulative';"}));
  EXPECT_NE(legacyError.find("input file '" + file + "'"), std::string::npos) << legacyError;
  EXPECT_NE(legacyError.find("must be unique"), std::string::npos) << legacyError;
}

// The legacy syntax names its own key, and keeps the table as the file gives it.
TEST(CumulativeGenerationProfile, LegacyFileNamesItsKey) {
  for (const CumulativeCase& c : kCases) {
    SCOPED_TRACE(c.why);
    const ScratchDirectory dir;
    const std::string file = WriteTable(dir, c.table);
    SettingsClass s;
    const ErrorClass status =
        TranslateLegacyCell(s, {"generation.type = 'ext_file';", "generation.ext_file = '" + file + "';",
                                "generation.profile_type = 'cumulative';"});
    if (!c.error.empty()) {
      EXPECT_EQ(FirstError(status), "input file '" + file + "' of generation.ext_file: " + c.error);
      continue;
    }
    ASSERT_EQ(FirstError(status), "");
    const ProfileInput& profile = s.opticalSettings.generationProfile;
    EXPECT_TRUE(profile.cumulative);
    std::vector<double> depths = s.dataFiles.at(kPrefix).first;
    for (double& depth : depths) depth *= 1e-4;
    EXPECT_EQ(profile.x, depths);
    EXPECT_EQ(profile.y, s.dataFiles.at(kPrefix).second);
  }
}

}  // namespace
