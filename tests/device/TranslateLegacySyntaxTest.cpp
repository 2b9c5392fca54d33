// The legacy cell syntax: the terminal table, the unit cell from the half pitches, the bulk keys
// it writes, the luminescence wavelengths, the rear-contact positions and the polarities, the
// boundary skins, the refusals, and the same light JV figures as the cell's generic twin.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/GenericSyntaxFixture.h"
#include "output/ResultsFileReader.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"
#include "simulation/ExampleRun.h"

namespace {

constexpr double kCm = 1e-4;  // cm per micrometre

// The shipped legacy cell, with `more` assigned after it and the keys `dropped` removed.
ErrorClass Translate(SettingsClass& s, const Lines& more, const std::vector<std::string>& dropped = {}) {
  s.settingsFile = KELVOR_SOURCE_DIR "/examples/LegacyCell2D.m";
  const ErrorClass read = s.ReadSettingsFile();
  EXPECT_FALSE(read.hasErrors) << FirstError(read);
  ParseLines(s, more);
  for (const std::string& key : dropped) s.settings.erase(key);
  return s.TranslateSyntax();
}

std::string Text(SettingsClass& s, const std::string& key) { return s.settings[key].text; }
double Number(SettingsClass& s, const std::string& key) { return s.settings[key].number; }

TEST(LegacySyntax, TerminalSelectsTheSolution) {
  struct Case {
    Lines more;
    int solutionType;
    int pointType;  // -1: not a single point
    const char* why;
  };
  const Case cases[] = {
      {{"circuit.terminal = 'Vuc';", "circuit.Vuc.value = 0.55;"}, 1, SolverSettings::kFixedVintern, "Vuc"},
      {{"circuit.terminal = 'Vterm';", "circuit.Vterm.value = 0.6;"},
       1,
       SolverSettings::kFixedVterm,
       "Vterm"},
      {{"circuit.terminal = 'Jterm';", "circuit.Jterm.value = -20;"},
       1,
       SolverSettings::kFixedJterm,
       "Jterm"},
      {{"circuit.terminal = 'OC';"}, 1, SolverSettings::kOpenCircuit, "OC"},
      {{"circuit.terminal = 'Jsc';"}, 1, SolverSettings::kShortCircuit, "Jsc"},
      {{"circuit.terminal = 'MPP';"}, 1, SolverSettings::kMaximumPower, "MPP"},
      {{}, SolverSettings::kLightJV, -1, "light_IV_auto"},
      {{"circuit.terminal = 'IV_curve';", "circuit.IV.V_values = [0 0.3 0.6];"},
       SolverSettings::kLightJV,
       -1,
       "IV_curve lit"},
      {{"circuit.terminal = 'IV_curve';", "circuit.IV.V_values = [0 0.3 0.6];", "generation.type = 'off';"},
       SolverSettings::kDarkJV,
       -1,
       "IV_curve dark"},
      {{"circuit.terminal = 'QE_curve';", "circuit.QE.wavelength_values = [400 800];"},
       SolverSettings::kQECurve,
       -1,
       "QE_curve"},
      {{"circuit.terminal = 'sunsVoc_curve';", "circuit.sunsVoc.suns_values = [1 0.1];"},
       SolverSettings::kSunsVoc,
       -1,
       "sunsVoc_curve"},
      {{"circuit.terminal = 'Rs_curve';"}, SolverSettings::kRsCurve, -1, "Rs_curve"},
      {{"circuit.terminal = 'Rs_MPP';"}, SolverSettings::kRsMPP, -1, "Rs_MPP"},
      {{"Solver.SolutionType = 'meshing only';"}, SolverSettings::kMeshingOnly, -1, "meshing only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    ASSERT_EQ(FirstError(Translate(s, c.more)), "");
    EXPECT_EQ(s.solutionType, c.solutionType);
    if (c.pointType >= 0) {
      EXPECT_EQ(s.operatingPointType, c.pointType);
    }
    EXPECT_TRUE(s.externalCircuit);
    EXPECT_EQ(s.nPadFeatures, -1);
    EXPECT_TRUE(s.padFeatures.empty());
  }
  // The values arrive in the members' units.
  SettingsClass jterm;
  ASSERT_EQ(FirstError(Translate(jterm, {"circuit.terminal = 'Jterm';", "circuit.Jterm.value = -20;"})), "");
  EXPECT_NEAR(jterm.fixedJterm, -0.02, 1e-15);
  SettingsClass curve;
  ASSERT_EQ(
      FirstError(Translate(curve, {"circuit.terminal = 'IV_curve';", "circuit.IV.V_values = [0 0.3 0.6];"})),
      "");
  EXPECT_EQ(curve.jvStepType, SolverSettings::kStepsUser);
  SettingsClass rs;
  ASSERT_EQ(FirstError(Translate(rs, {"circuit.terminal = 'Rs_MPP';"})), "");
  EXPECT_EQ(rs.rsStepType, SolverSettings::kStepsStandard);
  EXPECT_EQ(curve.jvUserSteps, (std::vector<double>{0.0, 0.3, 0.6}));
}

TEST(LegacySyntax, IVAccuracyMapsOntoTheStepTables) {
  const int expected[] = {0, 1, 2, 2, 2, 3, 3};
  for (int accuracy = 0; accuracy <= 6; ++accuracy) {
    SCOPED_TRACE("circuit.IV_accuracy " + std::to_string(accuracy));
    SettingsClass s;
    ASSERT_EQ(FirstError(Translate(s, {"circuit.IV_accuracy = " + std::to_string(accuracy) + ";"})), "");
    EXPECT_EQ(s.jvStepType, expected[accuracy]);
  }
  SettingsClass absent;
  ASSERT_EQ(FirstError(Translate(absent, {}, {"circuit.IV_accuracy"})), "");
  EXPECT_EQ(absent.jvStepType, SolverSettings::kStepsStandard);
}

TEST(LegacySyntax, UnitCellIsTheLeastCommonMultipleOfTheHalfPitches) {
  struct Case {
    double front, rear;  // um
    double wx;           // um
    int frontCount, rearCount;
  };
  const Case cases[] = {
      {100.0, 150.0, 300.0, 2, 2}, {100.0, 100.0, 100.0, 1, 1}, {100.0, 500.0, 500.0, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.front) + " / " + std::to_string(c.rear));
    SettingsClass s;
    ASSERT_EQ(FirstError(Translate(s, {"geom.Wxfront = " + std::to_string(c.front) + ";",
                                       "geom.Wxrear = " + std::to_string(c.rear) + ";"})),
              "");
    EXPECT_NEAR(s.wx, c.wx * kCm, 1e-12);
    // The front contact, its metal and the rear contact repeat once per centre in the cell.
    EXPECT_EQ(s.contactFeatures[0].geometry.repetitionsX, c.frontCount);
    EXPECT_NEAR(s.contactFeatures[0].geometry.pitchX, 2.0 * c.front * kCm, 1e-12);
    EXPECT_EQ(s.contactFeatures[1].geometry.repetitionsX, c.rearCount);
    EXPECT_NEAR(s.contactFeatures[1].geometry.pitchX, 2.0 * c.rear * kCm, 1e-12);
  }
}

TEST(LegacySyntax, BulkKeysAreWrittenAsGenericKeys) {
  const Lines defects = {"bulk.SRH.custom{1}.Nt = 1e12;",
                         "bulk.SRH.custom{1}.Et_Ei = 0.1;",
                         "bulk.SRH.custom{1}.sigman = 1e-14;",
                         "bulk.SRH.custom{1}.sigmap = 1e-15;",
                         "bulk.SRH.custom{2}.Nt = 2e12;",
                         "bulk.SRH.custom{2}.Et_Ei = -0.1;",
                         "bulk.SRH.custom{2}.sigman = 1e-14;",
                         "bulk.SRH.custom{2}.sigmap = 1e-15;",
                         "bulk.SRH.custom{3}.Nt = 3e12;",
                         "bulk.SRH.custom{3}.Et_Ei = 0;",
                         "bulk.SRH.custom{3}.sigman = 1e-14;",
                         "bulk.SRH.custom{3}.sigmap = 1e-15;",
                         "bulk.SRH.BO.Nt = 1e17;",
                         "bulk.SRH.BO.m = 2;"};
  SettingsClass s;
  ASSERT_EQ(FirstError(Translate(s, defects)), "");
  const std::string r = "Bulk.Electrical.Recombination.";
  EXPECT_EQ(Number(s, r + "NCustomSRH"), 5.0);
  const char* const types[] = {"sigma-Et-Nt", "sigma-Et-Nt", "sigma-Et-Nt", "tau-Et", "BO-Altermatt2011"};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(Text(s, r + "SRH(" + std::to_string(n) + ").Type"), types[n - 1]);
  EXPECT_EQ(Number(s, r + "SRH(3).Nt"), 3e12);
  EXPECT_EQ(Number(s, r + "SRH(4).taun"), 1e6);
  EXPECT_EQ(Number(s, r + "SRH(5).BO_Oi"), 1e17);
  EXPECT_EQ(Number(s, r + "SRH(5).BO_m"), 2.0);

  // Counting stops at the first missing index: indices 1, 2 and 4 give two defects.
  SettingsClass gap;
  ASSERT_EQ(FirstError(Translate(gap, {defects[0], defects[1], defects[2], defects[3], defects[4], defects[5],
                                       defects[6], defects[7], "bulk.SRH.custom{4}.Nt = 1e12;"})),
            "");
  EXPECT_EQ(Number(gap, r + "NCustomSRH"), 3.0);
  EXPECT_EQ(Text(gap, r + "SRH(3).Type"), "tau-Et");

  EXPECT_EQ(Text(s, "Bulk.Electrical.BackgroundDoping.DopingType"), "p-type");
  EXPECT_EQ(Number(s, "Bulk.Electrical.BackgroundDoping.Resistivity"), 1.0);
}

TEST(LegacySyntax, BulkTemperatureIsWrittenAsThermalT) {
  SettingsClass s;
  ASSERT_EQ(FirstError(Translate(s, {"bulk.T = 310;"})), "");
  EXPECT_DOUBLE_EQ(s.temperature, 310.0);
  EXPECT_EQ(Number(s, "Thermal.T"), 310.0);
  SettingsClass absent;
  ASSERT_EQ(FirstError(Translate(absent, {}, {"bulk.T"})), "");
  EXPECT_DOUBLE_EQ(absent.temperature, 300.0);
  EXPECT_EQ(absent.settings.count("Thermal.T"), 0u);
}

const Lines kLuminescence = {"circuit.terminal = 'Vterm';",
                             "circuit.Vterm.value = 0.6;",
                             "lumi.enable = 1;",
                             "lumi.scale = 1;",
                             "lumi.detection_side = 'illuminated';",
                             "lumi.filter = 'none';",
                             "lumi.sensor_EQE = 'unity';",
                             "lumi.emission_function = 3;",
                             "lumi.general.facet_angle = 54.7;",
                             "lumi.general.refRear = 0.9;",
                             "lumi.general.refFrontS = 0.7;",
                             "lumi.general.refFrontN = 0.6;",
                             "lumi.general.lambertian_factor = 0.5;"};

TEST(LegacySyntax, LuminescenceWavelengthsAndReflectances) {
  SettingsClass s;
  ASSERT_EQ(FirstError(Translate(
                s, Join(kLuminescence, {"lumi.wavelength_start = 900;", "lumi.wavelength_end = 912;"}))),
            "");
  EXPECT_EQ(s.solutionType, SolverSettings::kELPL);
  // Lit and at a fixed terminal voltage: the general EL-PL point at the legacy voltage.
  EXPECT_EQ(s.operatingPointType, SolverSettings::kFixedVterm);
  EXPECT_DOUBLE_EQ(s.fixedVterm, 0.6);
  EXPECT_TRUE(s.illumination);
  EXPECT_EQ(s.opticalSettings.luminescenceSettings.wavelengthRange,
            (std::vector<double>{900.0, 905.0, 910.0}));
  // Detected on the lit front: the front emitter takes the front values, the rear skins the
  // opposite-side value and the Lambertian factor.
  ASSERT_EQ(s.nSkinFeatures, 3);
  using Values = std::array<double, 6>;
  EXPECT_EQ(s.skinFeatures[1].luminescenceValues, (Values{0.7, 0.6, -1.0, 0.7, 0.6, -1.0}));
  EXPECT_EQ(s.skinFeatures[0].luminescenceValues, (Values{0.9, 0.9, 0.5, 0.9, 0.9, 0.5}));
  EXPECT_EQ(s.skinFeatures[2].luminescenceValues, (Values{0.9, 0.9, 0.5, 0.9, 0.9, 0.5}));

  // A curve has no luminescence: a warning, and the curve is kept.
  SettingsClass curve;
  const ErrorClass status = Translate(curve, Join(kLuminescence, {"circuit.terminal = 'light_IV_auto';"}));
  ASSERT_EQ(FirstError(status), "");
  EXPECT_NE(AllWarnings(status).find("disabling luminescence: only works with the following circuit.terminal "
                                     "settings: 'Vterm', 'Jterm', 'OC', 'MPP' or 'Jsc'"),
            std::string::npos);
  EXPECT_EQ(curve.solutionType, SolverSettings::kLightJV);
  EXPECT_FALSE(curve.luminescence);
}

TEST(LegacySyntax, RearPositionsNamesAndPolarities) {
  struct Case {
    Lines more;
    std::vector<std::string> contacts;
    std::vector<std::string> metals;
    bool pType;
    const char* why;
  };
  const Case cases[] = {
      {{"geom.rearcont.position = [1 3 4 2];"},
       {"front contact", "rear contact 1.000000", "rear contact 2.000000"},
       {"front metal (for contact)", "rear metal 1.000000", "rear metal 2.000000", "metal (for shading)"},
       true,
       "2-D drops the codes above 2"},
      {{"geom.rearcont.shape = 'full';", "bulk.type = 'n-type';"},
       {"front contact", "rear contact 1.000000"},
       {"front metal (for contact)", "rear metal 1.000000", "metal (for shading)"},
       false,
       "a full rear ignores the positions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    ASSERT_EQ(FirstError(Translate(s, c.more)), "");
    ASSERT_EQ(s.contactFeatures.size(), c.contacts.size());
    ASSERT_EQ(s.metalFeatures.size(), c.metals.size());
    for (std::size_t i = 0; i < c.contacts.size(); ++i) EXPECT_EQ(s.contactFeatures[i].name, c.contacts[i]);
    for (std::size_t i = 0; i < c.metals.size(); ++i) EXPECT_EQ(s.metalFeatures[i].name, c.metals[i]);
    const int bulk = c.pType ? MetalFeatureSettings::kPType : MetalFeatureSettings::kNType;
    const int opposite = c.pType ? MetalFeatureSettings::kNType : MetalFeatureSettings::kPType;
    EXPECT_EQ(s.metalFeatures.front().polarity, opposite);
    EXPECT_EQ(s.metalFeatures.back().polarity, opposite);  // the front-lit shading metal
    for (std::size_t i = 1; i + 1 < c.metals.size(); ++i) EXPECT_EQ(s.metalFeatures[i].polarity, bulk);
    // The front emitter is of the opposite type, the rear field of the bulk's type.
    const int emitter = c.pType ? LumpedSkinElectricalSettings::kNType : LumpedSkinElectricalSettings::kPType;
    const int field = c.pType ? LumpedSkinElectricalSettings::kPType : LumpedSkinElectricalSettings::kNType;
    EXPECT_EQ(s.skinFeatures[1].lumped.conductionType, emitter);
    for (std::size_t i = 2; i < s.skinFeatures.size(); ++i)
      EXPECT_EQ(s.skinFeatures[i].lumped.conductionType, field);
    for (const ContactFeatureSettings& contact : s.contactFeatures)
      EXPECT_EQ(contact.type.ohmicResistivity, -1.0);
  }
  SettingsClass full;
  ASSERT_EQ(FirstError(Translate(full, {"geom.rearcont.shape = 'full';"})), "");
  const FeatureGeometry& g = full.contactFeatures[1].geometry;
  EXPECT_EQ(g.shape, FeatureGeometry::kFull);
  EXPECT_EQ(g.positionX, 0.0);
  EXPECT_EQ(g.sizeX, 1e10);
}

TEST(LegacySyntax, RearBoundaryMakesOneSkinPerRearPosition) {
  SettingsClass s;
  ASSERT_EQ(FirstError(Translate(
                s, {"geom.dimensions = 3;", "geom.Wy = 400;", "geom.rearcont.position = [1 2 3];"})),
            "");
  ASSERT_EQ(s.nSkinFeatures, 5);
  // Positions 1, 2 and 3 of a line in three dimensions.
  const double x[] = {0.0, 0.0, 500.0 * kCm};
  const double y[] = {0.0, 500.0 * kCm, 400.0 * kCm};
  for (int k = 0; k < 3; ++k) {
    const SkinFeatureSettings& skin = s.skinFeatures[static_cast<std::size_t>(2 + k)];
    EXPECT_EQ(skin.name, "bound.conduct{2}");
    EXPECT_EQ(skin.geometry.plane, FeatureGeometry::kRear);
    EXPECT_NEAR(skin.geometry.positionX, x[k], 1e-12);
    EXPECT_NEAR(skin.geometry.positionY, y[k], 1e-12);
    EXPECT_NEAR(skin.lumped.contactResistivity, 5e-3, 1e-15);
  }
  EXPECT_EQ(s.skinFeatures[1].lumped.contactedRecombination.modelType, SurfaceRecombinationSettings::kJ0);
  EXPECT_EQ(s.skinFeatures[0].lumped.nonContactedRecombination.modelType,
            SurfaceRecombinationSettings::kSeff);
  EXPECT_TRUE(s.j0SkinPresent);
}

TEST(LegacySyntax, RefusalsNameTheSetting) {
  struct Case {
    Lines more;
    const char* error;
  };
  const char* const halfPitch =
      " must be at least 1 um (and at most 1e9 um): the unit cell width is the least common multiple of the "
      "half "
      "pitches in whole um";
  const std::string front = std::string("geom.Wxfront") + halfPitch;
  const std::string rear = std::string("geom.Wxrear") + halfPitch;
  const char* const noFile =
      " is not supported by the 'Kelvor 2.2.5 FRC' syntax: its data file would never be loaded; use the "
      "generic "
      "syntax with a profile file instead";
  const std::string transmissionFile = std::string("'ext_file' for generation.transmission") + noFile;
  const std::string collectionFile = std::string("'ext_file' for bound.conduct{1}.colleff") + noFile;
  const Case cases[] = {
      {{"geom.Wxfront = 0;"}, front.c_str()},
      {{"geom.Wxrear = 0.5;"}, rear.c_str()},
      {{"geom.Wxfront = 99991;", "geom.Wxrear = 99989;"},
       "the least common multiple of geom.Wxfront and geom.Wxrear in whole um is too large for a unit cell"},
      {{"geom.rearcont.shape = 'oval';"}, "invalid setting 'oval' for geom.rearcont.shape"},
      {{"geom.frontcont.shape = 'oval';"}, "invalid setting 'oval' for geom.frontcont.shape"},
      {{"geom.dimensions = 3;", "geom.Wy = 400;", "geom.rearcont.position = [1 5];"},
       "invalid setting '5.000000' in geom.rearcont.position: a position code is 1, 2, 3 or 4"},
      {{"geom.rearcont.position = [3 4];"},
       "invalid setting for geom.rearcont.position: no rear-contact position remains (codes 1 and 2 in two "
       "dimensions, 1 to 4 in three)"},
      {{"generation.transmission = 'ext_file';"}, transmissionFile.c_str()},
      {{"bound.conduct{1}.colleff = 'ext_file';"}, collectionFile.c_str()},
      {{"generation.type = 'Jgen_uniform';", "generation.Jgen = 40;",
        "bound.conduct{1}.colleff = 'ext_file';"},
       "a spectrally variable collection efficiency only works with 1D_model generation type"},
      {{"circuit.terminal = 'MPP';", "generation.type = 'off';"},
       "generation can not be off for the chosen solution type"},
      {{"circuit.terminal = 'IV';"}, "invalid setting 'IV' for circuit.terminal"},
      {{"generation.shading_side = 'middle';"}, "invalid setting 'middle' for generation.shading_side"},
      {{"bound.nonconduct{1}.location = 'side';"}, "invalid setting for bound.nonconduct{1}.location"},
      {{"bound.conduct{1}.noncont.rec = 'J02';"}, "invalid setting 'J02' for bound.conduct{1}.noncont.rec"},
      {{"generation.transmission = 'custom';"},
       "Kelvor2 syntax for custom data input not supported, use external file or Kelvor3 syntax instead"},
      {Join(kLuminescence, {"lumi.emission_function = 1;", "generation.facet_angle = 54.7;"}),
       "FacetAngle of luminescence and 1D_model settings need to be equal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, c.more)), c.error);
  }
}

// The legacy cell and its generic twin describe the same device: the same figures to rounding.
TEST(LegacySyntax, SameFiguresAsTheGenericTwin) {
  const ExampleRun legacy = RunExampleWith("LegacyCell2D", {}, "legacy");
  const ExampleRun twin =
      RunSettingsFileWith(KELVOR_SOURCE_DIR "/tests/data/", "LegacyCell2DTwin", {}, "twin");
  ASSERT_EQ(legacy.run.exitStatus, 0) << legacy.run.out;
  ASSERT_EQ(twin.run.exitStatus, 0) << twin.run.out;
  const ResultsFileReader a(legacy.results);
  const ResultsFileReader b(twin.results);
  for (const char* name : {"Voc", "Jsc", "FF", "eta"}) {
    SCOPED_TRACE(name);
    const double expected = ScalarOf(b, name);
    ASSERT_TRUE(std::isfinite(expected));
    // 1e-9: both runs solve the same equations on the same mesh; only rounding may differ.
    EXPECT_NEAR(ScalarOf(a, name), expected, 1e-9 * std::fabs(expected));
  }
}

}  // namespace
