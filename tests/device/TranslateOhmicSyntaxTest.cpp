// The ohmic test-structure syntax: the skins of the conductive switches, the contact row and
// the domain, the user mesh table, the refusals, and the resistance and power balance of the
// solved structure against the transfer-length form.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "device/GenericSyntaxFixture.h"
#include "model/MaterialClass.h"
#include "output/ResultsFileReader.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"
#include "simulation/ExampleRun.h"

namespace {

constexpr double kCm = 1e-4;  // cm per micrometre

// The one value of a dataset of `group`, NaN when it is missing.
double EntryOf(const ResultsFileReader& file, const std::string& group, const std::string& name) {
  const std::vector<double> values = file.Doubles("/" + group + "/" + name);
  return values.size() == 1 ? values[0] : std::nan("");
}

// A 3-D structure with both sheets; `more` replaces keys.
Lines Structure(const Lines& more = {}) {
  return Join({"Syntax = 'ohmic test structure: pair of contact rows';", "bulk.include = 1;",
               "bulk.resistivity = 10;", "bulk.width = 20;", "front.conductive = 1;", "front.Rsheet = 100;",
               "rear.conductive = 1;", "rear.Rsheet = 300;", "contacts.shape = 'square';",
               "contacts.size = 20;", "contacts.number = 4;", "contacts.pitch = 100;", "rhoc = 1e-3;",
               "gap = 200;", "distanceLineCenterToBoundary = 400;",
               "distanceLastContactCenterToBoundary = 70;", "meshquality = 1;"},
              more);
}

ErrorClass Translate(SettingsClass& s, const Lines& lines) {
  ParseLines(s, lines);
  return s.TranslateSyntax();
}

TEST(OhmicTestStructure, ConductiveSwitchesGiveTheSheets) {
  struct Case {
    Lines more;
    std::vector<std::string> names;  // skin names in array order
    std::vector<int> planes;
    const char* why;
  };
  const Case cases[] = {
      {{}, {"front skin", "rear skin"}, {FeatureGeometry::kFront, FeatureGeometry::kRear}, "both conductive"},
      {{"front.conductive = 0;", "rear.conductive = 0;"}, {}, {}, "neither: no skin, the rows remain"},
      {{"front.conductive = 0;"}, {"rear skin"}, {FeatureGeometry::kRear}, "the rear alone is skin 0"},
      {{"bulk.include = 0;", "rear.conductive = 0;"},
       {"front skin"},
       {FeatureGeometry::kNorth},
       "without bulk the sheet is seen from above"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    const ErrorClass status = Translate(s, Structure(c.more));
    ASSERT_EQ(FirstError(status), "");
    ASSERT_EQ(s.nSkinFeatures, static_cast<int>(c.names.size()));
    ASSERT_EQ(s.skinFeatures.size(), c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      const SkinFeatureSettings& skin = s.skinFeatures[i];
      EXPECT_EQ(s.skinFeatureIds[i], static_cast<int>(i));
      EXPECT_EQ(skin.name, c.names[i]);
      EXPECT_EQ(skin.geometry.plane, c.planes[i]);
      EXPECT_EQ(skin.geometry.shape, FeatureGeometry::kFull);
      EXPECT_TRUE(skin.lumped.rsheetEnable);
      EXPECT_DOUBLE_EQ(skin.lumped.rsheet, c.names[i] == "front skin" ? 100.0 : 300.0);
    }
    ASSERT_EQ(s.nContactFeatures, 2);
    ASSERT_EQ(s.nMetalFeatures, 2);
    EXPECT_EQ(s.contactFeatures[0].name, "virtual contact for anti-symmetry");
    EXPECT_EQ(s.contactFeatures[1].name, "front contact");
    EXPECT_EQ(s.metalFeatures[0].name, "virtual metal for anti-symmetry (0V)");
    EXPECT_EQ(s.metalFeatures[1].name, "front metal");
    EXPECT_EQ(s.deviceType, SolverSettings::kOhmicDevice);
    EXPECT_EQ(s.solutionType, SolverSettings::kResistance);
  }
}

TEST(OhmicTestStructure, RowStartsAtTheFarthestCentreAndTheDomainHoldsHalfTheRow) {
  struct Case {
    Lines more;
    int repetitions;
    double farthestCentre;  // um
    double wy;              // um
    const char* why;
  };
  const Case cases[] = {
      {{}, 2, 150.0, 220.0, "N = 4, p = 100 um: centres at 150 and 50 um, Wy = 150 um + d"},
      {{"contacts.number = 3;"}, 2, 100.0, 170.0, "odd N: the last centre sits on Y = 0"},
      {{"contacts.number = 1;"}, 1, 0.0, 70.0, "one contact on the symmetry line"},
  };
  for (const bool bulk : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + (bulk ? ", 3-D" : ", 2-D"));
      SettingsClass s;
      Lines more = c.more;
      if (!bulk) more.push_back("bulk.include = 0;");
      ASSERT_EQ(FirstError(Translate(s, Structure(more))), "");
      for (const FeatureGeometry* g : {&s.contactFeatures[1].geometry, &s.metalFeatures[1].geometry}) {
        EXPECT_EQ(g->plane, bulk ? FeatureGeometry::kFront : FeatureGeometry::kNorth);
        EXPECT_EQ(g->shape, FeatureGeometry::kRectangle);
        EXPECT_EQ(g->repetitionsX, c.repetitions);
        EXPECT_EQ(g->repetitionsY, c.repetitions);
        EXPECT_EQ(g->repetitionsZ, c.repetitions);
        EXPECT_NEAR(g->positionX, 100.0 * kCm, 1e-12);
        EXPECT_NEAR(g->positionY, c.farthestCentre * kCm, 1e-12);
        EXPECT_NEAR(g->positionZ, c.farthestCentre * kCm, 1e-12);
        EXPECT_NEAR(g->pitchY, -100.0 * kCm, 1e-12);
        EXPECT_NEAR(g->pitchZ, -100.0 * kCm, 1e-12);
        EXPECT_EQ(g->pitchX, 0.0);
        EXPECT_NEAR(g->sizeX, 20.0 * kCm, 1e-12);
      }
      EXPECT_NEAR(s.contactFeatures[1].type.ohmicResistivity, 1e-3, 1e-15);
      EXPECT_EQ(s.dimensions, bulk ? 3 : 2);
      EXPECT_NEAR(s.wx, 500.0 * kCm, 1e-12);
      EXPECT_NEAR(s.wy, c.wy * kCm, 1e-12);
      EXPECT_NEAR(s.wz, (bulk ? 20.0 : c.wy) * kCm, 1e-12);
      // The virtual contact closes the structure on the anti-symmetry plane X = 0.
      EXPECT_EQ(s.contactFeatures[0].geometry.plane, FeatureGeometry::kWest);
      EXPECT_EQ(s.contactFeatures[0].geometry.shape, FeatureGeometry::kFull);
      EXPECT_EQ(s.metalFeatures[0].polarity, MetalFeatureSettings::kPType);
      EXPECT_EQ(s.metalFeatures[1].polarity, MetalFeatureSettings::kNType);
      EXPECT_TRUE(s.settings.count("Bulk.Electrical.BackgroundDoping.Resistivity") == 1);
    }
  }
}

TEST(OhmicTestStructure, MeshQualityTable) {
  struct Case {
    int quality;
    double dzmin, dlateral, divisor, inflation, resolution;
  };
  const Case cases[] = {{1, 6e-5, 1.5e-3, 10.0, 3.2, 5.0},
                        {2, 3e-5, 5e-4, 15.0, 2.63, 8.0},
                        {3, 1.5e-5, 1.5e-4, 23.0, 2.23, 12.0}};
  for (const bool bulk : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("meshquality " + std::to_string(c.quality) + (bulk ? ", 3-D" : ", 2-D"));
      SettingsClass s;
      ASSERT_EQ(FirstError(Translate(s, Structure({"meshquality = " + std::to_string(c.quality) + ";",
                                                   bulk ? "bulk.include = 1;" : "bulk.include = 0;"}))),
                "");
      const MeshQualitySettings& m = s.bulkMeshQuality;
      EXPECT_EQ(m.quality, MeshQualitySettings::kUser);
      // Without bulk the depth axis is the row's axis and takes the lateral step.
      EXPECT_DOUBLE_EQ(m.dzmin, bulk ? c.dzmin : c.dlateral);
      EXPECT_DOUBLE_EQ(m.dxmin, c.dlateral);
      EXPECT_DOUBLE_EQ(m.dymin, c.dlateral);
      EXPECT_DOUBLE_EQ(m.dzmax, s.wz / c.divisor);
      EXPECT_DOUBLE_EQ(m.dxmax, s.wx / c.divisor);
      EXPECT_DOUBLE_EQ(m.dymax, s.wy / c.divisor);
      EXPECT_DOUBLE_EQ(m.inflation, c.inflation);
      EXPECT_DOUBLE_EQ(m.resolution, c.resolution);
    }
  }
}

// The structure names no material, yet its registry holds silicon at the structure's temperature,
// as in every syntax: a node state or mesh that asks for the bulk's material finds it, with and
// without bulk, and a second pass (a sweep point) keeps the object and initialises it again.
TEST(OhmicTestStructure, RegistryHoldsSiliconAtTheStructuresTemperature) {
  struct Case {
    Lines more;
    double temperature;  // K
  };
  const Case cases[] = {{{}, 300.0}, {{"Thermal.T = 320;"}, 320.0}, {{"bulk.include = 0;"}, 300.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.temperature);
    SettingsClass s;
    ASSERT_EQ(FirstError(Translate(s, Structure(c.more))), "");
    ASSERT_EQ(s.materials.size(), 1U);
    ASSERT_EQ(s.materials.count("Si"), 1U);
    const MaterialClass* first = s.materials.at("Si").get();
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->temperature, c.temperature);
    EXPECT_NEAR(first->thermalVoltage, kBoltzmannOverCharge * c.temperature, 1e-12);
    s.featuresAllocated = true;
    ASSERT_EQ(FirstError(s.TranslateSyntax()), "");
    EXPECT_EQ(s.materials.at("Si").get(), first);
  }
}

TEST(OhmicTestStructure, RefusalsNameTheSetting) {
  struct Case {
    Lines more;
    const char* error;
  };
  const Case cases[] = {
      {{"Solver.SolutionType = 'Resistance';"},
       "invalid setting 'Resistance' for SolutionType in the 'ohmic test structure: pair of contact rows' "
       "syntax"},
      {{"meshquality = 4;"}, "meshquality must be at maximum 3"},
      {{"contacts.number = 0;"}, "contacts.number must be at least 1"},
      {{"contacts.number = -2;"}, "contacts.number must be greater than zero"},
      {{"contacts.number = 1;", "distanceLastContactCenterToBoundary = 0;"},
       "the half row length, (contacts.number - 1) x contacts.pitch / 2 + "
       "distanceLastContactCenterToBoundary, must be greater than zero"},
      {{"contacts.shape = 'oval';"}, "invalid setting 'oval' for contacts.shape"},
      {{"bulk.include = 0;", "front.conductive = 0;"}, "for 2D, front.conductive must be set to 1"},
      {{"rhoc = -1;"}, "rhoc must be greater than zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, Structure(c.more))), c.error);
  }
  SettingsClass meshing;
  ASSERT_EQ(FirstError(Translate(meshing, Structure({"Solver.SolutionType = 'meshing only';"}))), "");
  EXPECT_EQ(meshing.solutionType, SolverSettings::kMeshingOnly);
}

// The shipped structure's contacts touch and fill the domain along the row, so the current is
// one-dimensional: the sheet between the contact edge and the anti-symmetry plane in series with
// the transfer-length contact, R = Rsh (g/2 - s/2) / Wy + sqrt(Rsh rhoc) / Wy coth(s / LT).
TEST(OhmicTestStructure, ResistanceOfAThinSheetFollowsTheTransferLengthForm) {
  struct Case {
    std::vector<std::string> extra;
    double rhoc;  // ohm cm2
    int number;
    const char* why;
  };
  const Case cases[] = {
      {{}, 1e-3, 4, "the shipped structure"},
      {{"rhoc=1e-2"}, 1e-2, 4, "a transfer length as long as the contact"},
      {{"contacts.number=3"}, 1e-3, 3, "an odd row, halved on Y = 0"},
      {{"bulk.include=0"}, 1e-3, 4, "the sheet alone, seen from above"},
  };
  const double rsheet = 100.0;      // ohm/sq
  const double size = 100.0 * kCm;  // cm
  const double gap = 300.0 * kCm;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ExampleRun r = RunExampleWith("OhmicContactRows3D", c.extra, std::to_string(&c - cases));
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
    const ResultsFileReader file(r.results);
    const double wy = ((c.number - 1) * 0.5 * 100.0 + 50.0) * kCm;
    const double lt = std::sqrt(c.rhoc / rsheet);
    const double expected =
        rsheet * (gap / 2.0 - size / 2.0) / wy + std::sqrt(rsheet * c.rhoc) / wy / std::tanh(size / lt);
    // 2 %: the mesh resolves the transfer length with a few steps; the bulk's share is 1e-5.
    EXPECT_NEAR(ScalarOf(file, "Resistance"), expected, 0.02 * expected);
  }
}

// Where the power of the shipped structure goes. Under a contact of length s the sheet current
// falls as I(x) = I0 sinh((s - x) / LT) / sinh(s / LT), so that the contact dissipates
// integral rhoc J^2 = sqrt(Rsh rhoc) / Wy I0^2 (a / 2 + sinh(2a) / 4) / sinh(a)^2, a = s / LT, and
// the sheet the rest of V I0: the gap's Rsh (g/2 - s/2) / Wy I0^2 and the part under the contact.
// The balance closes for every loss counted where the stencil's current passes it, on the depth
// face in 3-D and on the face across the sheet seen from above.
TEST(OhmicTestStructure, PowerBalanceClosesWithTheTransferLengthContactLoss) {
  struct Case {
    std::vector<std::string> extra;
    double rhoc;       // ohm cm2
    double tolerance;  // of the relative balance error
    const char* why;
  };
  const Case cases[] = {
      // A 2-D grid is factorised directly: the balance holds to round-off.
      {{"bulk.include=0"}, 1e-3, 1e-10, "the sheet alone, seen from above"},
      {{"bulk.include=0", "rhoc=1e-2"},
       1e-2,
       1e-10,
       "seen from above, a transfer length as long as the contact"},
      // The 3-D Krylov solve stops at 1e-8 of the Newton residual; the balance follows it.
      {{}, 1e-3, 1e-4, "the shipped structure over its bulk"},
  };
  const double rsheet = 100.0;      // ohm/sq
  const double size = 100.0 * kCm;  // cm
  const double gap = 300.0 * kCm;
  const double wy = (3 * 0.5 * 100.0 + 50.0) * kCm;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ExampleRun r = RunExampleWith("OhmicContactRows3D", c.extra, std::to_string(&c - cases));
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
    EXPECT_EQ(r.run.out.find("inaccuracy"), std::string::npos) << r.run.out;
    const ResultsFileReader file(r.results);
    const double terminal = EntryOf(file, "FELA", "ExternalCircuit: TerminalPower");
    const double transport = EntryOf(file, "FELA", "Domain: CurrentTransport");
    ASSERT_LT(terminal, 0.0) << "the structure takes power from the terminal";
    EXPECT_NEAR(EntryOf(file, "FELA", "Domain: Balance") / terminal, 0.0, c.tolerance);
    EXPECT_NEAR(transport / -terminal, 1.0, c.tolerance);

    const double lt = std::sqrt(c.rhoc / rsheet);
    const double a = size / lt;
    const double rContact = std::sqrt(rsheet * c.rhoc) / wy / std::tanh(a);
    const double rGap = rsheet * (gap / 2.0 - size / 2.0) / wy;
    const double contactShare = std::sqrt(rsheet * c.rhoc) / wy * (a / 2.0 + std::sinh(2.0 * a) / 4.0) /
                                std::pow(std::sinh(a), 2) / (rGap + rContact);
    // 2 %: the mesh resolves the transfer length with a few steps, as for the resistance; the
    // bulk carries a share below 1e-5.
    EXPECT_NEAR(EntryOf(file, "FELA", "front contact: CurrentTransport") / -terminal, contactShare,
                0.02 * contactShare);
    EXPECT_NEAR(EntryOf(file, "FELA", "front skin: LateralElectronTransport") / -terminal, 1.0 - contactShare,
                0.02 * (1.0 - contactShare));
  }
}

}  // namespace
