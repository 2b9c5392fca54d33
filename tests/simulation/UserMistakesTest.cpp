// Settings that no device can have are the user's mistakes, and the program says so: the run ends
// with exit status 255 and an error that names the setting, its value and the rule it breaks,
// before anything is solved, instead of an internal error, a spline message or a solver that
// diverges. A setting that nothing reads is reported too, so that a typo never runs silently
// with the default.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/igzstream.h"
#include "settings/H5TestFiles.h"
#include "simulation/ChildProcess.h"

namespace {

// The scratch directory of the running test, emptied: CTest runs tests side by side.
std::string FreshDirectory() {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string dir = ::testing::TempDir() + "kelvor3_user_mistakes_" + test + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs a copy of the shipped example with the command-line settings, in a scratch directory of
// the running test's own.
ProcessRun RunExample(const std::string& example, const std::vector<std::string>& settings) {
  const std::string dir = FreshDirectory();
  std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/" + example + ".m", dir + "run.m");
  std::vector<std::string> arguments = {"settingsfile='run.m'"};
  arguments.insert(arguments.end(), settings.begin(), settings.end());
  return RunProgramIn(dir, arguments);
}

TEST(UserMistakes, EndTheRunWithAnErrorNamingTheSetting) {
  const std::string xy = "Optical.FrontIllumination.Spectrum.Type='XY'";
  const std::string spectrum = "Optical.FrontIllumination.Spectrum.";
  const std::string mesh = "Bulk.Mesh.";
  const std::vector<std::string> userMesh = {mesh + "Quality='user'", mesh + "inflation=1.2",
                                             mesh + "resolution=10"};
  const auto withMesh = [&userMesh](const std::string& dzmin, const std::string& dzmax) {
    std::vector<std::string> lines = userMesh;
    lines.push_back("Bulk.Mesh.dzmin=" + dzmin);
    lines.push_back("Bulk.Mesh.dzmax=" + dzmax);
    return lines;
  };
  struct Case {
    const char* why;
    const char* example;
    std::vector<std::string> settings;
    std::string error;  // the first error line, whole
  };
  const Case cases[] = {
      {"spectrum: NaN wavelength",
       "LightJV1D",
       {xy, spectrum + "X=[300 NaN 1200]", spectrum + "Y=[1 1 1]"},
       spectrum + "X value 2 (nan) is not a finite number"},
      {"spectrum: a wavelength of 0",
       "LightJV1D",
       {xy, spectrum + "X=[0 800 1200]", spectrum + "Y=[1 1 1]"},
       spectrum + "X value 1 (0) is not a wavelength: wavelengths (nm) must be finite and greater than zero"},
      {"spectrum: descending wavelengths",
       "LightJV1D",
       {xy, spectrum + "X=[1200 800 300]", spectrum + "Y=[1 1 1]"},
       spectrum + "X value 2 (800) does not exceed the wavelength before it: wavelengths must be strictly "
                  "ascending, "
                  "each given once"},
      {"spectrum: a repeated wavelength",
       "LightJV1D",
       {xy, spectrum + "X=[300 800 800 1200]", spectrum + "Y=[1 1 1 1]"},
       spectrum + "X value 3 (800) repeats value 2; the X values must be unique"},
      {"spectrum: a negative power",
       "LightJV1D",
       {xy, spectrum + "X=[300 800 1200]", spectrum + "Y=[1 -1 1]"},
       spectrum + "Y value 2 (-1) is not a spectral power: it must be finite and not negative"},
      {"spectrum: a single wavelength",
       "LightJV1D",
       {xy, spectrum + "X=[800]", spectrum + "Y=[1]"},
       spectrum + "X must hold at least two wavelengths (nm)"},
      {"monochromatic flux inf",
       "LightJV1D",
       {"Optical.FrontIllumination.Spectrum.Type='monochromatic'", spectrum + "MonoWavelength=800",
        spectrum + "MonoFlux=inf"},
       spectrum +
           "MonoFlux = inf is not a finite number; recommended value range 0.000000e+00 to 1.000000e+19"},
      {"mesh: dzmin 0", "LightJV1D", withMesh("0", "10"),
       "Bulk.Mesh.dzmin must be greater than zero (a mesh step in um)"},
      {"mesh: dzmin negative", "LightJV1D", withMesh("-1", "10"),
       "Bulk.Mesh.dzmin must be greater than zero (a mesh step in um)"},
      {"mesh: dzmax 0", "LightJV1D", withMesh("0.1", "0"),
       "Bulk.Mesh.dzmax must be greater than zero (a mesh step in um)"},
      {"mesh of a detailed skin: dzmin 0",
       "DetailedPn1D",
       {"SkinFeature(1).Detailed.Mesh.Quality='user'", "SkinFeature(1).Detailed.Mesh.dzmin=0",
        "SkinFeature(1).Detailed.Mesh.dzmax=1", "SkinFeature(1).Detailed.Mesh.inflation=1.2",
        "SkinFeature(1).Detailed.Mesh.resolution=10"},
       "SkinFeature(1).Detailed.Mesh.dzmin must be greater than zero (a mesh step in um)"},
      {"contact resistivity 0",
       "LightJV1D",
       {"ContactFeature(1).OhmicResistivity=0"},
       "ContactFeature(1).OhmicResistivity = 0 ohm cm2 is below 1e-09 ohm cm2, the least contact resistivity "
       "the "
       "contact model solves (give 1e-9 for an ideal contact)"},
      {"fixed lifetime 0",
       "LightJV1D",
       {"Bulk.Electrical.Recombination.FixedLifetime=0"},
       "Bulk.Electrical.Recombination.FixedLifetime must be greater than zero (a lifetime in us)"},
      {"J0 inf",
       "LightJV1D",
       {"SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0=inf"},
       "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0 = inf is not a finite number; recommended "
       "value "
       "range 0.000000e+00 to 1.000000e-09"},
      {"illumination scale inf",
       "LightJV1D",
       {"Optical.FrontIllumination.Scale=inf"},
       "Optical.FrontIllumination.Scale = inf is not a finite number; recommended value range 0.000000e+00 "
       "to "
       "1.000000e+03"},
      {"temperature inf",
       "LightJV1D",
       {"Thermal.T=inf"},
       "Thermal.T = inf is not a finite number; recommended value range 2.000000e+02 to 4.000000e+02"},
      {"temperature 1e6",
       "LightJV1D",
       {"Thermal.T=1e6"},
       "Thermal.T = 1e+06 K is above 600 K, the highest temperature the material models are used at"},
      {"uniform doping 1e30",
       "LightJV1D",
       {"Bulk.Electrical.BackgroundDoping.SettingType='NA-ND'", "Bulk.Electrical.BackgroundDoping.NA=1e30",
        "Bulk.Electrical.BackgroundDoping.ND=0"},
       "Bulk.Electrical.BackgroundDoping.NA = 1e+30 cm-3 is not a doping density: it must be at most 5e+22 "
       "cm-3 "
       "(the atom density of silicon)"},
      {"peak of a diffusion 1e30",
       "DetailedPn1D",
       {"SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Npeak=1e30"},
       "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Npeak = 1e+30 cm-3 is not a doping "
       "density: it "
       "must be at most 5e+22 cm-3 (the atom density of silicon)"},
      {"table of a diffusion 1e30",
       "DetailedPn1D",
       {"SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Type='XY'",
        "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.X=[0 0.2 0.4]",
        "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Y=[1e20 1e30 1e16]"},
       "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Y (value 2) = 1e+30 cm-3 is not a doping "
       "density: it must be at most 5e+22 cm-3 (the atom density of silicon)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ProcessRun run = RunExample(c.example, c.settings);
    EXPECT_EQ(run.exitStatus, 255) << run.out;
    EXPECT_EQ(FirstErrorLine(run.out), c.error) << run.out;
    EXPECT_EQ(run.out.find("internal"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The undoped thin wafer whose only recombination is the intrinsic one, with the constant
// mobilities given.
std::vector<std::string> UndopedWafer(const std::string& mobility) {
  const std::string skin = "SkinFeature(";
  std::vector<std::string> lines = {"Domain.Wz=110",
                                    "Bulk.Electrical.BackgroundDoping.SettingType='NA-ND'",
                                    "Bulk.Electrical.BackgroundDoping.NA=0",
                                    "Bulk.Electrical.BackgroundDoping.ND=0",
                                    "Bulk.Electrical.Recombination.Type='intrinsic'",
                                    "Material.Si.MobilityModel='user-const'",
                                    "Material.Si.ElectronMobility=" + mobility,
                                    "Material.Si.HoleMobility=" + mobility};
  for (const char* feature : {"1", "2"}) {
    for (const char* side : {"Contacted", "NonContacted"})
      lines.push_back(skin + feature + ").Lumped.Electrical." + side + "Recombination.ModelType='off'");
  }
  return lines;
}

// Mistakes in the settings file itself, in the data files it names and in values that no
// model can compute with end the run with an error that names the file or the setting, never
// an internal or a spline message, a raw control byte on the console or a plausible result.
TEST(UserMistakes, InputMistakesNameTheFileOrTheSetting) {
  const std::string text = "SkinFeature(1).Lumped.Optical.Text.";
  const std::string useTextFile = text + "Type='file'";
  const std::string mobilityRule =
      " cm2/Vs is not a carrier mobility the model solves: it must be greater than 0 "
      "and at most 10000 cm2/Vs";
  const std::string facetRule =
      " degrees is not a facet angle: the tilt of a texture's facets against the cell's plane lies from 0 to "
      "90 degrees";
  const std::string notPlainText = " is not plain text (UTF-16?): save it as plain text (ASCII or UTF-8)";
  struct Case {
    const char* why;
    // Writes what the run needs into the directory and returns the command line.
    std::function<std::vector<std::string>(const std::string& dir)> prepare;
    std::string error;  // the first error line, whole
  };
  // The copy of a shipped example as run.m, with further command-line settings.
  const auto example = [](const std::string& name, const std::vector<std::string>& settings) {
    return [name, settings](const std::string& dir) {
      std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/" + name + ".m", dir + "run.m");
      std::vector<std::string> arguments = {"settingsfile='run.m'"};
      arguments.insert(arguments.end(), settings.begin(), settings.end());
      return arguments;
    };
  };
  // LightJV1D whose front skin takes its transmission from the HDF5 table written here.
  const auto textTable = [example, useTextFile, text](const std::vector<double>& y) {
    return [example, useTextFile, text, y](const std::string& dir) {
      WriteTestVector(dir + "T.h5", "/Text/X", {280.0, 1450.0});
      WriteTestVector(dir + "T.h5", "/Text/Y", y);
      return example("LightJV1D", {useTextFile, text + "File='T.h5'", text + "DataGroup='/Text'"})(dir);
    };
  };
  // LightJV1D with these lines before its own.
  const auto editedFile = [](const std::string& firstLines) {
    return [firstLines](const std::string& dir) {
      std::ifstream in(KELVOR_SOURCE_DIR "/examples/LightJV1D.m", std::ios::binary);
      std::ostringstream body;
      body << in.rdbuf();
      WriteBytes(dir + "run.m", firstLines + body.str());
      return std::vector<std::string>{"settingsfile='run.m'"};
    };
  };
  // A settings file study.m in UTF-16 (little endian) that begins with `mark`.
  const auto utf16File = [](const std::string& mark, const std::string& lineEnd) {
    return [mark, lineEnd](const std::string& dir) {
      std::string utf16 = mark;
      for (const char c : "Syntax = 'generic';" + lineEnd + "Domain.Wz = 180;" + lineEnd)
        utf16 += std::string{c, '\0'};
      WriteBytes(dir + "study.m", utf16);
      return std::vector<std::string>{"settingsfile='study.m'"};
    };
  };
  const auto withMobility = [example](const std::string& value) {
    return example("LightJV1D", {"Material.Si.MobilityModel='user-const'",
                                 "Material.Si.ElectronMobility=1000", "Material.Si.HoleMobility=" + value});
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"transmission table above 1", textTable({1.5, 0.96}),
       "input file 'T.h5' of " + text +
           "File: Y value 1 (1.5) is not a transmission: it must lie from 0 to 1"},
      {"transmission table with NaN", textTable({nan, 0.96}),
       "input file 'T.h5' of " + text + "File: Y value 1 (nan) is not a finite number"},
      {"transmission table with inf", textTable({0.9, inf}),
       "input file 'T.h5' of " + text + "File: Y value 2 (inf) is not a finite number"},
      {"text table with NaN",
       [example, useTextFile, text](const std::string& dir) {
         WriteBytes(dir + "T.txt", "lambda T\n280 0.9\nnan 0.96\n");
         return example("LightJV1D", {useTextFile, text + "File='T.txt'"})(dir);
       },
       "input file 'T.txt' of " + text + "File: X value 2 (nan) is not a finite number"},
      {"text table with a repeated wavelength",
       [example, useTextFile, text](const std::string& dir) {
         WriteBytes(dir + "T.txt", "280 0.9\n800 0.95\n280 0.96\n");
         return example("LightJV1D", {useTextFile, text + "File='T.txt'"})(dir);
       },
       "input file 'T.txt' of " + text +
           "File: X value 3 (280) repeats value 1; the X values must be unique"},
      {"transmission over a repeated wavelength",
       example("LightJV1D", {text + "Type='XY'", text + "X=[400 800 400]", text + "Y=[0.9 0.95 0.96]"}),
       text + "X value 3 (400) repeats value 1; the X values must be unique"},
      {"doping profile over a repeated depth",
       example("DetailedPn1D",
               {"SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Type='XY'",
                "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.X=[0 0.2 0.2]",
                "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Y=[1e20 1e18 1e16]"}),
       "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.X value 3 (0.2) repeats value 2; the X "
       "values "
       "must be unique"},
      {"path-length enhancement at wavelengths beyond the n&k table",
       example("LightJV1D",
               {"Optical.TextZ.FrontZ.Type='global-user'", "Optical.TextZ.FrontZ.Global.Type='XY'",
                "Optical.TextZ.FrontZ.Global.X=[300 800 1200 1400 2000 3000]",
                "Optical.TextZ.FrontZ.Global.Y=[1 2 10 20 30 40]"}),
       "the Z values 5 and 6 of Optical.TextZ.FrontZ.Global fall on one absorption coefficient of the bulk "
       "(wavelengths where it hardly absorbs, beyond its n&k table?): give each point its own absorption"},
      {"transmission constant above 1", example("LightJV1D", {text + "Const=1.5"}),
       text + "Const = 1.5 is not a transmission: it must lie from 0 to 1"},
      {"facet angle of 120 degrees", example("LightJV1D", {"SkinFeature(1).Lumped.Optical.FacetAngle=120"}),
       "SkinFeature(1).Lumped.Optical.FacetAngle = 120" + facetRule},
      {"rear contact and its skin outside the cell",
       example("LocalRearContact2D",
               {"ContactFeature(2).Geometry.PositionX=900", "SkinFeature(3).Geometry.PositionX=900"}),
       "SkinFeature(3).Geometry.PositionX places the feature outside the device: along X its shape covers "
       "870 "
       "to 930 um (PositionX, SizeX), the device 0 to 500 um (Domain.Wx)"},
      {"rear contact alone outside the cell",
       example("LocalRearContact2D", {"ContactFeature(2).Geometry.PositionX=900"}),
       "ContactFeature(2).Geometry.PositionX places the feature outside the device: along X its shape covers "
       "870 to 930 um (PositionX, SizeX), the device 0 to 500 um (Domain.Wx)"},
      {"a contact just outside the cell's west edge",
       example("LocalRearContact2D", {"ContactFeature(2).Geometry.PositionX=-30"}),
       "ContactFeature(2).Geometry.PositionX places the feature outside the device: along X its shape covers "
       "-60 to 0 um (PositionX, SizeX), the device 0 to 500 um (Domain.Wx)"},
      {"a point contact beyond the cell along Y",
       example("PointContacts3D", {"ContactFeature(2).Geometry.PositionY=400"}),
       "ContactFeature(2).Geometry.PositionY places the feature outside the device: along Y its shape covers "
       "370 to 430 um (PositionY, SizeY), the device 0 to 200 um (Domain.Wy)"},
      {"hole mobility -inf", withMobility("-inf"), "Material.Si.HoleMobility = -inf" + mobilityRule},
      {"hole mobility inf", withMobility("inf"), "Material.Si.HoleMobility = inf" + mobilityRule},
      {"hole mobility NaN", withMobility("nan"), "Material.Si.HoleMobility = nan" + mobilityRule},
      {"hole mobility -1", withMobility("-1"), "Material.Si.HoleMobility = -1" + mobilityRule},
      {"hole mobility 0", withMobility("0"), "Material.Si.HoleMobility = 0" + mobilityRule},
      {"mobilities of 1e5 in an undoped wafer", example("LightJV1D", UndopedWafer("1e5")),
       "Material.Si.ElectronMobility = 100000" + mobilityRule},
      {"a plain number setting NaN", example("LightJV1D", {"Solver.MinPotentialGuess=nan"}),
       "Solver.MinPotentialGuess = nan is not a finite number"},
      {"a material number inf", example("LightJV1D", {"Material.Si.BoronLimit=inf"}),
       "Material.Si.BoronLimit = inf is not a finite number"},
      {"ray-tracer export with a repeated absorption coefficient",
       [example](const std::string& dir) {
         igzstream in(KELVOR_SOURCE_DIR "/examples/RaylumeTextZ1D.json.gz");
         nlohmann::json document = nlohmann::json::parse(in);
         nlohmann::json& alpha = document["data"][0]["front"]["alpha"];
         alpha[1] = alpha[0];
         WriteBytes(dir + "export.json", document.dump());
         return example("RaylumeTextZ1D", {"Optical.Raylume.File='export.json'"})(dir);
       },
       "trouble reading Raylume file 'export.json': member 'data[0].front.alpha' holds the value {a} more "
       "than "
       "once: each value must be given once"},
      {"a NUL byte inside a value", editedFile(std::string("Domain.Wz = 1") + '\0' + "80;\n"),
       "line 1 of settings file run.m holds the control character 0x00 (NUL) at column 14, which has no "
       "place in "
       "a settings line (plain text only)"},
      {"an escape byte on line 3", editedFile("% a study\n\nThermal.T = 300;\x1b[0m\n"),
       "line 3 of settings file run.m holds the control character 0x1b at column 17, which has no place in a "
       "settings line (plain text only)"},
      {"a settings file in UTF-16", utf16File("\xff\xfe", "\r\n"), "settings file study.m" + notPlainText},
      {"a settings file in UTF-16 without its mark", utf16File("", "\n"),
       "settings file study.m" + notPlainText},
      {"a settings file that does not exist",
       [](const std::string&) { return std::vector<std::string>{"settingsfile='nonexist.m'"}; },
       "unable to read settings file nonexist.m, likely wrong file / pathname"},
      {"no arguments", [](const std::string&) { return std::vector<std::string>{}; },
       "no settings file given: a run is started as kelvor3 \"settingsfile='study.m'\" [Key=value ...]"},
      {"asking for help", [](const std::string&) { return std::vector<std::string>{"--help"}; },
       "no settings file given: a run is started as kelvor3 \"settingsfile='study.m'\" [Key=value ...]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string dir = FreshDirectory();
    const ProcessRun run = RunProgramIn(dir, c.prepare(dir));
    std::string expected = c.error;
    const std::size_t value = expected.find("{a}");
    if (value != std::string::npos) {
      igzstream in(KELVOR_SOURCE_DIR "/examples/RaylumeTextZ1D.json.gz");
      char shown[32];
      std::snprintf(shown, sizeof shown, "%g",
                    nlohmann::json::parse(in)["data"][0]["front"]["alpha"][0].get<double>());
      expected.replace(value, 3, shown);
    }
    EXPECT_EQ(run.exitStatus, 255) << run.out;
    EXPECT_EQ(FirstErrorLine(run.out), expected) << run.out;
    EXPECT_EQ(run.out.find("internal"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("spline"), std::string::npos) << run.out;
    // Nothing raw reaches the console.
    for (const char byte : run.out) EXPECT_TRUE(byte == '\n' || byte >= ' ') << static_cast<int>(byte);
    EXPECT_EQ(run.err, "");
  }
}

// The undoped wafer solves at the largest constant mobility accepted; its open-circuit voltage
// stays below the band-gap voltage and the intrinsic limit of silicon (about 0.76 V at 110 um).
TEST(UserMistakes, TheLargestConstantMobilitySolves) {
  const std::string dir = FreshDirectory();
  std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/LightJV1D.m", dir + "run.m");
  std::vector<std::string> arguments = {"settingsfile='run.m'"};
  for (const std::string& line : UndopedWafer("1e4")) arguments.push_back(line);
  const ProcessRun run = RunProgramIn(dir, arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.out;
  const std::size_t at = run.out.find("Voc = ");
  ASSERT_NE(at, std::string::npos) << run.out;
  const double voc = std::stod(run.out.substr(at + 6));
  EXPECT_GT(voc, 0.7) << run.out;
  EXPECT_LT(voc, 0.8) << run.out;
}

// A resolution of 1e10 lies in its stated range and meshes: the smallest step bounds the cells.
TEST(UserMistakes, TheLargestMeshResolutionMeshes) {
  const ProcessRun run = RunExample(
      "LightJV1D", {"Solver.SolutionType='meshing only'", "Bulk.Mesh.Quality='user'", "Bulk.Mesh.dzmin=0.1",
                    "Bulk.Mesh.dzmax=10", "Bulk.Mesh.inflation=1.2", "Bulk.Mesh.resolution=1e10"});
  EXPECT_EQ(run.exitStatus, 0) << run.out;
  EXPECT_NE(run.out.find("meshing domain finished, mesh size = "), std::string::npos) << run.out;
}

// A misspelled key is named once, after the first point's meshing and before the solution, and
// the run goes on; a key given on the command line counts like one of the file. The sweep
// definition of a run whose sweep is off is not reported.
TEST(UserMistakes, ASettingNothingReadsIsReported) {
  const std::string unread =
      " was never read and has no effect (misspelled, or not used by the chosen models?)";
  const ProcessRun run = RunExample(
      "BulkDarkJV1D", {"Thermal.t=350", "Sweep.NGroups=1", "Solver.Sweep.Enable=0",
                       "Sweep.GroupA(1).Parameter='Thermal.T'", "Sweep.GroupA(1).Values=[300 310]"});
  EXPECT_EQ(run.exitStatus, 0) << run.out;
  const std::string warning = "Warning: setting Thermal.t" + unread + "\n";
  const std::size_t at = run.out.find(warning);
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(warning, at + 1), std::string::npos) << run.out;
  EXPECT_LT(run.out.find("meshing domain finished"), at) << run.out;
  EXPECT_LT(at, run.out.find("simulating")) << run.out;
  std::size_t reported = 0;
  for (std::size_t k = run.out.find(unread); k != std::string::npos; k = run.out.find(unread, k + 1))
    ++reported;
  EXPECT_EQ(reported, 1u) << run.out;
}

}  // namespace
