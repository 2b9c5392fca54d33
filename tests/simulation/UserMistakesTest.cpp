// Settings that no device can have are the user's mistakes, and the program says so: the run ends
// with exit status 255 and an error that names the setting, its value and the rule it breaks,
// before anything is solved, instead of an internal error, a spline message or a solver that
// diverges. A setting that nothing reads is reported too, so that a typo never runs silently
// with the default.

#include <gtest/gtest.h>

#include <cmath>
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
#include "output/ResultsFileReader.h"
#include "settings/H5TestFiles.h"
#include "simulation/ChildProcess.h"
#include "simulation/ExampleRun.h"

namespace {

// The scratch directory of the running test, emptied: CTest runs tests side by side.
std::string FreshDirectory() {
  // current_test_info() is null outside a running test, so this may only be called from a test
  // body or a helper it uses. The test name alone tells the directories apart, which holds as long
  // as no two tests of this program that use it share a name.
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string dir = ::testing::TempDir() + "kelvor3_user_mistakes_" + test + "/";
  // Removing first drops what an earlier run of the test left behind, so an old output file cannot
  // pass for a new one. A directory that does not exist is no error for remove_all. A second call
  // within the same test gives the same path and empties it again.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs a copy of the shipped example with the command-line settings, in a scratch directory of
// the running test's own.
ProcessRun RunExample(const std::string& example, const std::vector<std::string>& settings) {
  // Empties the test's directory, so whatever an earlier call in the same test wrote there is gone
  // once this returns.
  const std::string dir = FreshDirectory();
  std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/" + example + ".m", dir + "run.m");
  // The name is relative to the directory the program runs in, which keeps scratch paths out of
  // the messages: the expected texts can say run.m. The further settings follow as separate
  // arguments and override or extend those of the file.
  std::vector<std::string> arguments = {"settingsfile='run.m'"};
  arguments.insert(arguments.end(), settings.begin(), settings.end());
  return RunProgramIn(dir, arguments);
}

// Each case starts the program once on a shipped example and changes the settings named in the
// case. A new rule for a setting belongs here when a command-line value is enough to break it;
// mistakes that need a file of their own go into the test after the next helpers.
TEST(UserMistakes, EndTheRunWithAnErrorNamingTheSetting) {
  const std::string xy = "Optical.FrontIllumination.Spectrum.Type='XY'";
  const std::string spectrum = "Optical.FrontIllumination.Spectrum.";
  const std::string mesh = "Bulk.Mesh.";
  // Lacks dzmin and dzmax on purpose; withMesh adds them, so that the two steps are the only mesh
  // values that differ between the cases.
  const std::vector<std::string> userMesh = {mesh + "Quality='user'", mesh + "inflation=1.2",
                                             mesh + "resolution=10"};
  // Copies the shared lines and appends both steps: withMesh("0", "10") gives five lines of which
  // only dzmin breaks a rule. userMesh is captured by reference, so the lambda must not outlive
  // this test body.
  const auto withMesh = [&userMesh](const std::string& dzmin, const std::string& dzmax) {
    std::vector<std::string> lines = userMesh;
    lines.push_back("Bulk.Mesh.dzmin=" + dzmin);
    lines.push_back("Bulk.Mesh.dzmax=" + dzmax);
    return lines;
  };
  // The strings are settings as typed on the command line, so a value such as inf or NaN passes
  // through the program's own number reading before a rule can refuse it.
  struct Case {
    const char* why;
    const char* example;
    std::vector<std::string> settings;
    std::string error;  // the first error line, whole
  };
  // Positions in the messages count from 1: in X=[300 NaN 1200] the NaN is value 2. Where several
  // values break a rule the first is named, so [1200 800 300] reports 800 and not 300. Numbers
  // appear in the program's short form, which is why an input of 1e30 is expected back as 1e+30.
  // The examples differ because the detailed skin and its layer profiles are set on DetailedPn1D,
  // the lumped ones on LightJV1D.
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
       "Bulk.Electrical.BackgroundDoping.NA = 1e+30 cm-3 is not a doping density: it must be at most 5e+21 "
       "cm-3 (a tenth of the atom density of silicon, above the solid solubility of every dopant)"},
      {"peak of a diffusion 1e30",
       "DetailedPn1D",
       {"SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Npeak=1e30"},
       "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Npeak = 1e+30 cm-3 is not a doping "
       "density: it must be at most 5e+21 cm-3 (a tenth of the atom density of silicon, above the solid "
       "solubility of every dopant)"},
      {"table of a diffusion 1e30",
       "DetailedPn1D",
       {"SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Type='XY'",
        "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.X=[0 0.2 0.4]",
        "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Y=[1e20 1e30 1e16]"},
       "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Y (value 2) = 1e+30 cm-3 is not a doping "
       "density: it must be at most 5e+21 cm-3 (a tenth of the atom density of silicon, above the solid "
       "solubility of every dopant)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A process of its own for each case means that no state carries over, and that the exit
    // status and both output streams are those a user would get.
    const ProcessRun run = RunExample(c.example, c.settings);
    // EXPECT lets the remaining cases run after a mismatch, and the trace names the case. The
    // output is attached to show what the program said instead.
    EXPECT_EQ(run.exitStatus, 255) << run.out;
    // The whole line is compared, so any change of wording in the program has to be made here too.
    EXPECT_EQ(FirstErrorLine(run.out), c.error) << run.out;
    // The full output is searched and not just the first error line, because an internal error
    // could follow a correct first message.
    EXPECT_EQ(run.out.find("internal"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("report bug"), std::string::npos) << run.out;
    // Errors are expected on standard output; anything on the error stream counts as a failure.
    EXPECT_EQ(run.err, "");
  }
}

// Binary mode keeps line ends, NUL bytes and byte order marks exactly as given, which the control
// character and UTF-16 cases depend on. The stream is a temporary that closes at the end of the
// statement, so the file is complete before the program is started.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The undoped thin wafer whose only recombination is the intrinsic one, with the constant
// mobilities given.
std::vector<std::string> UndopedWafer(const std::string& mobility) {
  const std::string skin = "SkinFeature(";
  // Both doping densities are 0 and both carriers get the same mobility text, so one argument
  // moves the two together. A refused value is reported for the electrons, as the case with 1e5
  // expects.
  std::vector<std::string> lines = {"Domain.Wz=110",
                                    "Bulk.Electrical.BackgroundDoping.SettingType='NA-ND'",
                                    "Bulk.Electrical.BackgroundDoping.NA=0",
                                    "Bulk.Electrical.BackgroundDoping.ND=0",
                                    "Bulk.Electrical.Recombination.Type='intrinsic'",
                                    "Material.Si.MobilityModel='user-const'",
                                    "Material.Si.ElectronMobility=" + mobility,
                                    "Material.Si.HoleMobility=" + mobility};
  // Recombination at the skins has a separate key for each feature and for its contacted and
  // non-contacted part, so four lines are needed to switch it off. One left out would add a loss
  // beside the intrinsic one.
  for (const char* feature : {"1", "2"}) {
    for (const char* side : {"Contacted", "NonContacted"})
      lines.push_back(skin + feature + ").Lumped.Electrical." + side + "Recombination.ModelType='off'");
  }
  return lines;
}

// A list of two texts, where a list of numbers belongs.
void WriteTextDataset(const std::string& file, const std::string& path) {
  // Returns void because the ASSERT macros leave the function with a plain return. Such a failure
  // ends only this helper, and the calling test goes on with the file as it is.
  const H5File f = OpenForWriting(file);
  ASSERT_TRUE(f.Valid()) << file;
  const H5PropertyList links(H5Pcreate(H5P_LINK_CREATE));
  // A path such as /S/X lies in a group that a new file does not have yet; without this property
  // H5Dcreate2 would fail. HDF5 calls report failure by a negative value, hence the comparisons
  // with 0.
  ASSERT_GE(H5Pset_create_intermediate_group(links.Get(), 1), 0);
  const H5Type type(H5Tcopy(H5T_C_S1));
  // Fixed-length texts of 4 bytes, the closing NUL included. A fixed size lets the data be written
  // from one flat buffer instead of an array of pointers.
  ASSERT_GE(H5Tset_size(type.Get(), 4), 0);
  const hsize_t two = 2;
  const H5Space space(H5Screate_simple(1, &two, nullptr));
  const H5Dataset dataset(
      H5Dcreate2(f.Get(), path.c_str(), type.Get(), space.Get(), links.Get(), H5P_DEFAULT, H5P_DEFAULT));
  ASSERT_TRUE(dataset.Valid()) << path;
  // Two elements of 4 bytes laid end to end, matching the extent of two and the type size set
  // above. Changing one of the three without the others would make H5Dwrite read the wrong number
  // of bytes.
  const char texts[8] = {'a', 'b', 'c', '\0', 'd', 'e', 'f', '\0'};
  ASSERT_GE(H5Dwrite(dataset.Get(), type.Get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, texts), 0);
}

// Mistakes in the settings file itself, in the data files it names and in values that no
// model can compute with end the run with an error that names the file or the setting, never
// an internal or a spline message, a raw control byte on the console or a plausible result.
TEST(UserMistakes, InputMistakesNameTheFileOrTheSetting) {
  // Works like the test above, but a case may first write files into the scratch directory, so it
  // carries a function instead of a plain list of settings.
  const std::string text = "SkinFeature(1).Lumped.Optical.Text.";
  const std::string useTextFile = text + "Type='file'";
  // This and the rules below are the ends of messages. They begin with a space because the value
  // is put directly before them, as in HoleMobility = 0 followed by the rule.
  const std::string mobilityRule =
      " cm2/Vs is not a carrier mobility the model solves: it must be greater than 0 "
      "and at most 10000 cm2/Vs";
  const std::string facetRule =
      " degrees is not a facet angle: the tilt of a texture's facets against the cell's plane lies from 0 to "
      "90 degrees";
  const std::string notPlainText = " is not plain text (UTF-16?): save it as plain text (ASCII or UTF-8)";
  // The preparation is stored and only called in the loop, after the directory has been emptied.
  // Files written while the table is being built would be removed again before the run.
  struct Case {
    const char* why;
    // Writes what the run needs into the directory and returns the command line.
    std::function<std::vector<std::string>(const std::string& dir)> prepare;
    std::string error;  // the first error line, whole
  };
  // The copy of a shipped example as run.m, with further command-line settings.
  const auto example = [](const std::string& name, const std::vector<std::string>& settings) {
    // Returns a function that does the copying later. It captures by value because name and
    // settings are parameters of the outer call and are gone when the inner function finally runs.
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
      // Both datasets go into one file and y must hold two values, one for each wavelength. The
      // position in the expected message is that of y, so {1.5, 0.96} is reported at value 1.
      WriteTestVector(dir + "T.h5", "/Text/Y", y);
      // The trailing (dir) matters: example only builds a function, and calling it at once copies
      // the settings file and yields the argument list that this lambda has to return.
      return example("LightJV1D", {useTextFile, text + "File='T.h5'", text + "DataGroup='/Text'"})(dir);
    };
  };
  // LightJV1D with these lines before its own.
  const auto editedFile = [](const std::string& firstLines) {
    return [firstLines](const std::string& dir) {
      std::ifstream in(KELVOR_SOURCE_DIR "/examples/LightJV1D.m", std::ios::binary);
      std::ostringstream body;
      // Read and written in binary, so the rest of the example stays byte for byte what is shipped
      // and the added lines are the only difference.
      body << in.rdbuf();
      WriteBytes(dir + "run.m", firstLines + body.str());
      return std::vector<std::string>{"settingsfile='run.m'"};
    };
  };
  // A settings file study.m in UTF-16 (little endian) that begins with `mark`.
  const auto utf16File = [](const std::string& mark, const std::string& lineEnd) {
    return [mark, lineEnd](const std::string& dir) {
      std::string utf16 = mark;
      // Each ASCII character becomes its byte followed by a zero byte, which is UTF-16 in little
      // endian order: "Sy" turns into 53 00 79 00. This works for ASCII text only. With an empty
      // mark the zero bytes are the only sign of the encoding.
      for (const char c : "Syntax = 'generic';" + lineEnd + "Domain.Wz = 180;" + lineEnd)
        utf16 += std::string{c, '\0'};
      WriteBytes(dir + "study.m", utf16);
      return std::vector<std::string>{"settingsfile='study.m'"};
    };
  };
  // The electron mobility stays at an accepted 1000, so the first error can only concern the hole
  // mobility.
  const auto withMobility = [example](const std::string& value) {
    return example("LightJV1D", {"Material.Si.MobilityModel='user-const'",
                                 "Material.Si.ElectronMobility=1000", "Material.Si.HoleMobility=" + value});
  };
  // Passed as numbers and not as text, because the tables and images below are written to HDF5
  // files as doubles, without passing through the reading of settings.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // LocalRearContact2D whose bulk lifetime is the image (2 rows of 2 pixels) written here.
  const auto lifetimeImage = [example](const std::vector<double>& pixels) {
    return [example, pixels](const std::string& dir) {
      // The pixels are given row by row: {100, 100, nan, 100} has its NaN in row 2, column 1, and
      // {100, -5, 100, 100} has the negative value in row 1, column 2. The messages count images,
      // rows and columns from 1.
      WriteTestDataset(dir + "tau.h5", "/Lifetime", {2, 2}, pixels);
      // Two pixels of 250 make up 500, the width that the placement cases below state for this
      // device.
      return example("LocalRearContact2D", {"Bulk.Electrical.Recombination.Type='lifetime-file'",
                                            "Bulk.Electrical.Recombination.LifetimeFile.Filename='tau.h5'",
                                            "Bulk.Electrical.Recombination.LifetimeFile.PixelSize=250"})(dir);
    };
  };
  const std::string lifetimeRule =
      " is not a lifetime: every pixel must be a finite number of microseconds greater than zero";
  // A full message is this start, the position of the pixel, its value and lifetimeRule, so a case
  // only spells out the position and the value.
  const std::string lifetimePixel =
      "lifetime file 'tau.h5' of Bulk.Electrical.Recombination.LifetimeFile.Filename: dataset /Lifetime "
      "pixel ";
  // LightJV1D lit by the spectrum of s.h5, whose /S/X the writer puts there.
  const std::string spectrumKeys = "Optical.FrontIllumination.Spectrum.";
  // The way X is written is a parameter because the cases differ in the shape or type of that
  // dataset, while Y stays a valid list of two numbers.
  const auto spectrumFile = [example, spectrumKeys](const std::function<void(const std::string&)>& writeX) {
    return [example, spectrumKeys, writeX](const std::string& dir) {
      // X is written first and creates the file; Y is added to it, so both writers have to keep
      // what a file already holds.
      writeX(dir + "s.h5");
      WriteTestVector(dir + "s.h5", "/S/Y", {1.0, 1.0});
      return example("LightJV1D", {spectrumKeys + "Type='file'", spectrumKeys + "File='s.h5'",
                                   spectrumKeys + "DataGroup='/S'"})(dir);
    };
  };
  // Ends just before the file name because the message gives the name twice, once as the file that
  // cannot be read and once with the dataset. The case with an empty dataset does not use it: no
  // values is a valid shape, and it is the count against Y that fails.
  const std::string unreadable = "unable to read hdf5 file s.h5: dataset '/S/X' of file ";
  // LightJV1D generated by a rate table over depth.
  const std::string profile = "Optical.DefinedGeneration.Profile.";
  // Both tables are passed in the settings syntax, as in "[0 5 50 180]". The message for a bad
  // rate also names the depth of the same position in X: the second rate belongs to 5 um.
  const auto rateTable = [example, profile](const std::string& x, const std::string& y) {
    return example("LightJV1D", {"Optical.GenerationModelType='defined-generation'",
                                 "Optical.DefinedGeneration.Type='profile'", profile + "Type='XY'",
                                 profile + "Cumulative=0", profile + "X=" + x, profile + "Y=" + y});
  };
  // Used by the case in which both front values are 1e308. Each of them is finite, but their sum
  // would exceed the largest double of about 1.8e308; the expected message judges the first value
  // alone against 1e-06.
  const std::string j0 = "SkinFeature(1).Lumped.Electrical.";
  // Follows the thickness as the program prints it, with six significant digits. 0x1p-1074 is the
  // smallest positive double and shows as 4.94066e-324. The text 1e-320 falls on the nearest
  // multiple of that number and shows as 9.99989e-321, so these values are refused for their size
  // and not as unreadable numbers.
  const std::string thinnest =
      " um is less than 0.005 um (5 nm), thinner than any layer the device models solve; the recommended "
      "range is 0.01 to 1000 um";
  // Entries without files use example directly, the others one of the builders above or a lambda
  // of their own. {a} and {z} inside an expected text are filled in by the loop, as those numbers
  // come from the shipped export.
  const std::vector<Case> cases = {
      {"the same user step three times",
       example("LightJV1D", {"Solver.JVCurve.VtermStepSize='user'", "Solver.JVCurve.VtermUserSteps=[0 0 0]"}),
       "Solver.JVCurve.VtermUserSteps value 2 (0) repeats value 1; each step must be given once"},
      {"a wafer of 1 nm", example("LightJV1D", {"Domain.Wz=1e-3"}), "Domain.Wz = 0.001" + thinnest},
      {"a wafer of the least subnormal thickness", example("LightJV1D", {"Domain.Wz=0x1p-1074"}),
       "Domain.Wz = 4.94066e-324" + thinnest},
      {"a subnormal thickness reads as a number", example("LightJV1D", {"Domain.Wz=1e-320"}),
       "Domain.Wz = 9.99989e-321" + thinnest},
      {"both front J0 of 1e308",
       example("LightJV1D",
               {j0 + "ContactedRecombination.J0=1e308", j0 + "NonContactedRecombination.J0=1e308"}),
       j0 + "ContactedRecombination.J0 = 1e+308 A/cm2 is above 1e-06 A/cm2, far beyond the recombination of "
            "any "
            "surface; the recommended range is 0 to 1e-09 A/cm2"},
      {"an emitter doped at 1e22",
       example("DetailedPn1D", {"SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Npeak=1e22"}),
       "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile.Npeak = 1e+22 cm-3 is not a doping "
       "density: "
       "it must be at most 5e+21 cm-3 (a tenth of the atom density of silicon, above the solid solubility of "
       "every dopant)"},
      {"a series resistance of 1e200", example("RsMPP1D", {"ExternalCircuit.Rseries=1e200"}),
       "ExternalCircuit.Rseries = 1e+200 Ohm cm2 is above 10000 Ohm cm2, far beyond the series resistance of "
       "any cell; the recommended range is 0 to 100 Ohm cm2"},
      {"a temperature of 5 K", example("LightJV1D", {"Thermal.T=5"}),
       "Thermal.T = 5 K is below 150 K, the lowest temperature the material models are used at"},
      {"QE light of no current", example("QECurve1D", {"Solver.QECurve.JgenMonochromatic=0"}),
       "Solver.QECurve.JgenMonochromatic must be greater than zero (the generation current density of the "
       "monochromatic light, in mA/cm2)"},
      {"a lifetime image of zeros", lifetimeImage({0.0, 0.0, 0.0, 0.0}),
       lifetimePixel + "(image 1, row 1, column 1) = 0" + lifetimeRule},
      {"a lifetime image with NaN", lifetimeImage({100.0, 100.0, nan, 100.0}),
       lifetimePixel + "(image 1, row 2, column 1) = nan" + lifetimeRule},
      {"a lifetime image with a negative pixel", lifetimeImage({100.0, -5.0, 100.0, 100.0}),
       lifetimePixel + "(image 1, row 1, column 2) = -5" + lifetimeRule},
      {"a spectrum dataset of two dimensions", spectrumFile([](const std::string& file) {
         // The two wavelengths are valid and their number fits Y; only the extra dimension of
         // length 1 is wrong, so the message has to come from the check of the shape.
         WriteTestDataset(file, "/S/X", {1, 2}, {300.0, 1200.0});
       }),
       unreadable + "s.h5 has 2 dimensions, expected 1"},
      {"a spectrum dataset of text",
       spectrumFile([](const std::string& file) { WriteTextDataset(file, "/S/X"); }),
       unreadable + "s.h5 holds text, not numbers"},
      {"an empty spectrum dataset",
       spectrumFile([](const std::string& file) { WriteTestDataset(file, "/S/X", {0}, {}); }),
       "unable to read hdf5 file s.h5: the datasets '/S/X' and '/S/Y' of file s.h5 must hold equally many "
       "values, at least one"},
      {"a negative generation rate", rateTable("[0 5 50 180]", "[1e20 -1e19 1e18 1e17]"),
       profile + "Y value 2 (-1e+19) at depth 5 um is a negative generation rate: the rates of a generation "
                 "profile must not be negative"},
      {"a rate table at a negative depth", rateTable("[-1 5 50 180]", "[1e20 1e19 1e18 1e17]"),
       profile +
           "X value 1 (-1) is a negative depth: the depths of a generation profile are measured from the "
           "illuminated surface"},
      {"ray-tracer export with negative Z values",
       [example](const std::string& dir) {
         igzstream in(KELVOR_SOURCE_DIR "/examples/RaylumeTextZ1D.json.gz");
         nlohmann::json document = nlohmann::json::parse(in);
         // The loop variable is a reference into the document, so the values are negated in place.
         // All of them turn negative and the first is the one named, which is why {z} stands for
         // the negated first value.
         for (nlohmann::json& z : document["data"][0]["front"]["Zcell"]) z = -z.get<double>();
         // The shipped export is compressed, while the changed copy is written as plain JSON under
         // a name without .gz.
         WriteBytes(dir + "export.json", document.dump());
         return example("RaylumeTextZ1D", {"Optical.Raylume.File='export.json'"})(dir);
       },
       "trouble reading Raylume file 'export.json': member 'data[0].front.Zcell' value 1 ({z}) is not a "
       "path-length enhancement: it must be greater than zero"},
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
         // The repeated wavelength is not next to its twin, so comparing neighbours would not be
         // enough to name value 1.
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
         // Copies the first coefficient over the second, which leaves the length of the list as it
         // was. The duplicate is then the only thing wrong with the member.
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
    // The directory has to be emptied before prepare is called, since prepare writes its files
    // there. The call is an argument of RunProgramIn, so the files exist before the program
    // starts.
    const std::string dir = FreshDirectory();
    const ProcessRun run = RunProgramIn(dir, c.prepare(dir));
    // A copy, because the table is const and the marks have to be replaced by numbers.
    std::string expected = c.error;
    // {a} and {z}: the first absorption coefficient and the first Z value of the shipped export,
    // negated for the latter.
    for (const char* member : {"alpha", "Zcell"}) {
      const std::string mark = std::string(member) == "alpha" ? "{a}" : "{z}";
      const std::size_t value = expected.find(mark);
      // A text without the mark is left alone, and the export is not unpacked for it.
      if (value == std::string::npos) continue;
      igzstream in(KELVOR_SOURCE_DIR "/examples/RaylumeTextZ1D.json.gz");
      // Read from the shipped export at run time, so replacing that file needs no change of the
      // expected texts.
      const double first = nlohmann::json::parse(in)["data"][0]["front"][member][0].get<double>();
      char shown[32];
      // %g gives six significant digits, the form in which the program shows these values. The
      // sign is turned for {z} only, to match what the case did to the file.
      std::snprintf(shown, sizeof shown, "%g", mark == "{a}" ? first : -first);
      // 3 is the length of both marks. One replacement is enough because no expected text holds a
      // mark twice.
      expected.replace(value, 3, shown);
    }
    EXPECT_EQ(run.exitStatus, 255) << run.out;
    EXPECT_EQ(FirstErrorLine(run.out), expected) << run.out;
    EXPECT_EQ(run.out.find("internal"), std::string::npos) << run.out;
    // Also looked for here because tables with repeated or non-finite points are the kind of input
    // on which an interpolation would otherwise complain in its own terms.
    EXPECT_EQ(run.out.find("spline"), std::string::npos) << run.out;
    // The check of single bytes that follows accepts line feeds and characters from the space
    // upwards. Where char is signed, bytes from 0x80 on are negative and fail as well, so the
    // output has to be plain ASCII there.
    EXPECT_EQ(run.out.find("report bug"), std::string::npos) << run.out;
    // Nothing raw reaches the console.
    for (const char byte : run.out) EXPECT_TRUE(byte == '\n' || byte >= ' ') << static_cast<int>(byte);
    EXPECT_EQ(run.err, "");
  }
}

// Where the model has a limit for an infinite value (no shunt, no recombination through a fixed
// lifetime), inf is that limit and gives the figures of 1e30, without a warning; a thickness of inf
// has none and is refused by name.
TEST(UserMistakes, InfinityIsTheLimitWhereTheModelHasOne) {
  // The figures listed are those compared between the two runs. They differ by example because a
  // run that only finds the maximum power point has other results than a full curve.
  const struct {
    const char* example;
    const char* key;
    std::vector<const char*> figures;
  } cases[] = {
      {"RsMPP1D", "ExternalCircuit.Rshunt", {"Vmpp", "Jmpp", "eta", "RsLoss"}},
      {"LightJV1D", "Bulk.Electrical.Recombination.FixedLifetime", {"Voc", "Jsc", "FF", "eta"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Both results files are opened after both runs have ended, so the second run must not
    // overwrite the first; the last argument sets the two apart.
    const ExampleRun limit = RunExampleWith(c.example, {std::string(c.key) + "=inf"}, "inf");
    const ExampleRun large = RunExampleWith(c.example, {std::string(c.key) + "=1e30"}, "1e30");
    // Fatal when it fails, because the results of a run that did not finish cannot be compared.
    ASSERT_EQ(limit.run.exitStatus, 0) << limit.run.out;
    ASSERT_EQ(large.run.exitStatus, 0) << large.run.out;
    // Only a warning that begins with this key is ruled out; others do not concern this test.
    EXPECT_EQ(limit.run.out.find(std::string("Warning: ") + c.key), std::string::npos) << limit.run.out;
    const ResultsFileReader a(limit.results);
    const ResultsFileReader b(large.results);
    for (const char* figure : c.figures) {
      const double expected = ScalarOf(b, figure);
      // A limit taken wrongly could make both runs give NaN or infinity. Checking the reference
      // first reports that by the figure's name instead of as a failed comparison.
      ASSERT_TRUE(std::isfinite(expected)) << figure;
      // The tolerance is relative, because the figures differ in unit and size. For an expected 0
      // it would be 0 and ask for equality.
      EXPECT_NEAR(ScalarOf(a, figure), expected, 1e-12 * std::fabs(expected)) << figure;
    }
  }
  // The thickness goes through the finite check and not the lower bound used in the cases above,
  // so the message quotes the recommended range instead of the 5 nm rule.
  const ProcessRun thick = RunExample("LightJV1D", {"Domain.Wz=inf"});
  EXPECT_EQ(thick.exitStatus, 255) << thick.out;
  EXPECT_EQ(FirstErrorLine(thick.out),
            "Domain.Wz = inf is not a finite number; recommended value range 1.000000e-02 to 1.000000e+03");
}

// In one dimension a metal feature covers its whole side and shades nothing: a shading fraction
// other than 0 is named in a warning and leaves the figures as they are. A second assignment
// after a ';' is not read, and the warning names its line.
TEST(UserMistakes, WarningsNameWhatIsNotApplied) {
  const ExampleRun unshaded = RunExampleWith("LightJV1D", {}, "unshaded");
  const ExampleRun shaded =
      RunExampleWith("LightJV1D", {"MetalFeature(1).Optical.ShadingFraction=0.5"}, "shaded");
  ASSERT_EQ(unshaded.run.exitStatus, 0) << unshaded.run.out;
  ASSERT_EQ(shaded.run.exitStatus, 0) << shaded.run.out;
  // The plain example must give no warning at all; this shows that the one found in the other run
  // comes from the shading fraction.
  EXPECT_EQ(unshaded.run.out.find("Warning: "), std::string::npos) << unshaded.run.out;
  EXPECT_NE(shaded.run.out.find("Warning: MetalFeature(1).Optical.ShadingFraction has no effect in a "
                                "one-dimensional device: metal shades the light in 2-D and 3-D only (in 1-D, "
                                "Optical.ScaleGeneration can take the shading into account)\n"),
            std::string::npos)
      << shaded.run.out;
  // Exact equality is intended: a setting without effect leaves the computation the same, down to
  // the last bit. Any difference means that the fraction got into the optics.
  EXPECT_EQ(ScalarOf(ResultsFileReader(shaded.results), "Jsc"),
            ScalarOf(ResultsFileReader(unshaded.results), "Jsc"));

  const std::string dir = FreshDirectory();
  std::ifstream in(KELVOR_SOURCE_DIR "/examples/BulkDarkJV1D.m", std::ios::binary);
  std::ostringstream body;
  // The new line goes to the end of the example, which therefore has to end with a line feed;
  // otherwise the two assignments would join its last line and the quoted text would not match.
  body << in.rdbuf() << "Domain.Wz = 100; Thermal.T = 350;\n";
  WriteBytes(dir + "run.m", body.str());
  const ProcessRun twice = RunProgramIn(dir, {"settingsfile='run.m'"});
  // The line is only warned about, so the run finishes with status 0.
  EXPECT_EQ(twice.exitStatus, 0) << twice.out;
  const std::string warning = "assignment of line ";
  // The search stops before the line number, which depends on the length of the example. The next
  // search starts from this position, so the rest of the text is not taken from an earlier
  // message.
  const std::size_t at = twice.out.find("Warning: " + warning);
  ASSERT_NE(at, std::string::npos) << twice.out;
  EXPECT_NE(twice.out.find(" holds a further assignment after its ';', which is not read (one assignment per "
                           "line):\nDomain.Wz = 100; Thermal.T = 350;\n",
                           at),
            std::string::npos)
      << twice.out;
}

// The undoped wafer solves at the largest constant mobility accepted; its open-circuit voltage
// stays below the band-gap voltage and the intrinsic limit of silicon (about 0.76 V at 110 um).
TEST(UserMistakes, TheLargestConstantMobilitySolves) {
  // Uses the accepted end of the range: 1e4 is the 10000 cm2/Vs that the rule allows as the
  // greatest value, while the 1e5 of the case above is refused.
  const std::string dir = FreshDirectory();
  std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/LightJV1D.m", dir + "run.m");
  std::vector<std::string> arguments = {"settingsfile='run.m'"};
  for (const std::string& line : UndopedWafer("1e4")) arguments.push_back(line);
  const ProcessRun run = RunProgramIn(dir, arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.out;
  const std::size_t at = run.out.find("Voc = ");
  ASSERT_NE(at, std::string::npos) << run.out;
  // 6 is the length of "Voc = ", so the substring begins with the number. stod stops at the first
  // character that is not part of it and ignores the unit and the rest of the output; it throws if
  // no number follows.
  const double voc = std::stod(run.out.substr(at + 6));
  // The lower bound catches a solution that converged to a far too small voltage, for example
  // because a recombination at the skins was still on.
  EXPECT_GT(voc, 0.7) << run.out;
  EXPECT_LT(voc, 0.8) << run.out;
}

// A resolution of 1e10 lies in its stated range and meshes: the smallest step bounds the cells.
TEST(UserMistakes, TheLargestMeshResolutionMeshes) {
  // With the meshing only solution type the run ends after the mesh, which keeps the test short.
  // The step limits of 0.1 and 10 um are valid, so the resolution is the only extreme value.
  const ProcessRun run = RunExample(
      "LightJV1D", {"Solver.SolutionType='meshing only'", "Bulk.Mesh.Quality='user'", "Bulk.Mesh.dzmin=0.1",
                    "Bulk.Mesh.dzmax=10", "Bulk.Mesh.inflation=1.2", "Bulk.Mesh.resolution=1e10"});
  EXPECT_EQ(run.exitStatus, 0) << run.out;
  // An exit status of 0 alone would not show that the mesh was built, so the message that reports
  // its size is looked for as well.
  EXPECT_NE(run.out.find("meshing domain finished, mesh size = "), std::string::npos) << run.out;
}

// A misspelled key is named once, after the first point's meshing and before the solution, and
// the run goes on; a key given on the command line counts like one of the file. The sweep
// definition of a run whose sweep is off is not reported.
TEST(UserMistakes, ASettingNothingReadsIsReported) {
  // Kept apart from the key because it is used twice: once with the key to find the one expected
  // warning, and once alone to count such warnings for any key.
  const std::string unread =
      " was never read and has no effect (misspelled, or not used by the chosen models?)";
  // Thermal.t differs from the real key Thermal.T only in case, so it also shows that keys are
  // told apart by case. The sweep keys define a group that is not run, because Solver.Sweep.Enable
  // is 0.
  const ProcessRun run = RunExample(
      "BulkDarkJV1D", {"Thermal.t=350", "Sweep.NGroups=1", "Solver.Sweep.Enable=0",
                       "Sweep.GroupA(1).Parameter='Thermal.T'", "Sweep.GroupA(1).Values=[300 310]"});
  EXPECT_EQ(run.exitStatus, 0) << run.out;
  const std::string warning = "Warning: setting Thermal.t" + unread + "\n";
  const std::size_t at = run.out.find(warning);
  ASSERT_NE(at, std::string::npos) << run.out;
  // Starting one character after the first match finds only a second copy of the warning, which
  // must not exist.
  EXPECT_EQ(run.out.find(warning, at + 1), std::string::npos) << run.out;
  // If the meshing line were missing, find would return npos, the largest value of its type, and
  // this comparison would fail.
  EXPECT_LT(run.out.find("meshing domain finished"), at) << run.out;
  EXPECT_LT(at, run.out.find("simulating")) << run.out;
  std::size_t reported = 0;
  // Counts the reports for any key. With Thermal.t already found once, a total of 1 proves that
  // none of the sweep keys was reported. Each search begins one past the last match, so the loop
  // always moves on and ends at npos.
  for (std::size_t k = run.out.find(unread); k != std::string::npos; k = run.out.find(unread, k + 1))
    ++reported;
  EXPECT_EQ(reported, 1u) << run.out;
}

}  // namespace
