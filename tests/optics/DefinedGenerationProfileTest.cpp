// The defined-generation profile: which forms of a profile give a generation over depth, and
// what a table generates past its deepest point. A rate table is integrated over each layer and
// ends at its deepest point; a cumulative table stays at its last value there; a rate of one
// value is uniform through the wafer. Totals are checked against the integrals of the tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "optics/DefinedGenerationFixture.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

constexpr double kW = kProfileSlabW;
const std::string kPrefix = kGenerationPrefix;

TEST(DefinedGenerationProfile, OnlyAConstantOrATableIsAGenerationProfile) {
  const std::string forms = ": a generation profile is given as 'const', 'XY' or 'file'";
  const std::vector<std::vector<std::string>> refused = {
      {kPrefix + ".Type = 'box';", kPrefix + ".Depth = 1;", kPrefix + ".Npeak = 1e19;"},
      {kPrefix + ".Type = 'gauss';", kPrefix + ".Depth = 1;", kPrefix + ".Npeak = 1e19;",
       kPrefix + ".Offset = 0;"},
      {kPrefix + ".Type = 'erfc';", kPrefix + ".Depth = 1;", kPrefix + ".Npeak = 1e19;",
       kPrefix + ".Offset = 0;"},
      {kPrefix + ".Type = 'monochromatic';", kPrefix + ".MonoWavelength = 800;",
       kPrefix + ".MonoFlux = 1e17;"},
      {kPrefix + ".Type = 'AM1.5g';"},
      // Without the keys its form would ask for: the form is named, not a missing key.
      {kPrefix + ".Type = 'gauss';"},
      {kPrefix + ".Type = 'Gauss';"},
  };
  for (const std::vector<std::string>& lines : refused) {
    const std::string form =
        lines[0].substr(lines[0].find('\'') + 1, lines[0].rfind('\'') - lines[0].find('\'') - 1);
    for (const bool cumulative : {false, true}) {
      SCOPED_TRACE(form + (cumulative ? ", cumulative" : ", rate"));
      SettingsClass s;
      EXPECT_EQ(FirstError(ReadProfileGeneration(s, 0, cumulative, lines)),
                "invalid setting '" + form + "' for " + kPrefix + ".Type" + forms);
    }
  }
  // The form is read where the profile's alias leads.
  SettingsClass aliased;
  EXPECT_EQ(FirstError(ReadProfileGeneration(aliased, 0, false,
                                             {kPrefix + ".simplename = 'G';", "G.Type = 'box';"})),
            "invalid setting 'box' for G.Type" + forms);
}

TEST(DefinedGenerationProfile, NothingIsGeneratedPastTheDeepestPoint) {
  struct Case {
    const char* why;
    bool cumulative;
    std::vector<std::string> lines;
    double total;  // cm-2 s-1
    double end;    // cm, the deepest depth that generates
  };
  const Case cases[] = {
      // A straight line is what the spline of two points is: its integral is the trapezoid.
      {"a falling rate that ends at 100 um",
       false,
       {kPrefix + ".Type = 'XY';", kPrefix + ".X = [0 100];", kPrefix + ".Y = [2e19 1e19];"},
       0.5 * (2e19 + 1e19) * 100e-4,
       100e-4},
      {"a falling rate that would cross zero before the far surface",
       false,
       {kPrefix + ".Type = 'XY';", kPrefix + ".X = [0 60];", kPrefix + ".Y = [3e19 1e19];"},
       0.5 * (3e19 + 1e19) * 60e-4,
       60e-4},
      {"a rate through the whole wafer",
       false,
       {kPrefix + ".Type = 'XY';", kPrefix + ".X = [0 180];", kPrefix + ".Y = [2e19 1e19];"},
       0.5 * (2e19 + 1e19) * kW,
       kW},
      {"a constant rate is uniform",
       false,
       {kPrefix + ".Type = 'const';", kPrefix + ".Const = 1e19;"},
       1e19 * kW,
       kW},
      {"a rate of one point is uniform",
       false,
       {kPrefix + ".Type = 'XY';", kPrefix + ".X = [40];", kPrefix + ".Y = [1e19];"},
       1e19 * kW,
       kW},
      {"a cumulative table that ends at 100 um",
       true,
       {kPrefix + ".Type = 'XY';", kPrefix + ".X = [0 50 100];", kPrefix + ".Y = [0 1e17 1.6e17];"},
       1.6e17,
       100e-4},
      {"a cumulative table of one point at 30 um",
       true,
       {kPrefix + ".Type = 'XY';", kPrefix + ".X = [30];", kPrefix + ".Y = [1e17];"},
       1e17,
       30e-4},
  };
  for (const Case& c : cases) {
    for (const int side : {0, 1}) {
      SCOPED_TRACE(std::string(c.why) + (side == 0 ? ", front" : ", rear"));
      SettingsClass s;
      ASSERT_EQ(FirstError(ReadProfileGeneration(s, side, c.cumulative, c.lines)), "");
      ASSERT_NO_FATAL_FAILURE(ExpectProfileGeneration(s, c.total, c.end));
    }
  }
}

// A file profile whose columns never arrived is not a profile of nothing.
TEST(DefinedGenerationProfile, ATableWithoutValuesIsNamed) {
  for (const bool cumulative : {false, true}) {
    SCOPED_TRACE(cumulative ? "cumulative" : "rate");
    SettingsClass s;
    ASSERT_EQ(FirstError(ReadProfileGeneration(
                  s, 0, cumulative,
                  {kPrefix + ".Type = 'XY';", kPrefix + ".X = [0 180];", kPrefix + ".Y = [0 1e17];"})),
              "");
    s.opticalSettings.generationProfile.type = ProfileInput::kFile;
    s.opticalSettings.generationProfile.x.clear();
    s.opticalSettings.generationProfile.y.clear();
    BulkMeshClass mesh;
    const ErrorClass meshed = MeshSlab(mesh, s);
    ASSERT_FALSE(meshed.hasErrors) << FirstError(meshed);
    OpticalSolverClass optics;
    EXPECT_EQ(FirstError(SolveGenerationOf(optics, mesh)),
              "the generation profile Optical.DefinedGeneration.Profile holds no values: its data file must "
              "be named in the settings file");
    optics.Destroy();
  }
}

}  // namespace
