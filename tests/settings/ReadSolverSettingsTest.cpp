/*
 * Checks what ReadSolver makes of the solution type and the keys that go with it: operating
 * points, step tables, skin inputs, and which solution types a device type permits. A case
 * supplies key lines, the test reads them into a new settings object, and the first error and the
 * stored members are compared. The point cases of three solution types share CheckPoint, which
 * adds the solution type line and presets the members. Many members start from a value that marks
 * them as unwritten, so the result shows both what was stored and what was left alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"
#include "settings/SolverSettingsFixture.h"

namespace {

using namespace solver_test;

// One solution type case. `solutionType` is the code expected after the read, also when `error` is
// set; -1 means that no code was stored.
struct SolutionTypeCase {
  const char* why;
  int deviceType;
  Lines lines;
  int solutionType;
  bool illumination;
  std::string error;  // empty: none
};

// The skin types here are lit unless Illumination.Enable says otherwise; the others are lit or
// dark by themselves. The code is stored before the keys of the type are read, so a missing
// Skin.Resolution still leaves 15 and a missing Tc.DeltaT leaves 0. Because 0 is a real code, the
// unset state has to be -1.
TEST(ReadSolverSettings, SolutionTypesSetCodeAndIllumination) {
  const SolutionTypeCase cases[] = {
      {"meshing only is dark", kDevice, {"Solver.SolutionType = 'meshing only';"}, 18, false, ""},
      {"light JV is lit", kDevice, {"Solver.SolutionType = 'light JV-curve';"}, 3, true, ""},
      {"dark JV is dark", kDevice, {"Solver.SolutionType = 'dark JV-curve';"}, 2, false, ""},
      {"Tc light JV is lit",
       kDevice,
       {"Solver.SolutionType = 'Tc light JV';", "Solver.Tc.DeltaT = 2;"},
       0,
       true,
       ""},
      {"Rs-MPP is lit", kDevice, {"Solver.SolutionType = 'Rs-MPP';"}, 7, true, ""},
      {"sunsVoc is lit",
       kDevice,
       {"Solver.SolutionType = 'sunsVoc-curve';", "Solver.SunsVocCurve.SunsStepSize = 'pFF-only';"},
       4,
       true,
       ""},
      {"Rs-curve is lit",
       kDevice,
       {"Solver.SolutionType = 'Rs-curve';", "Solver.RsCurve.VtermStepSize = 'coarse';"},
       6,
       true,
       ""},
      {"skin single point keeps the skin's illumination",
       kSkin,
       {"Solver.SolutionType = 'skin single-point';"},
       13,
       true,
       ""},
      {"skin QFPsplit-Jterm variation",
       kSkin,
       {"Solver.SolutionType = 'skin QFPsplit-Jterm-variation';", "Solver.Skin.Resolution = 20;"},
       14,
       true,
       ""},
      {"skin QFPsplit variation",
       kSkin,
       {"Solver.SolutionType = 'skin QFPsplit-variation';", "Solver.Skin.Resolution = 20;",
        "Solver.Illumination.Enable = 0;"},
       15,
       false,
       ""},
      {"skin variation needs its resolution",
       kSkin,
       {"Solver.SolutionType = 'skin QFPsplit-variation';"},
       15,
       true,
       "setting for required parameter 'Solver.Skin.Resolution' not found"},
      {"skin optical is refused",
       kSkin,
       {"Solver.SolutionType = 'skin optical';"},
       17,
       true,
       "optical modeling of a skin only is not yet supported"},
      {"texts are case-sensitive",
       kDevice,
       {"Solver.SolutionType = 'Light JV-curve';"},
       -1,
       false,
       "solution type 'Light JV-curve' not supported"},
      {"the solution type is required",
       kDevice,
       {},
       -1,
       false,
       "setting for required parameter 'Solver.SolutionType' not found"},
      {"Tc light JV needs its temperature step",
       kDevice,
       {"Solver.SolutionType = 'Tc light JV';"},
       0,
       true,
       "setting for required parameter 'Solver.Tc.DeltaT' not found"},
  };
  for (const SolutionTypeCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.solutionType = -1;
    // Start from the opposite, so that a type that forgets to set the illumination shows.
    s.illumination = !c.illumination;
    const ErrorClass status = ReadSolver(s, c.deviceType, c.lines);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(s.solutionType, c.solutionType);
    // After an error the light is not compared, so `illumination` then only decides the start
    // value.
    if (c.error.empty()) {
      EXPECT_EQ(s.illumination, c.illumination);
    }
  }
}

// Only iContactFeature is given, so the other inputs must come out as defaults: a split of 0.6, a
// current of -30 mA/cm2 and index 1 for feature and metal.
TEST(ReadSolverSettings, SkinInputsAreConvertedAndDefaulted) {
  SettingsClass s;
  ASSERT_FALSE(
      ReadSolver(s, kSkin, {"Solver.SolutionType = 'skin single-point';", "Solver.Skin.iContactFeature = 3;"})
          .hasErrors);
  EXPECT_DOUBLE_EQ(s.skinQFPsplit, 0.6);
  EXPECT_DOUBLE_EQ(s.skinJterm, -0.03);  // -30 mA/cm2
  EXPECT_EQ(s.skinFeatureIndex, 1);
  EXPECT_EQ(s.skinContactIndex, 3);
  EXPECT_EQ(s.skinMetalIndex, 1);
  EXPECT_FALSE(s.externalCircuit);  // a skin has no external circuit and reads no key for it

  SettingsClass tooLarge;
  EXPECT_EQ(FirstError(ReadSolver(
                tooLarge, kSkin,
                {"Solver.SolutionType = 'skin single-point';", "Solver.Skin.iSkinFeature = 10001;"})),
            "Solver.Skin.iSkinFeature must be at maximum 10000");
}

// One operating point case, run by CheckPoint. A 9 in one of the `fixed` values, or a `pointType`
// of -1, means that the member must keep its start value. The light is compared only when `error`
// is empty.
struct PointCase {
  const char* why;
  Lines lines;
  int pointType;
  double fixedVterm;
  double fixedVintern;
  double fixedJterm;
  bool illumination;
  std::string error;
};

// Reads one point case under `solutionType` and compares the point members; `code` and
// `luminescence` are what the solution type itself sets. Every member starts from a value that
// no case stores, so a member that a type forgets to write, or writes wrongly, shows.
void CheckPoint(const PointCase& c, int deviceType, const std::string& solutionType, int code,
                bool luminescence) {
  SCOPED_TRACE(c.why);
  SettingsClass s;
  s.operatingPointType = -1;
  s.fixedVterm = s.fixedVintern = s.fixedJterm = 9;
  s.illumination = !c.illumination;
  // The quotes are added here, so callers pass the bare text of the solution type.
  Lines lines = {"Solver.SolutionType = '" + solutionType + "';"};
  lines.insert(lines.end(), c.lines.begin(), c.lines.end());
  const ErrorClass status = ReadSolver(s, deviceType, lines);
  EXPECT_EQ(FirstError(status), c.error);
  // Compared for refused cases as well: the solution type sets its code and the luminescence flag
  // before the point is read.
  EXPECT_EQ(s.solutionType, code);
  EXPECT_EQ(s.luminescence, luminescence);
  EXPECT_EQ(s.operatingPointType, c.pointType);
  EXPECT_DOUBLE_EQ(s.fixedVterm, c.fixedVterm);
  EXPECT_DOUBLE_EQ(s.fixedVintern, c.fixedVintern);
  EXPECT_DOUBLE_EQ(s.fixedJterm, c.fixedJterm);
  if (c.error.empty()) {
    EXPECT_EQ(s.illumination, c.illumination);
  }
}

// Vterm, Vintern and Jterm also require Illumination.Enable, while OC, Jsc and MPP are lit and
// intrinsic is dark by themselves. The order is type, value, light: a missing switch leaves Vterm
// stored as 0.6, and a refused Vterm of -1 leaves type 1 with the voltage still at 9. Vintern
// accepts -0.2 here, although the ion pre-bias refuses a negative one.
TEST(ReadSolverSettings, SingleJVPointTypes) {
  const PointCase cases[] = {
      {"Vterm with its illumination",
       {"Solver.SingleJVPoint.Type = 'Vterm';", "Solver.SingleJVPoint.Vterm = 0.6;",
        "Solver.Illumination.Enable = 1;"},
       1,
       0.6,
       9,
       9,
       true,
       ""},
      {"Vintern may be negative",
       {"Solver.SingleJVPoint.Type = 'Vintern';", "Solver.SingleJVPoint.Vintern = -0.2;",
        "Solver.Illumination.Enable = 0;"},
       0,
       9,
       -0.2,
       9,
       false,
       ""},
      {"Jterm in mA/cm2 is stored in A/cm2",
       {"Solver.SingleJVPoint.Type = 'Jterm';", "Solver.SingleJVPoint.Jterm = -30;",
        "Solver.Illumination.Enable = 1;"},
       2,
       9,
       9,
       -0.03,
       true,
       ""},
      {"OC is lit", {"Solver.SingleJVPoint.Type = 'OC';"}, 5, 9, 9, 9, true, ""},
      {"Jsc is lit", {"Solver.SingleJVPoint.Type = 'Jsc';"}, 6, 9, 9, 9, true, ""},
      {"MPP is lit", {"Solver.SingleJVPoint.Type = 'MPP';"}, 4, 9, 9, 9, true, ""},
      {"intrinsic is dark", {"Solver.SingleJVPoint.Type = 'intrinsic';"}, 8, 9, 9, 9, false, ""},
      {"unknown point type",
       {"Solver.SingleJVPoint.Type = 'Voc';"},
       -1,
       9,
       9,
       9,
       false,
       "single JV-point type 'Voc' not supported"},
      {"a fixed point needs the illumination switch",
       {"Solver.SingleJVPoint.Type = 'Vterm';", "Solver.SingleJVPoint.Vterm = 0.6;"},
       1,
       0.6,
       9,
       9,
       false,
       "setting for required parameter 'Solver.Illumination.Enable' not found"},
      {"a negative Vterm is below the lower bound 0",
       {"Solver.SingleJVPoint.Type = 'Vterm';", "Solver.SingleJVPoint.Vterm = -1;"},
       1,
       9,
       9,
       9,
       false,
       "Solver.SingleJVPoint.Vterm must be greater than zero"},
  };
  for (const PointCase& c : cases) CheckPoint(c, kDevice, "single JV-point", 1, false);
}

// The ohmic solver reads the same SingleJVPoint keys under other rules. The point type may be
// absent and then means 1 V at the terminals, no illumination switch is needed, and OC is refused
// with a message of its own. CheckPoint starts these cases lit, so an accepted one passes only if
// the read turns the light off.
TEST(ReadSolverSettings, ResistancePointsOfTheOhmicSolver) {
  const PointCase cases[] = {
      {"without a point type: 1 V", {}, 1, 1.0, 9, 9, false, ""},
      {"Jterm in mA/cm2, no illumination key read",
       {"Solver.SingleJVPoint.Type = 'Jterm';", "Solver.SingleJVPoint.Jterm = -30;"},
       2,
       9,
       9,
       -0.03,
       false,
       ""},
      {"Vintern",
       {"Solver.SingleJVPoint.Type = 'Vintern';", "Solver.SingleJVPoint.Vintern = 0.5;"},
       0,
       9,
       0.5,
       9,
       false,
       ""},
      {"Vterm",
       {"Solver.SingleJVPoint.Type = 'Vterm';", "Solver.SingleJVPoint.Vterm = 2;"},
       1,
       2,
       9,
       9,
       false,
       ""},
      {"open circuit is no ohmic point",
       {"Solver.SingleJVPoint.Type = 'OC';"},
       -1,
       9,
       9,
       9,
       false,
       "single JV point type 'OC' not supported by the ohmic solver"},
  };
  for (const PointCase& c : cases) CheckPoint(c, kOhmic, "Resistance", 11, false);
}

// The name decides the light without a switch: the EL types are dark, PL and the general ones are
// lit. They share the point codes of the single JV-point, so PL gives 5 like OC and general-MPP
// gives 4 like MPP. Currents are converted here too: 20 mA/cm2 is stored as 0.02.
TEST(ReadSolverSettings, ElPlTypes) {
  const PointCase cases[] = {
      {"PL at open circuit", {"Solver.ELPL.Type = 'PL';"}, 5, 9, 9, 9, true, ""},
      {"EL at a terminal voltage",
       {"Solver.ELPL.Type = 'EL-Vterm';", "Solver.ELPL.Vterm = 0.7;"},
       1,
       0.7,
       9,
       9,
       false,
       ""},
      {"EL at a terminal current",
       {"Solver.ELPL.Type = 'EL-Jterm';", "Solver.ELPL.Jterm = 20;"},
       2,
       9,
       9,
       0.02,
       false,
       ""},
      {"lit at a terminal voltage",
       {"Solver.ELPL.Type = 'general-Vterm';", "Solver.ELPL.Vterm = 0.5;"},
       1,
       0.5,
       9,
       9,
       true,
       ""},
      {"lit at a terminal current",
       {"Solver.ELPL.Type = 'general-Jterm';", "Solver.ELPL.Jterm = -10;"},
       2,
       9,
       9,
       -0.01,
       true,
       ""},
      {"lit at maximum power", {"Solver.ELPL.Type = 'general-MPP';"}, 4, 9, 9, 9, true, ""},
      {"lit at short circuit", {"Solver.ELPL.Type = 'general-Jsc';"}, 6, 9, 9, 9, true, ""},
      {"an EL-PL Vterm above 2 V only warns",
       {"Solver.ELPL.Type = 'EL-Vterm';", "Solver.ELPL.Vterm = 2.5;"},
       1,
       2.5,
       9,
       9,
       false,
       ""},
      {"unknown type",
       {"Solver.ELPL.Type = 'EL';"},
       -1,
       9,
       9,
       9,
       false,
       "invalid setting 'EL' for Solver.ELPL.Type"},
  };
  // EL-PL turns luminescence on before it looks at the point, so `true` holds even for the unknown
  // type.
  for (const PointCase& c : cases) CheckPoint(c, kDevice, "EL-PL", 9, true);
}

// An explicit 0 contradicts what EL-PL models, so it is reported as an error instead of being
// ignored.
TEST(ReadSolverSettings, LuminescenceOfElPlCanNotBeSwitchedOff) {
  SettingsClass s;
  EXPECT_EQ(FirstError(ReadSolver(s, kDevice,
                                  {"Solver.SolutionType = 'EL-PL';", "Solver.ELPL.Type = 'PL';",
                                   "Solver.Luminescence.Enable = 0;"})),
            "Luminescence modeling can not be disabled for the chosen solution type");
}

// One step size case for a wavelength or suns table. `code` is the stored step type, or -1 after a
// refusal. A `count` of 0 means an empty table, which occurs for a refused text and also for the
// accepted 'pFF-only'.
struct TableCase {
  const char* why;
  std::string stepSize;
  int code;
  std::size_t count;  // values in the table
  std::string error;
};

// Both ends belong to the table, so the count is (1200 - 300) / step + 1: for coarse 900 / 50 + 1
// = 19, for very fine 900 / 5 + 1 = 181.
TEST(ReadSolverSettings, QEWavelengthTablesRunFrom1200To300nm) {
  const TableCase cases[] = {
      {"coarse: 50 nm", "coarse", 0, 19, ""},
      {"standard: 25 nm", "standard", 1, 37, ""},
      {"fine: 10 nm", "fine", 2, 91, ""},
      {"very fine: 5 nm", "very fine", 3, 181, ""},
      {"the mesh spelling with a hyphen is refused here", "very-fine", -1, 0,
       "QE-curve step size setting 'very-fine' not supported"},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.qeStepType = -1;
    const ErrorClass status =
        ReadSolver(s, kDevice,
                   {"Solver.SolutionType = 'QE-curve';", "Solver.QECurve.Type = 'biased';",
                    "Solver.QECurve.Side = 'rear';", "Solver.QECurve.JgenMonochromatic = 1;",
                    "Solver.QECurve.WavelengthStepSize = '" + c.stepSize + "';"});
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(s.qeStepType, c.code);
    EXPECT_DOUBLE_EQ(s.qeJgenMonochromatic, 0.001);  // 1 mA/cm2, read before the table
    ASSERT_EQ(s.qeWavelengths.size(), c.count);
    // A refused step size stops here, because front() and back() must not be called on its empty
    // table.
    if (c.count == 0) continue;
    EXPECT_EQ(s.solutionType, 5);
    EXPECT_EQ(s.qeBiasType, 0);
    EXPECT_TRUE(s.qeRearSide);
    EXPECT_TRUE(s.illumination);
    // The table is stored in falling order, so front() is the longest wavelength.
    EXPECT_DOUBLE_EQ(s.qeWavelengths.front(), 1200.0);
    EXPECT_DOUBLE_EQ(s.qeWavelengths.back(), 300.0);
  }
}

TEST(ReadSolverSettings, QEChoicesAndUserWavelengths) {
  // Type and Side are left out because each case brings its own pair. The user list takes the
  // place of a built-in table and is stored as given, under step type 4.
  const Lines common = {"Solver.SolutionType = 'QE-curve';", "Solver.QECurve.JgenMonochromatic = 2;",
                        "Solver.QECurve.WavelengthStepSize = 'user';",
                        "Solver.QECurve.WavelengthUserSteps = [400 800];"};
  struct {
    const char* why;
    Lines lines;
    std::string error;
  } const cases[] = {
      {"unbiased from the front",
       {"Solver.QECurve.Type = 'unbiased';", "Solver.QECurve.Side = 'front';"},
       ""},
      {"bias type is case-sensitive",
       {"Solver.QECurve.Type = 'Biased';", "Solver.QECurve.Side = 'front';"},
       "invalid setting 'Biased' for Solver.QECurve.Type"},
      {"unknown side",
       {"Solver.QECurve.Type = 'biased';", "Solver.QECurve.Side = 'top';"},
       "invalid setting 'top' for Solver.QECurve.Side"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // Starts on the rear side, so that 'front' has to clear the flag.
    s.qeRearSide = true;
    Lines lines = common;
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    const ErrorClass status = ReadSolver(s, kDevice, lines);
    EXPECT_EQ(FirstError(status), c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(s.qeBiasType, 1);
    EXPECT_FALSE(s.qeRearSide);
    EXPECT_EQ(s.qeStepType, 4);
    EXPECT_EQ(s.qeWavelengths, (std::vector<double>{400.0, 800.0}));
    EXPECT_DOUBLE_EQ(s.qeJgenMonochromatic, 0.002);
  }
}

// A skin QE-curve overrules Type and Side: asked for a biased run from the rear, it stores
// unbiased (1) from the front and gives one warning for each ignored key. The other QE keys still
// apply, so 'coarse' yields the usual 19 wavelengths.
TEST(ReadSolverSettings, SkinQEIsUnbiasedFromTheFrontAndWarnsAboutIgnoredKeys) {
  SettingsClass s;
  const ErrorClass status =
      ReadSolver(s, kSkin,
                 {"Solver.SolutionType = 'skin QE-curve';", "Solver.QECurve.Type = 'biased';",
                  "Solver.QECurve.Side = 'rear';", "Solver.QECurve.JgenMonochromatic = 1;",
                  "Solver.QECurve.WavelengthStepSize = 'coarse';"});
  EXPECT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(AllWarnings(status),
            "ignoring parameter 'Solver.QECurve.Type' for QE-curve simulation of a 'semiconductor skin' "
            "domain type "
            "(modeling unbiased QE with skin facing illumination)\n"
            "ignoring parameter 'Solver.QECurve.Side' for QE-curve simulation of a 'semiconductor skin' "
            "domain type "
            "(modeling unbiased QE with skin facing illumination)");
  EXPECT_EQ(s.solutionType, 16);
  EXPECT_EQ(s.qeBiasType, 1);
  EXPECT_FALSE(s.qeRearSide);
  EXPECT_EQ(s.qeWavelengths.size(), 19u);
}

// The tables fall from 5 to 1e-4 suns with a constant ratio between neighbours. For the 10
// standard values that ratio is (1e-4 / 5)^(1/9), about 0.30, so the second value is about 1.50.
// 'pFF-only' is accepted with code 0 and no table, while 'Standard' is refused and leaves -1.
TEST(ReadSolverSettings, SunsTablesAreLogarithmicFrom5SunsTo1e4) {
  const TableCase cases[] = {
      {"standard", "standard", 1, 10, ""},
      {"fine", "fine", 2, 20, ""},
      {"very fine", "very fine", 3, 40, ""},
      {"pFF only has no table", "pFF-only", 0, 0, ""},
      {"case-sensitive", "Standard", -1, 0, "sunsVoc-curve step size setting 'Standard' not supported"},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.sunsStepType = -1;
    const ErrorClass status = ReadSolver(s, kDevice,
                                         {"Solver.SolutionType = 'sunsVoc-curve';",
                                          "Solver.SunsVocCurve.SunsStepSize = '" + c.stepSize + "';"});
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(s.sunsStepType, c.code);
    // Has to stop the test on a wrong size, since the loop below indexes up to `count`.
    ASSERT_EQ(s.sunsSteps.size(), c.count);
    // Closed form of an even log10 spacing: 5 * (1e-4 / 5)^(i / (n - 1)); the tolerance allows
    // the rounding of repeated multiplication.
    for (std::size_t i = 0; i < c.count; ++i) {
      const double expected =
          5.0 * std::pow(1e-4 / 5.0, static_cast<double>(i) / static_cast<double>(c.count - 1));
      // The tolerance is relative: 5e-12 at the first value of 5, but 1e-16 at the last value of
      // 1e-4, where one fixed for the large values would be loose.
      EXPECT_NEAR(s.sunsSteps[i], expected, 1e-12 * expected) << "i = " << i;
    }
  }

  // User steps keep their order and number, under step type 4 as for the QE-curve.
  SettingsClass user;
  ASSERT_FALSE(
      ReadSolver(user, kDevice,
                 {"Solver.SolutionType = 'sunsVoc-curve';", "Solver.SunsVocCurve.SunsStepSize = 'user';",
                  "Solver.SunsVocCurve.SunsUserSteps = [1 0.1];"})
          .hasErrors);
  EXPECT_EQ(user.sunsStepType, 4);
  EXPECT_EQ(user.sunsSteps, (std::vector<double>{1.0, 0.1}));
}

// Rs-curve and JV-curve have separate keys and members, and a -1 in one column proves that the
// read left that member alone. A JV-curve without its key falls back to coarse, code 0. Rs-MPP
// does not read the JV key at all, so 'bad' passes there. For 'user', code 4 is stored before the
// missing steps are reported.
TEST(ReadSolverSettings, RsAndJVStepTables) {
  struct {
    const char* why;
    Lines lines;
    int rsStepType;
    int jvStepType;
    std::string error;
  } const cases[] = {
      {"Rs-curve very fine",
       {"Solver.SolutionType = 'Rs-curve';", "Solver.RsCurve.VtermStepSize = 'very fine';"},
       3,
       -1,
       ""},
      {"Rs-curve user",
       {"Solver.SolutionType = 'Rs-curve';", "Solver.RsCurve.VtermStepSize = 'user';",
        "Solver.RsCurve.VtermUserSteps = [0.1 0.2];"},
       4,
       -1,
       ""},
      {"Rs-curve unknown",
       {"Solver.SolutionType = 'Rs-curve';", "Solver.RsCurve.VtermStepSize = 'medium';"},
       -1,
       -1,
       "Rs-curve step size setting 'medium' not supported"},
      {"JV curve default coarse", {"Solver.SolutionType = 'light JV-curve';"}, -1, 0, ""},
      {"JV curve fine",
       {"Solver.SolutionType = 'dark JV-curve';", "Solver.JVCurve.VtermStepSize = 'fine';"},
       -1,
       2,
       ""},
      {"JV curve with a hyphen",
       {"Solver.SolutionType = 'Tc light JV';", "Solver.Tc.DeltaT = 1;",
        "Solver.JVCurve.VtermStepSize = 'very-fine';"},
       -1,
       -1,
       "JV-curve step size setting 'very-fine' not supported"},
      {"JV curve user needs its steps",
       {"Solver.SolutionType = 'light JV-curve';", "Solver.JVCurve.VtermStepSize = 'user';"},
       -1,
       4,
       "setting for required parameter 'Solver.JVCurve.VtermUserSteps' not found"},
      {"no JV table for other types",
       {"Solver.SolutionType = 'Rs-MPP';", "Solver.JVCurve.VtermStepSize = 'bad';"},
       -1,
       -1,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.rsStepType = -1;
    s.jvStepType = -1;
    const ErrorClass status = ReadSolver(s, kDevice, c.lines);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(s.rsStepType, c.rsStepType);
    EXPECT_EQ(s.jvStepType, c.jvStepType);
  }
}

// One pairing of a device type with a solution type; an empty `error` means that the pairing is
// allowed.
struct DomainCase {
  const char* why;
  int deviceType;
  Lines lines;
  std::string error;
};

// The cases give the keys that their solution type requires, such as Skin.Resolution, so that no
// missing key is reported in place of the domain message. The name of a type does not settle where
// it may run: a device accepts 'skin QE-curve', though not the other skin types tried here. An
// ohmic device accepts a dark JV-curve only with user steps, so leaving out the step size is an
// error there.
TEST(ReadSolverSettings, DeviceTypeAllowsOnlyItsSolutionTypes) {
  const char* const kSkinMessage = "chosen solution type not valid for a 'semiconductor skin' domain type";
  const char* const kDeviceMessage =
      "chosen solution type not valid for a 'semiconductor device' domain type";
  const char* const kOhmicMessage = "chosen solution type not valid for an 'ohmic device' domain type";
  const DomainCase cases[] = {
      {"a skin can not run a light JV curve",
       kSkin,
       {"Solver.SolutionType = 'light JV-curve';"},
       kSkinMessage},
      {"a skin can mesh only", kSkin, {"Solver.SolutionType = 'meshing only';"}, ""},
      {"a device can not run a resistance", kDevice, {"Solver.SolutionType = 'Resistance';"}, kDeviceMessage},
      {"a device can not run a skin single point",
       kDevice,
       {"Solver.SolutionType = 'skin single-point';"},
       kDeviceMessage},
      {"a device can not run a skin variation",
       kDevice,
       {"Solver.SolutionType = 'skin QFPsplit-variation';", "Solver.Skin.Resolution = 10;"},
       kDeviceMessage},
      {"a device may run a skin QE curve",
       kDevice,
       {"Solver.SolutionType = 'skin QE-curve';", "Solver.QECurve.JgenMonochromatic = 1;",
        "Solver.QECurve.WavelengthStepSize = 'fine';"},
       ""},
      {"an ohmic device can not run a light JV curve",
       kOhmic,
       {"Solver.SolutionType = 'light JV-curve';"},
       kOhmicMessage},
      {"an ohmic device can not run a single point",
       kOhmic,
       {"Solver.SolutionType = 'single JV-point';", "Solver.SingleJVPoint.Type = 'OC';"},
       kOhmicMessage},
      {"an ohmic dark JV curve needs user steps",
       kOhmic,
       {"Solver.SolutionType = 'dark JV-curve';"},
       "for a JV-curve of an ohmic device, Solver.JVCurve.VtermStepSize must be set to 'user'"},
      {"an ohmic dark JV curve with user steps",
       kOhmic,
       {"Solver.SolutionType = 'dark JV-curve';", "Solver.JVCurve.VtermStepSize = 'user';",
        "Solver.JVCurve.VtermUserSteps = [0:0.1:0.5];"},
       ""},
      {"an ohmic device runs a resistance", kOhmic, {"Solver.SolutionType = 'Resistance';"}, ""},
  };
  for (const DomainCase& c : cases) {
    SCOPED_TRACE(c.why);
    // New settings for each case, so nothing stored by an earlier pairing carries over.
    SettingsClass s;
    EXPECT_EQ(FirstError(ReadSolver(s, c.deviceType, c.lines)), c.error);
  }
}

}  // namespace
