/*
 * Checks how SettingsClass turns parsed "key = value;" lines into the settings of a contact's
 * transport model, its tunnel insulator and its transport layer. Apart from the last test, which
 * calls the Fermi residual directly, a test feeds lines through ParseLines into a new
 * SettingsClass, calls a reader, and compares the filled struct and the messages in the returned
 * ErrorClass. The contact reader is handed a struct full of sentinels, so a field that it skips
 * can be told from one that it sets to a default. It also writes tunnelContact on the settings
 * object itself, so that object must not be shared between cases. Messages are compared as whole
 * texts, so a new wording or range limit in a reader needs the same change here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "core/PhysicalConstants.h"
#include "core/SpecialFunctions.h"
#include "device/SurfaceSettings.h"
#include "device/TransportLayerSettings.h"
#include "device/TunnelLayerSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// A key prefix of the kind the meshes pass for a contact that touches a detailed skin.
const char* const kContact = "ContactFeature(1)";

// A record whose fields hold values no reader writes, so that an untouched field shows.
SurfaceSettings SentinelSurface() {
  SurfaceSettings surface;
  surface.currentTransportModel = -7;
  surface.contactFraction = -7.0;
  surface.ohmicElectronResistivity = -7.0;
  surface.barrierHeightType = -7;
  surface.barrierHeightUser = -7.0;
  // A bool has no impossible value, so true is the sentinel: a contact without a layer must come
  // back with false, which proves that the reader wrote the field. A test that expects true has to
  // reset it to false first.
  surface.hasTransportLayer = true;
  surface.recombinationModel = -7;
  return surface;
}

// One row of a message table: the lines to parse and the exact texts expected back. An empty error
// or warnings text means that none may be reported, so a row that expects an error also fails on
// an unexpected warning.
struct MessageCase {
  const char* why;
  std::vector<std::string> lines;
  std::string error;
  std::string warnings;
};

TEST(ReadContactTransportModelTest, MessagesOfEachModel) {
  // The barrier rows are built from these two lines. Together they form the smallest set for 'MS'
  // that reads without a message, so whatever a third line provokes comes from that line alone.
  const std::string ms = "ContactFeature(1).CurrentTransportModel = 'MS';";
  const std::string fromWorkFunction = "ContactFeature(1).BarrierHeightType = 'from workfunction';";
  // Rows about a late key must supply what is read before it. The 'MIS' row with the wrong barrier
  // type gives a full tunnel layer, because a missing thickness would end the read before
  // BarrierHeightType is looked at. Likewise the rows on fraction, resistivity, offset and
  // emission switch carry a valid barrier type, whose absence is an error of its own.
  const MessageCase cases[] = {
      {"no model key: an ideal contact needs nothing else", {}, "", ""},
      {"ohmic needs nothing else", {"ContactFeature(1).CurrentTransportModel = 'ohmic';"}, "", ""},
      {"MS needs the barrier height type",
       {ms},
       "setting for required parameter 'ContactFeature(1).BarrierHeightType' not found",
       ""},
      {"MS with a barrier from the work function", {ms, fromWorkFunction}, "", ""},
      {"a user barrier needs its height",
       {ms, "ContactFeature(1).BarrierHeightType = 'user';"},
       "setting for required parameter 'ContactFeature(1).BarrierHeightUser' not found",
       ""},
      {"a user barrier outside its range warns",
       {ms, "ContactFeature(1).BarrierHeightType = 'user';", "ContactFeature(1).BarrierHeightUser = 1.5;"},
       "",
       "ContactFeature(1).BarrierHeightUser outside recommended value range (-1.000000e+00 to 1.000000e+00)"},
      {"an unknown barrier height type",
       {ms, "ContactFeature(1).BarrierHeightType = 'auto';"},
       "invalid setting 'auto' for ContactFeature(1).BarrierHeightType",
       ""},
      {"a barrier from a transport layer that the MIS model does not have",
       {"ContactFeature(1).CurrentTransportModel = 'MIS';", "ContactFeature(1).Tunnel.RelPermittivity = 3.9;",
        "ContactFeature(1).Tunnel.Thickness = 1.5;",
        "ContactFeature(1).BarrierHeightType = 'from transport layer';"},
       "ContactFeature(1).BarrierHeightType = 'from transport layer' can only be set if "
       "ContactFeature(1).CurrentTransportModel is set to 'transport layer'",
       ""},
      {"the simple MIS model belongs to lumped skins",
       {"ContactFeature(1).CurrentTransportModel = 'MIS_simple';"},
       "'MIS_simple' can not be used to model a contact to a detailed skin, use 'MS', 'MIS' or 'TL' instead",
       ""},
      {"an unknown model",
       {"ContactFeature(1).CurrentTransportModel = 'Schottky';"},
       "current transport model 'Schottky' not supported",
       ""},
      {"the model key under its old group",
       {"ContactFeature(1).Electrical.CurrentTransportModel = 'MS';"},
       "setting 'ContactFeature(1).Electrical.CurrentTransportModel' is deprecated, it is moved to "
       "'ContactFeature(1).CurrentTransportModel'",
       ""},
      {"a contact fraction of 0 warns and is kept",
       {ms, fromWorkFunction, "ContactFeature(1).ContactFraction = 0;"},
       "",
       "ContactFeature(1).ContactFraction outside recommended value range (1.000000e-04 to 1.000000e+00)"},
      {"a negative ohmic resistivity",
       {ms, fromWorkFunction, "ContactFeature(1).OhmicHoleResistivity = -1;"},
       "ContactFeature(1).OhmicHoleResistivity must be greater than zero",
       ""},
      {"a barrier offset outside its range warns",
       {ms, fromWorkFunction, "ContactFeature(1).HoleBarrierOffset = -2;"},
       "",
       "ContactFeature(1).HoleBarrierOffset outside recommended value range (-1.000000e+00 to 1.000000e+00)"},
      {"the thermionic-emission switch is 0 or 1",
       {ms, fromWorkFunction, "ContactFeature(1).MinorityThermionicEmission = 2;"},
       "parameter ContactFeature(1).MinorityThermionicEmission must be 1 or 0",
       ""},
      {"a faulty tunnel layer",
       {"ContactFeature(1).CurrentTransportModel = 'MIS plus ohmic';",
        "ContactFeature(1).Tunnel.RelPermittivity = 3.9;"},
       "setting for required parameter 'ContactFeature(1).Tunnel.Thickness' not found",
       ""},
      {"an alias that is not a text",
       {"ContactFeature(1).simplename = 3;"},
       "parameter ContactFeature(1).simplename requires a string assignment",
       ""},
  };
  for (const MessageCase& c : cases) {
    // Adds the row's description to a failure inside the loop, which would otherwise show only the
    // same source line for each row.
    SCOPED_TRACE(c.why);
    // A new object per row keeps the keys of one row, and the tunnelContact flag, from reaching
    // the next.
    SettingsClass settings;
    // A fatal assertion inside a helper returns only from that helper. The macro makes it end the
    // test too, so that the reader never runs on half-parsed lines.
    ASSERT_NO_FATAL_FAILURE(ParseLines(settings, c.lines));
    SurfaceSettings surface = SentinelSurface();
    const ErrorClass status = settings.ReadContactTransportModel(kContact, surface);
    EXPECT_EQ(FirstError(status), c.error);
    // Warnings are checked whether or not an error came back. A value out of its range, such as a
    // user barrier of 1.5 against the limits -1 to 1, has to show up here with an empty error.
    EXPECT_EQ(AllWarnings(status), c.warnings);
  }
}

TEST(ReadContactTransportModelTest, IdealContactReadsNoFurtherKey) {
  SettingsClass settings;
  // Keys of a barrier contact are present but belong to no model that is chosen.
  ASSERT_NO_FATAL_FAILURE(ParseLines(settings, {"ContactFeature(1).CurrentTransportModel = 'ideal';",
                                                "ContactFeature(1).ContactFraction = 0.5;",
                                                "ContactFeature(1).BarrierHeightType = 'nonsense';"}));
  SurfaceSettings surface = SentinelSurface();
  const ErrorClass status = settings.ReadContactTransportModel(kContact, surface);
  // 'nonsense' would be refused as a barrier height type, so the absence of an error already shows
  // that the key was not read.
  EXPECT_FALSE(status.hasErrors);
  EXPECT_EQ(surface.currentTransportModel, SurfaceSettings::kIdeal);
  // The parsed fraction is 0.5, yet the sentinel survives: for an ideal contact the reader stops
  // before the optional keys and does not fill in their defaults either. Callers can't count on
  // those fields being set for this model.
  EXPECT_EQ(surface.contactFraction, -7.0);
  EXPECT_EQ(surface.barrierHeightType, -7);
  // The one further field checked here that does change: it goes from the sentinel true to false,
  // so a struct that is reused doesn't keep the layer flag of an earlier contact.
  EXPECT_FALSE(surface.hasTransportLayer);
}

TEST(ReadContactTransportModelTest, BarrierContactTakesDefaultsOfItsOptionalKeys) {
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(ParseLines(settings, {"ContactFeature(1).CurrentTransportModel = 'MS';",
                                                "ContactFeature(1).BarrierHeightType = 'user';",
                                                "ContactFeature(1).BarrierHeightUser = 0.8;"}));
  SurfaceSettings surface = SentinelSurface();
  // SentinelSurface leaves these three fields alone, so they get their sentinels here. The switch
  // starts as true because its default is false; starting from false would prove nothing.
  surface.electronBarrierOffset = -7.0;
  surface.holeBarrierOffset = -7.0;
  surface.minorityThermionicEmission = true;
  const ErrorClass status = settings.ReadContactTransportModel(kContact, surface);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // The height of 0.8 lies within -1 to 1, and defaults must not trigger range warnings of their
  // own, so the status has to be empty.
  EXPECT_FALSE(status.hasWarnings);
  EXPECT_EQ(surface.currentTransportModel, SurfaceSettings::kBarrier);
  EXPECT_EQ(surface.barrierFactorA, 1.0);
  EXPECT_EQ(surface.barrierFactorB, 1.0);
  EXPECT_EQ(surface.barrierMode, 0);
  EXPECT_EQ(surface.contactFraction, 1.0);
  // An absent resistivity key gives 1e30, not zero and not the -7 put in before. The comparison is
  // exact because a default is stored without any arithmetic.
  EXPECT_EQ(surface.ohmicElectronResistivity, 1e30);
  EXPECT_EQ(surface.ohmicHoleResistivity, 1e30);
  EXPECT_EQ(surface.barrierHeightType, SurfaceSettings::kBarrierUser);
  EXPECT_EQ(surface.barrierHeightUser, 0.8);
  EXPECT_EQ(surface.electronBarrierOffset, 0.0);
  EXPECT_EQ(surface.holeBarrierOffset, 0.0);
  EXPECT_FALSE(surface.minorityThermionicEmission);
  EXPECT_FALSE(surface.hasTransportLayer);
  // "MS" has no insulator to tunnel through.
  EXPECT_FALSE(settings.tunnelContact);
}

// 'MIS plus ohmic' ends in the same kBarrier model as 'MS'. What sets it apart is the filled
// tunnelLayer and the flag on the settings object, so code that must tell the two apart can't go
// by currentTransportModel.
TEST(ReadContactTransportModelTest, MisContactReadsItsInsulatorAndMarksTheTunnelContact) {
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(ParseLines(
      settings,
      {"ContactFeature(1).CurrentTransportModel = 'MIS plus ohmic';",
       "ContactFeature(1).Tunnel.RelPermittivity = 3.9;", "ContactFeature(1).Tunnel.Thickness = 1.5;",
       "ContactFeature(1).BarrierHeightType = 'from workfunction';",
       "ContactFeature(1).OhmicElectronResistivity = 0.1;", "ContactFeature(1).ElectronBarrierOffset = 0.2;",
       "ContactFeature(1).MinorityThermionicEmission = 1;"}));
  SurfaceSettings surface = SentinelSurface();
  const ErrorClass status = settings.ReadContactTransportModel(kContact, surface);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(surface.currentTransportModel, SurfaceSettings::kBarrier);
  // The thickness is scaled by 1e-7 on its way in, so it may differ from the literal in the last
  // bits. The unscaled values below are compared exactly.
  EXPECT_DOUBLE_EQ(surface.tunnelLayer.thickness, 1.5e-7);  // nm to cm
  EXPECT_EQ(surface.tunnelLayer.relPermittivity, 3.9);
  EXPECT_EQ(surface.ohmicElectronResistivity, 0.1);
  // Only the electron resistivity was given. The hole value falls back to its own default and is
  // not copied from the other carrier.
  EXPECT_EQ(surface.ohmicHoleResistivity, 1e30);
  EXPECT_EQ(surface.electronBarrierOffset, 0.2);
  EXPECT_EQ(surface.barrierHeightType, SurfaceSettings::kBarrierFromWorkFunction);
  EXPECT_TRUE(surface.minorityThermionicEmission);
  // The flag belongs to the whole settings object, not to this surface: reading one tunnel contact
  // marks the settings for everything that uses them afterwards.
  EXPECT_TRUE(settings.tunnelContact);
}

// The thickness is missing, so the tunnel layer fails and the read ends there. The order matters
// to callers: after an error the contact is only partly filled and must not be used.
TEST(ReadContactTransportModelTest, FaultyLayerLeavesTheRestOfTheContactUntouched) {
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(ParseLines(settings, {"ContactFeature(1).CurrentTransportModel = 'MIS';",
                                                "ContactFeature(1).Tunnel.RelPermittivity = 3.9;",
                                                "ContactFeature(1).ContactFraction = 0.5;"}));
  SurfaceSettings surface = SentinelSurface();
  const ErrorClass status = settings.ReadContactTransportModel(kContact, surface);
  EXPECT_EQ(FirstError(status),
            "setting for required parameter 'ContactFeature(1).Tunnel.Thickness' not found");
  // The lines hold a valid fraction of 0.5, but the key comes after the layer in reading order, so
  // the sentinel stays.
  EXPECT_EQ(surface.contactFraction, -7.0);
  // A failed layer must not leave the mark behind, since the flag would outlive this call on the
  // settings object.
  EXPECT_FALSE(settings.tunnelContact);
}

// Counterpart of the message row in which 'MIS' refuses 'from transport layer': the same barrier
// type is accepted once the model brings a transport layer to take it from.
TEST(ReadContactTransportModelTest, TransportLayerContactAllowsItsBarrierType) {
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(settings, {"ContactFeature(1).CurrentTransportModel = 'transport layer';",
                            "ContactFeature(1).TransportLayer.RelPermittivity = 10;",
                            "ContactFeature(1).TransportLayer.Thickness = 0.1;",
                            "ContactFeature(1).TransportLayer.DopingDensity = 1e18;",
                            "ContactFeature(1).TransportLayer.DensityOfStates = 1e19;",
                            "ContactFeature(1).TransportLayer.ElectronAffinity = 4.0;",
                            "ContactFeature(1).TransportLayer.BandGap = 3.0;",
                            "ContactFeature(1).BarrierHeightType = 'from transport layer';"}));
  SurfaceSettings surface = SentinelSurface();
  // Overrides the sentinel true, with which the check for true below would pass even if the reader
  // never touched the field.
  surface.hasTransportLayer = false;
  const ErrorClass status = settings.ReadContactTransportModel(kContact, surface);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_TRUE(surface.hasTransportLayer);
  EXPECT_EQ(surface.barrierHeightType, SurfaceSettings::kBarrierFromTransportLayer);
  // One value from the nested group is enough to show that the layer was read under the contact's
  // own prefix plus ".TransportLayer" and stored in this surface.
  EXPECT_EQ(surface.transportLayer.bandGap, 3.0);
  // A transport layer is no tunnel insulator, so the flag stays down although the contact has an
  // extra layer.
  EXPECT_FALSE(settings.tunnelContact);
}

// Both groups name a model, and they disagree on purpose: 'ideal' under the contact's own name and
// 'MS' under the alias. Reading the wrong group would give kIdeal and leave the barrier type at
// -7. The alias therefore replaces the prefix for the keys that follow, not just for the model.
TEST(ReadContactTransportModelTest, ReadsTheGroupThatTheAliasNames) {
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(ParseLines(settings, {"ContactFeature(1).simplename = 'FrontContact';",
                                                "ContactFeature(1).CurrentTransportModel = 'ideal';",
                                                "FrontContact.CurrentTransportModel = 'MS';",
                                                "FrontContact.BarrierHeightType = 'from workfunction';"}));
  SurfaceSettings surface = SentinelSurface();
  const ErrorClass status = settings.ReadContactTransportModel(kContact, surface);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(surface.currentTransportModel, SurfaceSettings::kBarrier);
  EXPECT_EQ(surface.barrierHeightType, SurfaceSettings::kBarrierFromWorkFunction);
}

TEST(ReadTunnelLayerTest, ValuesDefaultsAndMessages) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::string error;
    std::string warnings;
    // Filled by position: thickness in cm, relative permittivity, electron barrier, hole barrier,
    // electron mass, hole mass. Six doubles in a row convert silently, so reordering the struct's
    // members would shift these values without a compile error.
    TunnelLayerSettings expected;
  };
  const std::string permittivity = "C.Tunnel.RelPermittivity = 3.9;";
  // A value outside its recommended range is reported but still stored: 12 nm exceeds the limit of
  // 10 and arrives as 1.2e-6 cm. Absent barriers become 0 and absent masses 1. A missing
  // permittivity and a negative barrier are errors instead.
  const Case cases[] = {
      {"1.5 nm without barriers and masses",
       {permittivity, "C.Tunnel.Thickness = 1.5;"},
       "",
       "",
       {1.5e-7, 3.9, 0.0, 0.0, 1.0, 1.0}},
      {"every key given",
       {permittivity, "C.Tunnel.Thickness = 2;", "C.Tunnel.ElectronBarrier = 3.1;",
        "C.Tunnel.HoleBarrier = 4.5;", "C.Tunnel.ElectronEffectiveMass = 0.4;",
        "C.Tunnel.HoleEffectiveMass = 0.32;"},
       "",
       "",
       {2e-7, 3.9, 3.1, 4.5, 0.4, 0.32}},
      {"a thick insulator warns and is kept",
       {permittivity, "C.Tunnel.Thickness = 12;"},
       "",
       "C.Tunnel.Thickness outside recommended value range (0.000000e+00 to 1.000000e+01)",
       {1.2e-6, 3.9, 0.0, 0.0, 1.0, 1.0}},
      {"a light effective mass warns and is kept",
       {permittivity, "C.Tunnel.Thickness = 1;", "C.Tunnel.HoleEffectiveMass = 0.05;"},
       "",
       "C.Tunnel.HoleEffectiveMass outside recommended value range (1.000000e-01 to 1.000000e+01)",
       {1e-7, 3.9, 0.0, 0.0, 1.0, 0.05}},
      {"the permittivity is required",
       {"C.Tunnel.Thickness = 1;"},
       "setting for required parameter 'C.Tunnel.RelPermittivity' not found",
       "",
       {}},
      {"a negative barrier",
       {permittivity, "C.Tunnel.Thickness = 1;", "C.Tunnel.ElectronBarrier = -1;"},
       "C.Tunnel.ElectronBarrier must be greater than zero",
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    ASSERT_NO_FATAL_FAILURE(ParseLines(settings, c.lines));
    TunnelLayerSettings tunnel;
    const ErrorClass status = settings.ReadTunnelLayer(tunnel, "C.Tunnel");
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warnings);
    // Rows with an error have an empty expected struct, which says nothing about what a failed
    // read leaves behind, so the values are not compared.
    if (status.hasErrors) continue;
    EXPECT_DOUBLE_EQ(tunnel.thickness, c.expected.thickness);
    EXPECT_EQ(tunnel.relPermittivity, c.expected.relPermittivity);
    EXPECT_EQ(tunnel.electronBarrier, c.expected.electronBarrier);
    EXPECT_EQ(tunnel.holeBarrier, c.expected.holeBarrier);
    EXPECT_EQ(tunnel.electronEffectiveMass, c.expected.electronEffectiveMass);
    EXPECT_EQ(tunnel.holeEffectiveMass, c.expected.holeEffectiveMass);
  }
}

// The keys of one transport layer under "TL", with the values given.
std::vector<std::string> TransportLayerLines(double permittivity, double thicknessUm, double doping,
                                             double densityOfStates) {
  // Seventeen significant digits are enough to bring any double back unchanged, so 0.1 is written
  // as 0.10000000000000001 and parsed to the same value. With the default six digits the tight
  // tolerances of the tests could fail on the text alone.
  const auto line = [](const char* key, double value) {
    // The longest line needs 46 characters: "TL." and a 15-letter key, " = ", up to 24 for the
    // number, and the semicolon. A much longer key would be cut off by snprintf, not overflow the
    // buffer.
    char text[96];
    std::snprintf(text, sizeof text, "TL.%s = %.17g;", key, value);
    return std::string(text);
  };
  // Affinity and band gap are fixed because no caller varies them. Mobility is left out, so a test
  // that needs a finite one parses it as an extra line.
  return {line("RelPermittivity", permittivity), line("Thickness", thicknessUm),
          line("DopingDensity", doping),         line("DensityOfStates", densityOfStates),
          "TL.ElectronAffinity = 4.0;",          "TL.BandGap = 3.0;"};
}

TEST(ReadTransportLayerTest, FermiLevelSolvesTheDopingOverTheDensityOfStates) {
  // eta solves N / Nc = F_1/2(eta). Reference values of eta from an independent quadrature of the
  // Fermi-Dirac integral to 30 digits. The search stops at a residual of 1e-7 in ln F and a
  // relative step of 1e-5, so eta is good to about 1e-6.
  struct Case {
    const char* why;
    double doping;
    double densityOfStates;
    double eta;
  };
  // The second row is the hard one for the search: the start is ln(10) = 2.30, while the solution
  // lies at 5.46, so the Boltzmann guess alone would be far off.
  const Case cases[] = {
      // The start ln(N / Nc) is 0 here, where a relative first step would never move.
      {"doping equal to the density of states", 1e19, 1e19, 0.3487473611},
      {"degenerate doping ten times the density of states", 1e20, 1e19, 5.4562519145},
      {"non-degenerate doping", 1e16, 1e19, -6.9074017305},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    // The thickness of 0.1 um is chosen to keep the Debye warning away. At the lowest doping,
    // 1e16, the Debye length is about 3.7e-6 cm against half a thickness of 5e-6 cm; a thinner
    // layer would break the check for empty warnings.
    ASSERT_NO_FATAL_FAILURE(
        ParseLines(settings, TransportLayerLines(10.0, 0.1, c.doping, c.densityOfStates)));
    TransportLayerSettings layer;
    const ErrorClass status = settings.ReadTransportLayer(layer, "TL");
    EXPECT_FALSE(status.hasErrors) << FirstError(status);
    // A search that ends at a bound or at its iteration limit would say so here.
    EXPECT_EQ(AllWarnings(status), "");
    // The layer stores the Fermi level in units of Vt and with the opposite sign, as -eta. Hence
    // the minus here and in the other tests that use it.
    EXPECT_NEAR(-layer.fermiLevel, c.eta, 2e-6);
    // Puts the result back into N = Nc F_1/2(eta). This checks the search against the program's
    // own integral, whereas the reference value above would also expose an error in that integral.
    EXPECT_NEAR(layer.dopingDensity / (layer.densityOfStates * FermiDiracHalf(-layer.fermiLevel)), 1.0, 1e-6);
  }
}

TEST(ReadTransportLayerTest, NonDegenerateFermiLevelIsTheBoltzmannValue) {
  // Far below the band the Fermi level is E_F - E_c = Vt ln(N / Nc); the Joyce-Dixon series
  // eta = ln u + u / sqrt(8) - 4.95e-3 u^2 ... gives the first correction, so with u = 1e-3 the
  // Boltzmann value is off by 3.5e-4 and the corrected one by 5e-9.
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(ParseLines(settings, TransportLayerLines(10.0, 0.1, 1e16, 1e19)));
  TransportLayerSettings layer;
  ASSERT_FALSE(settings.ReadTransportLayer(layer, "TL").hasErrors);
  const double vt = kBoltzmannConstant * 300.0 / kElementaryCharge;
  const double u = 1e-3;
  EXPECT_NEAR(vt * -layer.fermiLevel, vt * std::log(u), vt * 4e-4);
  // The series itself is good to 5e-9, so the tolerance of 2e-6 is there for the stopping limits
  // of the search. It is still far below the correction of 3.5e-4, so a plain Boltzmann result
  // would fail.
  EXPECT_NEAR(-layer.fermiLevel, std::log(u) + u / std::sqrt(8.0), 2e-6);
}

TEST(ReadTransportLayerTest, DebyeLengthAndVerticalResistance) {
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(ParseLines(settings, TransportLayerLines(11.7, 0.1, 1e16, 1e19)));
  // A second parse adds to the keys already held, so the layer is complete only after both calls.
  ASSERT_NO_FATAL_FAILURE(ParseLines(settings, {"TL.Mobility = 10;"}));
  TransportLayerSettings layer;
  const ErrorClass status = settings.ReadTransportLayer(layer, "TL");
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // L_D = sqrt(eps_r eps0 Vt / (q N)): for silicon's permittivity, 1e16 cm-3 and 300 K the
  // textbook 40.9 nm (4.0884576e-6 cm from the constants in use).
  const double vt = kBoltzmannConstant * 300.0 / kElementaryCharge;
  const double debyeLength = std::sqrt(11.7 * kVacuumPermittivity * vt / (kElementaryCharge * 1e16));
  // debyeFactor leaves out the temperature: it is sqrt(eps / (q N)), and the user multiplies by
  // sqrt(Vt). Storing the full length there would count Vt twice.
  EXPECT_NEAR(layer.debyeFactor * std::sqrt(vt), debyeLength, 1e-12 * debyeLength);
  // The line above shares its constants with the reader and can't notice a wrong one; this fixed
  // number can.
  EXPECT_NEAR(layer.debyeFactor * std::sqrt(vt), 4.0884576e-6, 1e-12);
  // R = t / (q N mu) = 1e-5 cm / (1.602176e-19 C * 1e16 cm-3 * 10 cm2/Vs) = 6.2415115e-4 Ohm cm2.
  EXPECT_NEAR(layer.verticalResistance, 6.2415115e-4, 1e-11);
  // Transport layers are given in um, so 0.1 becomes 1e-5 cm. The tunnel insulator's key is in nm,
  // and mixing up the two factors is an error of a thousand.
  EXPECT_DOUBLE_EQ(layer.thickness, 1e-5);
  EXPECT_EQ(layer.mobility, 10.0);
}

TEST(ReadTransportLayerTest, WithoutMobilityTheLayerHasNoResistance) {
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(ParseLines(settings, TransportLayerLines(10.0, 0.1, 1e18, 1e19)));
  TransportLayerSettings layer;
  ASSERT_FALSE(settings.ReadTransportLayer(layer, "TL").hasErrors);
  // The default is a huge mobility, not zero, because the mobility stands in the denominator of t
  // / (q N mu).
  EXPECT_EQ(layer.mobility, 1e10);
  // 1e-5 cm / (q 1e18 cm-3 1e10 cm2/Vs) = 6.2e-15 Ohm cm2.
  EXPECT_LT(layer.verticalResistance, 1e-13);
  // Together with the upper bound this shows that the resistance is tiny but still computed from
  // the formula, not set to zero.
  EXPECT_GT(layer.verticalResistance, 0.0);
}

TEST(ReadTransportLayerTest, MessagesOfItsInputs) {
  const char* const debyeWarning =
      "Debye length of transport layer of TL is greater then half of the layer's thickness, which might lead "
      "to "
      "model inaccuracies";
  // Errors and range warnings can come together: a density of states of 0 gives both, while a
  // doping of 0 gives the error alone because its range begins at 0. In the row with a doping of
  // 2e21 the density of states is 1e22, the upper end of its own range, so that only the doping
  // warns.
  const MessageCase cases[] = {
      // sqrt(0.025) * sqrt(10 eps0 / (q 1e16)) = 3.7e-6 cm against half of 1e-6 cm.
      {"a layer thinner than twice its Debye length", TransportLayerLines(10.0, 0.01, 1e16, 1e19), "",
       debyeWarning},
      {"a layer much thicker than its Debye length", TransportLayerLines(10.0, 1.0, 1e16, 1e19), "", ""},
      {"no doping: the Fermi level and the Debye length have no value",
       TransportLayerLines(10.0, 0.1, 0.0, 1e19), "TL.DopingDensity must be greater than zero", ""},
      {"a negative doping", TransportLayerLines(10.0, 0.1, -1e16, 1e19),
       "TL.DopingDensity must be greater than zero", ""},
      {"no density of states", TransportLayerLines(10.0, 0.1, 1e16, 0.0),
       "TL.DensityOfStates must be greater than zero",
       "TL.DensityOfStates outside recommended value range (1.000000e+18 to 1.000000e+22)"},
      {"a doping above its range warns", TransportLayerLines(10.0, 0.1, 2e21, 1e22), "",
       "TL.DopingDensity outside recommended value range (0.000000e+00 to 1.000000e+21)"},
      {"a thick layer warns", TransportLayerLines(10.0, 3.0, 1e18, 1e19), "",
       "TL.Thickness outside recommended value range (0.000000e+00 to 2.000000e+00)"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    ASSERT_NO_FATAL_FAILURE(ParseLines(settings, c.lines));
    TransportLayerSettings layer;
    const ErrorClass status = settings.ReadTransportLayer(layer, "TL");
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warnings);
  }

  // TransportLayerLines always includes the band gap, so the case without it spells out its lines.
  SettingsClass settings;
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(settings, {"TL.RelPermittivity = 10;", "TL.Thickness = 0.1;", "TL.DopingDensity = 1e16;",
                            "TL.DensityOfStates = 1e19;", "TL.ElectronAffinity = 4;"}));
  TransportLayerSettings layer;
  EXPECT_EQ(FirstError(settings.ReadTransportLayer(layer, "TL")),
            "setting for required parameter 'TL.BandGap' not found");
}

TEST(ReadTransportLayerTest, ResidualIsTheLogarithmOfTheDensityRatio) {
  // F_1/2(0) = (1 - 2^-1/2) zeta(3/2) = 0.7651470247.
  double ratio = 2.0;
  ErrorClass status;
  // The ratio multiplies the integral, so it is Nc / N and the residual vanishes where F_1/2 = N /
  // Nc. Here ln(2 * 0.76515) = 0.4255. At an argument of 0 the sign convention of the Fermi level
  // plays no part.
  EXPECT_NEAR(TransportLayerFermiResidual(0.0, &ratio, status), std::log(2.0 * 0.7651470247), 1e-7);
  EXPECT_FALSE(status.hasErrors);
  EXPECT_FALSE(status.hasWarnings);
}

}  // namespace
