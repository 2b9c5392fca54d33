/*
 * Checks how ReadElectricalModelSettings turns parsed lines and a few members set beforehand
 * (dimensions, device type, syntax, the two switches) into the metal model, the bulk transport,
 * the pad contact, the external circuit and the InitPrevious switch. Each case starts from a fresh
 * SettingsClass, fills in those members, parses its lines and only then calls the reader. Output
 * members are often preset to a value that differs from the expected result, which separates a
 * stored value from an untouched one. Keys that must be ignored are given invalid text, so reading
 * them would show up as an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

constexpr int kDevice = SolverSettings::kSemiconductorDevice;

// The first five values after the reason are input, the rest is the state expected after the call.
// On an error the members read before it keep their new values, while the later ones stay at -1.
struct ModelCase {
  const char* why;
  bool electrical;
  int dimensions;
  int deviceType;
  // Matters for one row: '1D detailed homojunction cell' gives the full transport, 2, without
  // reading the transport key.
  std::string syntax;
  std::vector<std::string> lines;
  // 0 is the constant-potential model, also set in 1-D and when the electrical model is off; 2 is
  // finite differences.
  int metalModel;  // -1: untouched
  // 0 is ohmic, 1 is what a semiconductor device gets without the key, and 2 is the full
  // semiconductor solution.
  int transport;
  // 0 is the default of a semiconductor device, 1 means contacting and 2 isolated. It stays at -1
  // unless the metal model is finite differences.
  int padContact;
  std::string error;
};

// The rows fix the order metal model, transport, pad contact. For 'fullsemicon' in 2-D the
// expected 2, -1, -1 shows that the metal model was stored before the transport was refused and
// that the pad contact was never reached.
TEST(ReadElectricalModelSettings, MetalModelTransportAndPadContact) {
  const int kSkin = SolverSettings::kSemiconductorSkin;
  const int kOhmic = SolverSettings::kOhmicDevice;
  const char* const kFD = "Solver.Electrical.MetalModelType = 'finite-differences';";
  const ModelCase cases[] = {
      {"one dimension reads no metal model, even an invalid one",
       true,
       1,
       kDevice,
       "generic",
       {"Solver.Electrical.MetalModelType = 'bogus';", "Solver.Electrical.NPMetalPadContact = 'bogus';"},
       0,
       1,
       -1,
       ""},
      {"finite differences with the default pad contact", true, 2, kDevice, "generic", {kFD}, 2, 1, 0, ""},
      {"constant potential reads no pad contact",
       true,
       3,
       kDevice,
       "generic",
       {"Solver.Electrical.MetalModelType = 'constant-potential';",
        "Solver.Electrical.NPMetalPadContact = 'bogus';"},
       0,
       1,
       -1,
       ""},
      {"metal model texts are case-sensitive",
       true,
       2,
       kDevice,
       "generic",
       {"Solver.Electrical.MetalModelType = 'Finite-differences';"},
       -1,
       -1,
       -1,
       "Metal model type 'Finite-differences' not supported"},
      {"the metal model is required in 2-D",
       true,
       2,
       kDevice,
       "generic",
       {},
       -1,
       -1,
       -1,
       "setting for required parameter 'Solver.Electrical.MetalModelType' not found"},
      {"without the electrical model only the metal model is set",
       false,
       2,
       kDevice,
       "generic",
       {"Bulk.Electrical.CarrierTransport = 'bogus';"},
       0,
       -1,
       -1,
       ""},
      {"an ohmic device is an ohmic bulk whose pads contact by default",
       true,
       2,
       kOhmic,
       "generic",
       {kFD},
       2,
       0,
       1,
       ""},
      {"an ohmic device in 3-D with the constant-potential metal",
       true,
       3,
       kOhmic,
       "generic",
       {"Solver.Electrical.MetalModelType = 'constant-potential';"},
       0,
       0,
       -1,
       ""},
      {"an ohmic device has no solver along one dimension",
       true,
       1,
       kOhmic,
       "generic",
       {},
       0,
       -1,
       -1,
       "Domain.DeviceType 'ohmic device' is not supported with Domain.Dimensions = 1; an ohmic device needs "
       "Domain.Dimensions = 2 or 3"},
      {"a skin is solved in full",
       true,
       1,
       kSkin,
       "generic",
       {"Bulk.Electrical.CarrierTransport = 'bogus';"},
       0,
       2,
       -1,
       ""},
      {"so is the detailed 1-D cell",
       true,
       1,
       kDevice,
       "1D detailed homojunction cell",
       {"Bulk.Electrical.CarrierTransport = 'bogus';"},
       0,
       2,
       -1,
       ""},
      {"fullsemicon in 1-D",
       true,
       1,
       kDevice,
       "generic",
       {"Bulk.Electrical.CarrierTransport = 'fullsemicon';"},
       0,
       2,
       -1,
       ""},
      {"fullsemicon in 2-D",
       true,
       2,
       kDevice,
       "generic",
       {kFD, "Bulk.Electrical.CarrierTransport = 'fullsemicon';"},
       2,
       -1,
       -1,
       "fullsemicon bulk carrier transport is only supported in 1D"},
      {"an ohmic bulk needs the ohmic device type",
       true,
       1,
       kDevice,
       "generic",
       {"Bulk.Electrical.CarrierTransport = 'ohmic';"},
       0,
       -1,
       -1,
       "enable ohmic bulk carrier transport by setting an 'ohmic device' Domain.DeviceType"},
      {"transport texts are case-sensitive",
       true,
       1,
       kDevice,
       "generic",
       {"Bulk.Electrical.CarrierTransport = 'Quasineutral';"},
       0,
       -1,
       -1,
       "invalid setting 'Quasineutral' for Bulk.Electrical.CarrierTransport"},
      {"isolated pads",
       true,
       2,
       kDevice,
       "generic",
       {kFD, "Solver.Electrical.NPMetalPadContact = 'isolated';"},
       2,
       1,
       2,
       ""},
      {"contacting pads",
       true,
       2,
       kDevice,
       "generic",
       {kFD, "Solver.Electrical.NPMetalPadContact = 'contact';"},
       2,
       1,
       1,
       ""},
      {"an unknown pad contact",
       true,
       2,
       kDevice,
       "generic",
       {kFD, "Solver.Electrical.NPMetalPadContact = 'Isolated';"},
       2,
       1,
       -1,
       "invalid setting 'Isolated' for Solver.Electrical.NPMetalPadContact"},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.electricalEnabled = c.electrical;
    s.dimensions = c.dimensions;
    s.deviceType = c.deviceType;
    s.syntax = c.syntax;
    // The reader itself stores 0 in these three members, so the preset has to be a value outside
    // its results.
    s.metalModelType = -1;
    s.bulkCarrierTransport = -1;
    s.npMetalPadContact = -1;
    ParseLines(s, c.lines);
    EXPECT_EQ(FirstError(s.ReadElectricalModelSettings()), c.error);
    EXPECT_EQ(s.metalModelType, c.metalModel);
    EXPECT_EQ(s.bulkCarrierTransport, c.transport);
    EXPECT_EQ(s.npMetalPadContact, c.padContact);
  }
}

// Here only the messages are compared; the stored circuit values have their own test below.
struct CircuitCase {
  const char* why;
  bool electrical;
  int dimensions;
  std::vector<std::string> lines;  // override the valid circuit below
  std::string error;
  std::string warning;
};

// Leaving a recommended range only warns, as with Rseries = -1, while a negative DiodeJ0 is an
// error. The warning about counting the series resistance twice needs both a non-zero Rseries and
// the finite-differences metal, so it is absent in 1-D and when the electrical model is off.
TEST(ReadElectricalModelSettings, ExternalCircuitRanges) {
  const CircuitCase cases[] = {
      {"valid values", true, 1, {}, "", ""},
      {"read without the electrical model too", false, 2, {}, "", ""},
      {"no lumped Rs: no warning with the metal grid", true, 2, {"ExternalCircuit.Rseries = 0;"}, "", ""},
      {"a lumped Rs and the metal grid",
       true,
       2,
       {},
       "",
       "both a non-zero lumped Rs AND a finite-differences solution of the metal grid is set"},
      {"a tiny negative Rs lies in the range", true, 1, {"ExternalCircuit.Rseries = -1e-10;"}, "", ""},
      {"a negative Rs only warns",
       true,
       1,
       {"ExternalCircuit.Rseries = -1;"},
       "",
       "ExternalCircuit.Rseries outside recommended value range (-1.000000e-10 to 1.000000e+02)"},
      {"zero shunt conductance and zero J0",
       true,
       1,
       {"ExternalCircuit.Rshunt = 0;", "ExternalCircuit.DiodeJ0 = 0;"},
       "",
       ""},
      {"a negative J0",
       true,
       1,
       {"ExternalCircuit.DiodeJ0 = -1e-12;"},
       "ExternalCircuit.DiodeJ0 must be greater than zero",
       ""},
      {"a large ideality warns",
       true,
       1,
       {"ExternalCircuit.DiodeIdeality = 5;"},
       "",
       "ExternalCircuit.DiodeIdeality outside recommended value range (5.000000e-01 to 4.000000e+00)"},
  };
  for (const CircuitCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.electricalEnabled = c.electrical;
    s.dimensions = c.dimensions;
    s.externalCircuit = true;
    // A complete circuit, because its keys are required once externalCircuit is set. The metal
    // model line serves the 2-D rows and is ignored in 1-D.
    std::vector<std::string> lines = {"Solver.Electrical.MetalModelType = 'finite-differences';",
                                      "ExternalCircuit.Rseries = 0.5;", "ExternalCircuit.Rshunt = 1e4;",
                                      "ExternalCircuit.DiodeJ0 = 1e-12;",
                                      "ExternalCircuit.DiodeIdeality = 1;"};
    // The row's lines must come last: the later line of a repeated key wins. With Rseries = 0.5
    // followed by Rseries = 0 the reader sees 0, and the metal grid warning disappears.
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    ParseLines(s, lines);
    const ErrorClass status = s.ReadElectricalModelSettings();
    EXPECT_EQ(FirstError(status), c.error);
    // The parser's duplicate-key warnings stay with the parser; the reader's are its own.
    EXPECT_EQ(AllWarnings(status), c.warning);
  }
}

// Unlike the lengths of the domain, circuit values are stored without unit conversion: Rshunt =
// 1e4 stays 1e4.
TEST(ReadElectricalModelSettings, ExternalCircuitIsStoredAsEntered) {
  SettingsClass s;
  s.electricalEnabled = true;
  s.dimensions = 1;
  s.externalCircuit = true;
  ParseLines(s, {"ExternalCircuit.Rseries = 0.5;", "ExternalCircuit.Rshunt = 1e4;",
                 "ExternalCircuit.DiodeJ0 = 1e-12;", "ExternalCircuit.DiodeIdeality = 1.2;"});
  ASSERT_FALSE(s.ReadElectricalModelSettings().hasErrors);
  EXPECT_DOUBLE_EQ(s.Rseries, 0.5);
  EXPECT_DOUBLE_EQ(s.Rshunt, 1e4);
  EXPECT_DOUBLE_EQ(s.DiodeJ0, 1e-12);
  EXPECT_DOUBLE_EQ(s.DiodeIdeality, 1.2);

  // Without the circuit its keys are not read and the defaults stay.
  SettingsClass off;
  off.dimensions = 1;
  ParseLines(off, {"ExternalCircuit.Rseries = 'bogus';"});
  ASSERT_FALSE(off.ReadElectricalModelSettings().hasErrors);
  // The defaults describe a circuit without effect on the cell: no series resistance, a huge
  // Rshunt and no diode current.
  EXPECT_DOUBLE_EQ(off.Rseries, 0.0);
  EXPECT_DOUBLE_EQ(off.Rshunt, 1e30);
  EXPECT_DOUBLE_EQ(off.DiodeJ0, 0.0);
  EXPECT_DOUBLE_EQ(off.DiodeIdeality, 2.0);

  // Three keys are missing here, and the error names Rshunt: it is the first one looked up after
  // Rseries, and the reader stops there.
  SettingsClass missing;
  missing.dimensions = 1;
  missing.externalCircuit = true;
  ParseLines(missing, {"ExternalCircuit.Rseries = 0;"});
  EXPECT_EQ(FirstError(missing.ReadElectricalModelSettings()),
            "setting for required parameter 'ExternalCircuit.Rshunt' not found");
}

// The key is optional and works without the electrical model being switched on by the test. A
// value other than 0 or 1 is refused and leaves the member as it was.
TEST(ReadElectricalModelSettings, InitPrevious) {
  struct {
    const char* why;
    std::vector<std::string> lines;
    bool initPrevious;
    std::string error;
  } const cases[] = {
      {"on without the key", {}, true, ""},
      {"switched off", {"Solver.Electrical.InitPrevious = 0;"}, false, ""},
      {"a switch only",
       {"Solver.Electrical.InitPrevious = 2;"},
       false,
       "parameter Solver.Electrical.InitPrevious must be 1 or 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.dimensions = 1;
    // The opposite of the default, so the row without the key passes only if the reader itself
    // stores true.
    s.initPrevious = false;
    ParseLines(s, c.lines);
    EXPECT_EQ(FirstError(s.ReadElectricalModelSettings()), c.error);
    EXPECT_EQ(s.initPrevious, c.initPrevious);
  }
}

}  // namespace
