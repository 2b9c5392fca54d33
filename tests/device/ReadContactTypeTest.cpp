/*
 * Checks how ReadContactType maps the Type key of a contact and its companion keys to a
 * ContactTypeSettings. Lines written without a prefix pass through Keys into ParseLines, and the
 * tests compare the chosen type, the resistivity, the tunnel data and the message texts. For
 * 'MIS_simple' the stored tunnelling probability is held against a separate formula in SI units.
 * The reader also raises tunnelContact on the settings object, so each case needs its own object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// Ends in a dot, because this reader appends key names directly to it. ReadContactTransportModel
// takes its prefix without one.
const std::string kPrefix = "ContactFeature(4).";

std::vector<std::string> Keys(const std::vector<std::string>& lines) {
  std::vector<std::string> keys;
  for (const std::string& line : lines) keys.push_back(kPrefix + line);
  return keys;
}

struct TypeCase {
  const char* why;
  std::vector<std::string> lines;
  int type;
  double ohmicResistivity;
  bool tunnelContact;
  const char* warnings;
};

TEST(ReadContactType, TypesAndTheirResistivities) {
  // The resistivity is read only for types that use it: 'MS' ignores the 0.02 given and reports
  // kNoResistivity. The range up to 0.3 applies to ohmic contacts, so the parallel 100 of
  // 'MIS_simple' draws no warning. Plain 'MIS' leaves tunnelContact false here; that model's flag
  // is set by ReadContactTransportModel.
  const TypeCase cases[] = {
      {"no type: ohmic without a resistivity is the sentinel the bulk mesh reports",
       {},
       ContactTypeSettings::kOhmic,
       ContactTypeSettings::kNoResistivity,
       false,
       ""},
      {"ohmic with its resistivity",
       {"Type = 'ohmic';", "OhmicResistivity = 0.02;"},
       ContactTypeSettings::kOhmic,
       0.02,
       false,
       ""},
      {"the deprecated key wins over the new one, with a warning",
       {"Electrical.ContactResistivity = 0.01;", "OhmicResistivity = 0.02;"},
       ContactTypeSettings::kOhmic,
       0.01,
       false,
       "'ContactFeature(4).Electrical.ContactResistivity' will be deprecated soon, use "
       "'ContactFeature(4).OhmicResistivity' instead"},
      {"outside the recommended range warns and keeps the value",
       {"OhmicResistivity = 0.5;"},
       ContactTypeSettings::kOhmic,
       0.5,
       false,
       "ContactFeature(4).OhmicResistivity outside recommended value range (0.000000e+00 to 3.000000e-01)"},
      {"MS",
       {"Type = 'MS';", "OhmicResistivity = 0.02;"},
       ContactTypeSettings::kTransportModel,
       ContactTypeSettings::kNoResistivity,
       false,
       ""},
      {"TL",
       {"Type = 'TL';"},
       ContactTypeSettings::kTransportModel,
       ContactTypeSettings::kNoResistivity,
       false,
       ""},
      {"MIS",
       {"Type = 'MIS';"},
       ContactTypeSettings::kTransportModel,
       ContactTypeSettings::kNoResistivity,
       false,
       ""},
      {"MIS_simple without a resistivity has no ohmic path",
       {"Type = 'MIS_simple';", "TunnelThickness = 1;", "SchottkyBarrier = 0.5;", "TunnelBarrier = 2;"},
       ContactTypeSettings::kMisSimple,
       ContactTypeSettings::kNoOhmicPath,
       true,
       ""},
      {"MIS_simple with a parallel resistivity",
       {"Type = 'MIS_simple';", "TunnelThickness = 1;", "SchottkyBarrier = 0.5;", "TunnelBarrier = 2;",
        "OhmicResistivity = 100;"},
       ContactTypeSettings::kMisSimple,
       100.0,
       true,
       ""},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Keys(c.lines)));
    ContactTypeSettings type;
    const ErrorClass status = s.ReadContactType(kPrefix, type);
    // Ends the test at the first row that fails to read, since the values of a failed read mean
    // nothing.
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(AllWarnings(status), c.warnings);
    EXPECT_EQ(type.type, c.type);
    EXPECT_DOUBLE_EQ(type.ohmicResistivity, c.ohmicResistivity);
    EXPECT_EQ(s.tunnelContact, c.tunnelContact);
  }
}

// WKB transmission of a rectangular barrier, T = exp(-2 d sqrt(2 m* m_e q Phi) / hbar), with
// CODATA constants. The reader's older constants differ from these by about 2e-7 relative, which
// in an exponent of up to 27 moves T by about 5e-6 relative.
double Transmission(double thicknessNm, double barrierEv, double mass) {
  const double hbar = 1.054571817e-34;           // J s
  const double electronMass = 9.1093837015e-31;  // kg
  const double charge = 1.602176634e-19;         // C
  const double d = thicknessNm * 1e-9;
  // The charge turns the barrier from eV into J. For 1.5 nm, 3 eV and mass 1 the exponent is
  // -26.62, which gives 2.75e-12; for 0.8 nm, 1.2 eV and mass 0.4 it is only -5.68, which gives
  // 3.4e-3.
  return std::exp(-2.0 * d * std::sqrt(2.0 * mass * electronMass * charge * barrierEv) / hbar);
}

TEST(ReadContactType, MisSimpleStoresTheTunnellingProbabilityOfItsBarrier) {
  struct Case {
    std::vector<std::string> lines;
    double thicknessNm;
    double barrierEv;
    double mass;
  };
  // The first row omits EffectiveMass and so covers its default of 1. The two probabilities lie
  // nine orders of magnitude apart.
  const Case cases[] = {
      {{"TunnelThickness = 1.5;", "TunnelBarrier = 3;"}, 1.5, 3.0, 1.0},
      {{"TunnelThickness = 0.8;", "TunnelBarrier = 1.2;", "EffectiveMass = 0.4;"}, 0.8, 1.2, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Keys(c.lines)));
    // Adds the keys common to both rows to those just parsed. The negative Schottky barrier must
    // come through unchanged, without being refused.
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Keys({"Type = 'MIS_simple';", "SchottkyBarrier = -0.2;"})));
    ContactTypeSettings type;
    const ErrorClass status = s.ReadContactType(kPrefix, type);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_DOUBLE_EQ(type.tunnelThickness, c.thicknessNm * 1e-7);
    EXPECT_DOUBLE_EQ(type.schottkyBarrier, -0.2);
    EXPECT_DOUBLE_EQ(type.tunnelBarrier, c.barrierEv);
    EXPECT_DOUBLE_EQ(type.effectiveMass, c.mass);
    const double expected = Transmission(c.thicknessNm, c.barrierEv, c.mass);
    // The tolerance is relative, as an absolute one loose enough for the second row would accept
    // anything for the first. It leaves a margin over the 5e-6 that the differing constants cause.
    EXPECT_NEAR(type.tunnellingProbability, expected, 2e-5 * expected);
  }
  // The worked value: 1.5 nm through 3 eV.
  EXPECT_NEAR(Transmission(1.5, 3.0, 1.0), 2.746e-12, 0.001e-12);
}

TEST(ReadContactType, RefusesBadInputNamingTheSetting) {
  struct Case {
    std::vector<std::string> lines;
    const char* error;
  };
  // Type names are case-sensitive, so 'Ohmic' is refused where 'ohmic' is accepted. A resistivity
  // of -1 fails the sign check, while 0 and 1e-10 pass it and fail the lower limit of 1e-9. That
  // limit also holds for the parallel path of 'MIS_simple' and for the deprecated key, and the
  // message names the key that was actually written. Each of the last three rows omits one
  // required key.
  const Case cases[] = {
      {{"Type = 'Ohmic';"}, "invalid setting 'Ohmic' for 'ContactFeature(4).Type'"},
      {{"Type = 'mis_simple';"}, "invalid setting 'mis_simple' for 'ContactFeature(4).Type'"},
      {{"Type = 1;"}, "parameter ContactFeature(4).Type requires a string assignment"},
      {{"OhmicResistivity = -1;"}, "ContactFeature(4).OhmicResistivity must be greater than zero"},
      // The quasi-neutral contact model can not solve a contact without resistance.
      {{"OhmicResistivity = 0;"},
       "ContactFeature(4).OhmicResistivity = 0 ohm cm2 is below 1e-09 ohm cm2, the least contact "
       "resistivity the contact model solves (give 1e-9 for an ideal contact)"},
      {{"Electrical.ContactResistivity = 1e-10;"},
       "ContactFeature(4).Electrical.ContactResistivity = 1e-10 ohm cm2 is below 1e-09 ohm cm2, the "
       "least contact resistivity the contact model solves (give 1e-9 for an ideal contact)"},
      {{"Type = 'MIS_simple';", "TunnelThickness = 1;", "SchottkyBarrier = 0;", "TunnelBarrier = 1;",
        "OhmicResistivity = 0;"},
       "ContactFeature(4).OhmicResistivity = 0 ohm cm2 is below 1e-09 ohm cm2, the least contact "
       "resistivity the contact model solves (give 1e-9 for an ideal contact)"},
      {{"Type = 'MIS_simple';", "SchottkyBarrier = 0;", "TunnelBarrier = 1;"},
       "setting for required parameter 'ContactFeature(4).TunnelThickness' not found"},
      {{"Type = 'MIS_simple';", "TunnelThickness = 1;", "TunnelBarrier = 1;"},
       "setting for required parameter 'ContactFeature(4).SchottkyBarrier' not found"},
      {{"Type = 'MIS_simple';", "TunnelThickness = 1;", "SchottkyBarrier = 0;"},
       "setting for required parameter 'ContactFeature(4).TunnelBarrier' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Keys(c.lines)));
    ContactTypeSettings type;
    // Only the first error is compared. The row with the deprecated key may carry its deprecation
    // warning as well without failing.
    EXPECT_EQ(FirstError(s.ReadContactType(kPrefix, type)), c.error);
  }
}

}  // namespace
