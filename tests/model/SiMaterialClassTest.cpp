// Silicon: model choices and their messages, band structure, ionisation, intrinsic density and
// recombination against values computed by hand from the models' formulas, and every returned
// derivative against a central finite difference of the rate.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/SiMaterialClass.h"
#include "model/SiliconFixture.h"
#include "settings/SettingsClass.h"

namespace {

// Reference values below were evaluated by hand (double precision) from the formulas of each
// model; where they agree with the implementation to 1e-12 only rounding differs.
constexpr double kSameFormula = 1e-12;

TEST(SiMaterial, DefaultsAreWrittenBackIntoTheSettings) {
  SettingsClass settings;
  SiMaterialClass si;
  const SiliconInit init = InitializeSilicon(si, settings, 300.0, {});
  ASSERT_EQ(init.result, 0) << init.error;
  EXPECT_TRUE(init.warnings.empty());

  struct Default {
    const char* key;
    const char* text;
  };
  const Default defaults[] = {
      {"Material.Si.MobilityModel", "Si-Schindler2014"}, {"Material.Si.AugerModel", "Si-Richter2012"},
      {"Material.Si.BGNModel", "Si-Schenk1998"},         {"Material.Si.ni0Model", "DOS-bandgap"},
      {"Material.Si.DOSModel", "Si-Couderc2014"},        {"Material.Si.IncompleteIonizationModel", "off"},
  };
  for (const Default& d : defaults) {
    SCOPED_TRACE(d.key);
    std::string text;
    ASSERT_FALSE(settings.GetString(d.key, text).hasErrors);
    EXPECT_EQ(text, d.text);
  }
  // Nothing else is written back: the limits and the multiplier keep their defaults silently.
  EXPECT_EQ(settings.settings.size(), 6u);

  EXPECT_EQ(si.mobilityModel, SiMaterialClass::kMobilitySchindler2014);
  EXPECT_EQ(si.augerModel, SiMaterialClass::kAugerRichter2012);
  EXPECT_EQ(si.bgnModel, SiMaterialClass::kBgnSchenk1998);
  EXPECT_EQ(si.ni0Model, SiMaterialClass::kNi0DosBandGap);
  EXPECT_EQ(si.dosModel, SiMaterialClass::kDosCouderc2014);
  EXPECT_EQ(si.incompleteIonization, SiMaterialClass::kIonizationOff);
  EXPECT_EQ(si.phosphorusLimit, 1e50);
  EXPECT_EQ(si.boronLimit, 1e50);
  EXPECT_EQ(si.bandGapMultiplier, 1.0);
  EXPECT_EQ(si.electronAffinity, 4.05);
  EXPECT_EQ(si.relativePermittivity, 11.68);
  // kT/q = 1.38065e-23 J/K x 300 K / 1.602176e-19 C.
  EXPECT_NEAR(si.thermalVoltage, 0.0258520, 5e-8);
}

TEST(SiMaterial, GivenChoicesAreKeptAndRead) {
  SettingsClass settings;
  SiMaterialClass si;
  const SiliconInit init = InitializeSilicon(
      si, settings, 300.0,
      {"Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = 1000;",
       "Material.Si.HoleMobility = 400;", "Material.Si.AugerModel = 'Si-Altermatt2011';",
       "Material.Si.BGNModel = 'Si-Schenk1998_LI';", "Material.Si.ni0Model = 'user-const';",
       "Material.Si.ni0 = 1e10;", "Material.Si.DOSModel = 'Si-Green1990';",
       "Material.Si.IncompleteIonizationModel = 'Si-Altermatt2006';", "Material.Si.PhosphorusLimit = 3e20;",
       "Material.Si.BoronLimit = 2e20;", "Material.Si.BandGapMultiplier = 'not read with a constant ni0';"});
  ASSERT_EQ(init.result, 0) << init.error;
  EXPECT_TRUE(init.warnings.empty());
  std::string text;
  ASSERT_FALSE(settings.GetString("Material.Si.MobilityModel", text).hasErrors);
  EXPECT_EQ(text, "user-const");
  EXPECT_EQ(si.mobilityModel, SiMaterialClass::kMobilityUserConst);
  EXPECT_EQ(si.electronMobility, 1000.0);
  EXPECT_EQ(si.holeMobility, 400.0);
  EXPECT_EQ(si.augerModel, SiMaterialClass::kAugerAltermatt2011);
  EXPECT_EQ(si.bgnModel, SiMaterialClass::kBgnSchenk1998LowInjection);
  EXPECT_EQ(si.ni0Model, SiMaterialClass::kNi0UserConst);
  EXPECT_EQ(si.ni0, 1e10);
  EXPECT_EQ(si.dosModel, SiMaterialClass::kDosGreen1990);
  EXPECT_EQ(si.incompleteIonization, SiMaterialClass::kIonizationAltermatt2006);
  EXPECT_EQ(si.phosphorusLimit, 3e20);
  EXPECT_EQ(si.boronLimit, 2e20);
  // The multiplier only shapes the ni of the density of states, so with a constant ni0 it stays 1,
  // also for the older density of states.
  EXPECT_EQ(si.bandGapMultiplier, 1.0);

  double ni = 0.0;
  ASSERT_EQ(si.GetIntrinsicDensity(2.86e19, 3.1e19, 1.12, ni), 0);
  EXPECT_EQ(ni, 1e10);
}

TEST(SiMaterial, BadSettingsAreRefusedWithTheirMessage) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    bool ions;
    std::string error;
  };
  const Case cases[] = {
      {"ions", {}, true, "ion transport can not be considered within Si material"},
      {"unknown mobility model",
       {"Material.Si.MobilityModel = 'Si-Masetti1983';"},
       false,
       "invalid setting 'Si-Masetti1983' for 'Material.Si.MobilityModel'"},
      {"letter case differs",
       {"Material.Si.AugerModel = 'si-richter2012';"},
       false,
       "invalid setting 'si-richter2012' for 'Material.Si.AugerModel'"},
      // The text of a number is the value as it stood after the "=".
      {"a number for a choice",
       {"Material.Si.BGNModel = 2;"},
       false,
       "invalid setting ' 2' for 'Material.Si.BGNModel'"},
      {"unknown ni0 model",
       {"Material.Si.ni0Model = 'Misiakos1993';"},
       false,
       "invalid setting 'Misiakos1993' for 'Material.Si.ni0Model'"},
      {"unknown density of states",
       {"Material.Si.DOSModel = 'Si-Green1991';"},
       false,
       "invalid setting 'Si-Green1991' for 'Material.Si.DOSModel'"},
      {"unknown ionisation model",
       {"Material.Si.IncompleteIonizationModel = 'on';"},
       false,
       "invalid setting 'on' for 'Material.Si.IncompleteIonizationModel'"},
      {"empty choice",
       {"Material.Si.DOSModel = '';"},
       false,
       "invalid setting '' for 'Material.Si.DOSModel'"},
      {"constant mobility without the electron value",
       {"Material.Si.MobilityModel = 'user-const';", "Material.Si.HoleMobility = 400;"},
       false,
       "required input parameter 'Material.Si.ElectronMobility' not found"},
      {"constant mobility without the hole value",
       {"Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = 1000;"},
       false,
       "required input parameter 'Material.Si.HoleMobility' not found"},
      {"constant ni0 without its value",
       {"Material.Si.ni0Model = 'user-const';"},
       false,
       "setting for required parameter 'Material.Si.ni0' not found"},
      {"a text for a mobility",
       {"Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = 'high';",
        "Material.Si.HoleMobility = 400;"},
       false,
       "parameter Material.Si.ElectronMobility requires a scalar (single numerical value) assignment"},
      {"a text for ni0",
       {"Material.Si.ni0Model = 'user-const';", "Material.Si.ni0 = 'ten';"},
       false,
       "parameter Material.Si.ni0 requires a scalar (single numerical value) assignment"},
      {"a vector for a limit",
       {"Material.Si.PhosphorusLimit = [1e20 2e20];"},
       false,
       "parameter Material.Si.PhosphorusLimit requires a scalar (single numerical value) assignment"},
      {"a text for a limit",
       {"Material.Si.BoronLimit = 'none';"},
       false,
       "parameter Material.Si.BoronLimit requires a scalar (single numerical value) assignment"},
      {"a text for the multiplier",
       {"Material.Si.BandGapMultiplier = 'one';"},
       false,
       "parameter Material.Si.BandGapMultiplier requires a scalar (single numerical value) assignment"},
      // A constant mobility is a carrier that moves, no faster than the model solves.
      {"a hole mobility of 0",
       {"Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = 1000;",
        "Material.Si.HoleMobility = 0;"},
       false,
       "Material.Si.HoleMobility = 0 cm2/Vs is not a carrier mobility the model solves: it must be greater "
       "than "
       "0 and at most 10000 cm2/Vs"},
      {"a negative electron mobility",
       {"Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = -1;",
        "Material.Si.HoleMobility = 400;"},
       false,
       "Material.Si.ElectronMobility = -1 cm2/Vs is not a carrier mobility the model solves: it must be "
       "greater than 0 and at most 10000 cm2/Vs"},
      {"a hole mobility of NaN",
       {"Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = 1000;",
        "Material.Si.HoleMobility = nan;"},
       false,
       "Material.Si.HoleMobility = nan cm2/Vs is not a carrier mobility the model solves: it must be greater "
       "than 0 and at most 10000 cm2/Vs"},
      {"an electron mobility above the bound",
       {"Material.Si.MobilityModel = 'user-const';", "Material.Si.ElectronMobility = 1.0001e4;",
        "Material.Si.HoleMobility = 400;"},
       false,
       "Material.Si.ElectronMobility = 10001 cm2/Vs is not a carrier mobility the model solves: it must be "
       "greater than 0 and at most 10000 cm2/Vs"},
      {"an infinite limit",
       {"Material.Si.PhosphorusLimit = inf;"},
       false,
       "Material.Si.PhosphorusLimit = inf is not a finite number"},
      {"a multiplier of NaN",
       {"Material.Si.BandGapMultiplier = nan;"},
       false,
       "Material.Si.BandGapMultiplier = nan is not a finite number"},
      {"a constant ni0 of -inf",
       {"Material.Si.ni0Model = 'user-const';", "Material.Si.ni0 = -inf;"},
       false,
       "Material.Si.ni0 = -inf is not a finite number"},
      {"only the first bad key in reading order is reported",
       {"Material.Si.DOSModel = 'x';", "Material.Si.AugerModel = 'y';"},
       false,
       "invalid setting 'y' for 'Material.Si.AugerModel'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    SiMaterialClass si;
    si.ionTransport = c.ions;
    const SiliconInit init = InitializeSilicon(si, settings, 300.0, c.lines);
    EXPECT_EQ(init.result, -1);
    EXPECT_EQ(init.error, c.error);
  }
}

TEST(SiMaterial, WarningsOfTheYanCuevasFitAndOfAGivenMultiplier) {
  struct Case {
    double temperature;
    std::vector<std::string> lines;
    std::vector<std::string> warnings;
    double multiplier;
  };
  const std::string yanCuevas = "Material.Si.BGNModel = 'Si-Yan-Cuevas2014';";
  const std::string away = "applying Yan-Cuevas BGN model singificantly away from 300K";
  const std::string multiplier =
      "defining a bandgap multiplier does strongly influence intrinsic carrier density";
  const Case cases[] = {
      {300.0, {yanCuevas}, {}, 1.0},
      {297.0, {yanCuevas}, {}, 1.0},  // the bounds themselves are accepted
      {303.0, {yanCuevas}, {}, 1.0},
      {296.9, {yanCuevas}, {away}, 1.0},
      {303.1, {yanCuevas}, {away}, 1.0},
      {310.0, {yanCuevas}, {away}, 1.0},
      {310.0, {"Material.Si.BGNModel = 'Si-Schenk1998';"}, {}, 1.0},
      {300.0, {"Material.Si.BandGapMultiplier = 1.01;"}, {multiplier}, 1.01},
      {300.0, {"Material.Si.DOSModel = 'Si-Green1990';"}, {}, 1.00494},
      // A given multiplier replaces the one of the older density of states.
      {300.0,
       {"Material.Si.DOSModel = 'Si-Green1990';", "Material.Si.BandGapMultiplier = 1;"},
       {multiplier},
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.temperature) + " K, " + c.lines.front());
    SettingsClass settings;
    SiMaterialClass si;
    const SiliconInit init = InitializeSilicon(si, settings, c.temperature, c.lines);
    ASSERT_EQ(init.result, 0) << init.error;
    EXPECT_EQ(init.warnings, c.warnings);
    EXPECT_EQ(si.bandGapMultiplier, c.multiplier);
  }
}

// Nc, Nv, Eg and ni = sqrt(Nc Nv) exp(-Eg/(2 kT/q)) of the two densities of states.
TEST(SiMaterial, BandStructureAgainstHandValues) {
  struct Case {
    const char* why;
    double temperature;
    std::vector<std::string> lines;
    double Nc, Nv, Eg, ni;
  };
  const Case cases[] = {
      // Nc = 4.83e15 T^1.5 mc(T) with mc(300) = 1.1383967, Nv with mv(300) = 1.001565.
      {"default models at 300 K",
       300.0,
       {},
       2.8570815782511116e19,
       2.513669365802865e19,
       1.1241808363292578,
       9.669912561840778e9},
      // Nc = 2.86e19 (T/300)^1.58, Nv = 3.1e19 (T/300)^1.85, gap times 1.00494.
      {"older density of states at 300 K",
       300.0,
       {"Material.Si.DOSModel = 'Si-Green1990';"},
       2.86e19,
       3.1e19,
       1.1297342896607243,
       9.649928848796528e9},
      {"default models at 400 K",
       400.0,
       {},
       4.5104564736e19,
       4.26724704e19,
       1.0966931863944462,
       std::sqrt(4.5104564736e19 * 4.26724704e19) *
           std::exp(-1.0966931863944462 / (2.0 * 1.38065e-23 * 400.0 / 1.602176e-19))},
      {"older density of states at 400 K",
       400.0,
       {"Material.Si.DOSModel = 'Si-Green1990';"},
       4.505772260328962e19,
       5.278352093642239e19,
       1.0966931863944462 * 1.00494,
       std::sqrt(4.505772260328962e19 * 5.278352093642239e19) *
           std::exp(-1.0966931863944462 * 1.00494 / (2.0 * 1.38065e-23 * 400.0 / 1.602176e-19))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SiMaterialClass si = MakeSilicon(c.temperature, c.lines);
    double Nc = 0.0, Nv = 0.0, Eg = 0.0, ni = 0.0;
    ASSERT_EQ(si.GetEffectiveDensityOfStates(Nc, Nv), 0);
    ASSERT_EQ(si.GetBandGap(Eg), 0);
    ASSERT_EQ(si.GetIntrinsicDensity(Nc, Nv, Eg, ni), 0);
    EXPECT_LT(RelativeError(Nc, c.Nc), kSameFormula);
    EXPECT_LT(RelativeError(Nv, c.Nv), kSameFormula);
    EXPECT_LT(RelativeError(Eg, c.Eg), kSameFormula);
    EXPECT_LT(RelativeError(ni, c.ni), 1e-11);  // exp amplifies the gap's rounding 20 times
  }
}

TEST(SiMaterial, PublishedValuesAt300K) {
  SiMaterialClass si = MakeSilicon(300.0);
  double Nc = 0.0, Nv = 0.0, Eg = 0.0, ni = 0.0;
  ASSERT_EQ(si.GetEffectiveDensityOfStates(Nc, Nv), 0);
  ASSERT_EQ(si.GetBandGap(Eg), 0);
  ASSERT_EQ(si.GetIntrinsicDensity(Nc, Nv, Eg, ni), 0);
  EXPECT_NEAR(Nc, 2.857e19, 0.0005e19);
  EXPECT_NEAR(Nv, 2.514e19, 0.0005e19);
  EXPECT_NEAR(Eg, 1.12418, 5e-6);
  EXPECT_NEAR(ni, 9.67e9, 0.005e9);

  SiMaterialClass green = MakeSilicon(300.0, {"Material.Si.DOSModel = 'Si-Green1990';"});
  ASSERT_EQ(green.GetEffectiveDensityOfStates(Nc, Nv), 0);
  ASSERT_EQ(green.GetBandGap(Eg), 0);
  ASSERT_EQ(green.GetIntrinsicDensity(Nc, Nv, Eg, ni), 0);
  EXPECT_NEAR(Eg, 1.12973, 5e-6);
  // The measured intrinsic density of silicon at 300 K.
  EXPECT_NEAR(ni, 9.65e9, 0.005e9);
}

TEST(SiMaterial, BandGapFollowsTemperature) {
  struct Case {
    double temperature;
    double Eg;
  };
  // Eg(0) = 1.17 eV: at 1 K the phonon terms are below 1e-6 eV.
  const Case cases[] = {
      {1.0, 1.17}, {250.0, 1.1367891128937357}, {300.0, 1.1241808363292578}, {400.0, 1.0966931863944462}};
  double previous = 2.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.temperature);
    SiMaterialClass si = MakeSilicon(c.temperature);
    double Eg = 0.0;
    ASSERT_EQ(si.GetBandGap(Eg), 0);
    EXPECT_NEAR(Eg, c.Eg, c.temperature == 1.0 ? 1e-6 : 1e-13);
    EXPECT_LT(Eg, previous);  // the gap shrinks as the lattice warms
    previous = Eg;
  }

  // A given multiplier scales the whole gap.
  SiMaterialClass scaled = MakeSilicon(300.0, {"Material.Si.BandGapMultiplier = 1.01;"});
  double Eg = 0.0;
  ASSERT_EQ(scaled.GetBandGap(Eg), 0);
  EXPECT_NEAR(Eg, 1.01 * 1.1241808363292578, 1e-13);
}

// The intrinsic density belongs to the gap passed in: a narrower gap by dEg raises ni by
// exp(dEg/(2 Vt)).
TEST(SiMaterial, IntrinsicDensityOfANarrowedGap) {
  SiMaterialClass si = MakeSilicon(300.0);
  double wide = 0.0, narrow = 0.0;
  ASSERT_EQ(si.GetIntrinsicDensity(2.8e19, 2.5e19, 1.12, wide), 0);
  ASSERT_EQ(si.GetIntrinsicDensity(2.8e19, 2.5e19, 1.12 - 0.02, narrow), 0);
  EXPECT_NEAR(narrow / wide, std::exp(0.02 / (2.0 * si.thermalVoltage)), 1e-12);
}

TEST(SiMaterial, IncompleteIonizationAgainstHandValues) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    double donors, acceptors;
    double ionizedDonors, ionizedAcceptors;
  };
  // With the 300 K default densities of states: ND+ = ND (1 - b ND/(ND + Nc/2 exp(-dE/Vt))),
  // b = 1/(1 + (ND/6e18)^2.3), dE = 0.0455/(1 + (ND/2.2e18)^2), and the same for boron.
  const std::string altermatt = "Material.Si.IncompleteIonizationModel = 'Si-Altermatt2006';";
  const Case cases[] = {
      {"1e17: about 4 % of the phosphorus and 8 % of the boron stay bound",
       {altermatt},
       1e17,
       1e17,
       9.610414992685854e16,
       9.219923794400002e16},
      {"1e19: the bound share falls again as the impurity band forms",
       {altermatt},
       1e19,
       1e19,
       8.981594296150934e18,
       9.18430450219954e18},
      {"no dopants", {altermatt}, 0.0, 0.0, 0.0, 0.0},
      {"full ionisation", {}, 1e19, 2e17, 1e19, 2e17},
      {"phosphorus limit", {"Material.Si.PhosphorusLimit = 3e20;"}, 1e21, 1e15, 3e20, 1e15},
      {"boron limit", {"Material.Si.BoronLimit = 2e20;"}, 1e15, 5e20, 1e15, 2e20},
      {"a limit above the density changes nothing",
       {"Material.Si.PhosphorusLimit = 3e20;"},
       1e20,
       0.0,
       1e20,
       0.0},
      {"limit after the ionisation model",
       {altermatt, "Material.Si.PhosphorusLimit = 5e18;"},
       1e19,
       0.0,
       5e18,
       0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SiMaterialClass si = MakeSilicon(300.0, c.lines);
    si.donors = c.donors;
    si.acceptors = c.acceptors;
    double Nc = 0.0, Nv = 0.0;
    ASSERT_EQ(si.GetEffectiveDensityOfStates(Nc, Nv), 0);
    ASSERT_EQ(si.UpdateIonizedDopants(Nc, Nv), 0);
    EXPECT_NEAR(si.ionizedDonors, c.ionizedDonors, 1e-12 * c.ionizedDonors);
    EXPECT_NEAR(si.ionizedAcceptors, c.ionizedAcceptors, 1e-12 * c.ionizedAcceptors);
    // The totals are left as the node state wrote them.
    EXPECT_EQ(si.donors, c.donors);
    EXPECT_EQ(si.acceptors, c.acceptors);
  }
}

TEST(SiMaterial, RadiativeCoefficient) {
  // K(T) = 10^(-176.98 + 2.68812 T - 0.018137 T^2 + 6.56769e-5 T^3 - 1.21382e-7 T^4 + 8.99086e-11 T^5).
  struct Case {
    double temperature;
    double K;
  };
  const Case cases[] = {{250.0, 21.978203359570525}, {300.0, 485286.26533105265}, {350.0, 506728186.6461274}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.temperature);
    // The polynomial's terms reach 2e3 and cancel to about 5.7: its rounding is 1e-13 in log10 K.
    EXPECT_LT(RelativeError(MakeSilicon(c.temperature).radiativeCoefficient, c.K), 1e-11);
  }

  // K/ni^2 is the radiative coefficient B: about 5.19e-15 cm3/s with the 300 K default ni.
  SiMaterialClass si = MakeSilicon(300.0);
  const double ni = 9.669912561840778e9;
  EXPECT_NEAR(si.radiativeCoefficient / (ni * ni), 5.19e-15, 0.005e-15);

  // R = B (n p - ni^2): zero in equilibrium, B n p far from it.
  double R = 1.0, dRdn = 1.0, dRdp = 1.0, dRdnp = 0.0, dRddn = 1.0;
  ASSERT_EQ(si.GetRadiativeRecombination(1e16, ni * ni / 1e16, 0.0, ni, 1e16, ni * ni / 1e16, R, dRdn, dRdp,
                                         dRdnp, dRddn),
            0);
  EXPECT_NEAR(R, 0.0, 1e-9);
  const double B = si.radiativeCoefficient / (ni * ni);
  ASSERT_EQ(si.GetRadiativeRecombination(1e16 + 1e14, 1e14, 1e14, ni, 1e16, 1e4, R, dRdn, dRdp, dRdnp, dRddn),
            0);
  EXPECT_NEAR(R, B * ((1e16 + 1e14) * 1e14 - ni * ni), 1e-12 * R);
  EXPECT_EQ(dRdnp, B);
  EXPECT_EQ(dRdn, 0.0);
  EXPECT_EQ(dRdp, 0.0);
  EXPECT_EQ(dRddn, 0.0);
}

TEST(SiMaterial, AugerRatesAgainstHandValues) {
  struct Case {
    const char* why;
    const char* model;
    double temperature;
    double n, p, dn, ni, n0, p0;
    double rate;
  };
  const double ni = 9.65e9;
  const Case cases[] = {
      // g_eeh = 12.71 at n0 = 1e16: the intrinsic lifetime dn/R is 2.7 ms.
      {"Richter, 1e16 n-type, dn 1e15", "Si-Richter2012", 300.0, 1e16 + 1e15, ni * ni / 1e16 + 1e15, 1e15, ni,
       1e16, ni * ni / 1e16, 3.7037069628625414e17},
      // Close to Cn n0^2 dn with Cn about 3.5e-31 cm6/s: lifetime 2.85 us.
      {"Richter, 1e18 n-type, dn 1e14", "Si-Richter2012", 300.0, 1e18 + 1e14, ni * ni / 1e18 + 1e14, 1e14, ni,
       1e18, ni * ni / 1e18, 3.5041914216466223e19},
      {"Richter without excess carriers is zero, also off equilibrium", "Si-Richter2012", 300.0, 1e16, 1e8,
       0.0, ni, 1e16, 1e4, 0.0},
      {"Richter generates no carriers", "Si-Richter2012", 300.0, 1e16 - 1e3, 1.0, -1e3, ni, 1e16, 1e4, 0.0},
      {"Sinton: 1.66e-30 dn^3", "Si-Sinton1987", 300.0, 1e16, 1e15, 1e15, ni, 9e15, 1e4, 1.66e15},
      {"Altermatt, 1e16 n-type", "Si-Altermatt2011", 300.0, 1e16 + 1e15, 1e15 + 9e3, 1e15, ni, 1e16, 9e3,
       3.030209952109701e17},
      {"Altermatt, 1e18 n-type at 320 K", "Si-Altermatt2011", 320.0, 1e18, 1e14, 1e14, ni, 1e18, 93.0,
       3.2111937931044192e19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SiMaterialClass si =
        MakeSilicon(c.temperature, {std::string("Material.Si.AugerModel = '") + c.model + "';"});
    double R = -1.0, dRdn = 0.0, dRdp = 0.0, dRdnp = 0.0, dRddn = 0.0;
    ASSERT_EQ(si.GetAugerRecombination(c.n, c.p, c.dn, c.ni, c.n0, c.p0, R, dRdn, dRdp, dRdnp, dRddn), 0);
    if (c.rate == 0.0) {
      EXPECT_EQ(R, 0.0);
      EXPECT_EQ(dRdn, 0.0);
      EXPECT_EQ(dRdp, 0.0);
      EXPECT_EQ(dRdnp, 0.0);
      EXPECT_EQ(dRddn, 0.0);
    } else {
      EXPECT_LT(RelativeError(R, c.rate), kSameFormula);
    }
  }
}

// The node state builds its Jacobian from the partial derivatives with n, p, np and dn taken as
// independent. Varying n alone moves n and np (by p dn), so d R/d n = dR/dn + p dR/d(np); the same
// for p; dn enters only through dR/d(dn).
TEST(SiMaterial, RecombinationDerivativesMatchFiniteDifferences) {
  struct Point {
    const char* why;
    double n, p, dn, n0, p0;
  };
  const double ni = 9.65e9;
  const Point points[] = {
      {"n-type low injection", 1e16 + 1e13, 1e13 + 9.3e3, 1e13, 1e16, 9.3e3},
      {"n-type high injection", 1e16 + 5e16, 5e16, 5e16, 1e16, 9.3e3},
      {"p-type, coefficients decaying", 2e17, 3e17 + 2e17, 2e17, 310.0, 3e17},
      {"heavily doped n-type", 1e19 + 1e15, 1e15, 1e15, 1e19, 9.3},
  };
  const char* models[] = {"Si-Richter2012", "Si-Sinton1987", "Si-Altermatt2011"};

  // Rate as a function of (n, p, dn) for one model; radiative when auger is false.
  auto rate = [&](SiMaterialClass& si, bool auger, double n, double p, double dn, double n0, double p0) {
    double R = 0.0, a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    const int result = auger ? si.GetAugerRecombination(n, p, dn, ni, n0, p0, R, a, b, c, d)
                             : si.GetRadiativeRecombination(n, p, dn, ni, n0, p0, R, a, b, c, d);
    EXPECT_EQ(result, 0);
    return R;
  };

  for (int m = 0; m < 4; ++m) {
    const bool auger = m < 3;
    SiMaterialClass si =
        MakeSilicon(300.0, {std::string("Material.Si.AugerModel = '") + models[auger ? m : 0] + "';"});
    for (const Point& x : points) {
      SCOPED_TRACE(std::string(auger ? models[m] : "radiative") + ", " + x.why);
      double R = 0.0, dRdn = 0.0, dRdp = 0.0, dRdnp = 0.0, dRddn = 0.0;
      const int result =
          auger ? si.GetAugerRecombination(x.n, x.p, x.dn, ni, x.n0, x.p0, R, dRdn, dRdp, dRdnp, dRddn)
                : si.GetRadiativeRecombination(x.n, x.p, x.dn, ni, x.n0, x.p0, R, dRdn, dRdp, dRdnp, dRddn);
      ASSERT_EQ(result, 0);
      // Central differences with a relative step of 1e-5: truncation error ~1e-10, rounding of the
      // rate ~1e-16/1e-5; 1e-7 of the largest contribution covers both.
      const double hn = 1e-5 * x.n, hp = 1e-5 * x.p, hd = 1e-5 * x.dn;
      const double fdN = (rate(si, auger, x.n + hn, x.p, x.dn, x.n0, x.p0) -
                          rate(si, auger, x.n - hn, x.p, x.dn, x.n0, x.p0)) /
                         (2.0 * hn);
      const double fdP = (rate(si, auger, x.n, x.p + hp, x.dn, x.n0, x.p0) -
                          rate(si, auger, x.n, x.p - hp, x.dn, x.n0, x.p0)) /
                         (2.0 * hp);
      const double fdD = (rate(si, auger, x.n, x.p, x.dn + hd, x.n0, x.p0) -
                          rate(si, auger, x.n, x.p, x.dn - hd, x.n0, x.p0)) /
                         (2.0 * hd);
      const double scaleN = std::fabs(R / x.n) + std::fabs(fdN);
      const double scaleP = std::fabs(R / x.p) + std::fabs(fdP);
      const double scaleD = std::fabs(R / x.dn) + std::fabs(fdD);
      EXPECT_NEAR(dRdn + x.p * dRdnp, fdN, 1e-7 * scaleN);
      EXPECT_NEAR(dRdp + x.n * dRdnp, fdP, 1e-7 * scaleP);
      EXPECT_NEAR(dRddn, fdD, 1e-7 * scaleD);
    }
  }
}

TEST(SiMaterial, NoMobileIons) {
  SiMaterialClass si = MakeSilicon(300.0);
  double anion = -1.0, cation = -1.0;
  ASSERT_EQ(si.GetIonMobilities(1e17, 1e17, anion, cation), 0);
  EXPECT_EQ(anion, 0.0);
  EXPECT_EQ(cation, 0.0);
  EXPECT_FALSE(si.mobileAnions);
  EXPECT_FALSE(si.mobileCations);
}

// An object the registry never initialised has no models chosen: the operations that need one
// refuse rather than answer with zeros.
TEST(SiMaterial, AnObjectWithoutModelsRefusesTheQuantitiesThatNeedOne) {
  SiMaterialClass si;
  si.temperature = 300.0;
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0, e = 0.0;
  EXPECT_EQ(si.GetEffectiveDensityOfStates(a, b), -1);
  EXPECT_EQ(si.GetIntrinsicDensity(2.8e19, 2.5e19, 1.12, a), -1);
  EXPECT_EQ(si.GetMobilities(1e15, 1e5, a, b), -1);
  EXPECT_EQ(si.GetAugerRecombination(1e15, 1e15, 1e14, 1e10, 1e15, 1e5, a, b, c, d, e), -1);
  // "off" is the zero code of the narrowing and of the ionisation.
  EXPECT_EQ(si.GetBandGapNarrowing(1e15, 1e5, a, b), 0);
  EXPECT_EQ(si.UpdateIonizedDopants(2.8e19, 2.5e19), 0);
}

}  // namespace
