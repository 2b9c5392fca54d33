// The perovskite material: its constants and their defaults, the ion settings, the affinity
// checks, and the Auger and radiative rates with their partial derivatives against central
// differences of the rates.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/MAPbI3MaterialClass.h"
#include "settings/SettingsClass.h"

namespace {

// The outcome of one material initialisation, kept together so that a row can check the result
// code, the error text and the warnings of the same call. A result of 0 means the material was
// accepted, and the refusals in the tables below give -1 with a non-empty error.
struct Init {
  int result = 0;
  std::string error;
  std::vector<std::string> warnings;
};

// Parses the lines into the caller's settings, then initialises the material from them. Settings
// and material stay with the caller because the tests inspect both afterwards. A line that fails
// to parse is recorded with EXPECT, since a fatal gtest assertion can only stand in a function
// returning void.
Init Initialize(MAPbI3MaterialClass& material, SettingsClass& settings, bool ions,
                const std::vector<std::string>& lines) {
  for (const std::string& line : lines) EXPECT_FALSE(settings.ParseSettingsLine(line).hasErrors) << line;
  // Temperature and ion switch go in before the material's Initialize, which relies on both: the
  // thermal voltage belongs to this temperature, and with the switch off the ion keys stay unread.
  material.temperature = 300.0;
  material.ionTransport = ions;
  Init init;
  init.result = material.Initialize(settings.settings, init.error, init.warnings);
  return init;
}

// Tells whether the entry of a key was looked up by the material. A key absent from the map counts
// as not asked, even if the material searched for it and failed, which is what the row without an
// anion mobility expects.
bool Asked(const SettingsClass& settings, const std::string& key) {
  const auto entry = settings.settings.find(key);
  return entry != settings.settings.end() && entry->second.asked;
}

const std::string kOneIonWarning =
    "defining only one ion type mobile is not advisable: theoretical considerations suggest they always "
    "occur in "
    "pairs, and a single ion results in worse numerical robustness; consider setting the other ion to a very "
    "low "
    "mobility instead";

TEST(MAPbI3Material, DefaultsAt300K) {
  SettingsClass settings;
  MAPbI3MaterialClass m;
  const Init init = Initialize(m, settings, false, {});
  ASSERT_EQ(init.result, 0) << init.error;
  EXPECT_TRUE(init.warnings.empty());
  // Silicon behaves differently: its chosen defaults do appear in the settings map.
  EXPECT_TRUE(settings.settings.empty()) << "defaults are not written back";
  EXPECT_EQ(m.electronAffinity, 3.93);
  EXPECT_EQ(m.relativePermittivity, 30.0);
  double gap = 0.0;
  double Nc = 0.0;
  double Nv = 0.0;
  double mun = 0.0;
  double mup = 0.0;
  m.GetBandGap(gap);
  m.GetEffectiveDensityOfStates(Nc, Nv);
  m.GetMobilities(1e15, 1e15, mun, mup);
  EXPECT_EQ(gap, 1.5);
  EXPECT_EQ(Nc, 2.2e18);
  EXPECT_EQ(Nv, 1.8e19);
  EXPECT_EQ(mun, 2.0);
  EXPECT_EQ(mup, 2.0);
  EXPECT_EQ(m.Brad, 6e-10);
  EXPECT_FALSE(m.mobileAnions || m.mobileCations);
  // ni = sqrt(Nc Nv exp(-Eg/Vt)) with kT/q = 0.0258520 V at 300 K.
  double ni = 0.0;
  m.GetIntrinsicDensity(Nc, Nv, gap, ni);
  // Nc Nv = 3.96e37 and exp(-1.5 / 0.025852) = 6.3e-26, so ni = sqrt(2.5e12) = 1.58e6 cm-3. The
  // tolerance is about 0.6 %, which checks the magnitude independently of the material's own
  // thermal voltage.
  EXPECT_NEAR(ni, 1.58e6, 0.01e6);
  // With the material's own thermal voltage the formula can be held to 1e-9 relative.
  EXPECT_NEAR(ni, std::sqrt(2.2e18 * 1.8e19 * std::exp(-1.5 / m.thermalVoltage)), 1e-9 * ni);
  // The outputs start at 1, so the zeros expected below can only come from the call having written
  // them. The Auger outputs start at 1 for the same reason.
  double cn = 1.0;
  double vp = 1.0;
  m.GetBandGapNarrowing(1e18, 1e18, cn, vp);
  EXPECT_EQ(cn, 0.0);
  EXPECT_EQ(vp, 0.0);
  double rate = 1.0;
  double d[4] = {1.0, 1.0, 1.0, 1.0};
  m.GetAugerRecombination(1e17, 1e17, 1e17, ni, 0.0, 0.0, rate, d[0], d[1], d[2], d[3]);
  EXPECT_EQ(rate, 0.0) << "no Auger recombination by default";
  // The dopants are fully ionised: the node state's values stand.
  m.acceptors = m.ionizedAcceptors = 3e17;
  m.donors = m.ionizedDonors = 1e16;
  m.UpdateIonizedDopants(Nc, Nv);
  EXPECT_EQ(m.ionizedAcceptors, 3e17);
  EXPECT_EQ(m.ionizedDonors, 1e16);
}

// Each row starts from fresh settings and a fresh material. The flags are checked after refusals
// as well, which pins the order of reading: the anion mobility is handled before the cation
// mobility, so an error at the cation leaves mobileAnions already set.
TEST(MAPbI3Material, IonSettingsTable) {
  struct Case {
    const char* why;
    bool ions;
    std::vector<std::string> lines;
    int result;
    std::string error;
    bool anions, cations, oneIonWarning;
    double N0an;
    bool anionKeysAsked;
  };
  // In the first row 1e-8 makes the anions mobile and 0 keeps the cations in place, so exactly one
  // ion type moves: the result is 0 with the one-ion warning. In the second row both mobilities
  // are positive and the warning must be missing.
  const Case cases[] = {
      {"anions only mobile",
       true,
       {"Material.MAPbI3.AnionMobility = 1e-8;", "Material.MAPbI3.CationMobility = 0;",
        "Material.MAPbI3.N0an = 1e18;"},
       0,
       "",
       true,
       false,
       true,
       1e18,
       true},
      {"both mobile",
       true,
       {"Material.MAPbI3.AnionMobility = 1e-8;", "Material.MAPbI3.CationMobility = 1e-10;"},
       0,
       "",
       true,
       true,
       false,
       0.0,
       true},
      {"no cation mobility: refused after the anion was read",
       true,
       {"Material.MAPbI3.AnionMobility = 1e-8;"},
       -1,
       "setting for required parameter 'Material.MAPbI3.CationMobility' not found",
       true,
       false,
       false,
       0.0,
       true},
      {"no anion mobility",
       true,
       {},
       -1,
       "setting for required parameter 'Material.MAPbI3.AnionMobility' not found",
       false,
       false,
       false,
       0.0,
       false},
      // 0 keeps an ion in place; a negative mobility is no mobility.
      {"a negative cation mobility",
       true,
       {"Material.MAPbI3.AnionMobility = 1e-8;", "Material.MAPbI3.CationMobility = -1e-10;"},
       -1,
       "Material.MAPbI3.CationMobility = -1e-10 cm2/Vs is not an ion mobility: it must not be negative (0 "
       "keeps the ions in place)",
       true,
       false,
       false,
       0.0,
       true},
      {"an anion mobility of NaN",
       true,
       {"Material.MAPbI3.AnionMobility = nan;", "Material.MAPbI3.CationMobility = 0;"},
       -1,
       "Material.MAPbI3.AnionMobility = nan is not a finite number",
       false,
       false,
       false,
       0.0,
       true},
      {"ions off: the ion keys are not read",
       false,
       {"Material.MAPbI3.AnionMobility = 1e-8;", "Material.MAPbI3.CationMobility = 1e-8;",
        "Material.MAPbI3.N0an = 1e18;"},
       0,
       "",
       false,
       false,
       false,
       0.0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    MAPbI3MaterialClass m;
    const Init init = Initialize(m, settings, c.ions, c.lines);
    EXPECT_EQ(init.result, c.result);
    EXPECT_EQ(init.error, c.error);
    EXPECT_EQ(m.mobileAnions, c.anions);
    EXPECT_EQ(m.mobileCations, c.cations);
    // The empty test guards back(). Only the last warning is compared, so an earlier one would not
    // fail a row.
    const bool warned = !init.warnings.empty() && init.warnings.back() == kOneIonWarning;
    EXPECT_EQ(warned, c.oneIonWarning);
    EXPECT_EQ(m.N0Anion, c.N0an);
    EXPECT_EQ(Asked(settings, "Material.MAPbI3.AnionMobility"), c.anionKeysAsked);
    // The expected numbers are not columns of the table: each accepted row with ions uses 1e-8 for
    // the anions and either 1e-10 or 0 for the cations. A new row with other mobilities needs this
    // block changed too.
    if (c.result == 0 && c.ions) {
      double an = 0.0;
      double cat = 0.0;
      m.GetIonMobilities(1e18, 1e18, an, cat);
      EXPECT_EQ(an, 1e-8);
      EXPECT_EQ(cat, c.cations ? 1e-10 : 0.0);
    }
  }
}

TEST(MAPbI3Material, AffinityAndDeprecatedGapTable) {
  const std::string high = "extremely high electron affinitiy detected, input mistake?";
  const std::string deprecated =
      "'Material.MAPbI3.BandGapModel' group is deprecated, use 'Material.MAPbI3.BandGap' instead";
  struct Case {
    std::vector<std::string> lines;
    int result;
    std::string error;
    std::vector<std::string> warnings;
    double gap;
  };
  // The affinity limit is exclusive: 20 passes silently, while 20.5 warns and is still accepted.
  // The deprecated key only warns and its value is ignored, so 7 leaves the gap at 1.5, and 1.7
  // loses to the 1.6 of the current key.
  const Case cases[] = {
      {{"Material.MAPbI3.ElectronAffinity = 20;"}, 0, "", {}, 1.5},
      {{"Material.MAPbI3.ElectronAffinity = 20.5;"}, 0, "", {high}, 1.5},
      {{"Material.MAPbI3.ElectronAffinity = -0.1;"}, -1, "electron affinity can not be negative", {}, 1.5},
      {{"Material.MAPbI3.BandGapModel = 7;"}, 0, "", {deprecated}, 1.5},
      {{"Material.MAPbI3.BandGapModel = 1.7;", "Material.MAPbI3.BandGap = 1.6;"}, 0, "", {deprecated}, 1.6},
      {{"Material.MAPbI3.BandGap = inf;"},
       -1,
       "Material.MAPbI3.BandGap = inf is not a finite number",
       {},
       1.5},
      {{"Material.MAPbI3.HoleMobility = 0;"},
       -1,
       "Material.MAPbI3.HoleMobility = 0 cm2/Vs is not a carrier mobility the model solves: it must be "
       "greater "
       "than 0 and at most 10000 cm2/Vs",
       {},
       1.5},
  };
  for (const Case& c : cases) {
    // The first line names the row in a failure message, so a row needs at least one line.
    SCOPED_TRACE(c.lines[0]);
    SettingsClass settings;
    MAPbI3MaterialClass m;
    const Init init = Initialize(m, settings, false, c.lines);
    EXPECT_EQ(init.result, c.result);
    EXPECT_EQ(init.error, c.error);
    EXPECT_EQ(init.warnings, c.warnings);
    // The gap column counts only for accepted rows; the 1.5 in refused rows is not compared.
    if (c.result == 0) {
      double gap = 0.0;
      m.GetBandGap(gap);
      EXPECT_EQ(gap, c.gap);
    }
  }
}

// The node state combines the partials by n, p and np (taken as independent) with the
// derivatives of those three: the total derivatives dR/dn = R_n + p R_np and dR/dp = R_p + n R_np
// must match central differences of the material's own rate. Both rates are polynomials, so the
// differences are exact to rounding.
TEST(MAPbI3Material, RecombinationPartialsMatchDifferences) {
  SettingsClass settings;
  MAPbI3MaterialClass m;
  // The Auger coefficients are zero by default, which would make the comparison empty. They are
  // set to different values so that exchanging the roles of n and p changes the rate.
  ASSERT_EQ(Initialize(m, settings, false,
                       {"Material.MAPbI3.Auger.Cn = 2e-29;", "Material.MAPbI3.Auger.Cp = 7e-29;"})
                .result,
            0);
  const double ni = 1.6e6;
  const double n = 3e16;
  const double p = 5e15;
  // The rate with its partials in the order of the material's output arguments: by n, by p, by np,
  // and a fourth that must be zero for both rates.
  struct Partials {
    double R = 0.0;
    double d[4] = {0.0, 0.0, 0.0, 0.0};
  };
  for (const bool auger : {true, false}) {
    SCOPED_TRACE(auger ? "Auger" : "radiative");
    // Evaluates the selected rate at any pair of densities. The hole density is passed twice, so a
    // step in p moves both arguments together.
    auto at = [&](double nn, double pp) {
      Partials r;
      if (auger) {
        m.GetAugerRecombination(nn, pp, pp, ni, 0.0, 0.0, r.R, r.d[0], r.d[1], r.d[2], r.d[3]);
      } else {
        m.GetRadiativeRecombination(nn, pp, pp, ni, 0.0, 0.0, r.R, r.d[0], r.d[1], r.d[2], r.d[3]);
      }
      return r;
    };
    const Partials base = at(n, p);
    // With np = 1.5e32 the Auger factor is 6e-13 + 3.5e-13 = 9.5e-13, giving 1.425e20; the
    // radiative rate is 9e22. ni^2 = 2.56e12 is negligible here.
    const double expected = auger ? (n * p - ni * ni) * (2e-29 * n + 7e-29 * p) : 6e-10 * (n * p - ni * ni);
    EXPECT_NEAR(base.R, expected, 1e-12 * expected);
    // The steps are relative, 3e12 and 5e11, because the densities differ. Neither rate is more
    // than quadratic in one density, so the step adds no truncation error and can be large enough
    // to keep rounding far below the 1e-9 tolerance.
    const double hn = 1e-4 * n;
    const double hp = 1e-4 * p;
    const double byN = (at(n + hn, p).R - at(n - hn, p).R) / (2.0 * hn);
    const double byP = (at(n, p + hp).R - at(n, p - hp).R) / (2.0 * hp);
    // For Auger the total by n is 2 Cn n p + Cp p^2 = 6e3 + 1.75e3 = 7.75e3.
    EXPECT_NEAR(base.d[0] + p * base.d[2], byN, 1e-9 * std::fabs(byN));
    EXPECT_NEAR(base.d[1] + n * base.d[2], byP, 1e-9 * std::fabs(byP));
    EXPECT_EQ(base.d[3], 0.0);
    if (!auger) {
      EXPECT_EQ(base.d[0] + base.d[1], 0.0) << "the radiative rate depends on np alone";
    }
  }
}

}  // namespace
