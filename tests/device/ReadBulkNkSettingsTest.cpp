/*
 * Checks how SettingsClass::ReadBulkNkSettings turns the material keys into the record
 * opticalSettings.bulkNk: when it reads at all, which material and model it picks, how user curves
 * of n and k become tables of n and alpha over wavelength, and which input it refuses.
 * Illumination, luminescence and the generation model are set directly on the settings before the
 * call, since they decide whether any key is read. Expected alphas are computed here from k, apart
 * from the code under test. The userNkLoaded mark is expected only once both user curves have been
 * accepted.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Given to full double precision, so that the expected alpha does not inherit the rounded factor
// of the system.
constexpr double kPi = 3.14159265358979323846;

// alpha = 4 pi k / lambda with lambda in cm.
double Alpha(double k, double wavelengthNm) { return 4.0 * kPi * k / (wavelengthNm * 1e-7); }

// The system takes 4 pi as 12.56637061436, which is 6.6e-13 relative off.
void ExpectAlpha(double alpha, double k, double wavelengthNm) {
  // The tolerance is relative because the alphas compared span several decades: about 16 per cm
  // for k = 1e-4 at 800 nm, about 126000 per cm for k = 0.001 at 1 nm.
  const double expected = Alpha(k, wavelengthNm);
  EXPECT_NEAR(alpha, expected, 1e-11 * expected);
}

// The stage runs for the lit Text-Z model or for luminescence; the bad "Bulk.Material" shows
// whether it read its keys.
TEST(ReadBulkNkSettings, ReadOnlyWhenTheOpticsNeedIt) {
  // The three inputs combine as: lit and Text-Z, or luminescence whatever the other two say. The
  // field read is the expected outcome, not an input.
  struct Case {
    const char* why;
    bool illumination;
    int model;
    bool luminescence;
    bool read;
  };
  // The third row matters when a model setting outlives the light: the model alone must not
  // trigger the read.
  const Case cases[] = {
      {"lit Text-Z", true, OpticalSettings::kTextZ, false, true},
      {"lit defined generation", true, OpticalSettings::kDefinedGeneration, false, false},
      {"dark, model left from Text-Z", false, OpticalSettings::kTextZ, false, false},
      {"luminescence of a dark device", false, OpticalSettings::kDefinedGeneration, true, true},
      {"luminescence under a defined generation", true, OpticalSettings::kDefinedGeneration, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.illumination = c.illumination;
    s.luminescence = c.luminescence;
    s.opticalSettings.generationModelType = c.model;
    // A fatal failure inside a helper only returns from that helper; the wrapper ends the test as
    // well, so the stage never runs on half-parsed input.
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"Bulk.Material = 1;"}));
    const ErrorClass status = s.ReadBulkNkSettings();
    EXPECT_EQ(FirstError(status), c.read ? "parameter Bulk.Material requires a string assignment" : "");
  }
}

// Error and warning are compared on each row, and an empty string expects none. The check runs
// after a failing read too, so a row can look at what was left in the table.
struct NkCase {
  const char* why;
  Lines lines;
  std::string error;
  std::string warning;
  // Takes the settings besides the table because the material name is stored there. It may be null
  // where the messages say enough.
  std::function<void(const NkTable&, const SettingsClass&)> check;
};

TEST(ReadBulkNkSettings, Table) {
  // Rows below pick these lines by index, so their order matters: 0 is the model, 1 and 2 the n
  // curve, 3 and 4 the k curve. The first three alone give a valid n, which lets a row reach the
  // handling of k and fail there.
  const Lines constantUser = {"Material.Si.nkModel = 'user';", "Material.Si.nk.n.Type = 'const';",
                              "Material.Si.nk.n.Const = 3.5;", "Material.Si.nk.k.Type = 'const';",
                              "Material.Si.nk.k.Const = 0.001;"};
  const NkCase cases[] = {
      {"no model: the default tables of silicon",
       {},
       "",
       "",
       [](const NkTable& nk, const SettingsClass& s) {
         // Silicon is the material when "Bulk.Material" is not given.
         EXPECT_EQ(s.bulkMaterial, "Si");
         EXPECT_TRUE(nk.nkModelDefault);
         EXPECT_FALSE(nk.userNkLoaded);
       }},
      {"user n curve without the user model",
       {"Material.Si.nk.n.Type = 'const';", "Material.Si.nk.n.Const = 3.5;"},
       "",
       "ignoring user n&k input; did you forget to set Material.Si.nkModel='user'?",
       [](const NkTable& nk, const SettingsClass&) {
         // The curve is passed over with a warning only: the default tables stay selected and no
         // user value enters the table.
         EXPECT_TRUE(nk.nkModelDefault);
         EXPECT_FALSE(nk.userNkLoaded);
         EXPECT_TRUE(nk.n.empty());
       }},
      {"user k given as a bare key without the user model",
       {"Material.Si.nk.k = 0.1;"},
       "",
       "ignoring user n&k input; did you forget to set Material.Si.nkModel='user'?",
       nullptr},
      {"user curve of another material is not this one's",
       {"Material.MAPbI3.nk.n.Type = 'const';"},
       "",
       "",
       nullptr},
      {"named silicon model",
       {"Material.Si.nkModel = 'Si-Schinke2015-Green2008';"},
       "",
       "",
       [](const NkTable& nk, const SettingsClass&) {
         // The default mark goes down as soon as a model is named, while the user mark stays down
         // because no user curve was read.
         EXPECT_FALSE(nk.nkModelDefault);
         EXPECT_EQ(nk.nkModel, "Si-Schinke2015-Green2008");
         EXPECT_FALSE(nk.userNkLoaded);
       }},
      {"named perovskite model",
       {"Bulk.Material = 'MAPbI3';", "Material.MAPbI3.nkModel = 'MAPbI3-Leguy2016';"},
       "",
       "",
       [](const NkTable& nk, const SettingsClass& s) {
         // The material name selects the group whose keys are read, here "Material.MAPbI3" in
         // place of "Material.Si".
         EXPECT_EQ(s.bulkMaterial, "MAPbI3");
         EXPECT_FALSE(nk.nkModelDefault);
         EXPECT_EQ(nk.nkModel, "MAPbI3-Leguy2016");
       }},
      // The loader refuses an unknown model name; this stage only stores it.
      {"unknown model name is left to the loader",
       {"Material.Si.nkModel = 'Green2008';"},
       "",
       "",
       [](const NkTable& nk, const SettingsClass&) { EXPECT_EQ(nk.nkModel, "Green2008"); }},
      {"model as a number",
       {"Material.Si.nkModel = 1;"},
       "parameter Material.Si.nkModel requires a string assignment",
       "",
       nullptr},
      {"constant user n and k spread over three wavelengths", constantUser, "", "",
       [](const NkTable& nk, const SettingsClass&) {
         // 'user' counts as a named model, so the default tables are not selected either.
         EXPECT_FALSE(nk.nkModelDefault);
         EXPECT_TRUE(nk.userNkLoaded);
         // A constant brings no wavelengths of its own; it is repeated at 1, 1000 and 2000 nm,
         // giving the same kind of table as an entered curve.
         EXPECT_EQ(nk.nLambda, (std::vector<double>{1, 1000, 2000}));
         EXPECT_EQ(nk.n, (std::vector<double>{3.5, 3.5, 3.5}));
         EXPECT_EQ(nk.CTn, (std::vector<double>{0, 0, 0}));
         EXPECT_EQ(nk.alphaLambda, (std::vector<double>{1, 1000, 2000}));
         // The size is asserted, not just expected, because the next lines index into the vector.
         ASSERT_EQ(nk.alpha.size(), 3u);
         for (std::size_t i = 0; i < 3; ++i) ExpectAlpha(nk.alpha[i], 0.001, nk.alphaLambda[i]);
         // Worked by hand as a check on the units: 1000 nm is 1e-4 cm, and 4 pi times 0.001 over
         // 1e-4 gives 125.66 per cm. Had Alpha and the reader shared a wrong conversion, the
         // comparison above would still pass.
         EXPECT_NEAR(nk.alpha[1], 125.6637061436, 1e-9);  // k = 0.001 at 1000 nm
         // User data carry no temperature dependence: the table for 300 K equals alpha itself and
         // the coefficients are zeros, one per wavelength.
         EXPECT_EQ(nk.alpha300K, nk.alpha);
         EXPECT_EQ(nk.CTalpha, (std::vector<double>{0, 0, 0}));
       }},
      {"user tables of the bulk material named",
       {"Bulk.Material = 'MAPbI3';", "Material.MAPbI3.nkModel = 'user';", "Material.MAPbI3.nk.n.Type = 'XY';",
        "Material.MAPbI3.nk.n.X = [500 800];", "Material.MAPbI3.nk.n.Y = [2.6 2.5];",
        "Material.MAPbI3.nk.k.Type = 'XY';", "Material.MAPbI3.nk.k.X = [500 700 800];",
        "Material.MAPbI3.nk.k.Y = [0.3 0.05 1e-4];"},
       "",
       "",
       [](const NkTable& nk, const SettingsClass&) {
         EXPECT_TRUE(nk.userNkLoaded);
         // The n and k tables keep their own wavelengths, two here against three for k; neither is
         // resampled onto the other.
         EXPECT_EQ(nk.nLambda, (std::vector<double>{500, 800}));
         EXPECT_EQ(nk.n, (std::vector<double>{2.6, 2.5}));
         EXPECT_EQ(nk.alphaLambda, (std::vector<double>{500, 700, 800}));
         ASSERT_EQ(nk.alpha.size(), 3u);
         // k = 0.3 at 500 nm, or 5e-5 cm, gives about 75400 per cm; the last entry, k = 1e-4 at
         // 800 nm, gives about 15.7.
         ExpectAlpha(nk.alpha[0], 0.3, 500);
         ExpectAlpha(nk.alpha[2], 1e-4, 800);
       }},
      {"user n missing",
       {"Material.Si.nkModel = 'user';"},
       "setting for required parameter 'Material.Si.nk.n.Type' not found",
       "",
       nullptr},
      {"user k missing", Lines(constantUser.begin(), constantUser.begin() + 3),
       "setting for required parameter 'Material.Si.nk.k.Type' not found", "", nullptr},
      {"n table of unequal lengths",
       {"Material.Si.nkModel = 'user';", "Material.Si.nk.n.Type = 'XY';", "Material.Si.nk.n.X = [500 800];",
        "Material.Si.nk.n.Y = [3.6];"},
       "number of X and Y values for Material.Si.nk.n are not equal",
       "",
       nullptr},
      {"k table of unequal lengths",
       {constantUser[0], constantUser[1], constantUser[2], "Material.Si.nk.k.Type = 'XY';",
        "Material.Si.nk.k.X = [500];", "Material.Si.nk.k.Y = [0.1 0.2];"},
       "number of X and Y values for Material.Si.nk.k are not equal",
       "",
       nullptr},
      {"n at a zero wavelength",
       {"Material.Si.nkModel = 'user';", "Material.Si.nk.n.Type = 'XY';", "Material.Si.nk.n.X = [0 800];",
        "Material.Si.nk.n.Y = [3.6 3.5];"},
       "user refractive index data (n) of Material.Si.nk.n must only contain positive wavelengths",
       "",
       nullptr},
      // A zero wavelength would make alpha infinite, which passes a test for positive values.
      {"k at a zero wavelength",
       {constantUser[0], constantUser[1], constantUser[2], "Material.Si.nk.k.Type = 'XY';",
        "Material.Si.nk.k.X = [800 0];", "Material.Si.nk.k.Y = [0.1 0.2];"},
       "user refractive index data (k) of Material.Si.nk.k must only contain positive wavelengths",
       "",
       [](const NkTable& nk, const SettingsClass&) {
         // The n curve of this row is valid, so one good curve is not enough for the mark.
         EXPECT_FALSE(nk.userNkLoaded);
         // The wavelengths are tested before any alpha is stored, so no infinite value is left
         // behind.
         EXPECT_TRUE(nk.alpha.empty());
       }},
      {"k at a negative wavelength",
       {constantUser[0], constantUser[1], constantUser[2], "Material.Si.nk.k.Type = 'XY';",
        "Material.Si.nk.k.X = [-800];", "Material.Si.nk.k.Y = [0.1];"},
       "user refractive index data (k) of Material.Si.nk.k must only contain positive wavelengths",
       "",
       nullptr},
      {"n given as a shape has no table",
       {"Material.Si.nkModel = 'user';", "Material.Si.nk.n.Type = 'box';", "Material.Si.nk.n.Depth = 1;",
        "Material.Si.nk.n.Npeak = 1;"},
       "user refractive index data (n) of Material.Si.nk.n holds no table of values over wavelength",
       "",
       nullptr},
      {"zero n at the third entry",
       {"Material.Si.nkModel = 'user';", "Material.Si.nk.n.Type = 'XY';",
        "Material.Si.nk.n.X = [400 600 800];", "Material.Si.nk.n.Y = [3.9 3.7 0];", constantUser[3],
        constantUser[4]},
       "user refractive index data (n) must only contain positive values",
       "",
       [](const NkTable& nk, const SettingsClass&) {
         // The bad value is the last of three, so a test of the first entry alone would miss it.
         EXPECT_FALSE(nk.userNkLoaded);
         EXPECT_EQ(nk.n, (std::vector<double>{3.9, 3.7, 0}));  // the table keeps what was written
         // The k curve of this row is valid, yet it is not converted once n has been refused.
         EXPECT_TRUE(nk.alpha.empty());
       }},
      {"negative k",
       {constantUser[0], constantUser[1], constantUser[2], "Material.Si.nk.k.Type = 'XY';",
        "Material.Si.nk.k.X = [400 800];", "Material.Si.nk.k.Y = [0.1 -0.2];"},
       "user refractive index data (k) must only contain positive values",
       "",
       [](const NkTable& nk, const SettingsClass&) { EXPECT_FALSE(nk.userNkLoaded); }},
      {"zero k",
       {constantUser[0], constantUser[1], constantUser[2], constantUser[3], "Material.Si.nk.k.Const = 0;"},
       "user refractive index data (k) must only contain positive values",
       "",
       nullptr},
  };
  for (const NkCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // Lit Text-Z makes the stage read its keys. Without it, rows that expect no message would pass
    // without testing anything.
    s.illumination = true;
    s.opticalSettings.generationModelType = OpticalSettings::kTextZ;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, c.lines));
    const ErrorClass status = s.ReadBulkNkSettings();
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
    // Calling an empty std::function throws std::bad_function_call, hence the test for rows that
    // give nullptr.
    if (c.check) c.check(s.opticalSettings.bulkNk, s);
  }
}

// At a sweep point the user tables are read again: a failing pass clears the mark of the one
// before, so the loader does not take stale tables for the user's.
TEST(ReadBulkNkSettings, FailingPassClearsTheUserMark) {
  // One settings object serves both passes; a fresh one for the second would start without the
  // mark and show nothing.
  SettingsClass s;
  s.illumination = true;
  s.opticalSettings.generationModelType = OpticalSettings::kTextZ;
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"Material.Si.nkModel = 'user';", "Material.Si.nk.n.Type = 'const';",
                                         "Material.Si.nk.n.Const = 3.5;", "Material.Si.nk.k.Type = 'const';",
                                         "Material.Si.nk.k.Const = 0.001;"}));
  ASSERT_FALSE(s.ReadBulkNkSettings().hasErrors);
  // Makes sure the mark was really up, or the last expectation would hold trivially.
  ASSERT_TRUE(s.opticalSettings.bulkNk.userNkLoaded);
  // Changes one stored key without parsing again; the other four lines stay valid, so the sign of
  // n is the only cause of the failure.
  s.SetNumber("Material.Si.nk.n.Const", -1.0);
  EXPECT_EQ(FirstError(s.ReadBulkNkSettings()),
            "user refractive index data (n) must only contain positive values");
  EXPECT_FALSE(s.opticalSettings.bulkNk.userNkLoaded);
}

}  // namespace
