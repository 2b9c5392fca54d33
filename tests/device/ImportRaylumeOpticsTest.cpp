// The optics taken from the ray tracer's export file, read through the optical settings reader
// as a run reads them: plain and gzip files, the format versions, the fit of thickness and
// temperature, the choice between the file's profile and its Text-Z data with its reasons, the
// refusals of malformed files, the mirror of the preparation mode and its HDF5-input run.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/InputFileCheck.h"
#include "settings/H5Routines.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

using Json = nlohmann::json;
using Lines = std::vector<std::string>;

// Serves as the "Wcell" of the export and as the wz of the device, so the two agree unless a test
// scales one of them. 0.018 cm is the 180 um at which the generation profile ends.
constexpr double kWcell = 0.018;  // cm, the tracer's absorber
// Also shared by the export and the device, because a profile is refused when the temperatures
// differ.
constexpr double kT = 298.15;     // K

// An export of the current format: the front lit at normal incidence with AM1.5G, Text-Z data of
// the front and a generation profile, the rear dark.
Json BaseExport() {
  // A Jgen above zero marks the side as lit; tests switch a side on or off through it. "wl" pairs
  // with "Texternal" and "alpha" with "Zcell", and each pair must keep equal lengths.
  Json front = {{"isMetalEnabled", false},
                {"Jgen", 40.5},
                {"usedAM15G", true},
                {"usedAM0", false},
                {"scalingFactor", 1.0},
                {"zenith", 0},
                {"azimuth", 0},
                {"isIsotropic", false},
                {"textureHeight", 3.0},
                {"wl", {300.0, 700.0, 1200.0}},
                {"Texternal", {0.90, 0.97, 0.95}},
                {"textureAngle", 54.7},
                {"alpha", {1.0, 100.0, 1e4}},
                {"Zcell", {45.0, 20.0, 1.1}}};
  // A zenith of 180 degrees is normal incidence for the rear, as 0 is for the front. The rear's
  // lists are filled although its data flag is off, so a test can enable them by setting that flag
  // alone.
  Json rear = {{"isMetalEnabled", false},
               {"Jgen", 0},
               {"usedAM15G", false},
               {"usedAM0", false},
               {"scalingFactor", 0.0},
               {"zenith", 180},
               {"azimuth", 0},
               {"isIsotropic", false},
               {"textureHeight", 0.0},
               {"wl", {300, 1200}},
               {"Texternal", {0.5, 0.6}},
               {"textureAngle", 0.0},
               {"alpha", {1.0, 1e4}},
               {"Zcell", {2.0, 1.0}}};
  // "zeta" is in um and "Wcell" in cm: 180 and 0.018 are the same depth.
  Json data = {{"isZDataEnabled_Front", true},
               {"isZDataEnabled_Rear", false},
               {"isGenerationProfilesEnabled", true},
               {"temperature", kT},
               {"Wcell", kWcell},
               {"genProfile", {{"zeta", {0.0, 90.0, 180.0}}, {"generationRateZeta", {3e20, 1e19, 5e18}}}},
               {"front", front},
               {"rear", rear}};
  // Json::array spells out that "data" is a list with one object; a bare brace around a single
  // value could be taken as that value itself.
  return Json{{"filetype", "Raylume"}, {"version", 0.4}, {"data", Json::array({data})}};
}

// Returns a reference, so an assignment through it changes the document. A member name that does
// not exist is created by operator[], so a misspelt name adds a member instead of failing.
Json& Data(Json& j) { return j["data"][0]; }

// Each call starts from a fresh export, so the edits of one case never reach the next.
Json Edited(const std::function<void(Json&)>& edit) {
  Json j = BaseExport();
  edit(j);
  return j;
}

// Binary mode writes the text byte for byte. ASSERT macros only leave the function they stand in,
// so a caller that must stop on failure wraps the call in ASSERT_NO_FATAL_FAILURE.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// gzwrite returns the number of uncompressed bytes taken, hence the comparison with the text's
// size. The last data reach the disk in gzclose, so its result is checked as well.
void WriteGzip(const std::string& path, const std::string& text) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

// The lit one-sided device as the readers before the optics leave it, its settings directory
// the scratch directory, 180 um thick at 298.15 K.
void SetDevice(SettingsClass& s, const std::string& dir) {
  s.illumination = true;
  s.solutionType = SolverSettings::kLightJV;
  s.deviceType = SolverSettings::kSemiconductorDevice;
  s.dimensions = 1;
  // Thickness and temperature equal those of the export, so neither can cause a refusal unless the
  // test's prepare step changes them.
  s.wz = kWcell;
  s.temperature = kT;
  s.settingsDir = dir;
}

// What a Raylume run gives besides the file: the front spectrum (read only for Text-Z) and the
// generation scale.
const Lines kRaylumeLines = {
    "Optical.GenerationModelType = 'Raylume';",        "Optical.Raylume.File = 'export.json';",
    "Optical.FrontIllumination.Spectrum.Type = 'XY';", "Optical.FrontIllumination.Spectrum.X = [300 1200];",
    "Optical.FrontIllumination.Spectrum.Y = [1 1];",   "Optical.ScaleGeneration = 1;",
};

// Kelvor3 lights the rear as well.
const Lines kRearLit = {
    "Optical.RearIllumination.Enable = 1;",
    "Optical.RearIllumination.Spectrum.Type = 'XY';",
    "Optical.RearIllumination.Spectrum.X = [300 1200];",
    "Optical.RearIllumination.Spectrum.Y = [1 1];",
};

// Works on a copy, so the shared lines stay as they are; the additional lines are parsed after
// them.
Lines With(const Lines& more) {
  Lines all = kRaylumeLines;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Runs the optical settings reader on the export `j`, written as "export.json" of `scratch`.
ErrorClass Import(SettingsClass& s, const ScratchDirectory& scratch, const Json& j, const Lines& lines,
                  const std::function<void(SettingsClass&)>& prepare = nullptr) {
  // The order matters: prepare runs after the defaults, so that it can override them, and before
  // the lines are parsed and the file is read.
  SetDevice(s, scratch.Dir());
  if (prepare) prepare(s);
  WriteText(scratch.Path("export.json"), j.dump());
  for (const std::string& line : lines) {
    // A line that fails to parse ends the import with its own error, so the test reports the bad
    // line and not a later consequence.
    const ErrorClass parsed = s.ParseSettingsLine(line);
    if (parsed.hasErrors) return parsed;
  }
  return s.ReadOpticalSettings();
}

// The members that the import writes, compared as a whole.
void ExpectSameImport(const OpticalSettings& a, const OpticalSettings& b) {
  // Numbers are compared exactly, without tolerance: neither compression nor the way through the
  // HDF5 file may change a single bit.
  EXPECT_EQ(a.generationModelType, b.generationModelType);
  EXPECT_EQ(a.importedTextZFront, b.importedTextZFront);
  EXPECT_EQ(a.importedTextZRear, b.importedTextZRear);
  EXPECT_EQ(a.definedGenerationType, b.definedGenerationType);
  EXPECT_EQ(a.illuminationSide, b.illuminationSide);
  EXPECT_EQ(a.illuminationIntensity, b.illuminationIntensity);
  EXPECT_EQ(a.frontText.type, b.frontText.type);
  EXPECT_EQ(a.frontText.facetAngle, b.frontText.facetAngle);
  EXPECT_EQ(a.rearText.type, b.rearText.type);
  EXPECT_EQ(a.rearText.facetAngle, b.rearText.facetAngle);
  EXPECT_EQ(a.frontZType, b.frontZType);
  EXPECT_EQ(a.rearZType, b.rearZType);
  // The trace names the profile in a failure message; without it the five uses of these lines
  // could not be told apart.
  const auto sameProfile = [](const char* what, const ProfileInput& pa, const ProfileInput& pb) {
    SCOPED_TRACE(what);
    EXPECT_EQ(pa.type, pb.type);
    EXPECT_EQ(pa.x, pb.x);
    EXPECT_EQ(pa.y, pb.y);
    EXPECT_EQ(pa.cumulative, pb.cumulative);
    EXPECT_EQ(pa.xType, pb.xType);
  };
  sameProfile("generation profile", a.generationProfile, b.generationProfile);
  sameProfile("front Text", a.frontText.global, b.frontText.global);
  sameProfile("rear Text", a.rearText.global, b.rearText.global);
  sameProfile("front Z", a.frontZ, b.frontZ);
  sameProfile("rear Z", a.rearZ, b.rearZ);
}

TEST(ImportRaylumeOptics, TextZDataBecomeGlobalTextAndUserZ) {
  ScratchDirectory scratch;
  SettingsClass s;
  const ErrorClass status = Import(s, scratch, BaseExport(), kRaylumeLines);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // Choosing Text-Z automatically is silent. Only falling back to the profile gives a warning.
  EXPECT_EQ(AllWarnings(status), "");
  const OpticalSettings& o = s.opticalSettings;
  // The model type does not stay 'Raylume': the import replaces it with the ordinary model that
  // fits the data taken.
  EXPECT_EQ(o.generationModelType, OpticalSettings::kTextZ);
  EXPECT_TRUE(o.importedTextZFront);
  EXPECT_FALSE(o.importedTextZRear);
  EXPECT_EQ(o.frontText.type, TextSettings::kGlobalLumped);
  EXPECT_EQ(o.frontText.global.type, ProfileInput::kXY);
  // The parentheses around the vector keep the commas in its braces from being read as separators
  // of macro arguments.
  EXPECT_EQ(o.frontText.global.x, (std::vector<double>{300, 700, 1200}));
  EXPECT_EQ(o.frontText.global.y, (std::vector<double>{0.90, 0.97, 0.95}));
  EXPECT_DOUBLE_EQ(o.frontText.facetAngle, 54.7);
  EXPECT_EQ(o.frontZType, OpticalSettings::kZGlobalUser);
  EXPECT_EQ(o.frontZ.type, ProfileInput::kXY);
  EXPECT_EQ(o.frontZ.xType, 1);
  EXPECT_EQ(o.frontZ.x, (std::vector<double>{1, 100, 1e4}));
  EXPECT_EQ(o.frontZ.y, (std::vector<double>{45, 20, 1.1}));
  // The rear has no data of the file: it keeps the reader's own defaults.
  EXPECT_EQ(o.rearText.type, TextSettings::kLocalLumped);
  // Text-Z reads the front spectrum as the keys give it, in watts.
  EXPECT_EQ(o.frontSpectrum.type, ProfileInput::kXY);
  // The settings line gives 1 and the reader stores 0.001, the factor of 1000 between the key's
  // unit and watts.
  EXPECT_DOUBLE_EQ(o.frontSpectrum.y[0], 1e-3);
}

TEST(ImportRaylumeOptics, PlainAndGzipFilesGiveTheSameSettings) {
  // Both input types are run, because each fills members of the settings that the other leaves
  // alone.
  for (const char* choice : {"Text-Z", "generation-profile"}) {
    SCOPED_TRACE(choice);
    ScratchDirectory scratch;
    const std::string text = BaseExport().dump(2);
    WriteText(scratch.Path("export.json"), text);
    WriteGzip(scratch.Path("export.json.gz"), text);
    std::ifstream gz(scratch.Path("export.json.gz"), std::ios::binary);
    // 0x1f is the first byte of every gzip file. Without this check a plain file under a .gz name
    // would compare two plain reads.
    ASSERT_EQ(gz.get(), 0x1f) << "the compressed file must really be gzip";
    // k fills the results in the order of the names: 0 is the plain file and 1 the compressed one.
    OpticalSettings results[2];
    int k = 0;
    for (const char* name : {"export.json", "export.json.gz"}) {
      SettingsClass s;
      SetDevice(s, scratch.Dir());
      // The lines are spelled out instead of taken from kRaylumeLines, because the file name
      // changes with each pass.
      Lines lines = {"Optical.GenerationModelType = 'Raylume';",
                     std::string("Optical.Raylume.File = '") + name + "';",
                     std::string("Optical.Raylume.InputType = '") + choice + "';",
                     "Optical.FrontIllumination.Spectrum.Type = 'XY';",
                     "Optical.FrontIllumination.Spectrum.X = [300 1200];",
                     "Optical.FrontIllumination.Spectrum.Y = [1 1];",
                     "Optical.ScaleGeneration = 1;"};
      ASSERT_NO_FATAL_FAILURE(ParseLines(s, lines));
      const ErrorClass status = s.ReadOpticalSettings();
      ASSERT_FALSE(status.hasErrors) << FirstError(status);
      results[k++] = s.opticalSettings;
    }
    ExpectSameImport(results[0], results[1]);
  }
}

TEST(ImportRaylumeOptics, ProfileTakenInCentimetresWithItsPower) {
  ScratchDirectory scratch;
  SettingsClass s;
  const ErrorClass status =
      Import(s, scratch, BaseExport(), With({"Optical.Raylume.InputType = 'generation-profile';"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  const OpticalSettings& o = s.opticalSettings;
  // With the profile chosen, the import ends as a user-defined generation given over depth.
  EXPECT_EQ(o.generationModelType, OpticalSettings::kDefinedGeneration);
  EXPECT_EQ(o.definedGenerationType, OpticalSettings::kProfileGeneration);
  EXPECT_EQ(o.generationProfile.type, ProfileInput::kXY);
  EXPECT_FALSE(o.generationProfile.cumulative);
  ASSERT_EQ(o.generationProfile.x.size(), 3u);
  EXPECT_DOUBLE_EQ(o.generationProfile.x[1], 90e-4);  // exported in um
  // The last depth, 180 um, becomes 0.018 cm and so meets the rear face of the device.
  EXPECT_DOUBLE_EQ(o.generationProfile.x[2], 0.018);
  EXPECT_EQ(o.generationProfile.y, (std::vector<double>{3e20, 1e19, 5e18}));
  EXPECT_EQ(o.illuminationSide, OpticalSettings::kFront);
  // One sun of AM1.5G is 1000 W/m2, or 0.1 W/cm2; the export has a scaling factor of 1.
  EXPECT_DOUBLE_EQ(o.illuminationIntensity, 0.1);
  // The file's Text-Z data are taken all the same, for the lumped skins and the luminescence.
  EXPECT_TRUE(o.importedTextZFront);
  EXPECT_EQ(o.frontText.type, TextSettings::kGlobalLumped);
  // No spectrum is read for a defined generation.
  EXPECT_TRUE(o.frontSpectrum.y.empty());
}

// The illumination power of the profile by format version and spectrum of the lit sides.
TEST(ImportRaylumeOptics, IntensityByVersion) {
  // Each case edits the base export. An empty error means that the import must succeed, and only
  // then is the intensity compared.
  struct Case {
    const char* why;
    std::function<void(Json&)> edit;
    double intensity;  // W/cm2
    std::string error;
  };
  const Case cases[] = {
      {"0.4, front AM1.5G at one sun", [](Json&) {}, 0.1, ""},
      {"0.4, front AM1.5G scaled by 0.5", [](Json& j) { Data(j)["front"]["scalingFactor"] = 0.5; }, 0.05, ""},
      {"0.4, the tracer used neither known spectrum", [](Json& j) { Data(j)["front"]["usedAM15G"] = false; },
       0.0, ""},
      {"0.4, front not lit in the tracer: nothing of its spectrum is read",
       [](Json& j) {
         // With Jgen at 0 the front counts as dark. Erasing the flag as well proves that it is not
         // looked up: a required member that is missing would end the import with an error.
         Data(j)["front"]["Jgen"] = 0;
         Data(j)["front"].erase("usedAM15G");
       },
       0.0, ""},
      {"0.4, AM0 on the front",
       [](Json& j) {
         // AM0 on a lit side is refused outright, whereas light of neither known spectrum passes
         // with an intensity of 0.
         Data(j)["front"]["usedAM15G"] = false;
         Data(j)["front"]["usedAM0"] = true;
       },
       0.0, "Raylume import: AM0 spectrum is not yet supported in Kelvor3"},
      {"0.4, AM0 on the lit rear",
       [](Json& j) {
         // Jgen has to be raised too, since the rear of the base export is dark and its spectrum
         // flags would not matter.
         Data(j)["rear"]["Jgen"] = 10;
         Data(j)["rear"]["usedAM0"] = true;
       },
       0.0, "Raylume import: AM0 spectrum is not yet supported in Kelvor3"},
      {"0.5 reads as 0.4", [](Json& j) { j["version"] = 0.5; }, 0.1, ""},
      // The oldest format: "Wcell" in "front", no spectrum flags, no power.
      {"0.3",
       [](Json& j) {
         // Rebuilds the older layout. "Wcell" must be copied into "front" before the outer one is
         // erased, or there would be nothing left to copy.
         j["version"] = 0.3;
         Data(j)["front"]["Wcell"] = Data(j)["Wcell"];
         Data(j).erase("Wcell");
         Data(j)["front"].erase("usedAM15G");
         Data(j)["front"].erase("scalingFactor");
       },
       0.0, ""},
      {"0.3 looks for Wcell in front only", [](Json& j) { j["version"] = 0.3; }, 0.0,
       "trouble reading Raylume file '{dir}export.json': member 'data[0].front.Wcell' is missing"},
      {"0.2 is too old", [](Json& j) { j["version"] = 0.2; }, 0.0,
       "you are trying to load an old Raylume file which is not supported anymore, redo and / or re-export "
       "in "
       "Raylume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDirectory scratch;
    SettingsClass s;
    const ErrorClass status =
        Import(s, scratch, Edited(c.edit), With({"Optical.Raylume.InputType = 'generation-profile';"}));
    // The scratch directory is known only while the case runs, so the expected text carries a
    // placeholder of five characters that is replaced here. "export.json" follows it directly, so
    // Dir() has to end with a separator.
    std::string expected = c.error;
    const std::size_t at = expected.find("{dir}");
    if (at != std::string::npos) expected.replace(at, 5, scratch.Dir());
    EXPECT_EQ(FirstError(status), expected);
    if (c.error.empty()) {
      EXPECT_DOUBLE_EQ(s.opticalSettings.illuminationIntensity, c.intensity);
    }
  }
}

// The tracer's absorber fits the device to 0.5 %: 0.4 % passes and 0.6 % fails, with the text
// of the route taken.
TEST(ImportRaylumeOptics, ThicknessWithinHalfAPercent) {
  // The same mismatch is worded in three ways: for Text-Z data, for a profile that the user asked
  // for and for a profile that the automatic choice fell back to.
  const std::string textZ =
      "currently the device thickness in Raylume (= Solar cell thickness + texture heights) and Kelvor3 must "
      "be "
      "equal (support for different thickness will be added in future version)";
  const std::string explicitProfile =
      "Optical.Raylume.InputType = 'generation-profile' can only be used if the absorber thickness in "
      "Raylume (= "
      "Solar cell thickness + texture heights) and Kelvor3 are the same; use Text-Z input type instead";
  const std::string automaticProfile =
      "Text-Z data can not be used as either non-normal incidence or isotropic front light source was set in "
      "Raylume, but is required if the absorber thickness in Raylume (= Solar cell thickness + texture "
      "heights) "
      "and Kelvor3 are different";
  struct Case {
    const char* why;
    Lines lines;
    bool oblique;  // the front light makes the automatic choice take the profile
    // Multiplies the device thickness while the export keeps 0.018 cm. The limit of 0.5 % is
    // 0.00009 cm: a factor of 1.004 is off by 0.000072 and passes, and 1.006 is off by 0.000108
    // and fails.
    double factor;
    std::string error;
  };
  const Case cases[] = {
      {"Text-Z, 0.4 % thicker", {}, false, 1.004, ""},
      {"Text-Z, 0.4 % thinner", {}, false, 0.996, ""},
      {"Text-Z, 0.6 % thicker", {}, false, 1.006, textZ},
      {"Text-Z, 0.6 % thinner", {}, false, 0.994, textZ},
      {"profile, 0.4 % thicker", {"Optical.Raylume.InputType = 'generation-profile';"}, false, 1.004, ""},
      {"profile, 0.6 % thicker",
       {"Optical.Raylume.InputType = 'generation-profile';"},
       false,
       1.006,
       explicitProfile},
      {"automatic profile, 0.4 % thinner", {}, true, 0.996, ""},
      {"automatic profile, 0.6 % thinner", {}, true, 0.994, automaticProfile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDirectory scratch;
    Json j = BaseExport();
    // At 30 degrees the front is no longer lit at normal incidence, which rules out Text-Z for the
    // automatic choice.
    if (c.oblique) Data(j)["front"]["zenith"] = 30;
    SettingsClass s;
    // Import calls this before it returns, so capturing the case by reference is sound. The
    // thickness is set after the defaults and overrides them.
    const ErrorClass status =
        Import(s, scratch, j, With(c.lines), [&c](SettingsClass& t) { t.wz = kWcell * c.factor; });
    EXPECT_EQ(FirstError(status), c.error);
  }
}

// Without "Optical.Raylume.InputType" each condition that holds makes the profile used, and the
// last one names the reason in the warning or in the refusal.
TEST(ImportRaylumeOptics, AutomaticChoiceAndItsReasons) {
  // Builds the full warning around a reason, so each case states only the part that differs. The
  // underscore is there because "using" is a keyword.
  const auto using_ = [](const std::string& reason) {
    return "Raylume import: using generation profile of Raylume file because " + reason +
           ", meaning that Kelvor3 illumination settings are ignored";
  };
  // Kelvor3 then lights both sides: the front comes from kRaylumeLines, which Import parses after
  // this step.
  const auto rearLit = [](SettingsClass& s) { ParseLines(s, kRearLit); };
  // Turns the front off as well, so only the conditions on the rear can apply.
  const auto rearOnly = [](SettingsClass& s) {
    ParseLines(s, kRearLit);
    ParseLines(s, {"Optical.FrontIllumination.Enable = 0;"});
  };
  const auto qe = [](SettingsClass& s) { s.solutionType = SolverSettings::kQECurve; };
  // A difference of only 0.01 K is enough for the profile to be refused.
  const auto warmer = [](SettingsClass& s) { s.temperature = kT + 0.01; };
  const std::string front = "either non-normal incidence or isotropic front light source was set in Raylume";
  const std::string rear = "either non-normal incidence or isotropic rear light source was set in Raylume";
  const std::string noFront = "no front illumination was set in Raylume but enabled in Kelvor3";
  const std::string noRear = "no rear illumination was set in Raylume but enabled in Kelvor3";
  // A null prepare leaves the device as it is. The model is compared only for cases without an
  // error; in the others its value has no effect.
  struct Case {
    const char* why;
    std::function<void(Json&)> edit;
    std::function<void(SettingsClass&)> prepare;
    std::int32_t model;
    std::string error;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"normal front light with front data: Text-Z", [](Json&) {}, nullptr, OpticalSettings::kTextZ, "", ""},
      {"oblique front light", [](Json& j) { Data(j)["front"]["zenith"] = 30; }, nullptr,
       OpticalSettings::kDefinedGeneration, "", using_(front)},
      {"turned azimuth", [](Json& j) { Data(j)["front"]["azimuth"] = 90; }, nullptr,
       OpticalSettings::kDefinedGeneration, "", using_(front)},
      {"isotropic front light", [](Json& j) { Data(j)["front"]["isIsotropic"] = true; }, nullptr,
       OpticalSettings::kDefinedGeneration, "", using_(front)},
      // Without front data reason 1 holds, and reason 4 after it.
      {"no Text-Z data at all", [](Json& j) { Data(j)["isZDataEnabled_Front"] = false; }, nullptr,
       OpticalSettings::kDefinedGeneration, "", using_(noFront)},
      {"rear lit in Kelvor3 only, rear light normal", [](Json& j) { Data(j)["rear"]["zenith"] = 180; },
       rearLit, OpticalSettings::kDefinedGeneration, "", using_(noRear)},
      {"rear light not at 180 degrees, with rear data",
       [](Json& j) {
         // The rear data are enabled, so the angle alone is the reason: 170 degrees is 10 away
         // from the rear's normal incidence.
         Data(j)["isZDataEnabled_Rear"] = true;
         Data(j)["rear"]["zenith"] = 170;
       },
       rearLit, OpticalSettings::kDefinedGeneration, "", using_(rear)},
      {"rear light normal, with rear data: Text-Z", [](Json& j) { Data(j)["isZDataEnabled_Rear"] = true; },
       rearLit, OpticalSettings::kTextZ, "", ""},
      // Reasons 4 and 5 both hold: the rear's is the last.
      {"both sides lit in Kelvor3, no data of either",
       [](Json& j) {
         // Both flags are set, although the rear's is already off in the base export, so the case
         // shows its whole condition.
         Data(j)["isZDataEnabled_Front"] = false;
         Data(j)["isZDataEnabled_Rear"] = false;
       },
       rearLit, OpticalSettings::kDefinedGeneration, "", using_(noRear)},
      // The front's light is never looked at when Kelvor3 does not light the front.
      {"rear only, oblique front light ignored",
       [](Json& j) {
         // If the front were looked at, this angle would force the profile; the expected result is
         // Text-Z from the rear data.
         Data(j)["front"]["zenith"] = 30;
         Data(j)["isZDataEnabled_Rear"] = true;
       },
       rearOnly, OpticalSettings::kTextZ, "", ""},
      {"profile needed but missing",
       [](Json& j) {
         // The oblique light rules out Text-Z and the flag rules out the profile, so neither way
         // is left.
         Data(j)["front"]["zenith"] = 30;
         Data(j)["isGenerationProfilesEnabled"] = false;
       },
       nullptr, OpticalSettings::kDefinedGeneration,
       "Raylume import: Text-Z data can not be used as " + front +
           ", but no generation profile is available in Raylume file",
       ""},
      {"profile needed for a QE curve", [](Json& j) { Data(j)["front"]["zenith"] = 30; }, qe,
       OpticalSettings::kDefinedGeneration,
       "Text-Z data can not be used as " + front + ", but is required when simulating a QE-curve", ""},
      {"profile needed at another temperature", [](Json& j) { Data(j)["front"]["zenith"] = 30; }, warmer,
       OpticalSettings::kDefinedGeneration,
       "Text-Z data can not be used as " + front +
           ", but is required if the temperature in Raylume and Kelvor3 are different",
       ""},
      {"profile needed, bifacial in the tracer",
       [](Json& j) {
         // The front keeps its Jgen of 40.5, so both sides are lit in the tracer, which a profile
         // does not allow.
         Data(j)["front"]["zenith"] = 30;
         Data(j)["rear"]["Jgen"] = 5;
         Data(j)["rear"]["usedAM15G"] = true;
       },
       nullptr, OpticalSettings::kDefinedGeneration,
       "Text-Z data can not be used as " + front +
           ", but a Raylume generation profile is not supported yet for bifacial illumination",
       ""},
      {"profile needed, tracer lit the rear only",
       [](Json& j) {
         // Setting the front's Jgen to 0 leaves a single lit side, and the automatic choice then
         // accepts the profile.
         Data(j)["front"]["zenith"] = 30;
         Data(j)["front"]["Jgen"] = 0;
         Data(j)["rear"]["Jgen"] = 5;
         Data(j)["rear"]["usedAM15G"] = true;
       },
       nullptr, OpticalSettings::kDefinedGeneration, "", using_(front)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDirectory scratch;
    SettingsClass s;
    const ErrorClass status = Import(s, scratch, Edited(c.edit), kRaylumeLines, c.prepare);
    EXPECT_EQ(FirstError(status), c.error);
    // The warning is compared even for refused cases, where it must be empty: a refusal does not
    // also announce that the profile is used.
    EXPECT_EQ(AllWarnings(status), c.warning);
    if (c.error.empty()) {
      EXPECT_EQ(s.opticalSettings.generationModelType, c.model);
    }
  }
}

TEST(ImportRaylumeOptics, ExplicitInputType) {
  const std::string textZSet =
      "Optical.Raylume.InputType = 'Text-Z' is set but the Raylume file does not contain Text-Z data";
  // Ends with a blank on purpose, since each case appends the rest of the sentence.
  const std::string profileSet = "Optical.Raylume.InputType = 'generation-profile' ";
  const auto rearLit = [](SettingsClass& s) { ParseLines(s, kRearLit); };
  const auto qe = [](SettingsClass& s) { s.solutionType = SolverSettings::kQECurve; };
  // Sets the device 1 K below the export's temperature. Any difference serves here, whichever way
  // it goes.
  const auto warmer = [](SettingsClass& s) { s.temperature = kT - 1.0; };
  // The type is pasted into the settings line as given, so a case can also pass a text that is no
  // valid choice.
  struct Case {
    const char* why;
    std::string type;
    std::function<void(Json&)> edit;
    std::function<void(SettingsClass&)> prepare;
    std::string error;
  };
  const std::vector<Case> cases = {
      // The user's choice overrides the oblique light that the automatic choice would follow.
      {"Text-Z despite oblique light", "Text-Z", [](Json& j) { Data(j)["front"]["zenith"] = 30; }, nullptr,
       ""},
      {"Text-Z without any data", "Text-Z", [](Json& j) { Data(j)["isZDataEnabled_Front"] = false; }, nullptr,
       textZSet},
      {"Text-Z without front data", "Text-Z",
       [](Json& j) {
         // With data of the rear only, the message names the side that is lacking; with none at
         // all, as in the case before, it names no side.
         Data(j)["isZDataEnabled_Front"] = false;
         Data(j)["isZDataEnabled_Rear"] = true;
       },
       nullptr, textZSet + " for front side illumination"},
      {"Text-Z without rear data", "Text-Z", [](Json&) {}, rearLit, textZSet + " for rear side illumination"},
      {"profile", "generation-profile", [](Json&) {}, nullptr, ""},
      {"profile missing", "generation-profile",
       [](Json& j) { Data(j)["isGenerationProfilesEnabled"] = false; }, nullptr,
       profileSet + "is set but the Raylume file does not contain generation profiles"},
      {"profile for a QE curve", "generation-profile", [](Json&) {}, qe,
       profileSet + "can not be used when simulating a QE-curve"},
      {"profile at another temperature", "generation-profile", [](Json&) {}, warmer,
       profileSet + "can only be used if the temperature in Raylume and Kelvor3 are the same; use Text-Z "
                    "input type instead"},
      {"profile with the rear lit in the tracer", "generation-profile",
       [](Json& j) {
         // The front stays lit too, so this is bifacial light in the tracer.
         Data(j)["rear"]["Jgen"] = 1;
         Data(j)["rear"]["usedAM15G"] = true;
       },
       nullptr,
       profileSet + "can currently not be used if rear-side (or bifacial) illumination was set in Raylume"},
      {"other text", "ray-tracing", [](Json&) {}, nullptr,
       "invalid setting 'ray-tracing' for Optical.Raylume.InputType"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDirectory scratch;
    SettingsClass s;
    const ErrorClass status = Import(s, scratch, Edited(c.edit),
                                     With({"Optical.Raylume.InputType = '" + c.type + "';"}), c.prepare);
    EXPECT_EQ(FirstError(status), c.error);
    // An explicit choice never gives the warning of the automatic one, not even for oblique light:
    // the user has decided.
    EXPECT_EQ(AllWarnings(status), "");
  }
}

// A malformed export ends the import with an error that names the file, and the member where
// one is to blame.
TEST(ImportRaylumeOptics, MalformedFilesNameTheFileAndTheMember) {
  // The content is a text and not a Json value, so that a case can hold something that does not
  // parse.
  struct Case {
    const char* why;
    std::function<std::string()> text;  // the file's content
    std::string error;                  // "{f}" stands for the file name
  };
  // The returned lambda must hold its own copy of the edit: the parameter is a reference to a
  // temporary that is gone by the time the case runs.
  const auto edited = [](const std::function<void(Json&)>& edit) {
    return [edit]() { return Edited(edit).dump(); };
  };
  const std::string trouble = "trouble reading Raylume file '{f}'";
  const std::vector<Case> cases = {
      {"not JSON", [] { return std::string("{\"filetype\": \"Raylume\", "); }, trouble},
      {"empty file", [] { return std::string(); }, trouble},
      {"no file type", edited([](Json& j) { j.erase("filetype"); }),
       "the specified json file '{f}' is not a Raylume file"},
      {"other file type", edited([](Json& j) { j["filetype"] = "Sunrays"; }),
       "the specified json file '{f}' is not a Raylume file"},
      {"file type not a text", edited([](Json& j) { j["filetype"] = 1; }),
       "the specified json file '{f}' is not a Raylume file"},
      {"a list, not an object", [] { return std::string("[1, 2]"); },
       "the specified json file '{f}' is not a Raylume file"},
      {"version a text", edited([](Json& j) { j["version"] = "0.4"; }),
       trouble + ": member 'version' is not a number"},
      {"no data", edited([](Json& j) { j.erase("data"); }), trouble + ": member 'data' is missing"},
      {"empty data", edited([](Json& j) { j["data"] = Json::array(); }),
       trouble + ": member 'data' is not a list whose first element is an object"},
      {"no temperature", edited([](Json& j) { Data(j).erase("temperature"); }),
       trouble + ": member 'data[0].temperature' is missing"},
      {"Jgen a text", edited([](Json& j) { Data(j)["front"]["Jgen"] = "40"; }),
       trouble + ": member 'data[0].front.Jgen' is not a number"},
      {"flag a number", edited([](Json& j) { Data(j)["isZDataEnabled_Rear"] = 0; }),
       trouble + ": member 'data[0].isZDataEnabled_Rear' is not true or false"},
      {"rear not an object", edited([](Json& j) { Data(j)["rear"] = Json::array(); }),
       trouble + ": member 'data[0].rear' is not an object"},
      {"Text a number", edited([](Json& j) { Data(j)["front"]["Texternal"] = 0.9; }),
       trouble + ": member 'data[0].front.Texternal' is not a list of numbers"},
      {"Z list with a text", edited([](Json& j) { Data(j)["front"]["Zcell"][1] = "x"; }),
       trouble + ": member 'data[0].front.Zcell' is not a list of numbers"},
      {"Text and its wavelengths of unequal length", edited([](Json& j) {
         // Two wavelengths now stand against the three transmissions of the base export, the 2 and
         // 3 of the message.
         Data(j)["front"]["wl"] = {300, 1200};
       }),
       trouble +
           ": members 'data[0].front.wl' and 'data[0].front.Texternal' must be lists of equal length, not 2 "
           "and 3 values"},
      // Each curve becomes an interpolation over its X values, which must therefore differ.
      {"a repeated absorption coefficient", edited([](Json& j) {
         // Lengths still agree, so the repeated 100 is the only thing wrong.
         Data(j)["front"]["alpha"] = {1.0, 100.0, 100.0};
       }),
       trouble +
           ": member 'data[0].front.alpha' holds the value 100 more than once: each value must be given "
           "once"},
      {"a repeated wavelength", edited([](Json& j) {
         Data(j)["front"]["wl"] = {300.0, 300.0, 1200.0};
       }),
       trouble + ": member 'data[0].front.wl' holds the value 300 more than once: each value must be given "
                 "once"},
      {"a transmission above 1", edited([](Json& j) {
         // The message counts values from 1, so the 1.2 at index 1 is "value 2".
         Data(j)["front"]["Texternal"] = {0.9, 1.2, 0.95};
       }),
       trouble + ": member 'data[0].front.Texternal' value 2 (1.2) is not a transmission: it must lie from 0 "
                 "to 1"},
      {"a facet angle beyond a right angle", edited([](Json& j) { Data(j)["front"]["textureAngle"] = 120; }),
       "member 'data[0].front.textureAngle' of Raylume file '{f}' = 120 degrees is not a facet angle: the "
       "tilt "
       "of a texture's facets against the cell's plane lies from 0 to 90 degrees"},
      {"no usable data", edited([](Json& j) {
         // Front Text-Z data and the profile are the only usable data of the base export; without
         // both there is nothing to import.
         Data(j)["isZDataEnabled_Front"] = false;
         Data(j)["isGenerationProfilesEnabled"] = false;
       }),
       "Raylume file does neither contain generation profiles nor Text-Z data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDirectory scratch;
    SettingsClass s;
    // Import cannot be used here because it writes a Json document, while some of these contents
    // are not JSON.
    SetDevice(s, scratch.Dir());
    ASSERT_NO_FATAL_FAILURE(WriteText(scratch.Path("export.json"), c.text()));
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, kRaylumeLines));
    const ErrorClass status = s.ReadOpticalSettings();
    std::string expected = c.error;
    // Replaces each placeholder by the full path. The search starts again from the beginning each
    // time, which ends because the path does not contain "{f}" itself; 3 is the length of the
    // placeholder.
    for (std::size_t at = expected.find("{f}"); at != std::string::npos; at = expected.find("{f}"))
      expected.replace(at, 3, scratch.Path("export.json"));
    EXPECT_EQ(FirstError(status), expected);
  }
}

TEST(ImportRaylumeOptics, ProfileListsOfUnequalLengthAreRefused) {
  ScratchDirectory scratch;
  Json j = BaseExport();
  // Two rates are left for three depths. The profile has to be asked for, because the automatic
  // choice would take the Text-Z data of this export.
  Data(j)["genProfile"]["generationRateZeta"] = {3e20, 1e19};
  SettingsClass s;
  const ErrorClass status =
      Import(s, scratch, j, With({"Optical.Raylume.InputType = 'generation-profile';"}));
  EXPECT_EQ(FirstError(status),
            "trouble reading Raylume file '" + scratch.Path("export.json") +
                "': members 'data[0].genProfile.zeta' and "
                "'data[0].genProfile.generationRateZeta' must be lists of equal length, not 3 "
                "and 2 values");
}

TEST(ImportRaylumeOptics, MissingFileAndDirectory) {
  ScratchDirectory scratch;
  // On POSIX systems a directory can often be opened like a file and fails only when it is read,
  // so it is a case of its own beside the absent file.
  std::filesystem::create_directories(scratch.Path("folder"));
  for (const std::string name : {"absent.json", "folder"}) {
    SCOPED_TRACE(name);
    SettingsClass s;
    SetDevice(s, scratch.Dir());
    ASSERT_NO_FATAL_FAILURE(
        ParseLines(s, {"Optical.GenerationModelType = 'Raylume';", "Optical.Raylume.File = '" + name + "';",
                       "Optical.ScaleGeneration = 1;"}));
    const std::string error = FirstError(s.ReadOpticalSettings());
    // rfind with position 0 matches at the start only, so this tests a prefix; whatever reason
    // follows the file name is left open.
    EXPECT_EQ(error.rfind("trouble reading Raylume file '" + scratch.Path(name) + "'", 0), 0u) << error;
  }
}

// A small gzip file that expands past the text-file limit is refused, naming the file, as soon
// as the limit is passed. Its document is one object opened and then blank: the parser keeps
// nothing of blanks, so the test needs no memory of the limit's size.
TEST(ImportRaylumeOptics, CompressedFileBeyondTheTextLimitIsRefused) {
  ScratchDirectory scratch;
  const std::string path = scratch.Path("bomb.json.gz");
  {
    // The 1 asks for the fastest compression, which keeps the writing of so many blanks short and
    // still shrinks them enough.
    gzFile file = gzopen(path.c_str(), "wb1");
    ASSERT_NE(file, nullptr);
    // gzputs returns the number of uncompressed bytes written, and the opening text has 24
    // characters.
    ASSERT_EQ(gzputs(file, "{\"filetype\": \"Raylume\", "), 24);
    const std::string blanks(1024 * 1024, ' ');
    // Only the blanks are counted, and the loop goes on while the count equals the limit. With 256
    // MiB and steps of 1 MiB it writes 257 times, so the document is certain to pass the limit.
    for (std::uint64_t written = 0; written <= kTextFileLimit; written += blanks.size()) {
      ASSERT_EQ(gzwrite(file, blanks.data(), static_cast<unsigned>(blanks.size())),
                static_cast<int>(blanks.size()));
    }
    ASSERT_EQ(gzputs(file, "}"), 1);
    ASSERT_EQ(gzclose(file), Z_OK);
  }
  // Shows that the file on disk is tiny, so a check of its compressed size would not catch it; the
  // limit has to be applied while decompressing.
  EXPECT_LT(std::filesystem::file_size(path), 2u * 1024 * 1024) << "a few hundred kilobytes of gzip";
  SettingsClass s;
  SetDevice(s, scratch.Dir());
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"Optical.GenerationModelType = 'Raylume';", "Optical.Raylume.File = 'bomb.json.gz';",
                     "Optical.ScaleGeneration = 1;"}));
  EXPECT_EQ(
      FirstError(s.ReadOpticalSettings()),
      "trouble reading Raylume file '" + path + "', which decompresses to more than the 256 MiB allowed");
}

TEST(ImportRaylumeOptics, MetalOnALitSideWarnsOnce) {
  // Metal matters only on a side that is lit in the tracer, so each case combines the metal flag
  // with the light of that side.
  struct Case {
    const char* why;
    std::function<void(Json&)> edit;
    bool warns;
  };
  const Case cases[] = {
      {"front metal, front lit", [](Json& j) { Data(j)["front"]["isMetalEnabled"] = true; }, true},
      {"rear metal, rear dark", [](Json& j) { Data(j)["rear"]["isMetalEnabled"] = true; }, false},
      {"rear metal, rear lit",
       [](Json& j) {
         Data(j)["rear"]["isMetalEnabled"] = true;
         Data(j)["rear"]["Jgen"] = 3;
         Data(j)["rear"]["usedAM15G"] = true;
       },
       true},
      {"metal on both lit sides",
       [](Json& j) {
         // Two sides meet the condition here, yet the whole warning text must still be the single
         // message.
         Data(j)["front"]["isMetalEnabled"] = true;
         Data(j)["rear"]["isMetalEnabled"] = true;
         Data(j)["rear"]["Jgen"] = 3;
         Data(j)["rear"]["usedAM15G"] = true;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDirectory scratch;
    SettingsClass s;
    // Asking for Text-Z keeps the automatic choice and its own warning out, so that the metal
    // warning is the only one that can appear.
    const ErrorClass status =
        Import(s, scratch, Edited(c.edit), With({"Optical.Raylume.InputType = 'Text-Z';"}));
    EXPECT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(AllWarnings(status), c.warns
                                       ? "metal was present on the illuminated sides in Raylume, but shading "
                                         "is (additionally) taken into account in Kelvor3"
                                       : "");
  }
}

// Every pass of the device description imports the file again; the document parsed at the first
// pass serves the later ones, so a file changed or removed during the run changes nothing.
TEST(ImportRaylumeOptics, FileParsedOncePerRun) {
  ScratchDirectory scratch;
  SettingsClass s;
  ErrorClass status = Import(s, scratch, BaseExport(), kRaylumeLines);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  const OpticalSettings first = s.opticalSettings;
  // With the file gone, the second pass can only succeed from the document kept in memory.
  std::filesystem::remove(scratch.Path("export.json"));
  // Emptying one imported list shows that the second pass really writes the members again;
  // otherwise the comparison could pass on what the first pass left behind.
  s.opticalSettings.frontZ.y.clear();
  status = s.ReadOpticalSettings();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  ExpectSameImport(s.opticalSettings, first);
  EXPECT_EQ(s.raylumeDocuments.size(), 1u);
}

// The preparation mode mirrors the import under "/Raylume" of the cloud input file; a run in the
// HDF5-input mode reads the same members back from it, without the export file.
TEST(ImportRaylumeOptics, PreparationMirrorServesTheHdf5InputRun) {
  // The same lines are parsed for the preparation and for the later run, so both make the same
  // choice of input type and sides.
  struct Case {
    const char* why;
    std::function<void(Json&)> edit;
    Lines lines;
  };
  const Case cases[] = {
      {"Text-Z of the front", [](Json&) {}, {}},
      {"Text-Z of both sides", [](Json& j) { Data(j)["isZDataEnabled_Rear"] = true; }, kRearLit},
      {"the profile", [](Json&) {}, {"Optical.Raylume.InputType = 'generation-profile';"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDirectory scratch;
    const std::string cloud = scratch.Path("CloudInput.h5");
    // The cloud file has to exist before the import, which adds its mirror to it.
    ASSERT_FALSE(CreateH5File(cloud).hasErrors);
    SettingsClass prepared;
    const ErrorClass written =
        Import(prepared, scratch, Edited(c.edit), With(c.lines), [&cloud](SettingsClass& s) {
          s.cloudPreparation = true;
          s.h5InputFile = cloud;
        });
    ASSERT_FALSE(written.hasErrors) << FirstError(written);
    // A second sweep point with the same import rewrites nothing and passes.
    const ErrorClass again = prepared.ReadOpticalSettings();
    ASSERT_FALSE(again.hasErrors) << FirstError(again);

    // Removing the export leaves the mirror as the only possible source of the run below.
    std::filesystem::remove(scratch.Path("export.json"));
    SettingsClass run;
    SetDevice(run, scratch.Dir());
    // Switches this second settings object from writing the mirror to reading it, on the same HDF5
    // file.
    run.h5InputMode = true;
    run.h5InputFile = cloud;
    ASSERT_NO_FATAL_FAILURE(ParseLines(run, With(c.lines)));
    const ErrorClass read = run.ReadOpticalSettings();
    ASSERT_FALSE(read.hasErrors) << FirstError(read);
    ExpectSameImport(run.opticalSettings, prepared.opticalSettings);
    // The mirror stands for the file: its keys are not reported as unread.
    EXPECT_EQ(AllWarnings(run.UnreadSettingsWarnings()).find("Optical.Raylume"), std::string::npos);
  }
}

// A sweep point whose import differs from the archived one would make the HDF5-input run read
// the other point's data: the preparation refuses it.
TEST(ImportRaylumeOptics, PreparationRefusesAPointWithOtherImportedData) {
  ScratchDirectory scratch;
  const std::string cloud = scratch.Path("CloudInput.h5");
  ASSERT_FALSE(CreateH5File(cloud).hasErrors);
  Json j = BaseExport();
  // Text-Z data of both sides are in the file, but no profile was chosen, so the first point
  // archives Text-Z data alone.
  Data(j)["isZDataEnabled_Rear"] = true;
  SettingsClass s;
  const ErrorClass first = Import(s, scratch, j, kRaylumeLines, [&cloud](SettingsClass& t) {
    t.cloudPreparation = true;
    t.h5InputFile = cloud;
  });
  ASSERT_FALSE(first.hasErrors) << FirstError(first);
  // The next point asks for the profile: other data than the archive holds.
  s.SetText("Optical.Raylume.InputType", "generation-profile");
  const ErrorClass second = s.ReadOpticalSettings();
  EXPECT_EQ(FirstError(second),
            "the optics imported from Raylume file '" + scratch.Path("export.json") +
                "' at this sweep point differ from those archived in the cloud input file " + cloud +
                " at an earlier point; the cloud input file holds one Raylume import for all "
                "sweep points");
  // Starts as true so that the final check can pass only if the call really reported the object as
  // absent. Its absence shows that the refused point left no profile in the archive.
  bool profileArchived = true;
  ASSERT_FALSE(H5ObjectExists(cloud, "/Raylume/Zeta", profileArchived).hasErrors);
  EXPECT_FALSE(profileArchived);
}

// A mirror that holds neither a profile nor Text-Z data ends with the Text-Z model and no side
// data taken.
TEST(ImportRaylumeOptics, EmptyMirrorGivesTextZWithoutSideData) {
  ScratchDirectory scratch;
  const std::string cloud = scratch.Path("CloudInput.h5");
  ASSERT_FALSE(CreateH5File(cloud).hasErrors);
  // The attributes below are attached to this group, so it has to be created first.
  ASSERT_FALSE(CreateH5Groups(cloud, {"/Raylume"}).hasErrors);
  // The three flags are all written as 0: no profile, and no Text-Z data of either side.
  for (const char* name : {"useGprofile", "hasTextZFront", "hasTextZRear"})
    ASSERT_FALSE(WriteH5AttributeInt(cloud, "/Raylume", name, false).hasErrors);
  SettingsClass run;
  SetDevice(run, scratch.Dir());
  run.h5InputMode = true;
  run.h5InputFile = cloud;
  ASSERT_NO_FATAL_FAILURE(ParseLines(run, kRaylumeLines));
  const ErrorClass read = run.ReadOpticalSettings();
  ASSERT_FALSE(read.hasErrors) << FirstError(read);
  EXPECT_EQ(run.opticalSettings.generationModelType, OpticalSettings::kTextZ);
  EXPECT_FALSE(run.opticalSettings.importedTextZFront);
  // The front keeps the reader's own default, just as the rear does in a normal import without
  // rear data.
  EXPECT_EQ(run.opticalSettings.frontText.type, TextSettings::kLocalLumped);
  EXPECT_TRUE(run.opticalSettings.frontZ.x.empty());
}

}  // namespace
