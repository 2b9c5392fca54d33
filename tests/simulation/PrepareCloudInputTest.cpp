// The preparation mode: the size and cost figures of a study, the cloud input file that a
// two-point sweep of the shipped example gives (its attributes and the input data copied into
// it, which a run with that file as H5inputfile reads back), and the refusals that keep an
// HDF5 input file from being emptied.

#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "output/PostProcessingClass.h"
#include "output/ResultsFileReader.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/ChildProcess.h"
#include "simulation/DomainClass.h"
#include "simulation/PrepareCloudInput.h"
#include "simulation/RunContext.h"
#include "simulation/SweepFixture.h"

namespace {

TEST(CloudInputFigures, CostFactorsAndSizeFigures) {
  using S = SolverSettings;
  struct Case {
    const char* why;
    CloudInputStudy study;
    double x;
    std::int32_t nMesh;
    std::int32_t nMeshCumulative;
  };
  const Case cases[] = {
      // 10000 x 1.9 + 30000 x 4 for both figures.
      {"the worked example: 3-D, one point, 4 cores",
       {{10000}, 1, 4, S::kSemiconductorDevice, 3},
       1.9,
       139000,
       139000},
      // g = 500 + 400, the two largest points that run side by side.
      {"five points on two cores",
       {{100, 400, 300, 200, 500}, 5, 2, S::kSemiconductorDevice, 2},
       1.54,
       1386 + 60000,
       2310 + 60000},
      {"8 cores without a sweep",
       {{1000}, 1, 8, S::kSemiconductorDevice, 2},
       2.38,
       2380 + 240000,
       2380 + 240000},
      {"two points on two cores",
       {{1000, 3000}, 2, 2, S::kSemiconductorDevice, 3},
       1.54,
       6160 + 60000,
       6160 + 60000},
      {"ohmic, whatever its dimensions",
       {{1000}, 1, 1, S::kOhmicDevice, 1},
       0.4666666666666666,
       466 + 30000,
       466 + 30000},
      {"one-dimensional", {{16, 20}, 2, 1, S::kSemiconductorDevice, 1}, 20.0, 400 + 30000, 720 + 30000},
      {"spatial output of a 1-D sweep adds 10 x the cumulative size",
       {{16, 20}, 2, 1, S::kSemiconductorDevice, 1, true},
       20.0,
       400 + 30000 + 360,
       720 + 30000},
      {"spatial output of a 3-D sweep adds a tenth of it",
       {{1000, 500}, 2, 1, S::kSemiconductorDevice, 3, true},
       1.54,
       1540 + 30000 + 150,
       2310 + 30000},
      {"multiscale skins on one point, per core",
       {{1000}, 1, 2, S::kSemiconductorDevice, 3, false, true, 3},
       1.66,
       1660 + 60000 + 1200,
       1660 + 60000},
      {"multiscale skins in a sweep",
       {{1000, 1000}, 2, 1, S::kSemiconductorDevice, 3, false, true, 3},
       1.54,
       1540 + 30000 + 600,
       3080 + 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_DOUBLE_EQ(CloudInputCostFactor(c.study), c.x);
    CloudInputFigures figures;
    const ErrorClass status = ComputeCloudInputFigures(c.study, figures);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    EXPECT_EQ(figures.nMesh, c.nMesh);
    EXPECT_EQ(figures.nMeshCumulative, c.nMeshCumulative);
    EXPECT_EQ(figures.nSweep, c.study.sweepPoints);
  }
}

TEST(CloudInputFigures, RefusedStudies) {
  using S = SolverSettings;
  struct Case {
    const char* why;
    CloudInputStudy study;
    // Not a std::string: GCC 12 at -O3 then warns that the study's vector may be used
    // uninitialised on the table's clean-up path.
    const char* error;
  };
  const std::vector<std::int32_t> beyond32Bits(3, std::numeric_limits<std::int32_t>::max());
  const Case cases[] = {
      {"three cores for two points",
       {{10, 10}, 2, 3, S::kSemiconductorDevice, 3},
       "one can not use more parallel cores than sweep-points if a sweep is enabled"},
      {"figures beyond 32 bits",
       {beyond32Bits, 3, 1, S::kSemiconductorDevice, 1},
       "the size figures of the study (Nmesh = 42949702940, NmeshCumulative = 128849048820) exceed the range "
       "of "
       "the 32-bit attributes of the cloud input file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CloudInputFigures figures;
    const ErrorClass status = ComputeCloudInputFigures(c.study, figures);
    ASSERT_TRUE(status.hasErrors);
    EXPECT_EQ(status.errors.front(), c.error);
    EXPECT_EQ(figures.nSweep, 0) << "nothing set";
  }
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The shipped example with a lifetime image of its bulk, swept over two wafer thicknesses, in a
// scratch directory of its own; the preparation runs on it as the entry function runs it.
class PrepareCloudInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<double> image(2 * 3);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = 100.0 + static_cast<double>(i);
    ASSERT_NO_FATAL_FAILURE(WriteTestDataset(scratch.Path("tau.h5"), "/Lifetime", {2, 3}, image));
    std::filesystem::create_directories(scratch.Path("data"));
    std::ofstream(scratch.Path("data/d.txt"), std::ios::binary) << "1 10\n2 20\n";
  }
  std::string WriteStudy(const std::vector<std::string>& extra) {
    const std::string path = scratch.Path("study.m");
    std::ofstream file(path, std::ios::binary);
    file << ExampleSettingsText() << '\n';
    for (const std::string& line : kStudyLines) file << line << '\n';
    for (const std::string& line : extra) file << line << '\n';
    return path;
  }
  // Runs the preparation with the settings file and the further command-line assignments.
  ErrorClass Prepare(SettingsClass& settings, const std::vector<std::string>& extra,
                     const std::vector<std::string>& arguments, std::string* console = nullptr) {
    const std::string settingsFile = WriteStudy(extra);
    std::vector<std::string> args = {"kelvor3", "settingsfile='" + settingsFile + "'"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());
    settings.processIndex = 0;
    settings.processCount = 1;
    ErrorClass status = settings.ReadCommandLine(argc, argv.data());
    if (status.hasErrors) return status;
    context.cloudPreparation = true;  // as the program entry sets it
    ::testing::internal::CaptureStdout();
    status.Merge(PrepareCloudInput(context, argc, argv.data(), settings));
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (console != nullptr) *console = out;
    return status;
  }
  // The mesh size of every sweep point of the study, meshed here point by point.
  std::vector<std::int32_t> ReferenceMeshSizes() {
    SettingsClass reference;
    reference.cloudPreparation = true;
    reference.h5InputFile = "Reference.h5";
    const std::string assignment = "settingsfile='" + scratch.Path("study.m") + "'";
    const char* argv[] = {"kelvor3", assignment.c_str()};
    EXPECT_FALSE(reference.ReadCommandLine(2, argv).hasErrors);
    const ErrorClass read = reference.ReadSettings(2, argv);
    EXPECT_FALSE(read.hasErrors) << (read.hasErrors ? read.errors.front() : "");
    std::vector<std::int32_t> sizes;
    DomainClass& domain = GlobalDomain();
    domain.progress = false;
    for (int iA = 0; iA < reference.sweepValueCount[0]; ++iA) {
      EXPECT_FALSE(reference.SetSweepPoint(iA, 0).hasErrors);
      const ErrorClass meshed = domain.MeshDomain(reference);
      EXPECT_FALSE(meshed.hasErrors) << (meshed.hasErrors ? meshed.errors.front() : "");
      sizes.push_back(domain.meshSize);
      domain.Destroy();
    }
    return sizes;
  }
  std::string CloudFile() const { return scratch.Path("CloudInput.h5"); }

  const std::vector<std::string> kStudyLines = {
      "Bulk.Electrical.Recombination.Type = 'lifetime-file';",
      "Bulk.Electrical.Recombination.LifetimeFile.Filename = 'tau.h5';",
      "Bulk.Electrical.Recombination.LifetimeFile.PixelSize = 10;",
      // A profile data file in a subdirectory: archived under its name without "/".
      "Study.Profile.Type = 'file';",
      "Study.Profile.File = 'data/d.txt';",
      "Solver.Sweep.Enable = 1;",
      "Sweep.NGroups = 1;",
      "Sweep.GroupA(1).Parameter = 'Domain.Wz';",
      "Sweep.GroupA(1).Values = [100 180];",
  };
  ScratchDirectory scratch;
  RunContext context;
};

TEST_F(PrepareCloudInputTest, TwoPointSweepWritesTheFiguresAndTheInputs) {
  std::string console;
  SettingsClass settings;
  const ErrorClass status = Prepare(settings, {}, {}, &console);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  const std::vector<std::int32_t> sizes = ReferenceMeshSizes();
  ASSERT_EQ(sizes.size(), 2u);
  const std::int32_t largest = std::max(sizes[0], sizes[1]);
  ASSERT_GT(largest, 0);
  EXPECT_NE(console.find("preparing cloud input file ...\n"), std::string::npos) << console;
  EXPECT_NE(console.find("(maximum) mesh size: " + std::to_string(largest) + "\n"), std::string::npos)
      << console;
  EXPECT_EQ(console.find("meshing domain"), std::string::npos) << "no progress lines";

  const ResultsFileReader file(CloudFile());
  ASSERT_TRUE(file.Valid());
  // A one-dimensional device on one core: x = 20, g = the largest point.
  EXPECT_EQ(file.IntAttribute("/", "Nmesh"), 20 * largest + 30000);
  EXPECT_EQ(file.IntAttribute("/", "NmeshCumulative"), 20 * (sizes[0] + sizes[1]) + 30000);
  EXPECT_EQ(file.IntAttribute("/", "Nsweep"), 2);
  EXPECT_EQ(file.TextAttribute("/", "settingsfile"), scratch.Path("study.m"));
  EXPECT_EQ(file.TextAttribute("/", "SolutionType"), "dark JV-curve");
  // The study's input data: the lifetime image as it stands in its own file.
  EXPECT_EQ(file.Doubles("/Lifetime"), (std::vector<double>{100, 101, 102, 103, 104, 105}));
  EXPECT_EQ(file.Extents("/Lifetime"), (std::vector<hsize_t>{2, 3}));
  EXPECT_EQ(file.Doubles("/datad.txt/X"), (std::vector<double>{1, 2}));
  EXPECT_EQ(file.Doubles("/datad.txt/Y"), (std::vector<double>{10, 20}));
}

// The input-file path: a later run that names the prepared file as H5inputfile loads the same
// input data as the run from the individual files. (That both runs then give the same results
// needs the electrical solve.)
TEST_F(PrepareCloudInputTest, PreparedFileServesAsTheHdf5InputFile) {
  SettingsClass settings;
  const ErrorClass prepared = Prepare(settings, {}, {});
  ASSERT_FALSE(prepared.hasErrors) << prepared.errors.front();
  // The individual file goes away: only the prepared file can supply the image now.
  const std::vector<double> fromFile(settings.lifetimeImages.Data(),
                                     settings.lifetimeImages.Data() + settings.lifetimeImages.Size());
  std::filesystem::remove(scratch.Path("tau.h5"));
  std::filesystem::remove_all(scratch.Path("data"));

  SettingsClass run;
  const std::string assignment = "settingsfile='" + scratch.Path("study.m") + "'";
  const std::string input = "H5inputfile='" + CloudFile() + "'";
  const char* argv[] = {"kelvor3", assignment.c_str(), input.c_str()};
  ASSERT_FALSE(run.ReadCommandLine(3, argv).hasErrors);
  const ErrorClass read = run.ReadSettings(3, argv);
  ASSERT_FALSE(read.hasErrors) << read.errors.front();
  EXPECT_TRUE(run.h5InputMode);
  EXPECT_TRUE(run.lifetimeLoaded);
  EXPECT_EQ(run.lifetimeColumnCount, 3);
  EXPECT_EQ(run.lifetimeRowCount, 2);
  EXPECT_EQ(run.lifetimeImageCount, 1);
  const std::vector<double> fromArchive(run.lifetimeImages.Data(),
                                        run.lifetimeImages.Data() + run.lifetimeImages.Size());
  EXPECT_EQ(fromArchive, fromFile);
  EXPECT_EQ(fromArchive, (std::vector<double>{100, 101, 102, 103, 104, 105}));
  EXPECT_EQ(run.dataFiles, settings.dataFiles);
  EXPECT_EQ(run.dataFiles["Study.Profile"].second, (std::vector<double>{10, 20}));

  // The results file of such a run names the study that the input file was prepared from.
  PostProcessingClass writer;
  const ErrorClass initialized = writer.Initialize(run);
  ASSERT_FALSE(initialized.hasErrors) << initialized.errors.front();
  const ResultsFileReader results(writer.FileName());
  EXPECT_EQ(results.TextAttribute("/", "settingsfile"), scratch.Path("study.m"));
}

TEST_F(PrepareCloudInputTest, RefusedPreparations) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::string error;
  };
  const Case cases[] = {
      {"three cores for two points",
       {"CPUs = 3;"},
       "one can not use more parallel cores than sweep-points if a sweep is enabled"},
      {"a core count out of range", {"CPUs = 2000;"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The file of an earlier preparation.
    std::ofstream(CloudFile(), std::ios::binary) << "earlier preparation";
    SettingsClass settings;
    const ErrorClass status = Prepare(settings, c.lines, {});
    ASSERT_TRUE(status.hasErrors);
    if (!c.error.empty()) {
      EXPECT_EQ(status.errors.front(), c.error);
    } else {
      EXPECT_NE(status.errors.front().find("CPUs"), std::string::npos) << status.errors.front();
    }
    // The settings store had written the inputs, but a preparation without its figures is no
    // cloud input file: nothing of it is left, and the earlier file stays as it was.
    EXPECT_EQ(ReadWhole(CloudFile()), "earlier preparation");
    EXPECT_FALSE(std::filesystem::exists(CloudFile() + ".part"));
    std::filesystem::remove(CloudFile());
  }
}

// An HDF5 input file named on the command line is the file the inputs would be read from;
// preparing would empty it.
TEST_F(PrepareCloudInputTest, NeverEmptiesTheHdf5InputFile) {
  for (const std::string& name : {std::string("CloudInput.h5"), std::string("earlier.h5")}) {
    SCOPED_TRACE(name);
    const std::string input = scratch.Path(name);
    ASSERT_NO_FATAL_FAILURE(WriteTestDataset(input, "/Lifetime", {1, 2}, {7.0, 8.0}));
    const std::string before = ReadWhole(input);
    SettingsClass settings;
    const ErrorClass status = Prepare(settings, {}, {"H5inputfile='" + input + "'"});
    ASSERT_TRUE(status.hasErrors);
    EXPECT_EQ(status.errors.front(),
              "PrepareCloudInput can not be used together with H5inputfile: the preparation writes "
              "CloudInput.h5 and would replace the HDF5 input file '" +
                  input + "' that the inputs are read from");
    EXPECT_EQ(ReadWhole(input), before) << "the input file is untouched";
    std::filesystem::remove(input);
  }
}

// The settings store itself refuses to create the cloud input file over the HDF5 input file.
TEST_F(PrepareCloudInputTest, SettingsStoreKeepsTheHdf5InputFile) {
  const std::string input = scratch.Path("earlier.h5");
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(input, "/Lifetime", {1, 2}, {7.0, 8.0}));
  const std::string before = ReadWhole(input);
  const std::string settingsFile = WriteStudy({});
  const std::string assignment = "settingsfile='" + settingsFile + "'";
  const std::string named = "H5inputfile='" + input + "'";
  const char* argv[] = {"kelvor3", assignment.c_str(), named.c_str()};
  SettingsClass s;
  ASSERT_FALSE(s.ReadCommandLine(3, argv).hasErrors);
  s.cloudPreparation = true;
  const ErrorClass status = s.ReadSettings(3, argv);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(
      status.errors.front(),
      "the cloud input file can not be prepared in the HDF5-input mode: it would replace the HDF5 input "
      "file '" +
          input + "' that the inputs are read from");
  EXPECT_EQ(ReadWhole(input), before);
}

}  // namespace

namespace {

// The preparation simulates nothing, so the results file of an earlier run of the same study
// keeps its contents.
TEST_F(PrepareCloudInputTest, KeepsTheResultsOfAnEarlierRun) {
  const std::string resultsFile = PostProcessingClass::ResultsFileName(scratch.Path("study.m"), "");
  {
    std::ofstream earlier(resultsFile, std::ios::binary);
    earlier << "results of an earlier run";
  }
  SettingsClass settings;
  const ErrorClass status = Prepare(settings, {}, {});
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  std::ifstream kept(resultsFile, std::ios::binary);
  std::stringstream text;
  text << kept.rdbuf();
  EXPECT_EQ(text.str(), "results of an earlier run");
}

}  // namespace

namespace {

herr_t CollectName(hid_t, const char* name, const H5L_info_t*, void* data) {
  static_cast<std::vector<std::string>*>(data)->push_back(name);
  return 0;
}

// The names of the datasets in `group` of a results file.
std::vector<std::string> DatasetNames(const ResultsFileReader& file, const std::string& group) {
  std::vector<std::string> names;
  EXPECT_GE(H5Literate_by_name(file.Get(), group.c_str(), H5_INDEX_NAME, H5_ITER_INC, nullptr, CollectName,
                               &names, H5P_DEFAULT),
            0)
      << group;
  return names;
}

// A run that names the prepared file as H5inputfile, with the individual input files gone,
// gives the results of the run from the individual files: every scalar, every balance entry and
// the curves of both sweep points.
TEST_F(PrepareCloudInputTest, RunFromThePreparedFileGivesTheSameResults) {
  SettingsClass settings;
  const ErrorClass prepared = Prepare(settings, {}, {});
  ASSERT_FALSE(prepared.hasErrors) << prepared.errors.front();
  const std::string resultsFile = PostProcessingClass::ResultsFileName(scratch.Path("study.m"), "");

  const ProcessRun fromFiles = RunProgramIn(scratch.Dir(), {"settingsfile='study.m'"});
  ASSERT_EQ(fromFiles.exitStatus, 0) << fromFiles.out << fromFiles.err;
  const std::string reference = scratch.Path("reference_results.h5");
  std::filesystem::rename(resultsFile, reference);
  std::filesystem::remove(scratch.Path("tau.h5"));
  std::filesystem::remove_all(scratch.Path("data"));
  const ProcessRun fromArchive =
      RunProgramIn(scratch.Dir(), {"settingsfile='study.m'", "H5inputfile='" + CloudFile() + "'"});
  ASSERT_EQ(fromArchive.exitStatus, 0) << fromArchive.out << fromArchive.err;

  const ResultsFileReader expected(reference);
  const ResultsFileReader actual(resultsFile);
  ASSERT_TRUE(expected.Valid());
  ASSERT_TRUE(actual.Valid());
  std::size_t compared = 0;
  for (const std::string group : {"/Scalars", "/FELA", "/CLA"}) {
    const std::vector<std::string> names = DatasetNames(expected, group);
    EXPECT_EQ(DatasetNames(actual, group), names) << group;
    for (const std::string& name : names) {
      const std::string path = group + "/" + name;
      EXPECT_EQ(actual.Doubles(path), expected.Doubles(path)) << path;
      ++compared;
    }
  }
  // The dark JV curves of both points.
  const std::vector<std::string> points = DatasetNames(expected, "/Curves");
  EXPECT_EQ(points.size(), 2u);
  for (const std::string& point : points) {
    const std::string group = "/Curves/" + point;
    const std::vector<std::string> names = DatasetNames(expected, group);
    EXPECT_EQ(DatasetNames(actual, group), names) << group;
    for (const std::string& name : names) {
      const std::string path = group + "/" + name;
      EXPECT_EQ(actual.Doubles(path), expected.Doubles(path)) << path;
      ++compared;
    }
  }
  EXPECT_GT(compared, 10u);
}

}  // namespace
