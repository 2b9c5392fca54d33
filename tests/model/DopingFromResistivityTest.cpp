#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "device/DopingSettings.h"
#include "model/MeshClass.h"
#include "model/ResultsClass.h"
#include "model/SiliconFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

class DopingMesh : public MeshClass {
 public:
  ErrorClass AssignPhysics() override { return ErrorClass(); }
  ErrorClass ExportGeometry(ResultsClass&) override { return ErrorClass(); }
  ErrorClass DestroyMesh() override { return ErrorClass(); }
  void GetCombinationFeatures(int, int&, int&, int&, int&) const override {}
};

// The settings of a run at 300 K with its silicon material made from `lines`.
void PrepareSilicon(SettingsClass& settings, const std::vector<std::string>& lines) {
  ASSERT_NO_FATAL_FAILURE(ParseLines(settings, lines));
  settings.temperature = 300.0;
  const ErrorClass status = settings.ReadMaterials();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
}

DopingSettings Resistivity(int dopingType, double rho) {
  DopingSettings doping;
  doping.settingType = DopingSettings::kDopingTypeResistivity;
  doping.dopingType = dopingType;
  doping.resistivity = rho;
  return doping;
}

// The root finder stops within 1e-7 of log10(rho), so the resistivity of the density found
// matches the target to ln(10) 1e-7 = 2.3e-7 relative.
constexpr double kSearchTolerance = 2.4e-7;

TEST(DopingFromResistivity, ConstantMobilitiesGiveTheClosedForm) {
  // With constant mobilities rho = 1 / (q N mu_majority): the minority carriers (ni^2/N) and the
  // minority dopant (1 cm-3) change it by far less than the search tolerance.
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(
      PrepareSilicon(settings, {"Material.Si.MobilityModel = 'user-const';",
                                "Material.Si.ElectronMobility = 1200;", "Material.Si.HoleMobility = 450;"}));
  DopingMesh mesh;
  mesh.settings = &settings;
  struct Case {
    int dopingType;
    double rho;       // ohm cm
    double mobility;  // cm2/(V s) of the majority carriers
  };
  const Case cases[] = {{DopingSettings::kPType, 1.0, 450.0},
                        {DopingSettings::kNType, 0.5, 1200.0},
                        {DopingSettings::kPType, 100.0, 450.0},
                        {DopingSettings::kNType, 2e-3, 1200.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dopingType) + " " + std::to_string(c.rho));
    DopingSettings doping = Resistivity(c.dopingType, c.rho);
    const ErrorClass status = mesh.DopingFromResistivity(doping, "Si");
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_FALSE(status.hasWarnings) << AllWarnings(status);
    const bool pType = c.dopingType == DopingSettings::kPType;
    const double majority = pType ? doping.NA : doping.ND;
    EXPECT_EQ(pType ? doping.ND : doping.NA, 1.0);  // the minority dopant
    const double expected = 1.0 / (kElementaryCharge * c.rho * c.mobility);
    EXPECT_LT(RelativeError(majority, expected), kSearchTolerance);
  }
}

TEST(DopingFromResistivity, ModelMobilitiesInvertTheResistivityOfTheDensityFound) {
  // The resistivity of the density found, evaluated with the material's own mobility model at
  // the majority density, is the target. Concentration-dependent mobilities (Klaassen and
  // Schindler) make the relation non-linear.
  struct Case {
    const char* model;
    int dopingType;
    double rho;
  };
  const Case cases[] = {{"Si-Klaassen1992", DopingSettings::kPType, 1.0},
                        {"Si-Klaassen1992", DopingSettings::kNType, 0.5},
                        {"Si-Schindler2014", DopingSettings::kPType, 3.0},
                        {"Si-Schindler2014", DopingSettings::kNType, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.rho));
    const std::vector<std::string> lines = {std::string("Material.Si.MobilityModel = '") + c.model + "';"};
    SettingsClass settings;
    ASSERT_NO_FATAL_FAILURE(PrepareSilicon(settings, lines));
    DopingMesh mesh;
    mesh.settings = &settings;
    DopingSettings doping = Resistivity(c.dopingType, c.rho);
    const ErrorClass status = mesh.DopingFromResistivity(doping, "Si");
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_FALSE(status.hasWarnings) << AllWarnings(status);
    // A separate silicon object with the found doping: the majority density is the net doping,
    // the minority density ni^2/N is too small to count in rho.
    SiMaterialClass silicon;
    silicon.temperature = 300.0;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_EQ(silicon.Initialize(settings.settings, error, warnings), 0) << error;
    const bool pType = c.dopingType == DopingSettings::kPType;
    silicon.acceptors = silicon.ionizedAcceptors = doping.NA;
    silicon.donors = silicon.ionizedDonors = doping.ND;
    const double majority = std::fabs(doping.NA - doping.ND);
    const double n = pType ? 1e20 / majority : majority;
    const double p = pType ? majority : 1e20 / majority;
    silicon.eqElectronConcentration = n;
    silicon.eqHoleConcentration = p;
    double electronMobility = 0.0;
    double holeMobility = 0.0;
    ASSERT_EQ(silicon.GetMobilities(n, p, electronMobility, holeMobility), 0);
    const double rho = 1.0 / (kElementaryCharge * (electronMobility * n + holeMobility * p));
    EXPECT_LT(RelativeError(rho, c.rho), 1e-6);  // search tolerance and the neglected minority term
  }
}

TEST(DopingFromResistivity, ResistivitiesOutOfReachStopAtABoundWithAWarning) {
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(PrepareSilicon(settings, {}));
  DopingMesh mesh;
  mesh.settings = &settings;
  struct Case {
    double rho;
    double density;  // the bound's majority density
    const char* why;
  };
  const Case cases[] = {{1e-6, 1e22, "more conductive than any doping up to 1e22 cm-3"},
                        {1e9, 10.0, "more resistive than intrinsic silicon (ni near 1e10 cm-3)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DopingSettings doping = Resistivity(DopingSettings::kPType, c.rho);
    const ErrorClass status = mesh.DopingFromResistivity(doping, "Si");
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(AllWarnings(status), "internal: SingleSolve bound reach");
    EXPECT_DOUBLE_EQ(doping.NA, c.density);
    EXPECT_EQ(doping.ND, 1.0);
  }
}

TEST(DopingFromResistivity, BadInputsAreReported) {
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(PrepareSilicon(settings, {}));
  struct Case {
    bool withSettings;
    const char* material;
    double rho;
    const char* error;
  };
  const Case cases[] = {
      {true, "Si", 0.0,
       "a background doping given as a resistivity needs a positive resistivity, not 0 ohm cm"},
      {true, "Si", -2.0,
       "a background doping given as a resistivity needs a positive resistivity, not -2 ohm cm"},
      {true, "GaAs", 1.0, "unsupported material 'GaAs' (electrical solver)"},
      {false, "Si", 1.0, "internal: DopingFromResistivity needs the settings of the run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    DopingMesh mesh;
    if (c.withSettings) mesh.settings = &settings;
    DopingSettings doping = Resistivity(DopingSettings::kNType, c.rho);
    doping.NA = 7.0;
    doping.ND = 8.0;
    const ErrorClass status = mesh.DopingFromResistivity(doping, c.material);
    EXPECT_EQ(FirstError(status), c.error);
    // Nothing is stored when the search did not run.
    EXPECT_EQ(doping.NA, 7.0);
    EXPECT_EQ(doping.ND, 8.0);
  }
}

}  // namespace
