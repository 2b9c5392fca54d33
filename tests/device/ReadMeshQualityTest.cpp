/*
 * Runs ReadMeshQuality on parsed settings lines and checks the quality code, the mesh steps, the
 * errors and the warnings. A preset changes just the code, while 'user' also reads steps, and the
 * number of dimensions passed in decides which ones. One table covers the presets and the steps, a
 * second the ranges, where each row overrides a complete set of user keys. The last test checks
 * that a group's alias is followed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/MeshQualitySettings.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

constexpr double U = -9.0;  // a step the reader did not write

// Every step of a record, in the order dzmin, dzmax, dxmin, dxmax, dymin, dymax, inflation,
// resolution.
std::vector<double> Steps(const MeshQualitySettings& r) {
  // The expected steps in the tables are listed in this same order, and a failure reports the
  // index into it: step 2 is dxmin.
  return {r.dzmin, r.dzmax, r.dxmin, r.dxmax, r.dymin, r.dymax, r.inflation, r.resolution};
}

// Valid user keys of every dimension under "M", in micrometres; a case overrides single ones.
const std::vector<std::string> kUserKeys = {"M.Quality = 'user';", "M.dzmin = 0.1;",     "M.dzmax = 10;",
                                            "M.dxmin = 1;",        "M.dxmax = 50;",      "M.dymin = 2;",
                                            "M.dymax = 60;",       "M.inflation = 1.5;", "M.resolution = 6;"};

// The quality is the expected code: 0 coarse, 1 standard, 2 fine, 3 very-fine, 4 user, and -1 for
// a record whose code was not written. The range test leaves steps empty because it does not
// compare them.
struct QualityCase {
  const char* why;
  std::vector<std::string> lines;
  int dimensions;
  int quality;
  std::vector<double> steps;
  std::string error;
  std::string warning;
};

TEST(ReadMeshQuality, PresetsAndUserStepsByDimension) {
  const std::vector<double> untouched = {U, U, U, U, U, U, U, U};
  std::vector<std::string> user1D = {"M.Quality = 'user';", "M.dzmin = 0.1;", "M.dzmax = 10;",
                                     "M.inflation = 1.5;", "M.resolution = 6;",
                                     // never read along one dimension, so their faults never show
                                     "M.dxmin = 'none';", "M.dymax = -1;"};
  std::vector<std::string> withKeys = kUserKeys;
  // Comes after the 'user' line of kUserKeys and so replaces it. The step keys are still there,
  // and the row shows that a preset ignores them.
  withKeys.push_back("M.Quality = 'standard';");
  // Step lengths are entered in micrometres and kept in cm: a dzmin of 0.1 becomes 1e-5 and a
  // dxmax of 50 becomes 5e-3. Inflation and resolution are plain numbers and stay 1.5 and 6. Steps
  // of an axis the device does not have keep U.
  const QualityCase cases[] = {
      {"no key: coarse", {}, 3, 0, untouched, "", ""},
      {"standard keeps the numbers even with user keys set", withKeys, 3, 1, untouched, "", ""},
      {"fine", {"M.Quality = 'fine';"}, 2, 2, untouched, "", ""},
      {"very-fine with a hyphen", {"M.Quality = 'very-fine';"}, 1, 3, untouched, "", ""},
      {"the solver's spelling with a blank is refused",
       {"M.Quality = 'very fine';"},
       1,
       -1,
       untouched,
       "mesh quality 'very fine' not supported",
       ""},
      {"a capital letter is refused as written",
       {"M.Quality = 'Coarse';"},
       1,
       -1,
       untouched,
       "mesh quality 'Coarse' not supported",
       ""},
      {"user along one dimension reads four keys", user1D, 1, 4, {1e-5, 1e-3, U, U, U, U, 1.5, 6}, "", ""},
      {"user in two dimensions adds X", kUserKeys, 2, 4, {1e-5, 1e-3, 1e-4, 5e-3, U, U, 1.5, 6}, "", ""},
      {"user in three dimensions adds Y",
       kUserKeys,
       3,
       4,
       {1e-5, 1e-3, 1e-4, 5e-3, 2e-4, 6e-3, 1.5, 6},
       "",
       ""},
  };
  for (const QualityCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    ParseLines(s, c.lines);
    MeshQualitySettings record;
    // Values the reader does not produce are filled in first. Afterwards a -1 or a U shows that
    // the field was left alone, which a zero could not show as clearly.
    record.quality = -1;
    record.dzmin = record.dzmax = record.dxmin = record.dxmax = record.dymin = record.dymax = U;
    record.inflation = record.resolution = U;
    const ErrorClass status = s.ReadMeshQuality("M", record, c.dimensions);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
    EXPECT_EQ(record.quality, c.quality);
    const std::vector<double> steps = Steps(record);
    // Compares with a tolerance of a few rounding steps, since the conversion from micrometres
    // need not give exactly the literal in the table.
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_DOUBLE_EQ(steps[i], c.steps[i]) << "step " << i;
  }
}

TEST(ReadMeshQuality, UserRangeErrorsAndWarnings) {
  // Inflation and resolution outside their range are errors, while a step length outside its range
  // gives a warning. A step of zero or less gives both: the range warning and then the refusal. An
  // infinite step gives the error alone. The limits belong to the range, as the resolution of 1e10
  // shows.
  const QualityCase cases[] = {
      {"an inflation of 5 is an error",
       {"M.inflation = 5;"},
       1,
       4,
       {},
       "M.inflation outside recommended value range (1.000000e+00 to 4.000000e+00)",
       ""},
      {"a resolution below 3 is an error",
       {"M.resolution = 2;"},
       1,
       4,
       {},
       "M.resolution outside recommended value range (3.000000e+00 to 1.000000e+10)",
       ""},
      {"a dzmin of 2 um only warns",
       {"M.dzmin = 2;"},
       1,
       4,
       {},
       "",
       "M.dzmin outside recommended value range (1.000000e-03 to 1.000000e+00)"},
      {"a small dxmax only warns in 2-D",
       {"M.dxmax = 0.5;"},
       2,
       4,
       {},
       "",
       "M.dxmax outside recommended value range (1.000000e+00 to 1.000000e+10)"},
      // Below the recommended range only warns, but a step that is not positive never reaches
      // the end of an axis.
      {"a negative dymin warns and is refused in 3-D",
       {"M.dymin = -1;"},
       3,
       4,
       {},
       "M.dymin must be greater than zero (a mesh step in um)",
       "M.dymin outside recommended value range (1.000000e-01 to 5.000000e+02)"},
      {"a dzmin of 0 is refused",
       {"M.dzmin = 0;"},
       1,
       4,
       {},
       "M.dzmin must be greater than zero (a mesh step in um)",
       "M.dzmin outside recommended value range (1.000000e-03 to 1.000000e+00)"},
      {"a dzmax of 0 is refused",
       {"M.dzmax = 0;"},
       1,
       4,
       {},
       "M.dzmax must be greater than zero (a mesh step in um)",
       "M.dzmax outside recommended value range (1.000000e-01 to 1.000000e+10)"},
      {"an infinite dzmax is refused",
       {"M.dzmax = inf;"},
       1,
       4,
       {},
       "M.dzmax = inf is not a finite number; recommended value range 1.000000e-01 to 1.000000e+10",
       ""},
      {"a resolution of 1e10 is within its range", {"M.resolution = 1e10;"}, 1, 4, {}, "", ""},
  };
  for (const QualityCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    std::vector<std::string> lines = kUserKeys;
    // The row's line goes last so that it overrides the valid one.
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    ParseLines(s, lines);
    MeshQualitySettings record;
    const ErrorClass status = s.ReadMeshQuality("M", record, c.dimensions);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
    // The code is 4 even in the rows with an error, so it is stored whether or not the steps are
    // accepted.
    EXPECT_EQ(record.quality, c.quality);
  }

  SettingsClass missing;
  // dzmin is present, so the first key reported as missing is dzmax.
  ParseLines(missing, {"M.Quality = 'user';", "M.dzmin = 0.1;"});
  MeshQualitySettings record;
  EXPECT_EQ(FirstError(missing.ReadMeshQuality("M", record, 1)),
            "setting for required parameter 'M.dzmax' not found");
}

TEST(ReadMeshQuality, ReadsTheGroupOfItsAlias) {
  SettingsClass s;
  ParseLines(s, {"SkinFeature(1).Detailed.Mesh.simplename = 'Front.Mesh';",
                 "Front.Mesh.Quality = 'standard';", "SkinFeature(1).Detailed.Mesh.Quality = 'fine';"});
  MeshQualitySettings record;
  ASSERT_FALSE(s.ReadMeshQuality("SkinFeature(1).Detailed.Mesh", record, 1).hasErrors);
  // Both groups set a quality. The code 1 is the alias group's 'standard'; reading the original
  // group would have given 2 for 'fine'.
  EXPECT_EQ(record.quality, 1);

  SettingsClass numeric;
  ParseLines(numeric, {"B.simplename = 3;", "B.Quality = 'fine';"});
  // An alias that is not a string is an error. The reader does not fall back to the group's own
  // Quality, although that would be valid.
  EXPECT_EQ(FirstError(numeric.ReadMeshQuality("B", record, 1)),
            "parameter B.simplename requires a string assignment");
}

}  // namespace
