/*
 * Checks how ReadProfile turns the settings under a prefix into a ProfileInput. Each table row
 * parses its lines into a fresh SettingsClass, passes a record full of marker values to
 * ReadProfile and compares the fields afterwards, so a field written without need shows up as well
 * as one left out. The rows cover the doping rules, the other profile forms and the simplename
 * alias. A second test covers the file form when its columns already lie in dataFiles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

// Every field starts from a value that no form writes, so the fields a form leaves alone show.
constexpr int kUntouchedInt = -1;
// Negative and not a multiple of any value in the rows, so it can't be mistaken for a converted
// depth or offset.
constexpr double kUntouched = -9.0;

// Builds the record that each call starts from. The vectors hold one marker element, so an
// untouched vector equals kU and differs from one that was emptied. The file name, group, flag and
// xType get values that the table expects back unchanged after every successful call.
ProfileInput MarkedProfile() {
  ProfileInput profile;
  profile.type = kUntouchedInt;
  profile.constant = kUntouched;
  profile.x = {kUntouched};
  profile.y = {kUntouched};
  profile.fileName = "keep.txt";
  profile.dataGroup = "/keep";
  profile.cumulative = true;
  profile.xType = 1;
  profile.depth = kUntouched;
  profile.offset = kUntouched;
  profile.peak = kUntouched;
  profile.polarity = kUntouchedInt;
  return profile;
}

// One call of ReadProfile with the settings it finds and the record or messages it must give. What
// an error row writes in the fields from type to peak is only filler.
struct ProfileCase {
  // Names the row in a failure message, through SCOPED_TRACE.
  const char* why;
  const char* prefix;
  // Parsed in this order before the call; each line must parse without error, so a failure in the
  // row comes from ReadProfile.
  std::vector<const char*> lines;
  int type;
  // Successful rows expect UI where no doping rules apply, since the field is then left alone, and
  // kOff, kNType or kPType where they do.
  int polarity;
  // Written by the const form and by off, which stores 0; the other forms leave the marker.
  double constant;
  // The const and off forms give the single point {0}, the monochromatic form its wavelength, and
  // XY the vector as given.
  std::vector<double> x;
  // Paired with x by index: the const form repeats its constant here, so "G.Const = 5" gives x {0}
  // and y {5}, and the monochromatic form puts its flux here.
  std::vector<double> y;
  // In cm, while the setting is in micrometres: Depth = 0.5 becomes 5e-5.
  double depth;
  // Scaled like depth with its sign kept, so -0.5 becomes -0.5e-4. The box row gives no Offset and
  // expects the marker.
  double offset;
  // Taken over as given, without scaling.
  double peak;
  std::string error;    // empty: none; the record is not compared after an error
  std::string warning;  // empty: none
};

const char* const kDoping = "L.DopingProfile";
const char* const kSpectrum = "Optical.FrontIllumination.Spectrum";
// The untouched vector; U below is the untouched scalar and UI the untouched integer.
const std::vector<double> kU = {kUntouched};
constexpr double U = kUntouched;
constexpr int UI = kUntouchedInt;
// A switched-off profile is told by its polarity: the off rows expect this value together with
// type 0, constant 0 and x and y of {0}.
constexpr int kOff = ProfileInput::kOff;
// The dots belong to the message itself: the prefix is not filled in, unlike in the other
// messages.
const char* const kDeprecated =
    "option ...Profile.DopingType = 'none' will be deprecated, use ...Profile.Type = 'off' instead";

// A doping prefix without any keys is off, but once one of DopingType and Type is given the other
// is required. Either DopingType 'none' or Type 'off' switches the profile off, whatever the other
// says, and only 'none' brings the deprecation warning. Prefixes without doping rules always need
// a Type and refuse 'off'.
TEST(ReadProfile, Table) {
  // A value outside its recommended range only warns and is still stored: Offset = 2 gives 2e-4,
  // and the range in the message is in the unit of the setting. The alias rows ask for
  // "SkinFeature(1).Layer", whose simplename leads to "Front.DopingProfile"; the keys are read
  // there, and the doping rules follow that name.
  const ProfileCase cases[] = {
      // doping profiles
      {"doping prefix without keys is off", kDoping, {}, 0, kOff, 0, {0}, {0}, U, U, U, "", ""},
      {"doping shape without DopingType",
       kDoping,
       {"L.DopingProfile.Type = 'gauss';"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "invalid setting ' ' for L.DopingProfile.DopingType",
       ""},
      {"DopingType none is deprecated and off even with a shape",
       kDoping,
       {"L.DopingProfile.DopingType = 'none';", "L.DopingProfile.Type = 'gauss';"},
       0,
       kOff,
       0,
       {0},
       {0},
       U,
       U,
       U,
       "",
       kDeprecated},
      {"Type off with a doping type",
       kDoping,
       {"L.DopingProfile.DopingType = 'p-type';", "L.DopingProfile.Type = 'off';"},
       0,
       kOff,
       0,
       {0},
       {0},
       U,
       U,
       U,
       "",
       ""},
      {"a doping type makes Type required",
       kDoping,
       {"L.DopingProfile.DopingType = 'p-type';"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "setting for required parameter 'L.DopingProfile.Type' not found",
       ""},
      {"unknown doping type",
       kDoping,
       {"L.DopingProfile.DopingType = 'x-type';", "L.DopingProfile.Type = 'gauss';"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "invalid setting 'x-type' for L.DopingProfile.DopingType",
       ""},
      {"doping type given as number",
       kDoping,
       {"L.DopingProfile.DopingType = 1;"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "parameter L.DopingProfile.DopingType requires a string assignment",
       ""},
      {"n-type box: micrometres to cm",
       kDoping,
       {"L.DopingProfile.DopingType = 'n-type';", "L.DopingProfile.Type = 'box';",
        "L.DopingProfile.Depth = 0.5;", "L.DopingProfile.Npeak = 1e19;"},
       ProfileInput::kBox,
       ProfileInput::kNType,
       U,
       kU,
       kU,
       5e-5,
       U,
       1e19,
       "",
       ""},
      {"p-type gauss with an offset outside its recommended range",
       kDoping,
       {"L.DopingProfile.DopingType = 'p-type';", "L.DopingProfile.Type = 'gauss';",
        "L.DopingProfile.Depth = 1;", "L.DopingProfile.Npeak = 1e20;", "L.DopingProfile.Offset = 2;"},
       ProfileInput::kGauss,
       ProfileInput::kPType,
       U,
       kU,
       kU,
       1e-4,
       2e-4,
       1e20,
       "",
       "L.DopingProfile.Offset outside recommended value range (-1.000000e+00 to 1.000000e+00)"},
      {"active-layer erfc",
       "Layer(1).ActiveProfile",
       {"Layer(1).ActiveProfile.DopingType = 'n-type';", "Layer(1).ActiveProfile.Type = 'erfc';",
        "Layer(1).ActiveProfile.Depth = 2;", "Layer(1).ActiveProfile.Npeak = 3e18;",
        "Layer(1).ActiveProfile.Offset = -0.5;"},
       ProfileInput::kErfc,
       ProfileInput::kNType,
       U,
       kU,
       kU,
       2e-4,
       -0.5e-4,
       3e18,
       "",
       ""},
      {"negative depth",
       kDoping,
       {"L.DopingProfile.DopingType = 'n-type';", "L.DopingProfile.Type = 'box';",
        "L.DopingProfile.Depth = -1;"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "L.DopingProfile.Depth must be greater than zero",
       ""},
      {"box without Npeak",
       kDoping,
       {"L.DopingProfile.DopingType = 'n-type';", "L.DopingProfile.Type = 'box';",
        "L.DopingProfile.Depth = 1;"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "setting for required parameter 'L.DopingProfile.Npeak' not found",
       ""},

      // other profiles
      {"other prefixes require Type",
       kSpectrum,
       {},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "setting for required parameter 'Optical.FrontIllumination.Spectrum.Type' not found",
       ""},
      {"off is a doping form only",
       kSpectrum,
       {"Optical.FrontIllumination.Spectrum.Type = 'off';"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "invalid setting 'off' for Optical.FrontIllumination.Spectrum.Type",
       ""},
      {"const",
       "G",
       {"G.Type = 'const';", "G.Const = 5;"},
       ProfileInput::kConst,
       UI,
       5,
       {0},
       {5},
       U,
       U,
       U,
       "",
       ""},
      {"const without value",
       "G",
       {"G.Type = 'const';"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "setting for required parameter 'G.Const' not found",
       ""},
      {"forms are case-sensitive",
       "G",
       {"G.Type = 'Gauss';"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "invalid setting 'Gauss' for G.Type",
       ""},
      {"XY",
       "G",
       {"G.Type = 'XY';", "G.X = [1 2];", "G.Y = [3 4];"},
       ProfileInput::kXY,
       UI,
       U,
       {1, 2},
       {3, 4},
       U,
       U,
       U,
       "",
       ""},
      {"XY of unequal length",
       "G",
       {"G.Type = 'XY';", "G.X = [1 2 3];", "G.Y = [4 5];"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "number of X and Y values for G are not equal",
       ""},
      {"XY with a number for X",
       "G",
       {"G.Type = 'XY';", "G.X = 1;", "G.Y = [4];"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "parameter G.X requires a vector assignment",
       ""},
      {"file without loaded data reads its file, which must be named",
       "G",
       {"G.Type = 'file';"},
       ProfileInput::kFile,
       UI,
       U,
       {},
       {},
       U,
       U,
       U,
       "setting for required parameter 'G.File' not found",
       ""},
      {"monochromatic",
       kSpectrum,
       {"Optical.FrontIllumination.Spectrum.Type = 'monochromatic';",
        "Optical.FrontIllumination.Spectrum.MonoWavelength = 500;",
        "Optical.FrontIllumination.Spectrum.MonoFlux = 1e17;"},
       ProfileInput::kMonochromatic,
       UI,
       U,
       {500},
       {1e17},
       U,
       U,
       U,
       "",
       ""},
      {"monochromatic below 200 nm warns",
       "M",
       {"M.Type = 'monochromatic';", "M.MonoWavelength = 100;", "M.MonoFlux = 0;"},
       ProfileInput::kMonochromatic,
       UI,
       U,
       {100},
       {0},
       U,
       U,
       U,
       "",
       "M.MonoWavelength outside recommended value range (2.000000e+02 to 1.600000e+03)"},
      {"monochromatic negative flux",
       "M",
       {"M.Type = 'monochromatic';", "M.MonoWavelength = 500;", "M.MonoFlux = -1;"},
       0,
       0,
       0,
       {},
       {},
       0,
       0,
       0,
       "M.MonoFlux must be greater than zero",
       ""},
      {"AM1.5g reads nothing",
       kSpectrum,
       {"Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';"},
       ProfileInput::kAM15g,
       UI,
       U,
       kU,
       kU,
       U,
       U,
       U,
       "",
       ""},

      // the alias, with the doping rules applied to the resolved prefix
      {"through the simple name",
       "SkinFeature(1).Layer",
       {"SkinFeature(1).Layer.simplename = 'Front.DopingProfile';",
        "Front.DopingProfile.DopingType = 'n-type';", "Front.DopingProfile.Type = 'const';",
        "Front.DopingProfile.Const = 3;"},
       ProfileInput::kConst,
       ProfileInput::kNType,
       3,
       {0},
       {3},
       U,
       U,
       U,
       "",
       ""},
      {"alias to a doping group without keys is off",
       "SkinFeature(1).Layer",
       {"SkinFeature(1).Layer.simplename = 'Front.DopingProfile';"},
       0,
       kOff,
       0,
       {0},
       {0},
       U,
       U,
       U,
       "",
       ""},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // ASSERT ends the whole test at a line that does not parse, as the rest of the row would then
    // check the wrong settings.
    for (const char* line : c.lines) ASSERT_FALSE(s.ParseSettingsLine(line).hasErrors) << line;
    // Made anew for each row, so that no field carries over from the profile read before.
    ProfileInput profile = MarkedProfile();
    const ErrorClass status = s.ReadProfile(profile, c.prefix);
    // Checked ahead of the errors, so error rows also show that they bring no warning. The count
    // is asserted first because warnings[0] is read next.
    ASSERT_EQ(status.nWarnings, c.warning.empty() ? 0 : 1);
    if (!c.warning.empty()) {
      EXPECT_EQ(status.warnings[0], c.warning);
    }
    if (!c.error.empty()) {
      ASSERT_EQ(status.nErrors, 1);
      EXPECT_EQ(status.errors[0], c.error);
      // The record is skipped, because a failed reading may leave it partly filled.
      continue;
    }
    ASSERT_FALSE(status.hasErrors) << status.errors[0];
    EXPECT_EQ(profile.type, c.type);
    EXPECT_EQ(profile.polarity, c.polarity);
    EXPECT_EQ(profile.constant, c.constant);
    // Vector equality covers length and every element, and it is exact because these values are
    // stored without conversion.
    EXPECT_EQ(profile.x, c.x);
    EXPECT_EQ(profile.y, c.y);
    // Depth and offset pass through the conversion to cm, so they are compared within a few units
    // in the last place; the peak is not converted and must match exactly.
    EXPECT_DOUBLE_EQ(profile.depth, c.depth);
    EXPECT_DOUBLE_EQ(profile.offset, c.offset);
    EXPECT_EQ(profile.peak, c.peak);
    // Set by the data-file reading and the optics, never here.
    EXPECT_EQ(profile.fileName, "keep.txt");
    EXPECT_EQ(profile.dataGroup, "/keep");
    EXPECT_TRUE(profile.cumulative);
    EXPECT_EQ(profile.xType, 1);
  }
}

// Data loaded beforehand is found under the profile's prefix and takes the place of reading a
// file. No "G.File" is set here, and the table shows that the same form without loaded data fails
// for want of it.
TEST(ReadProfile, FileProfileTakesTheColumnsLoadedForItsPrefix) {
  SettingsClass s;
  ASSERT_FALSE(s.ParseSettingsLine("G.Type = 'file';").hasErrors);
  // The first column becomes x and the second y.
  s.dataFiles["G"] = {{1, 2, 3}, {4, 5, 6}};
  ProfileInput profile = MarkedProfile();
  ASSERT_FALSE(s.ReadProfile(profile, "G").hasErrors);
  EXPECT_EQ(profile.type, ProfileInput::kFile);
  EXPECT_EQ(profile.x, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(profile.y, (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(profile.fileName, "keep.txt");

  // Replaces the columns of the same prefix by two x values and one y value. Loaded columns must
  // pass the same length check, with the same message, as the vectors of an XY profile.
  s.dataFiles["G"] = {{1, 2}, {4}};
  // The record of the first call is reused, which does no harm as only the status is looked at
  // from here on.
  const ErrorClass unequal = s.ReadProfile(profile, "G");
  ASSERT_EQ(unequal.nErrors, 1);
  EXPECT_EQ(unequal.errors[0], "number of X and Y values for G are not equal");
}

}  // namespace
