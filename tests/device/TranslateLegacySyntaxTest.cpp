// The legacy cell syntax: the terminal table, the unit cell from the half pitches, the bulk keys
// it writes, the luminescence wavelengths, the rear-contact positions and the polarities, the
// boundary skins, the refusals, and the same light JV figures as the cell's generic twin.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "device/ElectricalModelSettings.h"
#include "device/GenericSyntaxFixture.h"
#include "device/LegacyCellFixture.h"
#include "output/ResultsFileReader.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"
#include "simulation/ExampleRun.h"

namespace {

// The legacy lengths are entered in um while the members hold cm, so a wafer of 180 um is compared
// as 0.018.
constexpr double kCm = 1e-4;  // cm per micrometre

// The given lines are added to the shipped legacy cell and override its values. Overriding cannot
// make a key absent, so keys whose absence is under test are named in the second list and taken
// out.
ErrorClass Translate(SettingsClass& s, const Lines& more, const std::vector<std::string>& dropped = {}) {
  return TranslateLegacyCell(s, more, dropped);
}

// The map's operator[] creates an empty entry for a key that is missing, which is why the object
// is taken by non-const reference. A test for absence has to use count() instead, as the
// temperature test does.
std::string Text(SettingsClass& s, const std::string& key) { return s.settings[key].text; }
double Number(SettingsClass& s, const std::string& key) { return s.settings[key].number; }

// Solution type 1 stands for the single points, which are told apart by the operating point type;
// the curves have a solution type of their own. The empty case uses the terminal of the shipped
// cell.
TEST(LegacySyntax, TerminalSelectsTheSolution) {
  struct Case {
    Lines more;
    int solutionType;
    int pointType;  // -1: not a single point
    const char* why;
  };
  // The same 'IV_curve' terminal gives a light or a dark curve depending on whether
  // generation.type is 'off'. The last case shows that the generic Solver.SolutionType key is
  // honoured inside legacy settings and goes before the terminal.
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
    // The curves do not fix an operating point type, so it is compared for single points only.
    if (c.pointType >= 0) {
      EXPECT_EQ(s.operatingPointType, c.pointType);
    }
    EXPECT_TRUE(s.externalCircuit);
    // The legacy syntax has no pads and marks this with -1, unlike the generic translation, which
    // gives 0 when it finds none. Code that loops over pads must cope with both; the array is
    // empty either way.
    EXPECT_EQ(s.nPadFeatures, -1);
    EXPECT_TRUE(s.padFeatures.empty());
  }
  // The values arrive in the members' units.
  SettingsClass jterm;
  ASSERT_EQ(FirstError(Translate(jterm, {"circuit.terminal = 'Jterm';", "circuit.Jterm.value = -20;"})), "");
  // The terminal current is entered in thousandths of the member's unit: -20 becomes -0.02.
  EXPECT_NEAR(jterm.fixedJterm, -0.02, 1e-15);
  SettingsClass curve;
  ASSERT_EQ(
      FirstError(Translate(curve, {"circuit.terminal = 'IV_curve';", "circuit.IV.V_values = [0 0.3 0.6];"})),
      "");
  // A list of voltages selects user steps, and the list must arrive in the order it was entered.
  EXPECT_EQ(curve.jvStepType, SolverSettings::kStepsUser);
  SettingsClass rs;
  ASSERT_EQ(FirstError(Translate(rs, {"circuit.terminal = 'Rs_MPP';"})), "");
  EXPECT_EQ(rs.rsStepType, SolverSettings::kStepsStandard);
  EXPECT_EQ(curve.jvUserSteps, (std::vector<double>{0.0, 0.3, 0.6}));
}

TEST(LegacySyntax, IVAccuracyMapsOntoTheStepTables) {
  // The index is the accuracy from the settings and the entry the expected step type. Accuracies 2
  // to 4 share one type and 5 and 6 another, so 4 gives 2 and 6 gives 3.
  const int expected[] = {0, 1, 2, 2, 2, 3, 3};
  for (int accuracy = 0; accuracy <= 6; ++accuracy) {
    SCOPED_TRACE("circuit.IV_accuracy " + std::to_string(accuracy));
    SettingsClass s;
    ASSERT_EQ(FirstError(Translate(s, {"circuit.IV_accuracy = " + std::to_string(accuracy) + ";"})), "");
    EXPECT_EQ(s.jvStepType, expected[accuracy]);
  }
  // Without the key the standard steps apply, which can only be seen with the shipped line
  // removed.
  SettingsClass absent;
  ASSERT_EQ(FirstError(Translate(absent, {}, {"circuit.IV_accuracy"})), "");
  EXPECT_EQ(absent.jvStepType, SolverSettings::kStepsStandard);
}

// The cell is as wide as the least common multiple of the half pitches, so 100 and 150 give 300.
// Centres start at 0 and repeat every full pitch up to the far edge, which gives floor(width /
// pitch) + 1 of them. For a front of 100 in a cell of 500 they lie at 0, 200 and 400, so 3; for a
// rear of 150 in a cell of 300 they lie at 0 and 300, so 2, the second on the edge.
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
    // The setting is half a pitch and the geometry holds the whole one: 100 um becomes 0.02 cm.
    // Contact 0 is the front contact and contact 1 the rear one.
    EXPECT_NEAR(s.contactFeatures[0].geometry.pitchX, 2.0 * c.front * kCm, 1e-12);
    EXPECT_EQ(s.contactFeatures[1].geometry.repetitionsX, c.rearCount);
    EXPECT_NEAR(s.contactFeatures[1].geometry.pitchX, 2.0 * c.rear * kCm, 1e-12);
  }
}

// The legacy defects become one list numbered from 1: the custom defects in their order, then the
// defect given by lifetimes, then the boron-oxygen defect. Code that reads SRH(n) has to count on
// that order, because the number of custom defects shifts the later ones.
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
  // Three custom defects, one with lifetimes from the shipped cell and one boron-oxygen defect
  // make 5.
  EXPECT_EQ(Number(s, r + "NCustomSRH"), 5.0);
  const char* const types[] = {"sigma-Et-Nt", "sigma-Et-Nt", "sigma-Et-Nt", "tau-Et", "BO-Altermatt2011"};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(Text(s, r + "SRH(" + std::to_string(n) + ").Type"), types[n - 1]);
  EXPECT_EQ(Number(s, r + "SRH(3).Nt"), 3e12);
  // This lifetime comes from the shipped cell, as no line above sets it; it sits at 4 because the
  // three custom defects come first.
  EXPECT_EQ(Number(s, r + "SRH(4).taun"), 1e6);
  EXPECT_EQ(Number(s, r + "SRH(5).BO_Oi"), 1e17);
  EXPECT_EQ(Number(s, r + "SRH(5).BO_m"), 2.0);

  // Counting stops at the first missing index: indices 1, 2 and 4 give two defects.
  SettingsClass gap;
  // The first eight lines are the two complete defects 1 and 2. Defect 4 has nothing but its Nt,
  // so reading it would also run into missing keys; the gap at 3 keeps it from being looked at.
  ASSERT_EQ(FirstError(Translate(gap, {defects[0], defects[1], defects[2], defects[3], defects[4], defects[5],
                                       defects[6], defects[7], "bulk.SRH.custom{4}.Nt = 1e12;"})),
            "");
  // Two custom defects and the one with lifetimes. No boron-oxygen key is given here, so nothing
  // follows them.
  EXPECT_EQ(Number(gap, r + "NCustomSRH"), 3.0);
  EXPECT_EQ(Text(gap, r + "SRH(3).Type"), "tau-Et");

  // The doping is not only held in members but written under the generic keys too, because the
  // bulk is read from the map by its group path later.
  EXPECT_EQ(Text(s, "Bulk.Electrical.BackgroundDoping.DopingType"), "p-type");
  EXPECT_EQ(Number(s, "Bulk.Electrical.BackgroundDoping.Resistivity"), 1.0);
}

TEST(LegacySyntax, BulkTemperatureIsWrittenAsThermalT) {
  SettingsClass s;
  ASSERT_EQ(FirstError(Translate(s, {"bulk.T = 310;"})), "");
  EXPECT_DOUBLE_EQ(s.temperature, 310.0);
  EXPECT_EQ(Number(s, "Thermal.T"), 310.0);
  // The hottest device the material models are used at is kept, with the range warning.
  SettingsClass hot;
  // 600 is the last accepted temperature: it lies outside the recommended 270 to 330 and warns,
  // but it is kept. The refusals below show that 601 is an error.
  const ErrorClass hotStatus = Translate(hot, {"bulk.T = 600;"});
  ASSERT_EQ(FirstError(hotStatus), "");
  EXPECT_EQ(AllWarnings(hotStatus), OutsideRecommended("bulk.T", 270.0, 330.0));
  EXPECT_DOUBLE_EQ(hot.temperature, 600.0);
  SettingsClass absent;
  ASSERT_EQ(FirstError(Translate(absent, {}, {"bulk.T"})), "");
  // 300 is the value without a key, while the shipped cell itself is at 298.15, so the two cannot
  // be confused.
  EXPECT_DOUBLE_EQ(absent.temperature, 300.0);
  // The default is not written back: the generic key stays absent from the map. count() is used
  // because operator[] would create the entry it is looking for.
  EXPECT_EQ(absent.settings.count("Thermal.T"), 0u);
}

// A complete set of luminescence keys at a fixed terminal voltage. Tests change single settings by
// joining a line behind it, which wins over the earlier one; joined in front, the same line would
// have no effect.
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

// A user mesh: any text for "geom.meshquality" and its eight keys.
const Lines kUserMesh = {
    "geom.meshquality = 'user';", "geom.dxmin = 5;",  "geom.dymin = 6;",  "geom.dzmin = 5;",
    "geom.dxmax = 50;",           "geom.dymax = 60;", "geom.dzmax = 20;", "geom.scale = 10;",
    "geom.inflation = 2;"};

TEST(LegacySyntax, LuminescenceWavelengthsAndReflectances) {
  SettingsClass s;
  // The wavelengths step by 5 from the start and do not pass the end: 900 to 912 gives 900, 905
  // and 910, because 915 is beyond 912. The end itself is only included when a step falls on it.
  ASSERT_EQ(FirstError(Translate(
                s, Join(kLuminescence, {"lumi.wavelength_start = 900;", "lumi.wavelength_end = 912;"}))),
            "");
  // Switching luminescence on changes the solution type although the terminal still asks for a
  // fixed voltage; that voltage survives as the operating point.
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
  // The six numbers are two equal triples of two reflectances and a factor. The front takes
  // refFrontS and refFrontN, with -1 where it has no factor, and the rear skins take refRear twice
  // with the factor 0.5. The skin order matters: 1 is the front emitter, 0 and 2 are at the rear.
  EXPECT_EQ(s.skinFeatures[1].luminescenceValues, (Values{0.7, 0.6, -1.0, 0.7, 0.6, -1.0}));
  EXPECT_EQ(s.skinFeatures[0].luminescenceValues, (Values{0.9, 0.9, 0.5, 0.9, 0.9, 0.5}));
  EXPECT_EQ(s.skinFeatures[2].luminescenceValues, (Values{0.9, 0.9, 0.5, 0.9, 0.9, 0.5}));

  // A curve has no luminescence: a warning, and the curve is kept.
  SettingsClass curve;
  // The terminal line stands last and so replaces the 'Vterm' of the shared set.
  const ErrorClass status = Translate(curve, Join(kLuminescence, {"circuit.terminal = 'light_IV_auto';"}));
  ASSERT_EQ(FirstError(status), "");
  // Only a part of the warnings is compared, since other luminescence messages may stand beside
  // this one.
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
  // The shipped cell is two-dimensional, so of [1 3 4 2] the codes 3 and 4 are dropped without an
  // error and two rear contacts remain. With a full rear only one remains whatever the positions
  // say. The numbers in the names are printed with six decimals, and results are labelled by
  // exactly these names.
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
    // The sizes are asserted before the loops, because those index the records by the length of
    // the expected lists.
    ASSERT_EQ(s.contactFeatures.size(), c.contacts.size());
    ASSERT_EQ(s.metalFeatures.size(), c.metals.size());
    for (std::size_t i = 0; i < c.contacts.size(); ++i) EXPECT_EQ(s.contactFeatures[i].name, c.contacts[i]);
    for (std::size_t i = 0; i < c.metals.size(); ++i) EXPECT_EQ(s.metalFeatures[i].name, c.metals[i]);
    // With a p-type bulk the rear metals are p-type and the front ones n-type; the n-type case
    // swaps both.
    const int bulk = c.pType ? MetalFeatureSettings::kPType : MetalFeatureSettings::kNType;
    const int opposite = c.pType ? MetalFeatureSettings::kNType : MetalFeatureSettings::kPType;
    // The order of the metals carries meaning: the front contact's metal comes first, the rear
    // metals follow, and the metal that only shades comes last. The loop below therefore leaves
    // out both ends.
    EXPECT_EQ(s.metalFeatures.front().polarity, opposite);
    EXPECT_EQ(s.metalFeatures.back().polarity, opposite);  // the front-lit shading metal
    for (std::size_t i = 1; i + 1 < c.metals.size(); ++i) EXPECT_EQ(s.metalFeatures[i].polarity, bulk);
    // The front emitter is of the opposite type, the rear field of the bulk's type.
    const int emitter = c.pType ? LumpedSkinElectricalSettings::kNType : LumpedSkinElectricalSettings::kPType;
    const int field = c.pType ? LumpedSkinElectricalSettings::kPType : LumpedSkinElectricalSettings::kNType;
    // Skin 1 is the emitter, and the skins from 2 on are the rear fields, one for each rear
    // position. Skin 0 is the rear surface without contacts, and its type is not compared.
    EXPECT_EQ(s.skinFeatures[1].lumped.conductionType, emitter);
    for (std::size_t i = 2; i < s.skinFeatures.size(); ++i)
      EXPECT_EQ(s.skinFeatures[i].lumped.conductionType, field);
    // The contacts themselves hold -1 for a resistivity. The one from the settings is found in the
    // lumped part of the skins, as the next test checks.
    for (const ContactFeatureSettings& contact : s.contactFeatures)
      EXPECT_EQ(contact.type.ohmicResistivity, -1.0);
  }
  SettingsClass full;
  ASSERT_EQ(FirstError(Translate(full, {"geom.rearcont.shape = 'full';"})), "");
  const FeatureGeometry& g = full.contactFeatures[1].geometry;
  EXPECT_EQ(g.shape, FeatureGeometry::kFull);
  // A full contact starts at 0 and is 1e10 cm wide. Half pitches are limited to 1e9 um, which is
  // 1e5 cm, so this exceeds them by far.
  EXPECT_EQ(g.positionX, 0.0);
  EXPECT_EQ(g.sizeX, 1e10);
}

TEST(LegacySyntax, RearBoundaryMakesOneSkinPerRearPosition) {
  SettingsClass s;
  ASSERT_EQ(FirstError(Translate(
                s, {"geom.dimensions = 3;", "geom.Wy = 400;", "geom.rearcont.position = [1 2 3];"})),
            "");
  // Five skins: the rear surface without contacts, the front emitter and one field for each of the
  // three positions.
  ASSERT_EQ(s.nSkinFeatures, 5);
  // Positions 1, 2 and 3 of a line in three dimensions.
  const double x[] = {0.0, 0.0, 500.0 * kCm};
  const double y[] = {0.0, 500.0 * kCm, 400.0 * kCm};
  for (int k = 0; k < 3; ++k) {
    // Loop index k stands for position k + 1 and sits behind the two fixed skins. The three
    // records share one name, so only their coordinates tell them apart; a lookup by name could
    // not.
    const SkinFeatureSettings& skin = s.skinFeatures[static_cast<std::size_t>(2 + k)];
    EXPECT_EQ(skin.name, "bound.conduct{2}");
    EXPECT_EQ(skin.geometry.plane, FeatureGeometry::kRear);
    EXPECT_NEAR(skin.geometry.positionX, x[k], 1e-12);
    EXPECT_NEAR(skin.geometry.positionY, y[k], 1e-12);
    EXPECT_NEAR(skin.lumped.contactResistivity, 5e-3, 1e-15);
  }
  // The two boundary models are kept apart: the emitter uses a saturation current, the uncontacted
  // rear a velocity. One skin with a saturation current is enough to set the flag checked last.
  EXPECT_EQ(s.skinFeatures[1].lumped.contactedRecombination.modelType, SurfaceRecombinationSettings::kJ0);
  EXPECT_EQ(s.skinFeatures[0].lumped.nonContactedRecombination.modelType,
            SurfaceRecombinationSettings::kSeff);
  EXPECT_TRUE(s.j0SkinPresent);
}

// Every case adds its lines to a cell that translates without errors, so the first error belongs
// to the added lines. The texts are compared in full, down to single words in which two similar
// messages differ.
TEST(LegacySyntax, RefusalsNameTheSetting) {
  struct Case {
    Lines more;
    std::string error;
  };
  // The tail is shared by the two half-pitch messages, which differ only in the key in front of
  // it.
  const char* const halfPitch =
      " must be at least 1 um (and at most 1e9 um): the unit cell width is the least common multiple of the "
      "half "
      "pitches in whole um";
  const std::string front = std::string("geom.Wxfront") + halfPitch;
  const std::string rear = std::string("geom.Wxrear") + halfPitch;
  // A few cases depend on their numbers. 99991 and 99989 are odd and differ by 2, so they share no
  // factor and their least common multiple is the product, 9998000099 um. Code 5 is invalid in
  // three dimensions, whereas [3 4] holds valid codes that two dimensions drop, which leaves no
  // contact. Some range messages read like the warnings elsewhere but are errors here: a
  // transmission of 1.5, a BO exponent of 5 and a mesh inflation of 5 stop the translation.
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
      {{"generation.transmission = 'ext_file';"},
       "setting for required parameter 'generation.transmission_filename' not found"},
      {{"bound.conduct{1}.colleff = 'ext_file';"},
       "setting for required parameter 'bound.conduct{1}.colleff_filename' not found"},
      {{"generation.Z = 'ext_file';"}, "setting for required parameter 'generation.Z_filename' not found"},
      {{"generation.type = 'ext_file';"}, "setting for required parameter 'generation.ext_file' not found"},
      {{"generation.Z = 'ext_file';", "generation.Z_filename = 'no such file.txt';"},
       "having trouble reading ascii file no such file.txt"},
      {Join(kLuminescence, {"lumi.filter = 'ext_file';"}),
       "setting for required parameter 'lumi.filter_filename' not found"},
      {Join(kLuminescence, {"lumi.sensor_EQE = 'ext_file';"}),
       "setting for required parameter 'lumi.sensor_EQE_filename' not found"},
      {Join(kLuminescence, {"lumi.sensor_EQE = 'silicon';"}),
       "'silicon' luminescence sensor EQE type not supported in Kelvor3"},
      {Join(kLuminescence, {"lumi.filter = 'red';"}), "invalid setting 'red' for lumi.filter"},
      {Join(kLuminescence, {"lumi.detection_side = 'opposite';"}),
       "Kelvor2 syntax with opposite side luminescence not supported; use Kelvor3 syntax instead"},
      {Join(kLuminescence, {"lumi.emission_function = 2;"}),
       "Kelvor2 emission function 2 not supported in Kelvor3, use emission function 3 instead"},
      {Join(kLuminescence, {"lumi.emission_function = 4;"}),
       "Kelvor2 geometrical blurring model not supported in Kelvor3; use Kelvor3 syntax with convolution to "
       "account for light-smear"},
      {Join(kLuminescence,
            {"generation.type = 'Jgen_uniform';", "generation.Jgen = 40;", "lumi.emission_function = 1;",
             "generation.facet_angle = 0;", "generation.transmission_value = 1.5;"}),
       OutsideRecommended("generation.transmission_value", 0.0, 1.0)},
      {{"generation.Z = 'custom';"},
       "Kelvor2 syntax for custom data input not supported, use external file or a Kelvor3 syntax instead"},
      {{"generation.spectrum = 'custom';"},
       "Kelvor2 syntax for custom data input not supported, use external file or Kelvor3 syntax instead"},
      {{"generation.spectrum = 'AM0';"}, "invalid setting 'AM0' for generation.spectrum"},
      {{"generation.Z = 'limit';"}, "invalid setting 'limit' for generation.Z"},
      {{"generation.type = 'uniform';"}, "invalid setting 'uniform' for generation.type"},
      {{"generation.illum_side = 'both';"}, "invalid setting 'both' for generation.illum_side"},
      {{"bulk.SRH.BO.Nt = 1e17;", "bulk.SRH.BO.m = 5;"}, OutsideRecommended("bulk.SRH.BO.m", 1.0, 4.0)},
      {{"bulk.SRH.BO.Nt = 1e17;"}, "setting for required parameter 'bulk.SRH.BO.m' not found"},
      {{"circuit.DJ0 = 1e-9;"}, "setting for required parameter 'circuit.Dn' not found"},
      {{"generation.Jgen_correction = 0;"}, "setting for required parameter 'generation.Jgen' not found"},
      // Values the getters' ranges let through but no cell can be built from, named by the
      // key the user wrote rather than by the generic key it becomes.
      {{"geom.Wz = 0;"}, "geom.Wz must be greater than zero: the wafer must have a thickness"},
      {{"bulk.T = 0;"}, "bulk.T must be greater than zero"},
      {{"bulk.T = -20;"}, "bulk.T must be greater than zero"},
      {{"bulk.T = 601;"},
       "bulk.T = 601 K is above 600 K, the highest temperature the material models are used at"},
      {{"geom.dimensions = 3;", "geom.Wy = 0;"},
       "geom.Wy must be greater than zero: the unit cell must have a width along Y"},
      {Join(kUserMesh, {"geom.dzmin = 0;"}), "geom.dzmin must be greater than zero: it is a mesh step in um"},
      {Join(kUserMesh, {"geom.dymax = -1;"}),
       "geom.dymax must be greater than zero: it is a mesh step in um"},
      {Join(kUserMesh, {"geom.scale = 2;"}),
       "geom.scale must be at least 3: the user mesh lays at least three cells into every layer"},
      {Join(kUserMesh, {"geom.inflation = 5;"}), OutsideRecommended("geom.inflation", 1.0, 4.0)},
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
      // Inside the hard range, but past a right angle no texture has such facets.
      {{"generation.facet_angle = 120;"},
       "generation.facet_angle = 120 degrees is not a facet angle: the tilt of a texture's facets against "
       "the "
       "cell's plane lies from 0 to 90 degrees"},
      {Join(kLuminescence, {"lumi.general.facet_angle = 120;"}),
       "lumi.general.facet_angle = 120 degrees is not a facet angle: the tilt of a texture's facets against "
       "the cell's plane lies from 0 to 90 degrees"},
  };
  for (const Case& c : cases) {
    // The expected text serves as the trace because the cases have no separate description.
    SCOPED_TRACE(c.error);
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, c.more)), c.error);
  }
  // An absent mesh quality can only be produced by removing the line, as no added line could do
  // it.
  SettingsClass noMesh;
  EXPECT_EQ(FirstError(Translate(noMesh, {}, {"geom.meshquality"})),
            "setting for required parameter 'geom.meshquality' not found");
}

// Every option of the scalar part, each against the members the syntax must leave and the
// exact warnings it gives: only the syntax's own, under the keys the user wrote. The generic
// readers that fill the members from the keys it writes have other ranges (a terminal voltage
// of 6 V, a Voc guess of 2.5 V, a 5 um first depth step or a photon flux of 5e19 lie inside the
// legacy ranges and outside the generic ones) and must add nothing.
TEST(LegacySyntax, EveryScalarOptionGivesWhatThePartsGive) {
  // The directory must live until the end of the test, since the files in it are opened during the
  // translation of the cases below.
  const ScratchDirectory dir;
  const auto write = [&dir](const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed on. Binary mode keeps the line ends as written on every
    // platform.
    std::ofstream(dir.Path(name), std::ios::binary) << text;
    return dir.Path(name);
  };
  // The first line is a heading without numbers; the case that loads the file expects only the
  // three data rows.
  const std::string zFile = write("z.txt", "wavelength Z\n400 30\n1000 40\n1200 50\n");
  // The first column is a depth in um, from one face of the 180 um wafer to the other.
  const std::string gFile = write("g.txt", "0 2e19\n90 1e19\n180 5e18\n");
  const std::string cFile = write("c.txt", "0 0\n90 1.5e17\n180 2.2e17\n");
  const std::string fFile = write("f.txt", "800 0.5\n1300 0.7\n");
  const std::string eFile = write("e.txt", "800 0.9\n1300 0.8\n");
  const std::string tFile = write("t.txt", "300 0.9\n1200 0.95\n");
  using Check = std::function<void(const SettingsClass&)>;
  // Each case names the lines to add, the keys to remove, the exact list of warnings and a
  // function that checks the members it is about. The functions may capture the file names by
  // reference because they run while the test's variables still exist.
  struct Case {
    const char* why;
    Lines more;
    std::vector<std::string> dropped;
    std::vector<std::string> warnings;
    Check check;
  };
  const std::string lumiFacet0 = "lumi.general.facet_angle = 0;";
  const Case cases[] = {
      {"the shipped cell and the values fixed by the syntax",
       {},
       {},
       {},
       [&](const SettingsClass& s) {
         // This case fixes what the syntax sets without being asked, so a changed default shows
         // here first and not in the cases with a single changed option.
         EXPECT_EQ(s.deviceType, SolverSettings::kSemiconductorDevice);
         EXPECT_EQ(s.bulkMaterial, "Si");
         EXPECT_TRUE(s.electricalEnabled);
         EXPECT_TRUE(s.illumination);
         EXPECT_EQ(s.bulkCarrierTransport, ElectricalModelSettings::kQuasiNeutral);
         EXPECT_EQ(s.metalModelType, ElectricalModelSettings::kConstantPotential);
         EXPECT_EQ(s.nPadFeatures, -1);
         EXPECT_EQ(s.parallelType, 3);
         EXPECT_EQ(s.skinJ0nieffType, 0);
         EXPECT_TRUE(s.initPrevious);
         EXPECT_DOUBLE_EQ(s.vocGuess, 0.68);
         EXPECT_TRUE(s.externalCircuit);
         EXPECT_EQ(s.Rseries, 0.0);
         // Without a shunt key the resistance is 1e30, so that practically no current flows
         // through it; the external diode is switched off by a saturation current of 0.
         EXPECT_EQ(s.Rshunt, 1e30);
         EXPECT_EQ(s.DiodeJ0, 0.0);
         EXPECT_EQ(s.DiodeIdeality, 1.0);
         EXPECT_DOUBLE_EQ(s.temperature, 298.15);
         EXPECT_EQ(s.dimensions, 2);
         EXPECT_NEAR(s.wz, 180.0 * kCm, 1e-15);
         EXPECT_NEAR(s.wx, 500.0 * kCm, 1e-15);
         EXPECT_EQ(s.bulkMeshQuality.quality, MeshQualitySettings::kStandard);
         EXPECT_FALSE(s.luminescence);
         EXPECT_EQ(s.materials.count("Si"), 1U);
         const OpticalSettings& op = s.opticalSettings;
         EXPECT_EQ(op.generationModelType, OpticalSettings::kTextZ);
         // Only the lit side is enabled, yet both sides receive the same shape, scale, spectrum
         // and Z type. Lighting the cell from the rear then only swaps the two enable flags.
         EXPECT_TRUE(op.frontEnabled);
         EXPECT_FALSE(op.rearEnabled);
         EXPECT_EQ(op.frontShape, OpticalSettings::kFull);
         EXPECT_EQ(op.rearShape, OpticalSettings::kFull);
         EXPECT_EQ(op.frontScale, 1.0);
         EXPECT_EQ(op.rearScale, 1.0);
         EXPECT_EQ(op.frontSpectrum.type, ProfileInput::kAM15g);
         EXPECT_EQ(op.rearSpectrum.type, ProfileInput::kAM15g);
         EXPECT_EQ(op.frontZType, OpticalSettings::kZGlobal4n2Limit);
         EXPECT_EQ(op.rearZType, OpticalSettings::kZGlobal4n2Limit);
         EXPECT_FALSE(op.correctToKnownJgen);
         EXPECT_EQ(op.scaleGeneration, 1.0);
         EXPECT_TRUE(op.bulkNk.nkModelDefault);
         EXPECT_FALSE(op.bulkNk.userNkLoaded);
         // A constant transmission is also stored as a curve of one point, at 0 with the value
         // 0.96, so code that reads x and y finds data for a constant as well.
         EXPECT_EQ(s.legacyTransmission.type, ProfileInput::kConst);
         EXPECT_EQ(s.legacyTransmission.constant, 0.96);
         EXPECT_EQ(s.legacyTransmission.x, std::vector<double>{0.0});
         EXPECT_EQ(s.legacyTransmission.y, std::vector<double>{0.96});
         EXPECT_FALSE(s.qeRearSide);
       }},
      {"the optional keys absent",
       {},
       {"circuit.Voc_guess", "circuit.IV.init_previous"},
       {},
       [](const SettingsClass& s) {
         // 0.64 is the value without the key; the shipped cell gives 0.68, so the check would fail
         // if the line had not been removed.
         EXPECT_DOUBLE_EQ(s.vocGuess, 0.64);
         EXPECT_TRUE(s.initPrevious);
       }},
      {"no start from the previous point",
       {"circuit.IV.init_previous = 0;"},
       {},
       {},
       [](const SettingsClass& s) { EXPECT_FALSE(s.initPrevious); }},
      {"a Voc guess inside the legacy range only",
       {"circuit.Voc_guess = 2.5;"},
       {},
       {},
       [](const SettingsClass& s) { EXPECT_DOUBLE_EQ(s.vocGuess, 2.5); }},
      {"a Voc guess outside both ranges",
       {"circuit.Voc_guess = 4;"},
       {},
       {OutsideRecommended("circuit.Voc_guess", 0.0, 3.0)},
       [](const SettingsClass& s) { EXPECT_DOUBLE_EQ(s.vocGuess, 4.0); }},
      {"an internal voltage",
       {"circuit.terminal = 'Vuc';", "circuit.Vuc.value = 0.55;"},
       {},
       {},
       [](const SettingsClass& s) {
         EXPECT_EQ(s.operatingPointType, SolverSettings::kFixedVintern);
         // The legacy 'Vuc' is the internal voltage, so it lands in fixedVintern and not in the
         // terminal voltage.
         EXPECT_DOUBLE_EQ(s.fixedVintern, 0.55);
       }},
      {"a terminal voltage the generic range would warn about",
       {"circuit.terminal = 'Vterm';", "circuit.Vterm.value = 6;"},
       {},
       {},
       [](const SettingsClass& s) { EXPECT_DOUBLE_EQ(s.fixedVterm, 6.0); }},
      {"a QE curve lit from the rear",
       {"circuit.terminal = 'QE_curve';", "circuit.QE.wavelength_values = [400 800];",
        "generation.illum_side = 'rear';"},
       {},
       {},
       [&](const SettingsClass& s) {
         EXPECT_EQ(s.qeBiasType, SolverSettings::kQEBiased);
         // The monochromatic current is not among the lines above; the syntax supplies it along
         // with the bias type.
         EXPECT_NEAR(s.qeJgenMonochromatic, 3e-4, 1e-18);
         EXPECT_EQ(s.qeStepType, SolverSettings::kStepsUser);
         EXPECT_EQ(s.qeWavelengths, (std::vector<double>{400.0, 800.0}));
         // The side is kept twice, as a flag for the QE curve and in the optical enable flags, and
         // both must follow illum_side.
         EXPECT_TRUE(s.qeRearSide);
         EXPECT_FALSE(s.opticalSettings.frontEnabled);
         EXPECT_TRUE(s.opticalSettings.rearEnabled);
       }},
      {"a suns-Voc curve",
       {"circuit.terminal = 'sunsVoc_curve';", "circuit.sunsVoc.suns_values = [1 0.1];"},
       {},
       {},
       [](const SettingsClass& s) {
         EXPECT_EQ(s.sunsStepType, SolverSettings::kStepsUser);
         EXPECT_EQ(s.sunsSteps, (std::vector<double>{1.0, 0.1}));
       }},
      {"an Rs curve",
       {"circuit.terminal = 'Rs_curve';"},
       {},
       {},
       [](const SettingsClass& s) { EXPECT_EQ(s.rsStepType, SolverSettings::kStepsFine); }},
      {"one dimension",
       {"geom.dimensions = 1;"},
       {},
       {},
       [](const SettingsClass& s) {
         EXPECT_EQ(s.dimensions, 1);
         // One dimension has no lateral extent: the contact is made full, with one repetition and
         // a pitch of 0, although the shipped cell still carries its half pitches.
         EXPECT_EQ(s.contactFeatures[0].geometry.repetitionsX, 1);
         EXPECT_EQ(s.contactFeatures[0].geometry.pitchX, 0.0);
         EXPECT_EQ(s.contactFeatures[0].geometry.shape, FeatureGeometry::kFull);
       }},
      {"three dimensions",
       {"geom.dimensions = 3;", "geom.Wy = 400;"},
       {},
       {},
       [](const SettingsClass& s) {
         EXPECT_EQ(s.dimensions, 3);
         EXPECT_NEAR(s.wy, 400.0 * kCm, 1e-15);
       }},
      {"the coarse preset",
       {"geom.meshquality = 1;"},
       {},
       {},
       [](const SettingsClass& s) { EXPECT_EQ(s.bulkMeshQuality.quality, MeshQualitySettings::kCoarse); }},
      {"the fine preset",
       {"geom.meshquality = 3;"},
       {},
       {},
       [](const SettingsClass& s) { EXPECT_EQ(s.bulkMeshQuality.quality, MeshQualitySettings::kFine); }},
      {"a user mesh in one dimension keeps all six steps",
       Join(kUserMesh, {"geom.dimensions = 1;"}),
       {},
       {},
       [](const SettingsClass& s) {
         // All six steps are converted from um to cm, even the lateral ones that a single
         // dimension does not use. geom.scale and geom.inflation are plain numbers and stay as
         // entered, the first one under the name resolution.
         const MeshQualitySettings& m = s.bulkMeshQuality;
         EXPECT_EQ(m.quality, MeshQualitySettings::kUser);
         EXPECT_NEAR(m.dxmin, 5.0 * kCm, 1e-15);
         EXPECT_NEAR(m.dymin, 6.0 * kCm, 1e-15);
         EXPECT_NEAR(m.dzmin, 5.0 * kCm, 1e-15);
         EXPECT_NEAR(m.dxmax, 50.0 * kCm, 1e-15);
         EXPECT_NEAR(m.dymax, 60.0 * kCm, 1e-15);
         EXPECT_NEAR(m.dzmax, 20.0 * kCm, 1e-15);
         EXPECT_EQ(m.resolution, 10.0);
         EXPECT_EQ(m.inflation, 2.0);
       }},
      {"a user mesh with a coarse legacy first step",
       Join(kUserMesh, {"geom.dzmin = 20;"}),
       {},
       {OutsideRecommended("geom.dzmin", 0.01, 10.0)},
       [](const SettingsClass& s) { EXPECT_NEAR(s.bulkMeshQuality.dzmin, 20.0 * kCm, 1e-15); }},
      {"a hot wafer",
       {"bulk.T = 350;"},
       {},
       {OutsideRecommended("bulk.T", 270.0, 330.0)},
       [](const SettingsClass& s) { EXPECT_DOUBLE_EQ(s.temperature, 350.0); }},
      {"no Auger recombination",
       {"bulk.Auger = 'off';"},
       {},
       {"Kelvor 3 assumes the fixed bulk lifetime to be the only bulk recombination source when "
        "Auger/intrinsic is switched off; this is different to Kelvor 2 where SRH is still included and "
        "therefore may result in differences if SRH settings result in a significant contribution"},
       [](const SettingsClass& s) {
         // at() is used because the object is const here; it throws on a missing key, so the test
         // also fails if the key was not written. 'off' gives a fixed lifetime and the next case
         // gives 'all'.
         EXPECT_EQ(s.settings.at("Bulk.Electrical.Recombination.Type").text, "fixed-lifetime");
       }},
      {"Auger recombination on",
       {"bulk.Auger = 'on';"},
       {},
       {},
       [](const SettingsClass& s) {
         EXPECT_EQ(s.settings.at("Bulk.Electrical.Recombination.Type").text, "all");
       }},
      {"an external diode and resistances",
       {"circuit.DJ0 = 1e-9;", "circuit.Dn = 2;", "circuit.Rseries = 0.5;", "circuit.Rshunt = 1e4;"},
       {},
       {},
       [](const SettingsClass& s) {
         // The ideality factor has to come with the saturation current: the refusals show that DJ0
         // without Dn is an error.
         EXPECT_EQ(s.DiodeJ0, 1e-9);
         EXPECT_EQ(s.DiodeIdeality, 2.0);
         EXPECT_EQ(s.Rseries, 0.5);
         EXPECT_EQ(s.Rshunt, 1e4);
       }},
      {"a series resistance outside the legacy range",
       {"circuit.Rseries = 50;"},
       {},
       {OutsideRecommended("circuit.Rseries", 0.0, 10.0)},
       [](const SettingsClass& s) { EXPECT_EQ(s.Rseries, 50.0); }},
      {"a dark point",
       {"circuit.terminal = 'Vterm';", "circuit.Vterm.value = 0.6;", "generation.type = 'off';"},
       {},
       {},
       [](const SettingsClass& s) { EXPECT_FALSE(s.illumination); }},
      {"a uniform generation lit from the rear",
       {"generation.type = 'Jgen_uniform';", "generation.Jgen = 40;", "generation.illum_side = 'rear';"},
       {},
       {},
       [&](const SettingsClass& s) {
         // The uniform current stays 40 as entered, unlike the known Jgen further down, which is
         // divided by 1000. Code that uses the two must not assume one unit.
         const OpticalSettings& op = s.opticalSettings;
         EXPECT_EQ(op.generationModelType, OpticalSettings::kDefinedGeneration);
         EXPECT_EQ(op.definedGenerationType, OpticalSettings::kUniformGeneration);
         EXPECT_DOUBLE_EQ(op.illuminationIntensity, 0.1);
         EXPECT_EQ(op.uniformJgen, 40.0);
         EXPECT_EQ(op.illuminationSide, OpticalSettings::kRear);
         EXPECT_TRUE(op.rearEnabled);
       }},
      {"a generation profile from a file",
       {"generation.type = 'ext_file';", "generation.ext_file = '" + gFile + "';"},
       {},
       {},
       [&](const SettingsClass& s) {
         const OpticalSettings& op = s.opticalSettings;
         EXPECT_EQ(op.generationModelType, OpticalSettings::kDefinedGeneration);
         EXPECT_EQ(op.definedGenerationType, OpticalSettings::kProfileGeneration);
         EXPECT_DOUBLE_EQ(op.illuminationIntensity, 0.1);
         EXPECT_EQ(op.generationProfile.type, ProfileInput::kFile);
         EXPECT_FALSE(op.generationProfile.cumulative);
         // Asserted first, since the next check indexes the second point. In a lambda the ASSERT
         // leaves only the lambda, which is enough here because nothing in it runs afterwards.
         ASSERT_EQ(op.generationProfile.x.size(), 3U);
         // Only the depth is converted, so 90 um becomes 0.009 cm; the rates are taken from the
         // file unchanged.
         EXPECT_NEAR(op.generationProfile.x[1], 90.0 * kCm, 1e-15);  // um in the file
         EXPECT_EQ(op.generationProfile.y, (std::vector<double>{2e19, 1e19, 5e18}));
       }},
      {"a cumulative generation profile",
       {"generation.type = 'ext_file';", "generation.ext_file = '" + cFile + "';",
        "generation.profile_type = 'cumulative';"},
       {},
       {},
       [&](const SettingsClass& s) { EXPECT_TRUE(s.opticalSettings.generationProfile.cumulative); }},
      {"a transmission file",
       {"generation.transmission = 'ext_file';", "generation.transmission_filename = '" + tFile + "';"},
       {},
       {},
       [&](const SettingsClass& s) {
         // The translation only notes the file and its type, for the cell as well as for the front
         // emitter. Anything that needs the curve has to run after the input data were loaded.
         EXPECT_EQ(s.legacyTransmission.type, ProfileInput::kFile);
         EXPECT_EQ(s.legacyTransmission.fileName, tFile);
         // Loaded with the input data, after the translation.
         EXPECT_TRUE(s.legacyTransmission.x.empty());
         EXPECT_EQ(s.skinFeatures[1].text.type, ProfileInput::kFile);
       }},
      {"a fixed Z",
       {"generation.Z = 'fixed';", "generation.Z_value = 50;"},
       {},
       {},
       [&](const SettingsClass& s) {
         // The legacy syntax has one Z for the cell, and the translation must put it into both
         // sides.
         for (const ProfileInput* z : {&s.opticalSettings.frontZ, &s.opticalSettings.rearZ}) {
           EXPECT_EQ(z->type, ProfileInput::kConst);
           EXPECT_EQ(z->constant, 50.0);
           EXPECT_EQ(z->y, std::vector<double>{50.0});
         }
         EXPECT_EQ(s.opticalSettings.frontZType, OpticalSettings::kZGlobalUser);
         EXPECT_EQ(s.opticalSettings.rearZType, OpticalSettings::kZGlobalUser);
       }},
      {"a Z file for both sides",
       {"generation.Z = 'ext_file';", "generation.Z_filename = '" + zFile + "';"},
       {},
       {},
       [&](const SettingsClass& s) {
         for (const ProfileInput* z : {&s.opticalSettings.frontZ, &s.opticalSettings.rearZ}) {
           EXPECT_EQ(z->type, ProfileInput::kFile);
           // Unlike the transmission file, the Z file is read during the translation, which is
           // also why a file that does not exist is refused there.
           EXPECT_EQ(z->x, (std::vector<double>{400.0, 1000.0, 1200.0}));
           EXPECT_EQ(z->y, (std::vector<double>{30.0, 40.0, 50.0}));
         }
         EXPECT_EQ(s.opticalSettings.rearZType, OpticalSettings::kZGlobalUser);
         // The generic key for the meaning of the first column is written as well, because the
         // legacy file is always given over wavelength.
         EXPECT_EQ(s.settings.at("Optical.TextZ.FrontZ.Global.XType").text, "wavelength");
       }},
      {"a parameterised Z beyond the legacy range",
       {"generation.Z = 'param';", "generation.Z0 = 200;", "generation.Zinf = 20;", "generation.Zp = 2;"},
       {},
       {OutsideRecommended("generation.Z0", 1.0, 100.0)},
       [&](const SettingsClass& s) {
         // The three parameters are taken for both sides. Z0 = 200 is above the legacy limit of
         // 100, which warns once under the legacy key and not once per side.
         EXPECT_EQ(s.opticalSettings.frontZType, OpticalSettings::kZGlobalParameterization);
         EXPECT_EQ(s.opticalSettings.rearZType, OpticalSettings::kZGlobalParameterization);
         EXPECT_EQ(s.opticalSettings.rearZ0, 200.0);
         EXPECT_EQ(s.opticalSettings.rearZinf, 20.0);
         EXPECT_EQ(s.opticalSettings.frontZp, 2.0);
       }},
      {"the Green 2002 limit",
       {"generation.Z = 'limit_Green02';"},
       {},
       {},
       [&](const SettingsClass& s) {
         EXPECT_EQ(s.opticalSettings.frontZType, OpticalSettings::kZGlobalGreen02Limit);
         EXPECT_EQ(s.opticalSettings.rearZType, OpticalSettings::kZGlobalGreen02Limit);
       }},
      {"monochromatic light brighter than the generic range",
       {"generation.spectrum = 'monochromatic';", "generation.monochromatic.wavelength = 900;",
        "generation.monochromatic.flux = 5e19;"},
       {},
       {},
       [&](const SettingsClass& s) {
         // The spectrum is a single point for both sides: the wavelength in x and the flux in y.
         for (const ProfileInput* spectrum :
              {&s.opticalSettings.frontSpectrum, &s.opticalSettings.rearSpectrum}) {
           EXPECT_EQ(spectrum->type, ProfileInput::kMonochromatic);
           EXPECT_EQ(spectrum->x, std::vector<double>{900.0});
           EXPECT_EQ(spectrum->y, std::vector<double>{5e19});
         }
       }},
      {"a generation corrected to a known Jgen",
       {"generation.Jgen_correction = 1;", "generation.Jgen = 41;"},
       {},
       {},
       [&](const SettingsClass& s) {
         EXPECT_TRUE(s.opticalSettings.correctToKnownJgen);
         // The known current is converted: 41 is held as 0.041.
         EXPECT_NEAR(s.opticalSettings.knownJgen, 0.041, 1e-15);
       }},
      {"no correction, the Jgen still read",
       {"generation.Jgen_correction = 0;", "generation.Jgen = 41;"},
       {},
       {},
       [&](const SettingsClass& s) { EXPECT_FALSE(s.opticalSettings.correctToKnownJgen); }},
      {"more suns than the legacy range",
       {"generation.suns = 200;"},
       {},
       {OutsideRecommended("generation.suns", 0.0, 100.0)},
       [&](const SettingsClass& s) { EXPECT_EQ(s.opticalSettings.scaleGeneration, 200.0); }},
      {"luminescence of emission function 1 at a high voltage, filter and sensor from files",
       Join(kLuminescence,
            {"circuit.Vterm.value = 3;", "lumi.emission_function = 1;", "generation.facet_angle = 0;",
             "lumi.filter = 'ext_file';", "lumi.filter_filename = '" + fFile + "';",
             "lumi.sensor_EQE = 'ext_file';", "lumi.sensor_EQE_filename = '" + eFile + "';"}),
       {},
       {"using lumi.general.refRear and lumi.general.refFrontS as internal reflectances",
        "Kelvor3 uses generation.transmission instead of lumi.internal_refl for defining (final) internal "
        "transmission on detection side"},
       [&](const SettingsClass& s) {
         // A voltage of 3 is kept without a range warning; the expected list holds only the two
         // messages about the reflectances and the transmission.
         EXPECT_EQ(s.solutionType, SolverSettings::kELPL);
         EXPECT_DOUBLE_EQ(s.fixedVterm, 3.0);
         const LuminescenceSettings& l = s.opticalSettings.luminescenceSettings;
         EXPECT_EQ(l.type, LuminescenceSettings::kLocalLumped);
         EXPECT_EQ(l.detectionSide, LuminescenceSettings::kFront);
         EXPECT_DOUBLE_EQ(l.acceptanceAngle, 12.5664);
         EXPECT_EQ(l.globalMetalShadingFraction, 0.0);
         EXPECT_EQ(l.wavelengthRange.size(), 101U);  // 800 to 1300 nm in 5 nm
         // Filter and sensor files are loaded during the translation, and their values must not be
         // exchanged: the two files differ for that reason.
         EXPECT_EQ(l.opticsTransmission.type, ProfileInput::kFile);
         EXPECT_EQ(l.opticsTransmission.y, (std::vector<double>{0.5, 0.7}));
         EXPECT_EQ(l.sensorEQE.y, (std::vector<double>{0.9, 0.8}));
         // Both detection-side values from refFrontS, no Lambertian factor.
         using Values = std::array<double, 6>;
         // Emission function 1 uses fewer inputs than function 3: refFrontN = 0.6 and the factor
         // 0.5 from the shared set have no effect, so 0.7 appears twice and the rear factor is 0.
         // generation.facet_angle has to be 0 for it; with 54.7 the refusals expect an error, even
         // though lumi.general.facet_angle is 54.7 too.
         EXPECT_EQ(s.skinFeatures[1].luminescenceValues, (Values{0.7, 0.7, -1.0, 0.7, 0.7, -1.0}));
         EXPECT_EQ(s.skinFeatures[0].luminescenceValues, (Values{0.9, 0.9, 0.0, 0.9, 0.9, 0.0}));
       }},
      {"luminescence under a defined generation reads the transmission itself",
       Join(kLuminescence, {"generation.type = 'Jgen_uniform';", "generation.Jgen = 40;",
                            "circuit.terminal = 'Jterm';", "circuit.Jterm.value = -10;", lumiFacet0,
                            "generation.facet_angle = 0;", "generation.transmission_value = 0.9;"}),
       {},
       {"Kelvor3 uses generation.transmission instead of lumi.internal_refl for defining (final) internal "
        "transmission on detection side"},
       [](const SettingsClass& s) {
         EXPECT_EQ(s.solutionType, SolverSettings::kELPL);
         // The last terminal line wins over the 'Vterm' of the shared set, and -10 is held as
         // -0.01.
         EXPECT_NEAR(s.fixedJterm, -0.01, 1e-15);
         EXPECT_EQ(s.legacyTransmission.constant, 0.9);
       }},
      {"luminescence detected on the lit rear",
       Join(kLuminescence, {"generation.illum_side = 'rear';", "lumi.wavelength_start = 900;",
                            "lumi.wavelength_end = 890;"}),
       {},
       {OutsideRecommended("lumi.wavelength_end", 900.0, 1500.0),
        "Kelvor3 uses generation.transmission instead of lumi.internal_refl for defining (final) internal "
        "transmission on detection side"},
       [&](const SettingsClass& s) {
         // Detection follows the light: 'illuminated' with a rear-lit cell means the rear.
         EXPECT_EQ(s.opticalSettings.luminescenceSettings.detectionSide, LuminescenceSettings::kRear);
         // The end of 890 lies below the start of 900. The lower limit in the warning is the start
         // itself, the translation goes on, and the list of wavelengths comes out empty.
         EXPECT_TRUE(s.opticalSettings.luminescenceSettings.wavelengthRange.empty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    const ErrorClass status = Translate(s, c.more, c.dropped);
    // The checks index into the records, so they only run after a translation without errors.
    ASSERT_EQ(FirstError(status), "");
    // The lists are compared whole and in order, so a warning from a generic reader, a repeated
    // one or a changed order all fail.
    EXPECT_EQ(status.warnings, c.warnings);
    c.check(s);
  }
}

// The legacy cell and its generic twin describe the same device: the same figures to rounding.
TEST(LegacySyntax, SameFiguresAsTheGenericTwin) {
  // Both settings files go through the complete program, from the translation to the results file,
  // so a key that is translated but not used would show here and not in the tests above.
  const ExampleRun legacy = RunExampleWith("LegacyCell2D", {}, "legacy");
  const ExampleRun twin =
      RunSettingsFileWith(KELVOR_SOURCE_DIR "/tests/data/", "LegacyCell2DTwin", {}, "twin");
  // The exit status is checked before the results are opened, and the program's output is added to
  // the failure message.
  ASSERT_EQ(legacy.run.exitStatus, 0) << legacy.run.out;
  ASSERT_EQ(twin.run.exitStatus, 0) << twin.run.out;
  const ResultsFileReader a(legacy.results);
  const ResultsFileReader b(twin.results);
  for (const char* name : {"Voc", "Jsc", "FF", "eta"}) {
    SCOPED_TRACE(name);
    const double expected = ScalarOf(b, name);
    // The tolerance is scaled with the expected figure, so that figure has to be a finite number
    // before it is used.
    ASSERT_TRUE(std::isfinite(expected));
    // 1e-9: both runs solve the same equations on the same mesh; only rounding may differ.
    EXPECT_NEAR(ScalarOf(a, name), expected, 1e-9 * std::fabs(expected));
  }
}

// A transmission read from a data file is the fixed transmission of the same value: the
// shipped file of 0.96 gives the figures of the fixed 0.96 to rounding. Half of it lets half the
// light into the wafer: the generation current halves, since every path of the light through the
// wafer starts with the transmission.
TEST(LegacySyntax, TransmissionFileGivesTheFiguresOfItsFixedValue) {
  const ExampleRun fixed = RunExampleWith("LegacyCell2D", {}, "fixed");
  // The path is given in full, so the run does not depend on the directory it is started from.
  const ExampleRun file = RunExampleWith(
      "LegacyCellExtFile2D",
      {"generation.transmission_filename='" KELVOR_SOURCE_DIR "/examples/LegacyCellExtFile2D.txt'"}, "file");
  const ScratchDirectory dir;
  // 0.48 is half of the fixed 0.96, repeated at three wavelengths so that the curve is flat over
  // the range it spans.
  std::ofstream(dir.Path("half.txt"), std::ios::binary) << "300 0.48\n700 0.48\n1200 0.48\n";
  const ExampleRun half = RunExampleWith(
      "LegacyCellExtFile2D", {"generation.transmission_filename='" + dir.Path("half.txt") + "'"}, "half");
  for (const ExampleRun* run : {&fixed, &file, &half}) ASSERT_EQ(run->run.exitStatus, 0) << run->run.out;
  const ResultsFileReader a(fixed.results);
  const ResultsFileReader b(file.results);
  const ResultsFileReader c(half.results);
  for (const char* name : {"Voc", "Jsc", "FF", "eta"}) {
    // The figures must agree to rounding because a flat file of 0.96 and the constant 0.96
    // describe the same light.
    SCOPED_TRACE(name);
    const double expected = ScalarOf(a, name);
    ASSERT_TRUE(std::isfinite(expected));
    EXPECT_NEAR(ScalarOf(b, name), expected, 1e-9 * std::fabs(expected));
  }
  const std::vector<double> full = a.Doubles("/CLA/Jgen");
  const std::vector<double> halved = c.Doubles("/CLA/Jgen");
  ASSERT_EQ(full.size(), 1U);
  ASSERT_EQ(halved.size(), 1U);
  // A lower bound on the full current keeps the ratio below from holding trivially, as it would if
  // both currents were zero.
  EXPECT_GT(full[0], 40.0);  // mA/cm2
  // The generation current comes from the optics and is linear in the transmission, so it has to
  // halve to rounding.
  EXPECT_NEAR(halved[0], 0.5 * full[0], 1e-9 * full[0]);
  // The short-circuit current is a result of the whole device solution, so it is held to a bound
  // slightly above one half and not to the exact ratio.
  EXPECT_LT(ScalarOf(c, "Jsc"), 0.51 * ScalarOf(a, "Jsc"));
}

// Each data file of the syntax, holding one value everywhere, gives the figures of that value
// given as a constant: the file is loaded and reaches the physics it stands for. A luminescence
// filter of one half halves the detected luminescence, which is linear in the filter.
TEST(LegacySyntax, EveryDataFileGivesTheFiguresOfItsConstant) {
  const ScratchDirectory dir;
  const auto write = [&dir](const std::string& name, const std::string& text) {
    std::ofstream(dir.Path(name), std::ios::binary) << text;
    return dir.Path(name);
  };
  // 40 mA/cm2 over the 180 um wafer: G = J / (q W).
  const double rate = 0.040 / (kElementaryCharge * 180.0 * kCm);
  char profile[128];
  // Three rows of the same rate at the front, middle and rear. One rate takes 18 characters at
  // this precision, so the text of 66 characters fits the buffer of 128.
  std::snprintf(profile, sizeof profile, "0 %.12e\n90 %.12e\n180 %.12e\n", rate, rate, rate);
  const std::string g = write("g.txt", profile);
  const std::string z = write("z.txt", "300 50\n700 50\n1300 50\n");
  const std::string eta = write("eta.txt", "300 0.9\n700 0.9\n1300 0.9\n");
  // Both filter files reach from 700 to 1400 nm and so cover the 800 to 1300 nm that the
  // luminescence uses when no range is given.
  const std::string one = write("one.txt", "700 1\n1000 1\n1400 1\n");
  const std::string half = write("half.txt", "700 0.5\n1000 0.5\n1400 0.5\n");
  // These lines are passed as overrides to a run of the program, not to the parser helper, and
  // have no closing semicolon. The filter is left out because each case adds its own.
  const Lines lumi = {"circuit.terminal='Vterm'",
                      "circuit.Vterm.value=0.6",
                      "lumi.enable=1",
                      "lumi.scale=1",
                      "lumi.detection_side='illuminated'",
                      "lumi.emission_function=3",
                      "lumi.general.facet_angle=54.7",
                      "lumi.general.refRear=0.9",
                      "lumi.general.refFrontS=0.7",
                      "lumi.general.refFrontN=0.6",
                      "lumi.general.lambertian_factor=0.5",
                      "lumi.sensor_EQE='unity'"};
  const std::vector<std::string> cell = {"Voc", "Jsc", "FF", "eta"};
  // Two sets of overrides for the same example: the setting as a constant and as a file. The names
  // say which results are compared, and the ratio is what the file's values amount to against the
  // constant.
  struct Case {
    const char* why;
    Lines constant;
    Lines file;
    std::vector<std::string> scalars;
    double ratio;  // file over constant
  };
  // Within a pair only the source of the value may differ. The junction depth therefore appears on
  // both sides of the efficiency case, and the sensor case repeats the filter 'none'. That case
  // also relies on the later sensor line replacing the 'unity' of the shared set.
  const Case cases[] = {
      {"Z",
       {"generation.Z='fixed'", "generation.Z_value=50"},
       {"generation.Z='ext_file'", "generation.Z_filename='" + z + "'"},
       cell,
       1.0},
      {"collection efficiency",
       {"bound.conduct{1}.colleff='fixed'", "bound.conduct{1}.colleff_value=0.9",
        "bound.conduct{1}.jctdepth=0.5"},
       {"bound.conduct{1}.colleff='ext_file'", "bound.conduct{1}.colleff_filename='" + eta + "'",
        "bound.conduct{1}.jctdepth=0.5"},
       cell,
       1.0},
      {"generation profile",
       {"generation.type='Jgen_uniform'", "generation.Jgen=40"},
       {"generation.type='ext_file'", "generation.ext_file='" + g + "'"},
       cell,
       1.0},
      {"luminescence filter",
       Join(lumi, {"lumi.filter='none'"}),
       Join(lumi, {"lumi.filter='ext_file'", "lumi.filter_filename='" + one + "'"}),
       {"LumiIntensity"},
       1.0},
      {"half a luminescence filter",
       Join(lumi, {"lumi.filter='none'"}),
       Join(lumi, {"lumi.filter='ext_file'", "lumi.filter_filename='" + half + "'"}),
       {"LumiIntensity"},
       0.5},
      {"luminescence sensor",
       Join(lumi, {"lumi.filter='none'"}),
       Join(lumi,
            {"lumi.filter='none'", "lumi.sensor_EQE='ext_file'", "lumi.sensor_EQE_filename='" + half + "'"}),
       {"LumiIntensity"},
       0.5},
  };
  // Counts over all runs, so each of the twelve gets its own label.
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ExampleRun a = RunExampleWith("LegacyCell2D", c.constant, std::to_string(run++));
    const ExampleRun b = RunExampleWith("LegacyCell2D", c.file, std::to_string(run++));
    ASSERT_EQ(a.run.exitStatus, 0) << a.run.out;
    ASSERT_EQ(b.run.exitStatus, 0) << b.run.out;
    const ResultsFileReader constant(a.results);
    const ResultsFileReader file(b.results);
    for (const std::string& name : c.scalars) {
      SCOPED_TRACE(name);
      // The expectation comes from the constant run: with a filter or sensor of one half, half of
      // its intensity is required.
      const double expected = c.ratio * ScalarOf(constant, name);
      // The figure must also be positive, because a luminescence of zero in both runs would
      // satisfy any ratio.
      ASSERT_TRUE(std::isfinite(expected) && expected > 0.0);
      // 1e-7: the same equations; the profile file carries G to twelve digits.
      EXPECT_NEAR(ScalarOf(file, name), expected, 1e-7 * expected);
    }
  }
}

}  // namespace
