/*
 * Exercises ReadOpticalSettings from the illumination switch through the generation model, lit
 * sides, Text and Z groups to the generation scale. Most tests hand a table to RunCases, which
 * prepares the solver and domain fields, parses the row's lines, calls the reader and compares
 * errors, warnings and record. The lines start from one of two minimal complete descriptions, and
 * later lines override earlier ones. The prepared fields must be in place before the call, because
 * the solution type, the device type and the device's size decide which keys are read and how they
 * are converted. Separate tests cover a laser pulse, a repeated read and a fresh record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

using Lines = std::vector<std::string>;
using Check = std::function<void(const OpticalSettings&)>;

// A lit three-dimensional device 180 um thick, 1000 um by 500 um wide, as the solver and domain
// readers leave it for a light JV curve.
void SetLitDevice(SettingsClass& s) {
  s.illumination = true;
  s.solutionType = SolverSettings::kLightJV;
  s.deviceType = SolverSettings::kSemiconductorDevice;
  s.dimensions = 3;
  // The lengths are in cm, so 180 um is 0.018. The thickness enters the conversion of a current
  // density into a generation rate, and the two widths set the ranges for an illuminated
  // rectangle.
  s.wz = 0.018;
  s.wx = 0.1;
  s.wy = 0.05;
}

void SetSkin(SettingsClass& s) {
  // Runs first, since it sets the device and solution types too; the two lines below then replace
  // them and keep the dimensions and the light.
  SetLitDevice(s);
  s.deviceType = SolverSettings::kSemiconductorSkin;
  s.solutionType = SolverSettings::kSkinSinglePoint;
}

// The smallest complete Text-Z description: the front lit by a table spectrum.
const Lines kTextZ = {
    "Optical.GenerationModelType = 'Text-Z';",
    "Optical.FrontIllumination.Spectrum.Type = 'XY';",
    "Optical.FrontIllumination.Spectrum.X = [300 400];",
    "Optical.FrontIllumination.Spectrum.Y = [1 2];",
    "Optical.TextZ.FrontText.Type = 'local-lumped';",
    "Optical.TextZ.FrontZ.Type = 'global-4n2-limit';",
    "Optical.ScaleGeneration = 1;",
};

// The smallest complete defined generation.
const Lines kUniformG = {
    "Optical.GenerationModelType = 'defined-generation';",
    "Optical.DefinedGeneration.Type = 'uniform-G';",
    "Optical.DefinedGeneration.UniformG = 1e20;",
    "Optical.ScaleGeneration = 1;",
};

// The order of the two lists matters, since a key set in both takes its value from the second one.
// This is how a row changes a single setting of a complete description, for example Enable = 0
// after kTextZ.
Lines Join(const Lines& base, const Lines& more) {
  Lines all = base;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Rows fill the fields by position. The function prepare sets what is not read from the row's
// lines, such as the solution type and the device's size.
struct OpticsCase {
  const char* why;
  std::function<void(SettingsClass&)> prepare;
  Lines lines;
  std::string error;    // first error, empty: none
  std::string warning;  // all warnings joined, empty: none
  Check check;          // runs whatever the status, on the record as the reader left it
};

void RunCases(const std::vector<OpticsCase>& cases) {
  for (const OpticsCase& c : cases) {
    // Names the row in every failure below it; without this, the rows would share the same line
    // numbers in the test output.
    SCOPED_TRACE(c.why);
    // Each row starts from a fresh object, because ParseLines on a used one would add to the keys
    // already there.
    SettingsClass s;
    c.prepare(s);
    // A failure here returns from RunCases, so the remaining rows are not run. Fatal assertions
    // also need a function that returns void.
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, c.lines));
    const ErrorClass status = s.ReadOpticalSettings();
    // Compares just the first error, so a row says nothing about further ones. Where the full list
    // matters, a test calls the reader itself.
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
    if (c.check) c.check(s.opticalSettings);
  }
}

TEST(ReadOpticalSettings, IlluminationSwitchAgainstSolutionType) {
  // Turns the lit device into a dark one. The device must be set first, since SetLitDevice would
  // switch the light on again.
  const auto dark = [](SettingsClass& s) {
    SetLitDevice(s);
    s.illumination = false;
    s.solutionType = SolverSettings::kDarkJV;
  };
  // Also runs without light, but differs from the dark curve in one respect: switching the light
  // on here gives no warning.
  const auto meshing = [](SettingsClass& s) {
    SetLitDevice(s);
    s.illumination = false;
    s.solutionType = SolverSettings::kMeshingOnly;
  };
  // The Enable key is optional and is checked against the solution type. A lit type switched off
  // is an error, while a dark type switched on gives a warning and stays dark: that row has no
  // generation model, which a lit run would report as missing.
  RunCases({
      {"lit type without the key", SetLitDevice, kUniformG, "", "", nullptr},
      {"lit type with the key 1", SetLitDevice, Join(kUniformG, {"Solver.Illumination.Enable = 1;"}), "", "",
       nullptr},
      {"lit type switched off", SetLitDevice, Join(kUniformG, {"Solver.Illumination.Enable = 0;"}),
       "illumination must be enabled for the chosen solution type", "", nullptr},
      {"dark type switched on",
       dark,
       {"Solver.Illumination.Enable = 1;"},
       "",
       "ignoring illumination for the chose solution type",
       nullptr},
      {"meshing only switched on, no warning", meshing, {"Solver.Illumination.Enable = 1;"}, "", "", nullptr},
      {"not a switch", SetLitDevice, Join(kUniformG, {"Solver.Illumination.Enable = 2;"}),
       "parameter Solver.Illumination.Enable must be 1 or 0", "", nullptr},
      // Without light no Optical key is read: the bad model text goes unnoticed.
      {"dark run reads no optics", dark, {"Optical.GenerationModelType = 'none';"}, "", "", nullptr},
  });
}

TEST(ReadOpticalSettings, GenerationModel) {
  // A quantum efficiency curve on the same lit device. It accepts Text-Z but refuses a defined
  // generation, even one that is complete.
  const auto qe = [](SettingsClass& s) {
    SetLitDevice(s);
    s.solutionType = SolverSettings::kQECurve;
  };
  // Apart from the ray tracer row, which also looks at the record after its error, the failing
  // rows here check the message alone. The comparison of model names is exact: 'TextZ' without its
  // hyphen is refused.
  RunCases({
      {"defined generation", SetLitDevice, kUniformG, "", "",
       [](const OpticalSettings& o) {
         EXPECT_EQ(o.generationModelType, OpticalSettings::kDefinedGeneration);
       }},
      {"Text-Z", SetLitDevice, kTextZ, "", "",
       [](const OpticalSettings& o) {
         EXPECT_EQ(o.generationModelType, OpticalSettings::kTextZ);
         // The flag separates the two ways of getting Text and Z data, from the settings or from a
         // ray tracer file.
         EXPECT_FALSE(o.raylumeDefined);
       }},
      {"ray tracer file",
       SetLitDevice,
       {"Optical.GenerationModelType = 'Raylume';"},
       "setting for required parameter 'Optical.Raylume.File' not found",
       "",
       [](const OpticalSettings& o) {
         // The read ends at the missing file name, yet the flag is already set. The check can see
         // this because RunCases calls it after errors too.
         EXPECT_TRUE(o.raylumeDefined);
         EXPECT_TRUE(o.frontEnabled);  // the lit sides are read before the import
       }},
      {"unknown model",
       SetLitDevice,
       {"Optical.GenerationModelType = 'TextZ';"},
       "bulk optical model type 'TextZ' not supported",
       "",
       nullptr},
      {"missing model",
       SetLitDevice,
       {},
       "setting for required parameter 'Optical.GenerationModelType' not found",
       "",
       nullptr},
      {"model as a number",
       SetLitDevice,
       {"Optical.GenerationModelType = 1;"},
       "parameter Optical.GenerationModelType requires a string assignment",
       "",
       nullptr},
      {"QE curve with defined generation", qe, kUniformG, "QE-curve does not work with defined generation",
       "", nullptr},
  });
}

TEST(ReadOpticalSettings, DefinedGeneration) {
  // A current density in mA/cm2 in place of a rate. The reader has to divide it by the device
  // thickness, which the two rows with other devices put to the test.
  const Lines jgen = {"Optical.GenerationModelType = 'defined-generation';",
                      "Optical.DefinedGeneration.Type = 'uniform-Jgen';",
                      "Optical.DefinedGeneration.UniformJgen = 20;", "Optical.ScaleGeneration = 1;"};
  // Cumulative must stay the sixth line: a row below takes the first five to get a profile without
  // it. That cut loses ScaleGeneration too, but the expected first error shows that the profile is
  // read before the scale.
  const Lines profile = {"Optical.GenerationModelType = 'defined-generation';",
                         "Optical.DefinedGeneration.Type = 'profile';",
                         "Optical.DefinedGeneration.Profile.Type = 'XY';",
                         "Optical.DefinedGeneration.Profile.X = [0 10 180];",
                         "Optical.DefinedGeneration.Profile.Y = [0 2e16 1e17];",
                         "Optical.DefinedGeneration.Profile.Cumulative = 1;",
                         "Optical.ScaleGeneration = 1;"};
  // The thickness is the divisor when Jgen is turned into a rate, so zero has to be refused before
  // the division.
  const auto zeroThickness = [](SettingsClass& s) {
    SetLitDevice(s);
    s.wz = 0.0;
  };
  // The limits act in two ways. A uniform G of 1e24 lies above its range and is kept with a
  // warning, while a negative one is an error. For a skin, an illumination side in the text gives
  // a warning and has no effect, and a Jgen is refused.
  RunCases({
      {"uniform G with one sun by default", SetLitDevice, kUniformG, "", "",
       [](const OpticalSettings& o) {
         // The generation rate is stored as entered, without a change of unit, unlike the current
         // densities and depths in the rows below.
         EXPECT_EQ(o.definedGenerationType, OpticalSettings::kUniformGeneration);
         EXPECT_EQ(o.uniformG, 1e20);
         // No intensity key is given, so this is the default: 0.1 W/cm2, which is the 100 mW/cm2
         // of one sun. Entered values are in mW/cm2 and are divided by 1000, so 50 becomes 0.05.
         EXPECT_EQ(o.illuminationIntensity, 0.1);  // W/cm2
         EXPECT_EQ(o.illuminationSide, OpticalSettings::kFront);
         EXPECT_EQ(o.scaleGeneration, 1.0);
         // The lit sides belong to the Text-Z model: no Enable key is read.
         EXPECT_FALSE(o.frontEnabled);
         EXPECT_FALSE(o.rearEnabled);
       }},
      {"defined generation reads no Enable, spectrum, Text or Z key", SetLitDevice,
       Join(kUniformG,
            {"Optical.FrontIllumination.Enable = 2;", "Optical.FrontIllumination.Spectrum.Type = 'x';",
             "Optical.TextZ.Text.Type = 'global-lumped';", "Optical.TextZ.FrontZ.Type = 'x';"}),
       "", "", nullptr},
      {"intensity of 100 mW/cm2 kept in W/cm2", SetLitDevice,
       Join(kUniformG, {"Optical.DefinedGeneration.IlluminationIntensity = 100;"}), "", "",
       [](const OpticalSettings& o) { EXPECT_DOUBLE_EQ(o.illuminationIntensity, 0.1); }},
      {"intensity of 50 mW/cm2", SetLitDevice,
       Join(kUniformG, {"Optical.DefinedGeneration.IlluminationIntensity = 50;"}), "", "",
       [](const OpticalSettings& o) { EXPECT_DOUBLE_EQ(o.illuminationIntensity, 0.05); }},
      {"negative intensity", SetLitDevice,
       Join(kUniformG, {"Optical.DefinedGeneration.IlluminationIntensity = -1;"}),
       "Optical.DefinedGeneration.IlluminationIntensity must be greater than zero", "", nullptr},
      {"uniform G above its range is kept with a warning", SetLitDevice,
       Join(kUniformG, {"Optical.DefinedGeneration.UniformG = 1e24;"}), "",
       "Optical.DefinedGeneration.UniformG outside recommended value range (0.000000e+00 to 1.000000e+23)",
       [](const OpticalSettings& o) { EXPECT_EQ(o.uniformG, 1e24); }},
      {"negative uniform G", SetLitDevice, Join(kUniformG, {"Optical.DefinedGeneration.UniformG = -1;"}),
       "Optical.DefinedGeneration.UniformG must be greater than zero", "", nullptr},
      {"uniform Jgen spread over the thickness", SetLitDevice, jgen, "", "",
       [](const OpticalSettings& o) {
         // A uniform Jgen ends up with the same type as a uniform G. After the read, users of the
         // record need to look only at uniformG.
         EXPECT_EQ(o.definedGenerationType, OpticalSettings::kUniformGeneration);
         EXPECT_EQ(o.uniformJgen, 20.0);  // mA/cm2, as entered
         // G = J / (q W): 0.02 A/cm2 over 0.018 cm.
         EXPECT_DOUBLE_EQ(o.uniformG, 0.02 / 0.018 / 1.602176e-19);
         // The same result as a plain number, so that a slip in the formula above would not go
         // unnoticed. The tolerance of 1e15 leaves room for the rounding to four digits.
         EXPECT_NEAR(o.uniformG, 6.935e18, 1e15);
       }},
      {"uniform Jgen on a device without thickness", zeroThickness, jgen,
       "Optical.DefinedGeneration.UniformJgen requires a device thickness Domain.Wz greater than zero", "",
       [](const OpticalSettings& o) { EXPECT_TRUE(std::isfinite(o.uniformG)); }},
      {"uniform Jgen in a skin", SetSkin, jgen,
       "generation type uniform-Jgen can not be used within the skin-solver", "", nullptr},
      {"profile depths in um kept in cm", SetLitDevice, profile, "", "",
       [](const OpticalSettings& o) {
         EXPECT_EQ(o.definedGenerationType, OpticalSettings::kProfileGeneration);
         EXPECT_EQ(o.generationProfile.type, ProfileInput::kXY);
         // Has to be fatal: the lines below index the vector, which is undefined if it is shorter.
         // It leaves just this check, not the whole table.
         ASSERT_EQ(o.generationProfile.x.size(), 3u);
         // Depths are divided by 1e4, so 10 um becomes 10e-4 cm. The y values are stored as
         // entered, as the line on y below confirms.
         EXPECT_DOUBLE_EQ(o.generationProfile.x[1], 10e-4);
         EXPECT_DOUBLE_EQ(o.generationProfile.x[2], 180e-4);
         EXPECT_EQ(o.generationProfile.y, (std::vector<double>{0.0, 2e16, 1e17}));
         // The switch has no default: the next row leaves it out and gets an error, so a profile
         // has to say whether its values are already summed over depth.
         EXPECT_TRUE(o.generationProfile.cumulative);
       }},
      {"profile without its Cumulative switch", SetLitDevice, Lines(profile.begin(), profile.begin() + 5),
       "setting for required parameter 'Optical.DefinedGeneration.Profile.Cumulative' not found", "",
       nullptr},
      {"unknown defined generation", SetLitDevice,
       Join(kUniformG, {"Optical.DefinedGeneration.Type = 'uniform';"}),
       "defined generation type 'uniform' not supported", "", nullptr},
      {"rear side", SetLitDevice, Join(kUniformG, {"Optical.DefinedGeneration.IlluminationSide = 'rear';"}),
       "", "", [](const OpticalSettings& o) { EXPECT_EQ(o.illuminationSide, OpticalSettings::kRear); }},
      {"front side given", SetLitDevice,
       Join(kUniformG, {"Optical.DefinedGeneration.IlluminationSide = 'front';"}), "", "",
       [](const OpticalSettings& o) { EXPECT_EQ(o.illuminationSide, OpticalSettings::kFront); }},
      {"unknown side", SetLitDevice, Join(kUniformG, {"Optical.DefinedGeneration.IlluminationSide = 'top';"}),
       "Optical.DefinedGeneration.IlluminationSide must be set to 'front' or 'rear'", "", nullptr},
      {"a skin is lit on its own side", SetSkin,
       Join(kUniformG, {"Optical.DefinedGeneration.IlluminationSide = 'rear';"}), "",
       "setting of illumination side is ignored for a 'semiconductor skin' domain type (the skin is assumed "
       "to be on the illumated side)",
       [](const OpticalSettings& o) { EXPECT_EQ(o.illuminationSide, OpticalSettings::kFront); }},
  });
}

TEST(ReadOpticalSettings, SidesSpectraAndShapes) {
  // What a lit rear needs on top of kTextZ: the switch, a spectrum, a Text and a Z model. The rear
  // is dark unless enabled, and once it is lit its groups have to be there.
  const Lines rearLit = {
      "Optical.RearIllumination.Enable = 1;", "Optical.RearIllumination.Spectrum.Type = 'AM1.5g';",
      "Optical.TextZ.RearText.Type = 'local-lumped';", "Optical.TextZ.RearZ.Type = 'global-Green02-limit';"};
  // All four lengths are in micrometres. On the device of 1000 um by 500 um these values lie
  // inside their ranges, so the row that uses them alone expects no warning.
  const Lines rectangle = {
      "Optical.FrontIllumination.Shape = 'rectangle';", "Optical.FrontIllumination.PositionX = 500;",
      "Optical.FrontIllumination.PositionY = 250;", "Optical.FrontIllumination.SizeX = 400;",
      "Optical.FrontIllumination.SizeY = 100;"};
  // The rows change one side at a time. A misspelt shape is an error on either side, and the
  // comparison minds capitals: 'Full' is refused for the rear. At least one side has to be lit, so
  // switching off the front without lighting the rear is an error.
  RunCases({
      {"front lit by default, table spectrum in mW kept in W", SetLitDevice, kTextZ, "", "",
       [](const OpticalSettings& o) {
         // No Enable key is set in kTextZ, so these are the defaults: front on, rear off.
         EXPECT_TRUE(o.frontEnabled);
         EXPECT_FALSE(o.rearEnabled);
         EXPECT_EQ(o.frontSpectrum.x, (std::vector<double>{300, 400}));
         ASSERT_EQ(o.frontSpectrum.y.size(), 2u);
         // A table spectrum is entered in mW and kept in W, so its 1 and 2 become 0.001 and 0.002.
         // The wavelengths above are stored as entered.
         EXPECT_DOUBLE_EQ(o.frontSpectrum.y[0], 0.001);
         EXPECT_DOUBLE_EQ(o.frontSpectrum.y[1], 0.002);
         EXPECT_EQ(o.frontScale, 1.0);
         EXPECT_EQ(o.frontShape, OpticalSettings::kFull);
       }},
      {"both sides, the rear with the shipped spectrum", SetLitDevice, Join(kTextZ, rearLit), "", "",
       [](const OpticalSettings& o) {
         EXPECT_TRUE(o.frontEnabled);
         EXPECT_TRUE(o.rearEnabled);
         // For the shipped spectrum the type is checked and not the numbers, which do not come
         // from the row's lines.
         EXPECT_EQ(o.rearSpectrum.type, ProfileInput::kAM15g);
         EXPECT_EQ(o.rearScale, 1.0);
         EXPECT_EQ(o.rearShape, OpticalSettings::kFull);
         EXPECT_EQ(o.rearZType, OpticalSettings::kZGlobalGreen02Limit);
       }},
      {"rear only", SetLitDevice, Join(kTextZ, Join(rearLit, {"Optical.FrontIllumination.Enable = 0;"})), "",
       "",
       [](const OpticalSettings& o) {
         EXPECT_FALSE(o.frontEnabled);
         // Both sides have complete groups here; the front is off solely because its Enable = 0
         // comes after kTextZ.
         EXPECT_TRUE(o.rearEnabled);
       }},
      {"both sides off", SetLitDevice, Join(kTextZ, {"Optical.FrontIllumination.Enable = 0;"}),
       "either front or rear illumination must be enabled", "", nullptr},
      {"Enable not a switch", SetLitDevice, Join(kTextZ, {"Optical.RearIllumination.Enable = 3;"}),
       "parameter Optical.RearIllumination.Enable must be 1 or 0", "", nullptr},
      {"monochromatic spectrum keeps its photon flux", SetLitDevice,
       Join(kTextZ, {"Optical.FrontIllumination.Spectrum.Type = 'monochromatic';",
                     "Optical.FrontIllumination.Spectrum.MonoWavelength = 800;",
                     "Optical.FrontIllumination.Spectrum.MonoFlux = 1e17;"}),
       "", "",
       [](const OpticalSettings& o) {
         EXPECT_EQ(o.frontSpectrum.x, (std::vector<double>{800}));
         // The flux counts photons and is not an energy, so the factor 1e-3 of the table spectra
         // must not be applied: 1e17 stays 1e17.
         EXPECT_EQ(o.frontSpectrum.y, (std::vector<double>{1e17}));
       }},
      {"spectrum missing",
       SetLitDevice,
       {"Optical.GenerationModelType = 'Text-Z';", "Optical.ScaleGeneration = 1;"},
       "setting for required parameter 'Optical.FrontIllumination.Spectrum.Type' not found",
       "",
       nullptr},
      {"scale", SetLitDevice, Join(kTextZ, {"Optical.FrontIllumination.Scale = 2;"}), "", "",
       [](const OpticalSettings& o) { EXPECT_EQ(o.frontScale, 2.0); }},
      {"negative scale", SetLitDevice, Join(kTextZ, {"Optical.FrontIllumination.Scale = -2;"}),
       "Optical.FrontIllumination.Scale must be greater than zero", "", nullptr},
      {"front shape unknown", SetLitDevice, Join(kTextZ, {"Optical.FrontIllumination.Shape = 'circle';"}),
       "invalid setting 'circle' for Optical.FrontIllumination.Shape", "", nullptr},
      {"rear shape unknown", SetLitDevice,
       Join(kTextZ, Join(rearLit, {"Optical.RearIllumination.Shape = 'Full';"})),
       "invalid setting 'Full' for Optical.RearIllumination.Shape", "", nullptr},
      {"rectangle in um kept in cm", SetLitDevice, Join(kTextZ, rectangle), "", "",
       [](const OpticalSettings& o) {
         EXPECT_EQ(o.frontShape, OpticalSettings::kRectangle);
         // Positions and sizes go from um to cm by a factor of 1e-4: 500 becomes 0.05 and 400
         // becomes 0.04. The four values differ, so two swapped fields would show.
         EXPECT_DOUBLE_EQ(o.frontPositionX, 0.05);
         EXPECT_DOUBLE_EQ(o.frontPositionY, 0.025);
         EXPECT_DOUBLE_EQ(o.frontSizeX, 0.04);
         EXPECT_DOUBLE_EQ(o.frontSizeY, 0.01);
       }},
      // The bounds are the widths in um: 1000 um along X, twice that for a size.
      {"rectangle beyond the device", SetLitDevice,
       Join(kTextZ, Join(rectangle, {"Optical.FrontIllumination.PositionX = 1001;",
                                     "Optical.FrontIllumination.SizeX = 2001;"})),
       "",
       "Optical.FrontIllumination.PositionX outside recommended value range (0.000000e+00 to 1.000000e+03)\n"
       "Optical.FrontIllumination.SizeX outside recommended value range (0.000000e+00 to 2.000000e+03)",
       [](const OpticalSettings& o) { EXPECT_DOUBLE_EQ(o.frontPositionX, 0.1001); }},
  });
}

TEST(ReadOpticalSettings, RectangleReportsEveryMissingKey) {
  SettingsClass s;
  SetLitDevice(s);
  // SizeX is given and the other three lengths are not, so one read has to report three errors and
  // still store the value it found.
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, Join(kTextZ, {"Optical.FrontIllumination.Shape = 'rectangle';",
                                                      "Optical.FrontIllumination.SizeX = 400;"})));
  const ErrorClass status = s.ReadOpticalSettings();
  // Compares the whole list, its order included. FirstError would also pass if the reader gave up
  // at PositionX.
  EXPECT_EQ(status.errors,
            (std::vector<std::string>{
                "setting for required parameter 'Optical.FrontIllumination.PositionX' not found",
                "setting for required parameter 'Optical.FrontIllumination.PositionY' not found",
                "setting for required parameter 'Optical.FrontIllumination.SizeY' not found"}));
  // The one key that was there is read, and the reader stops before the Text group.
  EXPECT_DOUBLE_EQ(s.opticalSettings.frontSizeX, 0.04);
  // kTextZ asks for the 4n2 limit. The type still has its starting value, which shows that the Z
  // group was not reached after the errors.
  EXPECT_EQ(s.opticalSettings.frontZType, OpticalSettings::kZGlobalUser);
}

TEST(ReadOpticalSettings, TextGroups) {
  // FacetAngle has to stay last, because one row drops the final line to test a missing angle.
  const Lines globalFront = {
      "Optical.TextZ.FrontText.Type = 'global-lumped';", "Optical.TextZ.FrontText.Global.Type = 'XY';",
      "Optical.TextZ.FrontText.Global.X = [300 1200];", "Optical.TextZ.FrontText.Global.Y = [0.9 0.95];",
      "Optical.TextZ.FrontText.Global.FacetAngle = 54.7;"};
  // Text values and angles have hard limits: a constant of 1.2 or an angle of 200 degrees is an
  // error, not a range warning. A side's Text is read only if that side is lit, so a bad rear type
  // matters in one row and goes unnoticed in another. The old common group is refused even if the
  // new groups are complete.
  RunCases({
      {"local-lumped front", SetLitDevice, kTextZ, "", "",
       [](const OpticalSettings& o) { EXPECT_EQ(o.frontText.type, TextSettings::kLocalLumped); }},
      {"global-lumped front", SetLitDevice, Join(kTextZ, globalFront), "", "",
       [](const OpticalSettings& o) {
         EXPECT_EQ(o.frontText.type, TextSettings::kGlobalLumped);
         EXPECT_EQ(o.frontText.global.x, (std::vector<double>{300, 1200}));
         EXPECT_EQ(o.frontText.global.y, (std::vector<double>{0.9, 0.95}));
         // The angle stays in degrees and lies in the Text itself, beside the profile and not
         // inside it, although its key stands under Global.
         EXPECT_EQ(o.frontText.facetAngle, 54.7);
       }},
      {"global-lumped without facet angle", SetLitDevice,
       Join(kTextZ, Lines(globalFront.begin(), globalFront.end() - 1)),
       "setting for required parameter 'Optical.TextZ.FrontText.Global.FacetAngle' not found", "", nullptr},
      {"facet angle above 180 degrees", SetLitDevice,
       Join(kTextZ, Join(globalFront, {"Optical.TextZ.FrontText.Global.FacetAngle = 200;"})),
       "Optical.TextZ.FrontText.Global.FacetAngle = 200 degrees is not a facet angle: the tilt of a "
       "texture's facets against the cell's plane lies from 0 to 90 degrees",
       "", nullptr},
      {"global Text constant above 1", SetLitDevice,
       Join(kTextZ,
            {"Optical.TextZ.FrontText.Type = 'global-lumped';",
             "Optical.TextZ.FrontText.Global.Type = 'const';", "Optical.TextZ.FrontText.Global.Const = 1.2;",
             "Optical.TextZ.FrontText.Global.FacetAngle = 54.7;"}),
       "Optical.TextZ.FrontText.Global.Const = 1.2 is not a transmission: it must lie from 0 to 1", "",
       nullptr},
      {"ray-traced front Text", SetLitDevice,
       Join(kTextZ, {"Optical.TextZ.FrontText.Type = 'local-raytracing';"}),
       "ray tracing is not yet implemented", "",
       [](const OpticalSettings& o) { EXPECT_EQ(o.frontText.type, TextSettings::kLocalRaytracing); }},
      {"unknown front Text keeps its type", SetLitDevice,
       Join(kTextZ, {"Optical.TextZ.FrontText.Type = 'lumped';"}),
       "invalid setting 'lumped' for Optical.TextZ.FrontText.Type", "",
       [](const OpticalSettings& o) { EXPECT_EQ(o.frontText.type, TextSettings::kLocalLumped); }},
      {"rear Text read for a lit rear", SetLitDevice,
       Join(kTextZ,
            {"Optical.RearIllumination.Enable = 1;", "Optical.RearIllumination.Spectrum.Type = 'AM1.5g';",
             "Optical.TextZ.RearText.Type = 'other';"}),
       "invalid setting 'other' for Optical.TextZ.RearText.Type", "", nullptr},
      {"rear Text not read for a dark rear", SetLitDevice,
       Join(kTextZ, {"Optical.TextZ.RearText.Type = 'other';"}), "", "", nullptr},
      {"old common group refused even beside the new ones", SetLitDevice,
       Join(kTextZ, Join(globalFront, {"Optical.TextZ.Text.Type = 'local-lumped';"})),
       "'Optical.TextZ.Text' group is deprecated, use 'Optical.TextZ.FrontText' and 'Optical.TextZ.RearText' "
       "instead",
       "", nullptr},
  });
}

TEST(ReadOpticalSettings, ZModels) {
  // Appends the type after kTextZ, which already sets a Z model, so the new one wins. A type that
  // needs more keys gets them from the row.
  const auto front = [](const std::string& type) {
    return Join(kTextZ, {"Optical.TextZ.FrontZ.Type = '" + type + "';"});
  };
  // Zp has to stay last, since the row for a missing Zp cuts off the final line. The three values
  // differ from each other, so that mixed-up fields would be noticed.
  const Lines parameters = {"Optical.TextZ.FrontZ.Param.Z0 = 4;", "Optical.TextZ.FrontZ.Param.Zinf = 2;",
                            "Optical.TextZ.FrontZ.Param.Zp = 3;"};
  // The two ray-tracing models are known names that end in an error: their code is stored in the
  // record and the read still fails. An unknown name such as 'user' gives an error of its own. A
  // Z0 below 1 is a warning, a missing parameter an error.
  RunCases({
      {"global-user", SetLitDevice,
       Join(front("global-user"),
            {"Optical.TextZ.FrontZ.Global.Type = 'XY';", "Optical.TextZ.FrontZ.Global.X = [1 1e4];",
             "Optical.TextZ.FrontZ.Global.Y = [50 1];"}),
       "", "",
       [](const OpticalSettings& o) {
         EXPECT_EQ(o.frontZType, OpticalSettings::kZGlobalUser);
         // Both axes are stored as entered; no unit is converted here.
         EXPECT_EQ(o.frontZ.x, (std::vector<double>{1, 1e4}));
         EXPECT_EQ(o.frontZ.y, (std::vector<double>{50, 1}));
       }},
      {"global-user without its profile", SetLitDevice, front("global-user"),
       "setting for required parameter 'Optical.TextZ.FrontZ.Global.Type' not found", "", nullptr},
      {"global-parameterization", SetLitDevice, Join(front("global-parameterization"), parameters), "", "",
       [](const OpticalSettings& o) {
         EXPECT_EQ(o.frontZType, OpticalSettings::kZGlobalParameterization);
         EXPECT_EQ(o.frontZ0, 4.0);
         EXPECT_EQ(o.frontZinf, 2.0);
         EXPECT_EQ(o.frontZp, 3.0);
       }},
      {"Z0 below 1 warns", SetLitDevice,
       Join(front("global-parameterization"), Join(parameters, {"Optical.TextZ.FrontZ.Param.Z0 = 0.5;"})), "",
       "Optical.TextZ.FrontZ.Param.Z0 outside recommended value range (1.000000e+00 to 1.000000e+02)",
       nullptr},
      {"Zp missing", SetLitDevice,
       Join(front("global-parameterization"), Lines(parameters.begin(), parameters.end() - 1)),
       "setting for required parameter 'Optical.TextZ.FrontZ.Param.Zp' not found", "", nullptr},
      {"global-raytracing stores its code", SetLitDevice, front("global-raytracing"),
       "ray tracing is not yet implemented", "",
       [](const OpticalSettings& o) { EXPECT_EQ(o.frontZType, OpticalSettings::kZGlobalRaytracing); }},
      {"local-raytracing stores its code", SetLitDevice, front("local-raytracing"),
       "ray tracing is not yet implemented", "",
       [](const OpticalSettings& o) { EXPECT_EQ(o.frontZType, OpticalSettings::kZLocalRaytracing); }},
      {"local-lumped without Average", SetLitDevice, front("local-lumped"), "", "",
       [](const OpticalSettings& o) {
         EXPECT_EQ(o.frontZType, OpticalSettings::kZLocalLumped);
         // Average is optional and off by default. When given, it has to be 1 or 0, like the other
         // switches.
         EXPECT_FALSE(o.frontZLocalLumpedAverage);
       }},
      {"local-lumped with Average", SetLitDevice,
       Join(front("local-lumped"), {"Optical.TextZ.FrontZ.LocalLumped.Average = 1;"}), "", "",
       [](const OpticalSettings& o) { EXPECT_TRUE(o.frontZLocalLumpedAverage); }},
      {"local-lumped with a bad Average", SetLitDevice,
       Join(front("local-lumped"), {"Optical.TextZ.FrontZ.LocalLumped.Average = 5;"}),
       "parameter Optical.TextZ.FrontZ.LocalLumped.Average must be 1 or 0", "", nullptr},
      {"Green02 limit", SetLitDevice, front("global-Green02-limit"), "", "",
       [](const OpticalSettings& o) { EXPECT_EQ(o.frontZType, OpticalSettings::kZGlobalGreen02Limit); }},
      {"4n2 limit", SetLitDevice, kTextZ, "", "",
       [](const OpticalSettings& o) { EXPECT_EQ(o.frontZType, OpticalSettings::kZGlobal4n2Limit); }},
      {"unknown front Z", SetLitDevice, front("user"), "invalid setting 'user' Optical.TextZ.FrontZ.Type", "",
       nullptr},
      {"unknown rear Z", SetLitDevice,
       Join(kTextZ,
            {"Optical.RearIllumination.Enable = 1;", "Optical.RearIllumination.Spectrum.Type = 'AM1.5g';",
             "Optical.TextZ.RearText.Type = 'local-lumped';", "Optical.TextZ.RearZ.Type = 'user';"}),
       "invalid setting 'user' Optical.TextZ.RearZ.Type", "", nullptr},
      {"rear parameterization reads the rear keys", SetLitDevice,
       Join(kTextZ,
            {"Optical.RearIllumination.Enable = 1;", "Optical.RearIllumination.Spectrum.Type = 'AM1.5g';",
             "Optical.TextZ.RearText.Type = 'local-lumped';",
             "Optical.TextZ.RearZ.Type = 'global-parameterization';", "Optical.TextZ.RearZ.Param.Z0 = 5;",
             "Optical.TextZ.RearZ.Param.Zinf = 6;", "Optical.TextZ.RearZ.Param.Zp = 7;"}),
       "", "",
       [](const OpticalSettings& o) {
         // The rear has its own set of fields and keys. The last line of this check makes sure
         // that the front still has the model of kTextZ and was not overwritten by the rear's.
         EXPECT_EQ(o.rearZType, OpticalSettings::kZGlobalParameterization);
         EXPECT_EQ(o.rearZ0, 5.0);
         EXPECT_EQ(o.rearZinf, 6.0);
         EXPECT_EQ(o.rearZp, 7.0);
         EXPECT_EQ(o.frontZType, OpticalSettings::kZGlobal4n2Limit);
       }},
      // A skin is lit from the front only and has no path-length enhancement: no Z key is read.
      {"skin", SetSkin,
       Join(kTextZ, {"Optical.RearIllumination.Enable = 1;", "Optical.FrontIllumination.Enable = 0;",
                     "Optical.TextZ.FrontZ.Type = 'user';"}),
       "", "",
       [](const OpticalSettings& o) {
         // The text says the opposite, front off and rear on. For a skin neither key has an effect
         // and neither gives a warning.
         EXPECT_TRUE(o.frontEnabled);
         EXPECT_FALSE(o.rearEnabled);
         // The row's type 'user' is refused when it is read, as the row for an unknown front Z
         // shows. The empty error therefore means that this profile was filled in by the reader
         // itself: a constant zero, held as a table of one point.
         EXPECT_EQ(o.frontZType, OpticalSettings::kZGlobalUser);
         EXPECT_EQ(o.frontZ.type, ProfileInput::kConst);
         EXPECT_EQ(o.frontZ.constant, 0.0);
         EXPECT_EQ(o.frontZ.x, (std::vector<double>{1}));
         EXPECT_EQ(o.frontZ.y, (std::vector<double>{0}));
         EXPECT_EQ(o.frontZ.xType, 1);  // over the absorption coefficient
       }},
  });
}

TEST(ReadOpticalSettings, ScaleAndJgenCorrection) {
  // Relies on ScaleGeneration being the last line of kTextZ. The same cut is applied to kUniformG
  // below.
  const Lines noScale(kTextZ.begin(), kTextZ.end() - 1);
  // The scale has no default in either model. Zero is allowed, despite the wording of the message
  // for negative values. Jgen is read only when the correction is on, so a text in its place does
  // no harm as long as the switch is off or absent.
  RunCases({
      {"Text-Z needs the scale", SetLitDevice, noScale,
       "setting for required parameter 'Optical.ScaleGeneration' not found", "", nullptr},
      {"defined generation needs the scale", SetLitDevice, Lines(kUniformG.begin(), kUniformG.end() - 1),
       "setting for required parameter 'Optical.ScaleGeneration' not found", "", nullptr},
      {"negative scale", SetLitDevice, Join(kTextZ, {"Optical.ScaleGeneration = -1;"}),
       "Optical.ScaleGeneration must be greater than zero", "", nullptr},
      {"zero scale is allowed", SetLitDevice, Join(kTextZ, {"Optical.ScaleGeneration = 0;"}), "", "",
       [](const OpticalSettings& o) { EXPECT_EQ(o.scaleGeneration, 0.0); }},
      {"no correction", SetLitDevice, Join(kTextZ, {"Optical.Jgen = 'x';"}), "", "",
       [](const OpticalSettings& o) { EXPECT_FALSE(o.correctToKnownJgen); }},
      {"correction off reads no Jgen", SetLitDevice,
       Join(kTextZ, {"Optical.CorrectToKnownJgen = 0;", "Optical.Jgen = 'x';"}), "", "",
       [](const OpticalSettings& o) { EXPECT_FALSE(o.correctToKnownJgen); }},
      {"correction to 40 mA/cm2 kept in A/cm2", SetLitDevice,
       Join(kTextZ, {"Optical.CorrectToKnownJgen = 1;", "Optical.Jgen = 40;"}), "", "",
       [](const OpticalSettings& o) {
         EXPECT_TRUE(o.correctToKnownJgen);
         // Entered in mA/cm2 and kept in A/cm2, so 40 becomes 0.04. This differs from uniformJgen,
         // which stays in mA/cm2 as entered.
         EXPECT_DOUBLE_EQ(o.knownJgen, 0.04);
       }},
      {"correction without Jgen", SetLitDevice, Join(kTextZ, {"Optical.CorrectToKnownJgen = 1;"}),
       "setting for required parameter 'Optical.Jgen' not found", "", nullptr},
      {"correction not a switch", SetLitDevice, Join(kTextZ, {"Optical.CorrectToKnownJgen = 0.5;"}),
       "parameter Optical.CorrectToKnownJgen must be 1 or 0", "", nullptr},
  });
}

TEST(ReadOpticalSettings, QESideMustBeLit) {
  // Does not set the rear flag, so the front side is what a new SettingsClass stands for.
  const auto frontQE = [](SettingsClass& s) {
    SetLitDevice(s);
    s.solutionType = SolverSettings::kQECurve;
  };
  const auto rearQE = [](SettingsClass& s) {
    SetLitDevice(s);
    s.solutionType = SolverSettings::kQECurve;
    // Selects the side whose quantum efficiency is simulated. It does not light that side; the
    // illumination keys have to do so.
    s.qeRearSide = true;
  };
  // Switches the front off by overriding its default and gives the rear its complete groups, so
  // that the optics are valid in themselves and the mismatch with the chosen side is the only
  // fault.
  const Lines rearOnly =
      Join(kTextZ, {"Optical.FrontIllumination.Enable = 0;", "Optical.RearIllumination.Enable = 1;",
                    "Optical.RearIllumination.Spectrum.Type = 'AM1.5g';",
                    "Optical.TextZ.RearText.Type = 'local-lumped';",
                    "Optical.TextZ.RearZ.Type = 'global-4n2-limit';"});
  // The four rows pair each chosen side with each lit side. Both mismatches are errors, since the
  // reader does not switch on the side that is needed.
  RunCases({
      {"front QE with the front lit", frontQE, kTextZ, "", "", nullptr},
      {"front QE with only the rear lit", frontQE, rearOnly,
       "for front side QE simulation front illumination needs to be enabled (also for 'unbiased' QE, in "
       "which case the other illumination settings are ignored)",
       "", nullptr},
      {"rear QE with the rear lit", rearQE, rearOnly, "", "", nullptr},
      {"rear QE with only the front lit", rearQE, kTextZ,
       "for rear side QE simulation rear illumination needs to be enabled (also for 'unbiased' QE, in which "
       "case the other illumination settings are ignored)",
       "", nullptr},
  });
}

TEST(ReadOpticalSettings, LaserPulseFixesTheOptics) {
  SettingsClass s;
  SetLitDevice(s);
  s.solutionType = SolverSettings::kSingleJVPoint;
  // The pulse is described by solver fields instead of Optical keys, and they must be set before
  // the read. The wavelength and energy below become the front spectrum.
  s.transient = true;
  s.transientStartType = SolverSettings::kStartLaserPulse;
  s.laserPulseWavelength = 532.0;  // nm
  s.laserPulseEnergy = 1.0;
  // Only the front Text is read; every other Optical key is left alone, even a bad one.
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"Optical.TextZ.FrontText.Type = 'local-lumped';",
                     "Optical.GenerationModelType = 'none';", "Optical.RearIllumination.Enable = 1;"}));
  const ErrorClass status = s.ReadOpticalSettings();
  EXPECT_EQ(FirstError(status), "");
  const OpticalSettings& o = s.opticalSettings;
  // The model in the text is 'none', which would be refused if it were read. Text-Z comes from the
  // pulse.
  EXPECT_EQ(o.generationModelType, OpticalSettings::kTextZ);
  EXPECT_TRUE(o.frontEnabled);
  // Stays dark although the text enables the rear.
  EXPECT_FALSE(o.rearEnabled);
  EXPECT_EQ(o.frontSpectrum.type, ProfileInput::kMonochromatic);
  EXPECT_EQ(o.frontSpectrum.x, (std::vector<double>{532.0}));
  // Photons in 1 J at 532 nm: E / (h c / lambda) with h and c of CODATA 2018. The system's
  // h c (1.9864458241717584e-23 J cm) differs from it by 2e-8 relative.
  constexpr double kPlanck = 6.62607015e-34;     // J s
  constexpr double kLightSpeed = 2.99792458e10;  // cm/s
  // Guards the index in the next line, which would be undefined for an empty vector.
  ASSERT_EQ(o.frontSpectrum.y.size(), 1u);
  // 532 nm is 532e-7 cm, which makes a photon of 3.734e-19 J and about 2.678e18 photons in 1 J.
  // The tolerance is 1e-7 of that number, wide enough for the 2e-8 between the two sets of
  // constants.
  EXPECT_NEAR(o.frontSpectrum.y[0], 1.0 / (kPlanck * kLightSpeed / 532e-7), 1e-7 * 2.678e18);
  EXPECT_EQ(o.frontShape, OpticalSettings::kFull);
  EXPECT_EQ(o.frontScale, 1.0);
  EXPECT_EQ(o.frontText.type, TextSettings::kLocalLumped);
  // Again a constant profile that the reader fills in, but with the value 1 where a skin gets 0.
  // The two cases must not be merged into one.
  EXPECT_EQ(o.frontZType, OpticalSettings::kZGlobalUser);
  EXPECT_EQ(o.frontZ.type, ProfileInput::kConst);
  EXPECT_EQ(o.frontZ.constant, 1.0);
  EXPECT_EQ(o.frontZ.x, (std::vector<double>{0}));
  EXPECT_EQ(o.frontZ.y, (std::vector<double>{1}));
  EXPECT_FALSE(o.correctToKnownJgen);
  // No ScaleGeneration key is given. Outside a pulse this would be an error, so the pulse has to
  // set the scale itself.
  EXPECT_EQ(o.scaleGeneration, 1.0);
}

TEST(ReadOpticalSettings, LaserPulseNeedsTheFrontText) {
  SettingsClass s;
  SetLitDevice(s);
  s.transient = true;
  // The solution type is still that of SetLitDevice. The transient switch and this start type are
  // what select the pulse.
  s.transientStartType = SolverSettings::kStartLaserPulse;
  s.laserPulseWavelength = 532.0;
  const ErrorClass status = s.ReadOpticalSettings();
  // The lines are empty, so without the pulse the first missing key would be the generation model.
  // An error about the front Text shows that the pulse was recognised and that the Text is the one
  // group it cannot supply.
  EXPECT_EQ(FirstError(status), "setting for required parameter 'Optical.TextZ.FrontText.Type' not found");
}

// The device description is rebuilt at every sweep point: a second pass over the same map must
// give the same record, not convert the units of the first pass again.
TEST(ReadOpticalSettings, SecondPassGivesTheSameRecord) {
  SettingsClass s;
  SetLitDevice(s);
  ASSERT_NO_FATAL_FAILURE(ParseLines(
      s, Join(kTextZ,
              {"Optical.FrontIllumination.Shape = 'rectangle';", "Optical.FrontIllumination.PositionX = 500;",
               "Optical.FrontIllumination.PositionY = 250;", "Optical.FrontIllumination.SizeX = 400;",
               "Optical.FrontIllumination.SizeY = 100;"})));
  ASSERT_FALSE(s.ReadOpticalSettings().hasErrors);
  // Has to be a copy. A reference would follow the second read, and the comparisons below would
  // compare the record with itself.
  const OpticalSettings first = s.opticalSettings;
  ASSERT_FALSE(s.ReadOpticalSettings().hasErrors);
  // Exact equality is right here: the same input goes through the same arithmetic, so even the
  // last digit has to agree.
  EXPECT_EQ(s.opticalSettings.frontSpectrum.y, first.frontSpectrum.y);
  EXPECT_EQ(s.opticalSettings.frontPositionX, first.frontPositionX);
  // Equality of the two passes does not prove the value itself. The entered 1 mW has to be 0.001
  // W; converting the stored value once more would give 1e-6.
  EXPECT_DOUBLE_EQ(s.opticalSettings.frontSpectrum.y[0], 0.001);
}

TEST(ReadOpticalSettings, FreshRecord) {
  // A record that no reader has touched, so these are the starting values of its members. Other
  // tests build on them, such as the skin tests that expect a detection side without a Text group
  // to be local-lumped.
  const OpticalSettings o;
  EXPECT_EQ(o.frontText.type, TextSettings::kLocalLumped);
  EXPECT_EQ(o.rearText.type, TextSettings::kLocalLumped);
  EXPECT_FALSE(o.importedTextZFront);
  // The import flags must start as false, since a set one makes the skin reader use the side's
  // Text as imported and skip the group in the settings.
  EXPECT_FALSE(o.importedTextZRear);
  EXPECT_FALSE(o.raylumeDefined);
  EXPECT_TRUE(o.frontSpectrum.x.empty());
}

}  // namespace
