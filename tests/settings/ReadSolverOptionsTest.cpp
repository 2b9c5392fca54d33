/*
 * Checks how lines of `Solver.*` key text become members of a settings object: general switches,
 * ion model and pre-bias, photon recycling, luminescence and transient runs. A test passes its
 * lines and a device type to ReadSolver, then compares the reported errors or warnings and the
 * stored members. Transient tests go through ReadTransient, which puts the runnable set from
 * TransientLines in front of their own lines. Choices such as the ion model and the start type are
 * compared as plain integers, so renumbering a code breaks these tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"
#include "settings/SolverSettingsFixture.h"

namespace {

using namespace solver_test;

TEST(ReadSolverSettings, SwitchesAndDefaults) {
  SettingsClass s;
  // The first four members start opposite to what is expected, so the defaults seen afterwards
  // must come from ReadSolver and not from the constructor. The tolerance starts at 5 for the
  // reverse reason: with no ion model chosen it must still be 5 at the end.
  s.timeout = 7;
  s.luminescence = true;
  s.electricalEnabled = false;
  s.robustMode = false;
  s.ionConcentrationTolerance = 5;
  const ErrorClass status = ReadSolver(s, kDevice, {"Solver.SolutionType = 'light JV-curve';"});
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_FALSE(status.hasWarnings);
  EXPECT_DOUBLE_EQ(s.timeout, 0.0);  // no limit without the key
  EXPECT_FALSE(s.luminescence);
  EXPECT_TRUE(s.electricalEnabled);
  EXPECT_TRUE(s.robustMode);
  // The default guess depends on the device type: 0.64 here, 1.0 for the ohmic device below.
  EXPECT_DOUBLE_EQ(s.vocGuess, 0.64);
  EXPECT_FALSE(s.externalCircuit);
  EXPECT_EQ(s.ionModelType, 0);
  EXPECT_DOUBLE_EQ(s.ionConcentrationTolerance, 5);  // not read without ions
  EXPECT_FALSE(s.photonRecycling);
  EXPECT_EQ(s.photonRecyclingIterations, 2);  // untouched without photon recycling

  SettingsClass ohmic;
  ASSERT_FALSE(ReadSolver(ohmic, kOhmic, {"Solver.SolutionType = 'Resistance';"}).hasErrors);
  EXPECT_DOUBLE_EQ(ohmic.vocGuess, 1.0);
}

// One row of the GeneralSettings table. `lines` follow a fixed light JV-curve line, `why` labels a
// failure, and an empty `error` or `warning` demands that none is reported.
struct SettingCase {
  const char* why;
  Lines lines;
  std::string error;
  std::string warning;
};

// Limits come in two strengths: a timeout of -1 is an error, while 150 is merely above the
// recommended 100 and only warns. Texts are matched exactly, so 'Fast' and 'Full' are refused
// although 'fast' and 'full' are valid choices.
TEST(ReadSolverSettings, GeneralSettings) {
  const SettingCase cases[] = {
      {"a timeout of 0 means no limit", {"Solver.Timeout = 0;"}, "", ""},
      {"a negative timeout", {"Solver.Timeout = -1;"}, "Solver.Timeout must be greater than zero", ""},
      {"a long timeout warns",
       {"Solver.Timeout = 150;"},
       "",
       "Solver.Timeout outside recommended value range (0.000000e+00 to 1.000000e+02)"},
      {"the external circuit switch is required for a device",
       {"Solver.ExternalCircuit.Enable = 2;"},
       "parameter Solver.ExternalCircuit.Enable must be 1 or 0",
       ""},
      {"fast mode", {"Solver.Electrical.PerformanceMode = 'fast';"}, "", ""},
      {"performance mode is case-sensitive",
       {"Solver.Electrical.PerformanceMode = 'Fast';"},
       "invalid setting 'Fast' for Solver.Electrical.PerformanceMode",
       ""},
      {"a Voc guess above 2 V warns",
       {"Solver.Electrical.VocGuess = 2.5;"},
       "",
       "Solver.Electrical.VocGuess outside recommended value range (0.000000e+00 to 2.000000e+00)"},
      {"the moved key",
       {"Solver.MinorityThermionicEmission = 1;"},
       "setting 'Solver.MinorityThermionicEmission' has moved to the contact feature settings group",
       ""},
      {"ion model only for transients",
       {"Solver.IonModelType = 'fixed start plus full';"},
       "the 'fixed start plus full' IonModelType is only applicable to transient simulations",
       ""},
      {"ion model is case-sensitive",
       {"Solver.IonModelType = 'Full';"},
       "invalid setting 'Full' for Solver.IonModelType",
       ""},
      {"detailed skin output must be a switch",
       {"Solver.Electrical.DetailedSkinOutput = 3;"},
       "parameter Solver.Electrical.DetailedSkinOutput must be 1 or 0",
       ""},
      {"photon recycling needs luminescence",
       {"Solver.PhotonRecycling.Enable = 1;", "Solver.Luminescence.Enable = 0;"},
       "Luminescence modeling can not be disabled when enabling photon-recycling",
       ""},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // SolutionType is required, and a light JV-curve needs no further keys, so the outcome depends
    // on the lines of the case alone.
    Lines lines = {"Solver.SolutionType = 'light JV-curve';"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    const ErrorClass status = ReadSolver(s, kDevice, lines);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
  }
}

// Timeout, external circuit, performance mode, Voc guess, ion model and tolerance get values other
// than their defaults, so a key that is accepted but not stored shows up.
TEST(ReadSolverSettings, StoredGeneralValues) {
  SettingsClass s;
  const ErrorClass status = ReadSolver(
      s, kDevice,
      {"Solver.SolutionType = 'light JV-curve';", "Solver.Timeout = 30;",
       "Solver.ExternalCircuit.Enable = 1;", "Solver.Electrical.PerformanceMode = 'fast';",
       "Solver.Electrical.VocGuess = 0.7;", "Solver.Electrical.DetailedSkinOutput = 1;",
       "Solver.IonModelType = 'full';", "Solver.Electrical.SteadyStateIonConcentrationTolerance = 0.001;"});
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_DOUBLE_EQ(s.timeout, 30.0);
  EXPECT_TRUE(s.externalCircuit);
  EXPECT_FALSE(s.robustMode);
  EXPECT_DOUBLE_EQ(s.vocGuess, 0.7);
  EXPECT_TRUE(s.detailedSkinOutput);
  EXPECT_EQ(s.ionModelType, 3);
  EXPECT_DOUBLE_EQ(s.ionConcentrationTolerance, 0.001);

  // With an ion model chosen, a missing tolerance key gives the default 1e-4, whereas a run
  // without ions leaves the member alone.
  SettingsClass fixed;
  ASSERT_FALSE(ReadSolver(fixed, kDevice,
                          {"Solver.SolutionType = 'light JV-curve';", "Solver.IonModelType = 'fixed';"})
                   .hasErrors);
  EXPECT_EQ(fixed.ionModelType, 1);
  EXPECT_DOUBLE_EQ(fixed.ionConcentrationTolerance, 1e-4);
}

// One ion pre-bias case. The numbers are compared after a refusal as well, where they show how far
// the read got; `illumination` counts only when `error` is empty.
struct PreBiasCase {
  const char* why;
  Lines lines;
  int type;
  double vterm;
  double vintern;
  double jterm;
  double scale;
  bool illumination;
  std::string error;
};

// OC, Jsc and MPP expect the light on without a switch, although the solution type is a dark
// curve. Currents change unit: Jterm = -20 mA/cm2 is stored as -20 / 1000 = -0.02 A/cm2. The type
// is stored before its value is read, so a refused Vintern of -0.3 leaves type 0 with the voltage
// still at its start value.
TEST(ReadSolverSettings, IonPreBias) {
  const PreBiasCase cases[] = {
      {"Vterm with its illumination",
       {"Solver.IonPreBias.Type = 'Vterm';", "Solver.IonPreBias.Vterm = 1.1;",
        "Solver.Illumination.Enable = 0;"},
       1,
       1.1,
       9,
       9,
       -1,
       false,
       ""},
      {"Vintern",
       {"Solver.IonPreBias.Type = 'Vintern';", "Solver.IonPreBias.Vintern = 0.3;",
        "Solver.Illumination.Enable = 1;"},
       0,
       9,
       0.3,
       9,
       -1,
       true,
       ""},
      {"Jterm in mA/cm2 is stored in A/cm2",
       {"Solver.IonPreBias.Type = 'Jterm';", "Solver.IonPreBias.Jterm = -20;",
        "Solver.Illumination.Enable = 1;"},
       2,
       9,
       9,
       -0.02,
       -1,
       true,
       ""},
      {"a negative Vintern is below the lower bound 0",
       {"Solver.IonPreBias.Type = 'Vintern';", "Solver.IonPreBias.Vintern = -0.3;"},
       0,
       9,
       9,
       9,
       -1,
       false,
       "Solver.IonPreBias.Vintern must be greater than zero"},
      {"open circuit turns the light on",
       {"Solver.IonPreBias.Type = 'OC';", "Solver.IonPreBias.ScaleGeneration = 2;"},
       5,
       9,
       9,
       9,
       2,
       true,
       ""},
      {"short circuit", {"Solver.IonPreBias.Type = 'Jsc';"}, 6, 9, 9, 9, -1, true, ""},
      {"maximum power", {"Solver.IonPreBias.Type = 'MPP';"}, 4, 9, 9, 9, -1, true, ""},
      {"intrinsic keeps the dark JV's illumination at 0 V",
       {"Solver.IonPreBias.Type = 'intrinsic';"},
       8,
       9,
       0,
       9,
       -1,
       false,
       ""},
      {"unknown type",
       {"Solver.IonPreBias.Type = 'Voc';"},
       -1,
       9,
       9,
       9,
       -1,
       false,
       "ion pre-bias type 'Voc' not supported"},
  };
  for (const PreBiasCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // No case stores -1 or 9, so these values mark a member that was left untouched: a Vterm case
    // must end with Vintern and Jterm still at 9.
    s.ionPreBiasType = -1;
    s.ionPreBiasVterm = s.ionPreBiasVintern = s.ionPreBiasJterm = 9;
    // The dark JV-curve turns the light off, so an expected `true` must come from the pre-bias
    // type or from the case's own switch.
    Lines lines = {"Solver.SolutionType = 'dark JV-curve';", "Solver.IonModelType = 'pre-bias';"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    const ErrorClass status = ReadSolver(s, kDevice, lines);
    EXPECT_EQ(FirstError(status), c.error);
    // Holds for refused cases too, because the ion model is stored before the pre-bias keys are
    // read.
    EXPECT_EQ(s.ionModelType, 2);
    EXPECT_EQ(s.ionPreBiasType, c.type);
    EXPECT_DOUBLE_EQ(s.ionPreBiasVterm, c.vterm);
    EXPECT_DOUBLE_EQ(s.ionPreBiasVintern, c.vintern);
    EXPECT_DOUBLE_EQ(s.ionPreBiasJterm, c.jterm);
    EXPECT_DOUBLE_EQ(s.ionPreBiasScaleGeneration, c.scale);
    if (c.error.empty()) {
      EXPECT_EQ(s.illumination, c.illumination);
    }
  }
}

// The two features interact: photon recycling switches luminescence on and raises the iteration
// count from 2 to 3, unless Iterations is given. Meshing only ignores the luminescence switch,
// while the skin solver refuses it, with the flag already set when the error is reported.
TEST(ReadSolverSettings, PhotonRecyclingAndLuminescence) {
  struct {
    const char* why;
    int deviceType;
    Lines lines;
    bool luminescence;
    int iterations;
    std::string error;
  } const cases[] = {
      {"photon recycling turns luminescence on with 3 iterations",
       kDevice,
       {"Solver.SolutionType = 'light JV-curve';", "Solver.PhotonRecycling.Enable = 1;"},
       true,
       3,
       ""},
      {"its iterations",
       kDevice,
       {"Solver.SolutionType = 'light JV-curve';", "Solver.PhotonRecycling.Enable = 1;",
        "Solver.PhotonRecycling.Iterations = 5;"},
       true,
       5,
       ""},
      {"luminescence switched on",
       kDevice,
       {"Solver.SolutionType = 'light JV-curve';", "Solver.Luminescence.Enable = 1;"},
       true,
       2,
       ""},
      {"meshing alone models no luminescence",
       kDevice,
       {"Solver.SolutionType = 'meshing only';", "Solver.Luminescence.Enable = 1;"},
       false,
       2,
       ""},
      {"not within the skin solver",
       kSkin,
       {"Solver.SolutionType = 'skin single-point';", "Solver.Luminescence.Enable = 1;"},
       true,
       2,
       "Luminescence modeling not possible within the skin solver"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    const ErrorClass status = ReadSolver(s, c.deviceType, c.lines);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(s.luminescence, c.luminescence);
    EXPECT_EQ(s.photonRecyclingIterations, c.iterations);
  }
}

// A transient run over 1000 us with a voltage input that ends at half the span.
Lines TransientLines() {
  // These keys are enough for a read without errors, so a test adds only what it changes. X and Y
  // hold two values each; a test that replaces one of the lists gives two values again, so that
  // they still pair up.
  return {"Solver.SolutionType = 'transient';",
          "Solver.Transient.TimeSpan = 1000;",
          "Solver.Transient.JVType = 'Vintern';",
          "Solver.Transient.JVInput.Type = 'XY';",
          "Solver.Transient.JVInput.X = [0 500];",
          "Solver.Transient.JVInput.Y = [0 0.5];",
          "Solver.Transient.GenerationScale.Type = 'const';",
          "Solver.Transient.GenerationScale.Const = 1;",
          "Solver.Illumination.Enable = 1;"};
}

// Puts `extra` after the base lines. Of a key given twice the later value counts, which lets a
// test override the base: 'Jintern' in `extra` wins over the 'Vintern' of TransientLines.
ErrorClass ReadTransient(SettingsClass& s, const Lines& extra) {
  Lines lines = TransientLines();
  lines.insert(lines.end(), extra.begin(), extra.end());
  return ReadSolver(s, kDevice, lines);
}

// Times are given in microseconds, so 1000 becomes 1e-3 s and 500 becomes 5e-4 s. The remaining
// checks pin the defaults that apply when an optional key is absent.
TEST(ReadSolverSettings, TransientTimesAreStoredInSecondsAndReachTheSpan) {
  SettingsClass s;
  const ErrorClass status = ReadTransient(s, {});
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_TRUE(s.transient);
  EXPECT_EQ(s.solutionType, 1);
  EXPECT_EQ(s.operatingPointType, 0);
  EXPECT_FALSE(s.transientJinternInput);
  EXPECT_DOUBLE_EQ(s.transientTimeSpan, 1e-3);
  // The input ends at half the span: the span is appended with the last value repeated.
  ASSERT_EQ(s.transientJVInput.x.size(), 3u);
  EXPECT_DOUBLE_EQ(s.transientJVInput.x[1], 5e-4);
  EXPECT_DOUBLE_EQ(s.transientJVInput.x[2], 1e-3);
  EXPECT_EQ(s.transientJVInput.y, (std::vector<double>{0.0, 0.5, 0.5}));
  // A constant generation scale is one point at t = 0, extended likewise.
  EXPECT_EQ(s.transientGenerationScale.x, (std::vector<double>{0.0, 1e-3}));
  EXPECT_EQ(s.transientGenerationScale.y, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(s.transientSnapshotTimes, (std::vector<double>{0.0, 1e-3}));
  EXPECT_EQ(s.transientStartType, 0);
  // Without MaxTimeStep the limit is 1e20 s, in effect none for a span of 1e-3 s.
  EXPECT_DOUBLE_EQ(s.transientMaxTimeStep, 1e20);
  EXPECT_DOUBLE_EQ(s.transientMaxInitialTimeStep, 1e-8);
  EXPECT_DOUBLE_EQ(s.transientMaxChange, 0.1);
  EXPECT_DOUBLE_EQ(s.transientInflation, 1.3);
  EXPECT_DOUBLE_EQ(s.transientTheta, 0.55);
  EXPECT_FALSE(s.transientSteadyStateSemiconductor);
  EXPECT_FALSE(s.transientSteadyStateTraps);
  EXPECT_FALSE(s.luminescence);
  EXPECT_TRUE(s.illumination);
}

// The limit case of the extension rule: an input ending at 0.9999 of the span already counts as
// reaching it. If it were taken as short, the span would be appended and there would be three
// points instead of two.
TEST(ReadSolverSettings, TransientInputEndingAt09999OfTheSpanIsNotExtended) {
  SettingsClass s;
  // 999.9 us is 0.9999 of the 1000 us span (the two products agree to the last bit).
  ASSERT_FALSE(ReadTransient(s, {"Solver.Transient.JVInput.X = [0 999.9];"}).hasErrors);
  ASSERT_EQ(s.transientJVInput.x.size(), 2u);
  EXPECT_DOUBLE_EQ(s.transientJVInput.x[1], 999.9e-6);
}

// 'Jintern' changes the unit of the input as well as the operating point code. -20 and -30 mA/cm2
// become -0.02 and -0.03 A/cm2, and the last value is repeated at the end of the span because X
// still stops at 500 us.
TEST(ReadSolverSettings, TransientCurrentInputAndOptionalSettings) {
  SettingsClass s;
  const ErrorClass status = ReadTransient(
      s, {"Solver.Transient.JVType = 'Jintern';", "Solver.Transient.JVInput.Y = [-20 -30];",
          "Solver.Transient.MaxTimeStep = 10;", "Solver.Transient.MaxInitialTimeStep = 0.01;",
          "Solver.Transient.MaxChange = 0.2;", "Solver.Transient.Inflation = 2;",
          "Solver.Transient.Theta = 1;", "Solver.Transient.SnapshotTimes = [0 100 500];",
          "Solver.Transient.SteadyStateSemiconductor = 1;", "Solver.Transient.SteadyStateTraps = 1;",
          "Solver.Luminescence.Enable = 1;", "Solver.IonModelType = 'fixed start plus full';"});
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_TRUE(s.transientJinternInput);
  EXPECT_EQ(s.operatingPointType, 3);
  EXPECT_EQ(s.transientJVInput.y, (std::vector<double>{-0.02, -0.03, -0.03}));  // mA/cm2 to A/cm2
  EXPECT_DOUBLE_EQ(s.transientMaxTimeStep, 1e-5);
  EXPECT_DOUBLE_EQ(s.transientMaxInitialTimeStep, 1e-8);
  EXPECT_DOUBLE_EQ(s.transientMaxChange, 0.2);
  EXPECT_DOUBLE_EQ(s.transientInflation, 2.0);
  EXPECT_DOUBLE_EQ(s.transientTheta, 1.0);
  // Three times were given, the last at 500 us, so the end of the span is added as a fourth
  // snapshot.
  ASSERT_EQ(s.transientSnapshotTimes.size(), 4u);
  EXPECT_DOUBLE_EQ(s.transientSnapshotTimes[2], 5e-4);
  EXPECT_DOUBLE_EQ(s.transientSnapshotTimes[3], 1e-3);
  EXPECT_TRUE(s.transientSteadyStateSemiconductor);
  EXPECT_TRUE(s.transientSteadyStateTraps);
  EXPECT_TRUE(s.luminescence);
  EXPECT_EQ(s.ionModelType, 4);
}

// A start type can replace the operating point that JVType chose: 'intrinsic' gives 8 instead of
// 0, and '0V' gives 0 instead of the 3 of 'Jintern'. Inflation and Theta outside their range are
// errors, although the text is worded like the warning for a long timeout.
TEST(ReadSolverSettings, TransientStartTypes) {
  struct {
    const char* why;
    Lines lines;
    int startType;
    int pointType;
    std::string error;
    std::string warning;
  } const cases[] = {
      {"intrinsic start", {"Solver.Transient.StartType = 'intrinsic';"}, 1, 8, "", ""},
      {"0 V start",
       {"Solver.Transient.JVType = 'Jintern';", "Solver.Transient.StartType = '0V';"},
       3,
       0,
       "",
       ""},
      {"laser pulse ignores the generation scale",
       {"Solver.Transient.StartType = 'laser pulse';", "Solver.Transient.LaserPulse.Wavelength = 500;",
        "Solver.Transient.LaserPulse.Energy = 0.5;"},
       2,
       0,
       "",
       "ignoring Solver.Transient.GenerationScale for a laser pulse start (illumination must be off after "
       "laser "
       "pulse)"},
      {"laser pulse needs its energy",
       {"Solver.Transient.StartType = 'laser pulse';", "Solver.Transient.LaserPulse.Wavelength = 500;"},
       2,
       0,
       "setting for required parameter 'Solver.Transient.LaserPulse.Energy' not found",
       ""},
      {"unknown start",
       {"Solver.Transient.StartType = 'pulse';"},
       -1,
       0,
       "invalid setting 'pulse' for Solver.Transient.StartType",
       ""},
      {"unknown JV type",
       {"Solver.Transient.JVType = 'Jterm';"},
       -1,
       -1,
       "invalid setting 'Jterm' for Solver.Transient.JVType",
       ""},
      {"inflation has a hard range",
       {"Solver.Transient.Inflation = 2.5;"},
       0,
       0,
       "Solver.Transient.Inflation outside recommended value range (1.000000e+00 to 2.000000e+00)",
       ""},
      {"theta has a hard range",
       {"Solver.Transient.Theta = -0.1;"},
       0,
       0,
       "Solver.Transient.Theta outside recommended value range (0.000000e+00 to 1.000000e+00)",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // A -1 that remains tells where the read stopped. An unknown JVType leaves both members at -1;
    // an unknown StartType leaves only the start type, since the operating point is set by then.
    s.transientStartType = -1;
    s.operatingPointType = -1;
    const ErrorClass status = ReadTransient(s, c.lines);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
    EXPECT_EQ(s.transientStartType, c.startType);
    EXPECT_EQ(s.operatingPointType, c.pointType);
  }
}

// The constant generation scale of 1 from the base lines must be gone after the read, replaced by
// a two-point profile of zeros.
TEST(ReadSolverSettings, LaserPulseTurnsTheLightOffAfterThePulse) {
  SettingsClass s;
  const ErrorClass status = ReadTransient(
      s, {"Solver.Transient.StartType = 'laser pulse';", "Solver.Transient.LaserPulse.Wavelength = 532;",
          "Solver.Transient.LaserPulse.Energy = 0.25;"});
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_DOUBLE_EQ(s.laserPulseWavelength, 532.0);
  EXPECT_DOUBLE_EQ(s.laserPulseEnergy, 0.25);
  EXPECT_EQ(s.transientGenerationScale.type, ProfileInput::kXY);
  // The dark profile ends one second past the span, so each moment of the run lies between its two
  // zero points.
  EXPECT_EQ(s.transientGenerationScale.x, (std::vector<double>{0.0, 1e-3 + 1.0}));  // span + 1 s
  EXPECT_EQ(s.transientGenerationScale.y, (std::vector<double>{0.0, 0.0}));
}

TEST(ReadSolverSettings, TransientInputWithoutValuesIsRefused) {
  // A file profile without a data file has no samples; extending it to the span would read a
  // value that is not there, so the missing file is named, and a file of no values is refused.
  SettingsClass s;
  EXPECT_EQ(FirstError(ReadTransient(s, {"Solver.Transient.JVInput.Type = 'file';"})),
            "setting for required parameter 'Solver.Transient.JVInput.File' not found");
  SettingsClass loaded;
  // Loaded samples are found under the key of the profile, without the `.File` that the message
  // names. An entry that exists but is empty gets a different error from a missing one.
  loaded.dataFiles["Solver.Transient.JVInput"] = {{}, {}};
  EXPECT_EQ(FirstError(ReadTransient(loaded, {"Solver.Transient.JVInput.Type = 'file';"})),
            "the data file of Solver.Transient.JVInput.File holds no values");
}

}  // namespace
