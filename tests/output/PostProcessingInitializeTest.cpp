// The results writer's set-up: the file name, the output settings and the skeleton of the
// results file, read back with the HDF5 library.

#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/PostProcessingClass.h"
#include "output/ResultsFileReader.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

// ResultsFileName is called on the class, with no writer object and no set-up. The rule the rows
// pin down is that only a dot behind the last slash starts an extension, that the extension is
// cut, and that "_results", the suffix and ".h5" are then added in this order. So "cell.v1.m"
// loses ".m" and gives "cell.v1_results.h5", while "dir.v2/cell" has no dot in its last part and
// keeps its whole text. An empty settings name falls back to "dummy".
TEST(PostProcessingNameTest, ExtensionIsTakenFromTheFileNameOnly) {
  struct Case {
    std::string settingsFile;
    std::string suffix;
    std::string expected;
    const char* why;
  };
  const Case cases[] = {
      {"cell.m", "", "cell_results.h5", "the extension goes"},
      {"cell", "", "cell_results.h5", "no extension: the whole name"},
      {"C:/run/cell.m", "", "C:/run/cell_results.h5", "directories stay"},
      {"dir.v2/cell.m", "", "dir.v2/cell_results.h5", "a dot of a directory is not an extension"},
      {"dir.v2/cell", "", "dir.v2/cell_results.h5", "the file stays beside the settings file"},
      {"runs/v1.2/cell", "", "runs/v1.2/cell_results.h5", "deeper dotted directory"},
      {"cell.v1.m", "", "cell.v1_results.h5", "only the last dot of the name"},
      {"", "", "dummy_results.h5", "no settings file"},
      {"cell.m", "_light JV-curve", "cell_results_light JV-curve.h5", "solution-type suffix, blanks kept"},
      {"dir.v2/cell", "_QE-curve", "dir.v2/cell_results_QE-curve.h5", "suffix with a dotted directory"},
  };
  // The rows are independent and EXPECT does not stop the loop, so one run shows every row that
  // breaks the rule.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(PostProcessingClass::ResultsFileName(c.settingsFile, c.suffix), c.expected);
  }
}

// Initialize replaces a file that already stands at its target, so a wrongly cut name would not
// only put the results elsewhere but also destroy a neighbour. The test therefore checks the new
// name and the unchanged text of the other file.
TEST(PostProcessingInitializeTest, DottedDirectoryKeepsTheFileBesideTheSettingsAndDeletesNothingElse) {
  const ScratchDirectory scratch;
  std::filesystem::create_directories(scratch.Path("runs.v1"));
  // The name the last-dot-anywhere rule would give: it must survive the run untouched.
  const std::string bystander = scratch.Path("runs_results.h5");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Initialize runs.
  std::ofstream(bystander) << "not a results file";
  SettingsClass settings;
  ConfigureSettings(settings, scratch.Path("runs.v1/cell"));
  PostProcessingClass writer;
  const ErrorClass status = writer.Initialize(settings);
  // The streamed message is evaluated only when the assertion fails, so front() is reached only
  // with hasErrors set. The same pattern is used in the other tests.
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  EXPECT_EQ(writer.FileName(), scratch.Path("runs.v1/cell_results.h5"));
  EXPECT_TRUE(std::filesystem::exists(writer.FileName()));
  std::ifstream kept(bystander);
  std::string text;
  // The text was written without a line end, so a single getline returns all of it. Were the file
  // gone, the read would fail and leave the string empty, which fails the comparison too.
  std::getline(kept, text);
  EXPECT_EQ(text, "not a results file");
}

// The switch alone adds the suffix when the settings come from a settings file. With an HDF5 input
// file the name stays plain, and the solution type is recorded in root attributes of the results
// file instead, so the information is still kept.
TEST(PostProcessingInitializeTest, SolutionTypeSuffixFollowsTheSwitchExceptWithAnInputFile) {
  struct Case {
    bool append;
    bool h5Input;
    std::string expectedName;
  };
  const Case cases[] = {
      {false, false, "cell_results.h5"},
      {true, false, "cell_results_light JV-curve.h5"},
      {true, true, "cell_results.h5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("append ") + (c.append ? "1" : "0") + ", input file " +
                 (c.h5Input ? "yes" : "no"));
    const ScratchDirectory scratch;
    SettingsClass settings;
    ConfigureSettings(settings, scratch.Path("cell.m"));
    // The suffix comes from the text of Solver.SolutionType, so the line has to be parsed along
    // with the switch; the switch without that text is refused. A fatal assertion inside a called
    // function leaves only that function, and the wrapper makes it end this test as well.
    ASSERT_NO_FATAL_FAILURE(ParseLines(
        settings, {"Solver.SolutionType = 'light JV-curve';",
                   std::string("AppendSolutionTypeToFilename = ") + (c.append ? "1" : "0") + ";"}));
    if (c.h5Input) {
      // The input mode is set directly on the settings, after the lines are parsed. The input file
      // gets no settingsfile attribute, and Initialize must take that as nothing to copy and not
      // as an error.
      settings.h5InputMode = true;
      settings.h5InputFile = scratch.Path("input.h5");
      WriteTestGroup(settings.h5InputFile, "/Inputs");
    }
    PostProcessingClass writer;
    const ErrorClass status = writer.Initialize(settings);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    EXPECT_EQ(writer.FileName(), scratch.Path(c.expectedName));
    const ResultsFileReader file(writer.FileName());
    ASSERT_TRUE(file.Valid());
    if (c.h5Input) {
      // The two attributes go together: appendstype tells that the switch was on, and solutiontype
      // holds the text that would otherwise stand in the file name.
      EXPECT_EQ(file.TextAttribute("/", "solutiontype"), "light JV-curve");
      EXPECT_EQ(file.IntAttribute("/", "appendstype"), 1);
      EXPECT_FALSE(file.HasAttribute("/", "settingsfile")) << "the input file has none to copy";
    } else {
      EXPECT_FALSE(file.HasAttribute("/", "solutiontype"));
    }
  }
}

// The input file's "settingsfile" attribute is copied whole, far beyond any fixed buffer, in
// the fixed-length and in the variable-length string form.
TEST(PostProcessingInitializeTest, CopiesTheInputSettingsFileAttributeAtItsRealLength) {
  // The size is tested before each append, so the text ends with a complete line and holds at
  // least 5000 characters. The running number makes each line different, so a cut or repeated
  // piece shows in the comparison.
  std::string longText;
  for (int i = 0; longText.size() < 5000; ++i)
    longText += "Line" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  for (const bool variable : {false, true}) {
    SCOPED_TRACE(variable ? "variable-length text" : "fixed-length text");
    const ScratchDirectory scratch;
    const std::string input = scratch.Path("input.h5");
    {
      // The inner block ends the lifetime of the file, type, space and attribute objects before
      // Initialize reads the same file.
      const H5File f = OpenForWriting(input);
      ASSERT_TRUE(f.Valid());
      const H5Type type(H5Tcopy(H5T_C_S1));
      // The fixed form is exactly as long as the text, with no byte left for a terminating null. A
      // copy has to go by the stored size of the type; one that looks for a terminator would find
      // none inside the value.
      ASSERT_GE(H5Tset_size(type.Get(), variable ? H5T_VARIABLE : longText.size()), 0);
      const H5Space space(H5Screate(H5S_SCALAR));
      const H5Attribute attribute(
          H5Acreate2(f.Get(), "settingsfile", type.Get(), space.Get(), H5P_DEFAULT, H5P_DEFAULT));
      ASSERT_TRUE(attribute.Valid());
      // For a variable-length string HDF5 expects the address of a char pointer, for a
      // fixed-length one the address of the characters themselves. Passing the wrong one would
      // make the library read characters as a pointer, or the reverse.
      const char* pointer = longText.c_str();
      ASSERT_GE(
          H5Awrite(attribute.Get(), type.Get(),
                   variable ? static_cast<const void*>(&pointer) : static_cast<const void*>(longText.data())),
          0);
    }
    SettingsClass settings;
    ConfigureSettings(settings, scratch.Path("cell.m"));
    settings.h5InputMode = true;
    settings.h5InputFile = input;
    PostProcessingClass writer;
    const ErrorClass status = writer.Initialize(settings);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    const ResultsFileReader file(writer.FileName());
    // Comparing the whole string checks both length and content, so a copy with an added null at
    // its end fails as well.
    EXPECT_EQ(file.TextAttribute("/", "settingsfile"), longText);
    EXPECT_EQ(file.TextAttribute("/", "solutiontype"), "") << "the switch is 0";
    EXPECT_EQ(file.IntAttribute("/", "appendstype"), 0);
  }
}

// All these checks have to come before the file is created, because creation replaces the results
// of an earlier run. A run refused for a bad setting must leave no half-made file behind.
TEST(PostProcessingInitializeTest, BadOutputSettingsAreRefusedBeforeAnyFileIsMade) {
  struct Case {
    std::vector<std::string> lines;
    std::int32_t solutionType;
    std::string expected;
  };
  // Units are compared with their case: 'UM' is refused although 'um' is accepted. In the row
  // without lines the bad value is the solution type 8 itself, for which the writer has no name.
  // The last row turns the suffix on without giving the text it is made from.
  const Case cases[] = {
      {{"CoordinateOutputUnit = 'UM';"},
       SolverSettings::kLightJV,
       "invalid setting 'UM' for CoordinateOutputUnit"},
      {{"CoordinateOutputUnit = 'inch';"},
       SolverSettings::kLightJV,
       "invalid setting 'inch' for CoordinateOutputUnit"},
      {{}, 8, "internal: solution type name not implemented in PostProcessingClass"},
      {{"SaveDissipatedPowerMap = 2;"},
       SolverSettings::kLightJV,
       "parameter SaveDissipatedPowerMap must be 1 or 0"},
      {{"AppendSolutionTypeToFilename = 1;"},
       SolverSettings::kLightJV,
       "setting for required parameter 'Solver.SolutionType' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const ScratchDirectory scratch;
    SettingsClass settings;
    ConfigureSettings(settings, scratch.Path("cell.m"), c.solutionType);
    ASSERT_NO_FATAL_FAILURE(ParseLines(settings, c.lines));
    PostProcessingClass writer;
    const ErrorClass status = writer.Initialize(settings);
    EXPECT_EQ(FirstError(status), c.expected);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("cell_results.h5")));
  }
}

// The factor converts a length held in centimetres into the output unit by multiplication. With
// "um" a width of 0.018 cm becomes 0.018 * 1e4 = 180.
TEST(PostProcessingInitializeTest, CoordinateUnitsGiveTheirFactors) {
  struct Case {
    const char* unit;
    double factor;
  };
  // Each factor is the number of units in one centimetre: 1 cm is 0.01 m, 10 mm, 1e4 um or 1e7 nm.
  const Case cases[] = {{"cm", 1.0}, {"m", 0.01}, {"mm", 10.0}, {"um", 1e4}, {"nm", 1e7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    const ScratchDirectory scratch;
    SettingsClass settings;
    ConfigureSettings(settings, scratch.Path("cell.m"));
    ASSERT_NO_FATAL_FAILURE(ParseLines(settings, {std::string("CoordinateOutputUnit = '") + c.unit + "';"}));
    PostProcessingClass writer;
    ASSERT_FALSE(writer.Initialize(settings).hasErrors);
    EXPECT_EQ(writer.CoordinateUnit(), c.unit);
    EXPECT_DOUBLE_EQ(writer.CoordinateFactor(), c.factor);
  }
}

// A results file that can not be created is an error naming it, never a silent success. The
// parent is a regular file, which stops the write even for root.
TEST(PostProcessingInitializeTest, UncreatableResultsFileIsAnError) {
  const ScratchDirectory scratch;
  std::ofstream(scratch.Path("plain")) << "a file, not a directory";
  SettingsClass settings;
  // The path uses the regular file "plain" as if it were a directory, so the settings themselves
  // are valid and only the creation can fail.
  ConfigureSettings(settings, scratch.Path("plain/cell.m"));
  PostProcessingClass writer;
  const ErrorClass status = writer.Initialize(settings);
  EXPECT_EQ(FirstError(status), "error creating file " + scratch.Path("plain/cell_results.h5"));
}

TEST(PostProcessingInitializeTest, ReplacesAFileOfAnEarlierRun) {
  const ScratchDirectory scratch;
  // The old content is not HDF5, so opening the file for update would fail. The test passes only
  // if the file is made anew.
  std::ofstream(scratch.Path("cell_results.h5")) << "old";
  SettingsClass settings;
  ConfigureSettings(settings, scratch.Path("cell.m"));
  PostProcessingClass writer;
  // The version text has to be set before Initialize, which writes it into the root group.
  writer.versionText = "9.9.9";
  ASSERT_FALSE(writer.Initialize(settings).hasErrors);
  const ResultsFileReader file(writer.FileName());
  ASSERT_TRUE(file.Valid());
  EXPECT_EQ(file.TextAttribute("/", "kelvor-core version"), "9.9.9");
}

// Everything checked here is made by Initialize alone, before a single point is saved. Later saves
// can then rely on the groups of their point being present.
TEST(PostProcessingInitializeTest, SkeletonOfATwoGroupSweep) {
  const ScratchDirectory scratch;
  SettingsClass settings;
  ConfigureSettings(settings, scratch.Path("cell.m"), SolverSettings::kLightJV, 2);
  // Group A gets two values and group B three, which gives six points. Unequal counts make a swap
  // of the two groups visible.
  ConfigureSweep(settings, 2, 3);
  // The count and the vector are separate members and have to be set to match. The names become
  // attributes numbered from zero, such as SkinFeature0.
  settings.nSkinFeatures = 2;
  settings.skinFeatures.resize(2);
  settings.skinFeatures[0].name = "emitter";
  settings.skinFeatures[1].name = "bsf";
  settings.nContactFeatures = 1;
  settings.contactFeatures.resize(1);
  settings.contactFeatures[0].name = "finger";
  // Counts of zero and below zero are both covered: they are written as they stand, and neither
  // may lead to a name attribute.
  settings.nMetalFeatures = 0;
  settings.nPadFeatures = -1;
  PostProcessingClass writer;
  writer.versionText = KELVOR_VERSION;
  // The requests have to be set before Initialize, which decides from them whether /Spatial and
  // /Maps are made. Light JV in two dimensions allows both.
  writer.spatialRequested = true;
  writer.mapsRequested = true;
  const ErrorClass status = writer.Initialize(settings);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  EXPECT_EQ(writer.NA(), 2);
  EXPECT_EQ(writer.NB(), 3);

  const ResultsFileReader file(writer.FileName());
  ASSERT_TRUE(file.Valid());
  std::size_t size = 0;
  EXPECT_EQ(file.TextAttribute("/", "kelvor-core version", &size), KELVOR_VERSION);
  EXPECT_EQ(size, std::string(KELVOR_VERSION).size() + 1) << "null-terminated text of its length plus one";
  EXPECT_EQ(file.IntAttribute("/", "dimensions"), 2);
  for (const char* group :
       {"/Scalars", "/Curves", "/Settings", "/Sweep/GroupA", "/Sweep/GroupB", "/Spatial", "/Maps"}) {
    EXPECT_TRUE(file.Exists(group)) << group;
  }
  EXPECT_FALSE(file.Exists("/FELA")) << "made by the first save";
  // NGroupA and NGroupB agree with the single Parameter_1 in each group, while NA and NB are the
  // numbers of values in that dataset.
  EXPECT_EQ(file.IntAttribute("/Sweep", "NGroups"), 2);
  EXPECT_EQ(file.IntAttribute("/Sweep", "NGroupA"), 1);
  EXPECT_EQ(file.IntAttribute("/Sweep", "NA"), 2);
  EXPECT_EQ(file.IntAttribute("/Sweep", "NGroupB"), 1);
  EXPECT_EQ(file.IntAttribute("/Sweep", "NB"), 3);
  EXPECT_EQ(file.Doubles("/Sweep/GroupA/Parameter_1"), (std::vector<double>{290.0, 300.0}));
  EXPECT_EQ(file.TextAttribute("/Sweep/GroupA/Parameter_1", "Name"), "Thermal.T");
  EXPECT_EQ(file.Doubles("/Sweep/GroupB/Parameter_1"), (std::vector<double>{0.01, 0.02, 0.03}));
  EXPECT_EQ(file.TextAttribute("/Sweep/GroupB/Parameter_1", "Name"), "Domain.Wz");

  EXPECT_EQ(file.IntAttribute("/Spatial", "NSkinFeature"), 2);
  EXPECT_EQ(file.IntAttribute("/Spatial", "NContactFeature"), 1);
  EXPECT_EQ(file.IntAttribute("/Spatial", "NMetalFeature"), 0);
  EXPECT_EQ(file.IntAttribute("/Spatial", "NPadFeature"), -1);
  EXPECT_EQ(file.TextAttribute("/Spatial", "SkinFeature0"), "emitter");
  EXPECT_EQ(file.TextAttribute("/Spatial", "SkinFeature1"), "bsf");
  EXPECT_EQ(file.TextAttribute("/Spatial", "ContactFeature0"), "finger");
  EXPECT_FALSE(file.HasAttribute("/Spatial", "PadFeature0"));

  // Point groups are numbered from one with the group-A index first, so the last one is
  // Sweep(2,3), although the scalar tables have group B as their first extent.
  for (int b = 1; b <= 3; ++b) {
    for (int a = 1; a <= 2; ++a) {
      const std::string point = "Sweep(" + std::to_string(a) + "," + std::to_string(b) + ")";
      SCOPED_TRACE(point);
      EXPECT_TRUE(file.Exists("/Curves/" + point));
      EXPECT_TRUE(file.Exists("/Maps/" + point));
      EXPECT_EQ(file.IntAttribute("/Spatial/" + point, "isMultiDomain"), 0);
      // All six sides get a group even in two dimensions; the groups stay empty until a save finds
      // features on a side.
      for (const char* side : {"Front", "Rear", "East", "West", "South", "North"}) {
        EXPECT_TRUE(file.Exists("/Spatial/" + point + "/BoundaryFeatures/" + side)) << side;
      }
    }
  }
}

// The two kinds of group follow different rules: /Sweep describes the sweep and exists for a
// single value too, while point groups are needed only when there is more than one point to keep
// apart.
TEST(PostProcessingInitializeTest, SweepGroupAndPointGroupsFollowTheSweep) {
  struct Case {
    bool sweep;
    int nA;
    bool hasSweepGroup;
    bool hasPointGroups;
    const char* why;
  };
  const Case cases[] = {
      {false, 1, false, false, "no sweep"},
      {true, 1, true, false, "a sweep of one value"},
      {true, 2, true, true, "a sweep of two values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ScratchDirectory scratch;
    SettingsClass settings;
    ConfigureSettings(settings, scratch.Path("cell.m"));
    // Zero values for group B give a sweep of one group, so no NB attribute may appear.
    if (c.sweep) ConfigureSweep(settings, c.nA, 0);
    PostProcessingClass writer;
    writer.spatialRequested = true;
    ASSERT_FALSE(writer.Initialize(settings).hasErrors);
    const ResultsFileReader file(writer.FileName());
    EXPECT_EQ(file.Exists("/Sweep"), c.hasSweepGroup);
    EXPECT_EQ(file.Exists("/Curves/Sweep(1,1)"), c.hasPointGroups);
    if (c.hasSweepGroup) {
      EXPECT_FALSE(file.HasAttribute("/Sweep", "NB")) << "one group";
    }
    // Without point groups the content of the only point lies directly in /Spatial, so the
    // attribute and the side groups move up one level.
    if (!c.hasPointGroups) {
      EXPECT_EQ(file.IntAttribute("/Spatial", "isMultiDomain"), 0);
      EXPECT_TRUE(file.Exists("/Spatial/BoundaryFeatures/North"));
    }
  }
}

TEST(PostProcessingInitializeTest, OutputSwitchesFollowTheSolutionTypeAndDimensions) {
  struct Case {
    std::int32_t solutionType;
    std::int32_t dimensions;
    bool spatialRequested;
    bool mapsRequested;
    bool spatial;
    bool maps;
    const char* why;
  };
  // A request is necessary but not sufficient: the solution type must allow the output, and maps
  // also need more than one dimension. Meshing only is the exception, where spatial output is on
  // without a request.
  const Case cases[] = {
      {SolverSettings::kLightJV, 2, true, true, true, true, "both wanted and allowed"},
      {SolverSettings::kDarkJV, 2, true, true, false, false, "the solution type writes neither"},
      {SolverSettings::kLightJV, 1, true, true, true, false, "no maps in one dimension"},
      {SolverSettings::kMeshingOnly, 1, false, false, true, false,
       "meshing only always writes spatial output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ScratchDirectory scratch;
    SettingsClass settings;
    ConfigureSettings(settings, scratch.Path("cell.m"), c.solutionType, c.dimensions);
    PostProcessingClass writer;
    writer.spatialRequested = c.spatialRequested;
    writer.mapsRequested = c.mapsRequested;
    ASSERT_FALSE(writer.Initialize(settings).hasErrors);
    EXPECT_EQ(writer.SaveSpatial(), c.spatial);
    EXPECT_EQ(writer.SaveMaps(), c.maps);
    // The record carries its own copies of the two flags, and they have to agree with the
    // writer's.
    EXPECT_EQ(writer.Record().saveSpatial, c.spatial);
    EXPECT_EQ(writer.Record().saveMaps, c.maps);
    const ResultsFileReader file(writer.FileName());
    EXPECT_EQ(file.Exists("/Spatial"), c.spatial);
    EXPECT_EQ(file.Exists("/Maps"), c.maps);
  }
}

// The standard tool reads the file: the dump of the skeleton lists the groups and the version.
TEST(PostProcessingInitializeTest, StandardToolDumpsTheFile) {
  // The tool is a test dependency (scripts/install-deps.sh --tests): missing, the test fails.
  ASSERT_EQ(std::system("command -v h5dump > /dev/null 2>&1"), 0) << "h5dump (hdf5-tools) is not installed";
  const ScratchDirectory scratch;
  SettingsClass settings;
  ConfigureSettings(settings, scratch.Path("cell.m"));
  // Two values in one group are the smallest sweep that makes point groups, so the dump has a
  // Sweep(2,1) to look for.
  ConfigureSweep(settings, 2, 0);
  PostProcessingClass writer;
  writer.versionText = "1.2.3";
  ASSERT_FALSE(writer.Initialize(settings).hasErrors);
  const std::string dump = scratch.Path("dump.txt");
  // The option -A prints the structure and the attributes without the data of the datasets. The
  // single quotes keep a path with blanks in one piece for the shell.
  ASSERT_EQ(std::system(("h5dump -A '" + writer.FileName() + "' > '" + dump + "'").c_str()), 0);
  std::ifstream in(dump);
  std::string text;
  // getline drops the line end, and it is added back because some of the expected texts span a
  // line break.
  for (std::string line; std::getline(in, line);) text += line + "\n";
  // The tool names each group by its own name, indented under its parent: "Scalars" is a
  // member of the root group.
  for (const char* expected : {"GROUP \"/\" {\n", "\n   GROUP \"Scalars\" {\n", "GROUP \"Sweep(2,1)\"",
                               "\"1.2.3\"", "ATTRIBUTE \"NGroups\""}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

}  // namespace
