// Settings that no device can have are the user's mistakes, and the program says so: the run ends
// with exit status 255 and an error that names the setting, its value and the rule it breaks,
// before anything is solved, instead of an internal error, a spline message or a solver that
// diverges. A setting that nothing reads is reported too, so that a typo never runs silently
// with the default.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "simulation/ChildProcess.h"

namespace {

// Runs a copy of the shipped example with the command-line settings, in a scratch directory of
// the running test's own, since CTest runs tests side by side.
ProcessRun RunExample(const std::string& example, const std::vector<std::string>& settings) {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string dir = ::testing::TempDir() + "kelvor3_user_mistakes_" + test + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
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
       spectrum +
           "X value 2 (nan) is not a wavelength: wavelengths (nm) must be finite and greater than zero"},
      {"spectrum: descending wavelengths",
       "LightJV1D",
       {xy, spectrum + "X=[1200 800 300]", spectrum + "Y=[1 1 1]"},
       spectrum + "X value 2 (800) does not exceed the wavelength before it: wavelengths must be strictly "
                  "ascending, "
                  "each given once"},
      {"spectrum: a repeated wavelength",
       "LightJV1D",
       {xy, spectrum + "X=[300 800 800 1200]", spectrum + "Y=[1 1 1 1]"},
       spectrum + "X value 3 (800) does not exceed the wavelength before it: wavelengths must be strictly "
                  "ascending, "
                  "each given once"},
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
