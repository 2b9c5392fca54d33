// The solver group: what the run computes. The solution type with its own sub-settings, the
// operating point, the step tables of the curves, the transient run, the mobile-ion model,
// photon recycling and luminescence, the skin-solver inputs, the time-out and the performance
// mode. Current densities are entered in mA/cm2 and stored in A/cm2; transient times are
// entered in microseconds and stored in seconds.

#include <cstddef>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "settings/TableValuesCheck.h"

namespace {

using Codes = SolverSettings;

// A current density entered as 20 mA/cm2 is stored as 0.02 A/cm2. ReadScaled takes this factor for
// the Jterm keys and for the monochromatic generation current of the QE types.
constexpr double kAmperePerMilliampere = 1e-3;
// A time span entered as 5 is stored as 5e-6 s. Defaults for the transient times are written in
// seconds and do not pass through this factor.
constexpr double kSecondPerMicrosecond = 1e-6;
// A time table that ends this close before the time span counts as reaching it.
constexpr double kSpanReachedFraction = 0.9999;

// FindChoice compares the texts exactly, so "Fine" or "veryfine" is refused. ReadQEWavelengths
// uses the codes of the four built-in tables as an array index, so their values must stay in step
// with the order of its array.
const std::vector<SettingChoice> kCurveStepTables = {{"coarse", Codes::kStepsCoarse},
                                                     {"standard", Codes::kStepsStandard},
                                                     {"fine", Codes::kStepsFine},
                                                     {"very fine", Codes::kStepsVeryFine},
                                                     {"user", Codes::kStepsUser}};
// There is no "coarse" here, and "pFF-only" appears in this list alone. ReadSunsVoc keeps slot 0
// of its count array as a filler, because the first code it looks up is that of "standard".
const std::vector<SettingChoice> kSunsStepTables = {{"pFF-only", Codes::kStepsPFFOnly},
                                                    {"standard", Codes::kStepsStandard},
                                                    {"fine", Codes::kStepsFine},
                                                    {"very fine", Codes::kStepsVeryFine},
                                                    {"user", Codes::kStepsUser}};

// Point types of a single JV point and of the ion pre-bias.
const std::vector<SettingChoice> kBiasPoints = {
    {"Vterm", Codes::kFixedVterm},   {"Vintern", Codes::kFixedVintern}, {"Jterm", Codes::kFixedJterm},
    {"OC", Codes::kOpenCircuit},     {"Jsc", Codes::kShortCircuit},     {"MPP", Codes::kMaximumPower},
    {"intrinsic", Codes::kIntrinsic}};
// The ohmic solver knows only the three fixed points.
const std::vector<SettingChoice> kOhmicPoints = {
    {"Vterm", Codes::kFixedVterm}, {"Vintern", Codes::kFixedVintern}, {"Jterm", Codes::kFixedJterm}};

// Luminescence types: the point type and whether the device is lit.
struct ElPlType {
  // The value of Solver.ELPL.Type, compared by content with the std::string read from the map.
  const char* text;
  // Copied to operatingPointType; a fixed Vterm or Jterm makes ReadElPl read one more key for its
  // value, the other point types need none.
  std::int32_t pointType;
  // Copied to the illumination member, so for this solution type the light follows from the text
  // and not from Solver.Illumination.Enable.
  bool illuminated;
};
// The same point type can stand in two rows that differ only in the light: "EL-Vterm" and
// "general-Vterm" both fix Vterm, the first in the dark, the second lit.
const ElPlType kElPlTypes[] = {
    {"PL", Codes::kOpenCircuit, true},           {"EL-Vterm", Codes::kFixedVterm, false},
    {"EL-Jterm", Codes::kFixedJterm, false},     {"general-Vterm", Codes::kFixedVterm, true},
    {"general-Jterm", Codes::kFixedJterm, true}, {"general-MPP", Codes::kMaximumPower, true},
    {"general-Jsc", Codes::kShortCircuit, true}};

// The texts of Solver.IonModelType, matched through MatchChoice. "fixed start plus full" is
// accepted by the list but refused later by ReadIonModel unless the run is transient.
const std::vector<SettingChoice> kIonModels = {{"off", Codes::kIonsOff},
                                               {"fixed", Codes::kIonsFixed},
                                               {"pre-bias", Codes::kIonsPreBias},
                                               {"full", Codes::kIonsFull},
                                               {"fixed start plus full", Codes::kIonsFixedStartPlusFull}};

// "standard" is also the default text ReadTransient passes with this list, so renaming that entry
// means changing the call as well. The other three entries change the operating point or the
// generation input there.
const std::vector<SettingChoice> kStartTypes = {{"standard", Codes::kStartStandard},
                                                {"intrinsic", Codes::kStartIntrinsic},
                                                {"laser pulse", Codes::kStartLaserPulse},
                                                {"0V", Codes::kStart0V}};

// Leaves `code` untouched when no entry matches, so callers must test the result before they use
// it. No error is raised here: each caller words its own message, naming the setting that was
// wrong.
bool FindChoice(const std::string& text, const std::vector<SettingChoice>& choices, int& code) {
  for (const SettingChoice& choice : choices) {
    if (choice.text == text) {
      code = choice.code;
      return true;
    }
  }
  return false;
}

// A number with its recommended range, stored times `factor` (the unit conversion).
ErrorClass ReadScaled(const SettingsClass& s, const std::string& key, double lower, double upper,
                      double factor, double& out) {
  // The number goes into a local first, so that a failed read leaves `out` with its old value and
  // no unconverted number ever reaches a member.
  double value = 0.0;
  // The range is checked in the unit the user typed, before the conversion: for a Jterm the limits
  // -1000 and 1000 are mA/cm2, and an entry of 30 is stored as 0.03 A/cm2.
  ErrorClass status = s.GetDoubleRecommended(key, value, lower, upper);
  if (!status.hasErrors) out = value * factor;
  return status;
}

// As ReadScaled when the map holds the key; otherwise `defaultValue` (already converted).
ErrorClass ReadScaledIfSet(const SettingsClass& s, const std::string& key, double lower, double upper,
                           double factor, double defaultValue, double& out) {
  // The default skips `factor`. A caller with kSecondPerMicrosecond that passes 1e-8 gets 1e-8 s,
  // which a user would have to enter as 0.01.
  if (!s.IsSet(key)) {
    out = defaultValue;
    return ErrorClass();
  }
  return ReadScaled(s, key, lower, upper, factor, out);
}

// The step table of a curve: the text of `key` (required when `defaultText` is null), stored as
// its code, and for "user" the vector `userKey` into `userSteps`. An unknown text is the error
// "<curve> step size setting '<text>' not supported".
ErrorClass ReadStepTable(const SettingsClass& s, const std::string& key, const char* defaultText,
                         const std::vector<SettingChoice>& tables, const std::string& curve,
                         std::int32_t& code, const std::string& userKey, std::vector<double>& userSteps) {
  ErrorClass status;
  std::string text;
  // With a null `defaultText` a missing key is an error from GetString; with a text, that text
  // then goes through the same lookup as one typed by the user, so a default has to be an entry of
  // `tables`.
  status.Merge(defaultText == nullptr ? s.GetString(key, text) : s.GetStringOptional(key, text, defaultText));
  if (status.hasErrors) return status;
  int found = 0;
  // The lookup fills an int, and `code` is assigned only after a match, so an unsupported text
  // leaves the member as it was.
  if (!FindChoice(text, tables, found)) {
    status.AddError(curve + " step size setting '" + text + "' not supported");
    return status;
  }
  code = found;
  // For a built-in table `userSteps` is not touched; turning the code into numbers is left to the
  // caller, as ReadQEWavelengths and ReadSunsVoc do.
  if (code != Codes::kStepsUser) return status;
  status.Merge(s.GetVector(userKey, userSteps));
  if (status.hasErrors) return status;
  // A curve is interpolated over its steps: one solved twice has two values at one abscissa.
  status.Merge(CheckValuesUnique(userKey, userSteps, "each step must be given once"));
  return status;
}

// The voltage or current density of a fixed point of `pointType` under `group` ("...Vterm",
// "...Vintern", "...Jterm"); nothing for the other point types.
ErrorClass ReadBiasValue(const SettingsClass& s, const std::string& group, std::int32_t pointType,
                         double vinternLower, double& vterm, double& vintern, double& jterm) {
  // `group` ends with its dot, so "Solver.IonPreBias." plus "Vterm" forms the full key. Only the
  // one output that belongs to the point type is written; the other two keep their values.
  switch (pointType) {
    case Codes::kFixedVterm:
      return ReadScaled(s, group + "Vterm", 0.0, 5.0, 1.0, vterm);
    case Codes::kFixedVintern:
      // The lower limit is the caller's: -5 V for a JV point or a resistance, 0 V for the ion
      // pre-bias.
      return ReadScaled(s, group + "Vintern", vinternLower, 5.0, 1.0, vintern);
    case Codes::kFixedJterm:
      return ReadScaled(s, group + "Jterm", -1000.0, 1000.0, kAmperePerMilliampere, jterm);
    default:
      return ErrorClass();
  }
}

// Picks the point types that carry a number of their own. Callers also use it to decide about the
// light: a fixed point says nothing about illumination, so the key is read, while the other types
// imply it.
bool IsFixedPoint(std::int32_t pointType) {
  return pointType == Codes::kFixedVterm || pointType == Codes::kFixedVintern ||
         pointType == Codes::kFixedJterm;
}

// Inputs of the skin solution types; only a semiconductor skin reads them.
ErrorClass ReadSkinInputs(SettingsClass& s) {
  ErrorClass status;
  // Read before ReadSolutionType runs, so that a solution type which settles the light itself
  // overrides this value: "skin QE-curve" switches it on, "meshing only" switches it off.
  status.Merge(s.GetBool("Solver.Illumination.Enable", s.illumination));
  if (status.hasErrors) return status;
  const struct {
    const char* key;
    // A reference into the settings object, so the loop below writes straight to the three members
    // without naming them again.
    std::int32_t& member;
  } indices[] = {{"Solver.Skin.iSkinFeature", s.skinFeatureIndex},
                 {"Solver.Skin.iContactFeature", s.skinContactIndex},
                 {"Solver.Skin.iMetalFeature", s.skinMetalIndex}};
  for (const auto& index : indices) {
    if (!s.IsSet(index.key)) {
      // A missing index means 1, while an explicit 0 is inside the accepted range and is stored as
      // 0.
      index.member = 1;
      continue;
    }
    int value = 0;
    status.Merge(s.GetIntInRange(index.key, value, 0, 10000));
    if (status.hasErrors) return status;
    index.member = value;
  }
  status.Merge(ReadScaled(s, "Solver.Skin.QFPsplit", 0.0, 5.0, 1.0, s.skinQFPsplit));
  if (status.hasErrors) return status;
  status.Merge(ReadScaled(s, "Solver.Skin.Jterm", -2000.0, 2000.0, kAmperePerMilliampere, s.skinJterm));
  return status;
}

ErrorClass ReadSingleJVPoint(SettingsClass& s) {
  ErrorClass status;
  // Set before the keys are read; when one of them fails, the error status ends ReadSolverSettings
  // before this value is used any further.
  s.solutionType = Codes::kSingleJVPoint;
  std::string text;
  status.Merge(s.GetString("Solver.SingleJVPoint.Type", text));
  if (status.hasErrors) return status;
  int pointType = 0;
  if (!FindChoice(text, kBiasPoints, pointType)) {
    status.AddError("single JV-point type '" + text + "' not supported");
    return status;
  }
  s.operatingPointType = pointType;
  if (IsFixedPoint(pointType)) {
    // Only the value that matches the point type is read, so with "Vterm" a Jterm key in the
    // settings has no influence on the point.
    status.Merge(ReadBiasValue(s, "Solver.SingleJVPoint.", pointType, -5.0, s.fixedVterm, s.fixedVintern,
                               s.fixedJterm));
    if (status.hasErrors) return status;
    status.Merge(s.GetBool("Solver.Illumination.Enable", s.illumination));
  } else {
    // Open circuit, short circuit and maximum power are points of a lit cell; equilibrium is dark.
    s.illumination = pointType != Codes::kIntrinsic;
  }
  return status;
}

// A resistance measurement: the ohmic solver, always dark, at 1 V unless a point is given.
ErrorClass ReadResistance(SettingsClass& s) {
  ErrorClass status;
  s.solutionType = Codes::kResistance;
  s.illumination = false;
  // Without a type the defaults are complete and no value key is read: a Vterm given without
  // Solver.SingleJVPoint.Type is not looked at, and the run stays at 1 V.
  if (!s.IsSet("Solver.SingleJVPoint.Type")) {
    s.operatingPointType = Codes::kFixedVterm;
    s.fixedVterm = 1.0;
    return status;
  }
  std::string text;
  status.Merge(s.GetString("Solver.SingleJVPoint.Type", text));
  if (status.hasErrors) return status;
  int pointType = 0;
  // A text such as "OC" is valid for a single JV point but fails here, because the shorter list is
  // searched.
  if (!FindChoice(text, kOhmicPoints, pointType)) {
    status.AddError("single JV point type '" + text + "' not supported by the ohmic solver");
    return status;
  }
  s.operatingPointType = pointType;
  status.Merge(
      ReadBiasValue(s, "Solver.SingleJVPoint.", pointType, -5.0, s.fixedVterm, s.fixedVintern, s.fixedJterm));
  return status;
}

ErrorClass ReadElPl(SettingsClass& s) {
  ErrorClass status;
  s.solutionType = Codes::kELPL;
  // Tells ReadLuminescence that this solution type needs the model: its default becomes "on", and
  // an explicit "off" is refused.
  s.luminescence = true;
  std::string text;
  status.Merge(s.GetString("Solver.ELPL.Type", text));
  if (status.hasErrors) return status;
  for (const ElPlType& type : kElPlTypes) {
    // The first match returns from inside the loop, so the code after the loop is reached only by
    // a text that is in no row.
    if (text != type.text) continue;
    s.illumination = type.illuminated;
    s.operatingPointType = type.pointType;
    if (type.pointType == Codes::kFixedVterm) {
      status.Merge(ReadScaled(s, "Solver.ELPL.Vterm", 0.0, 2.0, 1.0, s.fixedVterm));
    } else if (type.pointType == Codes::kFixedJterm) {
      status.Merge(ReadScaled(s, "Solver.ELPL.Jterm", -1000.0, 1000.0, kAmperePerMilliampere, s.fixedJterm));
    }
    return status;
  }
  status.AddError("invalid setting '" + text + "' for Solver.ELPL.Type");
  return status;
}

// Wavelengths from 1200 nm down to 300 nm in fixed steps, 300 nm included.
std::vector<double> WavelengthTable(double step) {
  std::vector<double> wavelengths;
  // The four steps in use are whole numbers, which a double subtracts exactly, so the loop lands
  // on 300 itself: a step of 50 gives 19 wavelengths, a step of 5 gives 181. A step of zero would
  // never end, and one such as 0.1 could miss the last value through rounding.
  for (double wavelength = 1200.0; wavelength >= 300.0; wavelength -= step) wavelengths.push_back(wavelength);
  return wavelengths;
}

// Both QE solution types: the monochromatic light and the wavelength table.
ErrorClass ReadQEWavelengths(SettingsClass& s) {
  ErrorClass status;
  const std::string jgenKey = "Solver.QECurve.JgenMonochromatic";
  status.Merge(ReadScaled(s, jgenKey, 0.0, 10.0, kAmperePerMilliampere, s.qeJgenMonochromatic));
  if (status.hasErrors) return status;
  // Every quantum efficiency divides by this current.
  if (!(s.qeJgenMonochromatic > 0.0)) {
    status.AddError(jgenKey +
                    " must be greater than zero (the generation current density of the "
                    "monochromatic light, in mA/cm2)");
    return status;
  }
  s.illumination = true;
  status.Merge(ReadStepTable(s, "Solver.QECurve.WavelengthStepSize", nullptr, kCurveStepTables, "QE-curve",
                             s.qeStepType, "Solver.QECurve.WavelengthUserSteps", s.qeWavelengths));
  if (status.hasErrors) return status;
  // User wavelengths are already in the member, so they are only checked, and the first bad entry
  // is reported by its position. A zero or negative value has no meaning as a wavelength.
  if (s.qeStepType == Codes::kStepsUser) {
    for (std::size_t i = 0; i < s.qeWavelengths.size(); ++i) {
      if (s.qeWavelengths[i] > 0.0) continue;
      status.AddError(TableValue("Solver.QECurve.WavelengthUserSteps", i, s.qeWavelengths[i]) +
                      " is not a wavelength: wavelengths (nm) must be greater than zero");
      return status;
    }
    return status;
  }
  const double steps[] = {50.0, 25.0, 10.0, 5.0};  // nm, coarse to very fine
  // The step code is the index, which holds only for the four built-in codes; the "user" code has
  // returned above and must never get here. "standard" picks 25 nm and so 37 wavelengths.
  s.qeWavelengths = WavelengthTable(steps[s.qeStepType]);
  return status;
}

ErrorClass ReadQECurve(SettingsClass& s) {
  ErrorClass status;
  s.solutionType = Codes::kQECurve;
  int code = 0;
  // `code` serves both choices in turn, so the bias type must be copied to its member before the
  // side is read.
  status.Merge(s.GetChoice("Solver.QECurve.Type", code,
                           {{"biased", Codes::kQEBiased}, {"unbiased", Codes::kQEUnbiased}}));
  if (status.hasErrors) return status;
  s.qeBiasType = code;
  status.Merge(s.GetChoice("Solver.QECurve.Side", code, {{"front", 0}, {"rear", 1}}));
  if (status.hasErrors) return status;
  s.qeRearSide = code == 1;
  status.Merge(ReadQEWavelengths(s));
  return status;
}

// The QE of a skin alone: always unbiased, with the skin facing the light.
ErrorClass ReadSkinQECurve(SettingsClass& s) {
  ErrorClass status;
  s.solutionType = Codes::kSkinQECurve;
  s.qeBiasType = Codes::kQEUnbiased;
  s.qeRearSide = false;
  // The two keys only raise a warning, so a settings file shared with a whole-device QE run still
  // works. The fixed values above stand whatever the keys say.
  for (const char* key : {"Solver.QECurve.Type", "Solver.QECurve.Side"}) {
    if (s.IsSet(key)) {
      status.AddWarning(
          "ignoring parameter '" + std::string(key) +
          "' for QE-curve simulation of a 'semiconductor skin' domain type (modeling unbiased QE "
          "with skin facing illumination)");
    }
  }
  status.Merge(ReadQEWavelengths(s));
  return status;
}

ErrorClass ReadSunsVoc(SettingsClass& s) {
  ErrorClass status;
  s.solutionType = Codes::kSunsVoc;
  s.illumination = true;
  status.Merge(ReadStepTable(s, "Solver.SunsVocCurve.SunsStepSize", nullptr, kSunsStepTables, "sunsVoc-curve",
                             s.sunsStepType, "Solver.SunsVocCurve.SunsUserSteps", s.sunsSteps));
  if (status.hasErrors) return status;
  // User steps are already filled in, and "pFF-only" gets no table here, so `sunsSteps` stays as
  // it was. Both codes must be kept away from the array lookup below.
  if (s.sunsStepType != Codes::kStepsUser && s.sunsStepType != Codes::kStepsPFFOnly) {
    // From 5 suns down to 1e-4 suns, evenly spaced in log10.
    const int counts[] = {0, 10, 20, 40};
    // The code of the table is the index into `counts`: "standard" asks for 10, "fine" for 20 and
    // "very fine" for 40.
    s.sunsSteps = SpacedVector(5.0, 1e-4, counts[s.sunsStepType], "log");
  }
  return status;
}

ErrorClass ReadRsCurve(SettingsClass& s) {
  ErrorClass status;
  s.solutionType = Codes::kRsCurve;
  s.illumination = true;
  // Only the code is stored for a built-in table; unlike the QE and sunsVoc curves, no numbers are
  // filled in at this stage.
  status.Merge(ReadStepTable(s, "Solver.RsCurve.VtermStepSize", nullptr, kCurveStepTables, "Rs-curve",
                             s.rsStepType, "Solver.RsCurve.VtermUserSteps", s.rsUserSteps));
  return status;
}

// Appends the time span to a time table that ends before it, repeating the last value, so that
// the input is defined over the whole run. `values` may be null (snapshot times).
void ExtendToSpan(std::vector<double>& times, std::vector<double>* values, double span) {
  // With a span of 1e-3 s the threshold is 9.999e-4 s: a table ending at 9e-4 s gets a point at
  // 1e-3 s, one ending at 9.9995e-4 s is left alone. The tolerance keeps rounding in the unit
  // conversion from adding a second point almost on top of the last.
  if (times.empty() || !(times.back() < kSpanReachedFraction * span)) return;
  times.push_back(span);
  if (values != nullptr && !values->empty()) values->push_back(values->back());
}

// A transient input table: X entered in microseconds, Y times `yFactor`, extended to the span.
ErrorClass ReadTransientProfile(SettingsClass& s, const std::string& prefix, double yFactor,
                                ProfileInput& profile) {
  ErrorClass status = s.ReadProfile(profile, prefix);
  if (status.hasErrors) return status;
  // Only a data file that was never loaded leaves the table empty; the run could not follow it.
  if (profile.x.empty()) {
    status.AddError("the profile " + prefix + " holds no values");
    return status;
  }
  // The times must be in seconds before ExtendToSpan compares them with the span, which is in
  // seconds already. Scaling afterwards would also shrink the appended point.
  profile.x = ScaleVector(std::move(profile.x), kSecondPerMicrosecond);
  profile.y = ScaleVector(std::move(profile.y), yFactor);
  ExtendToSpan(profile.x, &profile.y, s.transientTimeSpan);
  return status;
}

// The order matters: the time span comes first because the tables are extended to it, the JV type
// next because it sets the unit of the input table, and the start type after it because it may
// replace the operating point.
ErrorClass ReadTransient(SettingsClass& s) {
  ErrorClass status;
  s.transient = true;
  status.Merge(
      ReadScaled(s, "Solver.Transient.TimeSpan", 0.0, 1e15, kSecondPerMicrosecond, s.transientTimeSpan));
  if (status.hasErrors) return status;
  const double span = s.transientTimeSpan;

  std::string text;
  status.Merge(s.GetString("Solver.Transient.JVType", text));
  if (status.hasErrors) return status;
  // The flag keeps what the input table holds, and operatingPointType is a first choice that the
  // start type below may replace. The two can therefore differ later on.
  if (text == "Jintern") {
    s.transientJinternInput = true;
    s.operatingPointType = Codes::kFixedJintern;
  } else if (text == "Vintern") {
    s.transientJinternInput = false;
    s.operatingPointType = Codes::kFixedVintern;
  } else {
    status.AddError("invalid setting '" + text + "' for Solver.Transient.JVType");
    return status;
  }

  int start = 0;
  status.Merge(s.GetChoiceOptional("Solver.Transient.StartType", start, kStartTypes, "standard"));
  if (status.hasErrors) return status;
  s.transientStartType = start;
  // "standard" has no branch and keeps the operating point of the JV type. With "0V" the point
  // becomes a fixed Vintern even when the input table holds current densities.
  if (start == Codes::kStartIntrinsic) {
    s.operatingPointType = Codes::kIntrinsic;
  } else if (start == Codes::kStart0V) {
    s.operatingPointType = Codes::kFixedVintern;
  } else if (start == Codes::kStartLaserPulse) {
    status.Merge(
        ReadScaled(s, "Solver.Transient.LaserPulse.Wavelength", 100.0, 5000.0, 1.0, s.laserPulseWavelength));
    if (status.hasErrors) return status;
    status.Merge(ReadScaled(s, "Solver.Transient.LaserPulse.Energy", 0.0, 1.0, 1.0, s.laserPulseEnergy));
    if (status.hasErrors) return status;
    s.illumination = true;
    // The pulse itself is the whole illumination: the light is off from the start to past the end.
    s.transientGenerationScale.type = ProfileInput::kXY;
    // The span is in seconds, so the table ends one second past the end of the run. It is filled
    // directly in stored units and does not pass through ReadTransientProfile.
    s.transientGenerationScale.x = {0.0, span + 1.0};
    s.transientGenerationScale.y = {0.0, 0.0};
    if (s.IsSet("Solver.Transient.GenerationScale.Type")) {
      status.AddWarning(
          "ignoring Solver.Transient.GenerationScale for a laser pulse start (illumination must be off after "
          "laser "
          "pulse)");
    }
  }

  // Taken from the flag and not from operatingPointType, which the start type may have changed: a
  // Jintern table with a "0V" start is still entered in mA/cm2.
  const double jvFactor = s.transientJinternInput ? kAmperePerMilliampere : 1.0;
  status.Merge(ReadTransientProfile(s, "Solver.Transient.JVInput", jvFactor, s.transientJVInput));
  if (status.hasErrors) return status;

  // ReadLuminescence reads the same key again later and takes the value stored here as its
  // default, so a missing key means "off" in both places.
  status.Merge(s.GetBoolOptional("Solver.Luminescence.Enable", s.luminescence, false));
  if (status.hasErrors) return status;

  // The default of 1e20 s is far above any span in the recommended range, so without the key this
  // setting does not limit the steps.
  status.Merge(ReadScaledIfSet(s, "Solver.Transient.MaxTimeStep", 0.0, 1e15, kSecondPerMicrosecond, 1e20,
                               s.transientMaxTimeStep));
  if (status.hasErrors) return status;
  status.Merge(ReadScaledIfSet(s, "Solver.Transient.MaxInitialTimeStep", 0.0, 1e15, kSecondPerMicrosecond,
                               1e-8, s.transientMaxInitialTimeStep));
  if (status.hasErrors) return status;
  status.Merge(ReadScaledIfSet(s, "Solver.Transient.MaxChange", 0.0, 1e15, 1.0, 0.1, s.transientMaxChange));
  if (status.hasErrors) return status;
  status.Merge(s.GetDoubleInRangeOptional("Solver.Transient.Inflation", s.transientInflation, 1.0, 2.0, 1.3));
  if (status.hasErrors) return status;
  status.Merge(s.GetDoubleInRangeOptional("Solver.Transient.Theta", s.transientTheta, 0.0, 1.0, 0.55));
  if (status.hasErrors) return status;

  // User times are converted to seconds and then extended, so the last snapshot falls at or very
  // near the end of the run. Without the key there are two snapshots, at the start and at the end.
  if (s.IsSet("Solver.Transient.SnapshotTimes")) {
    std::vector<double> times;
    status.Merge(s.GetVector("Solver.Transient.SnapshotTimes", times));
    if (status.hasErrors) return status;
    s.transientSnapshotTimes = ScaleVector(std::move(times), kSecondPerMicrosecond);
    ExtendToSpan(s.transientSnapshotTimes, nullptr, span);
  } else {
    s.transientSnapshotTimes = {0.0, span};
  }

  // A laser pulse start has already filled the generation table with zeros; reading the profile
  // here would replace it.
  if (start != Codes::kStartLaserPulse) {
    status.Merge(
        ReadTransientProfile(s, "Solver.Transient.GenerationScale", 1.0, s.transientGenerationScale));
    if (status.hasErrors) return status;
  }

  // A transient run carries the code of a single JV point, so solutionType alone cannot tell the
  // two apart; the `transient` flag does. The domain check treats it as a single JV point as well,
  // which an ohmic device does not accept.
  s.solutionType = Codes::kSingleJVPoint;
  status.Merge(s.GetBool("Solver.Illumination.Enable", s.illumination));
  if (status.hasErrors) return status;
  status.Merge(s.GetBoolOptional("Solver.Transient.SteadyStateSemiconductor",
                                 s.transientSteadyStateSemiconductor, false));
  if (status.hasErrors) return status;
  status.Merge(s.GetBoolOptional("Solver.Transient.SteadyStateTraps", s.transientSteadyStateTraps, false));
  return status;
}

// "Solver.SolutionType" and the keys of the chosen type.
ErrorClass ReadSolutionType(SettingsClass& s) {
  ErrorClass status;
  std::string text;
  // The text picks one branch, and errors are only collected in `status`, so the function has one
  // exit. The caller must test it before it relies on solutionType, which stays unset by this call
  // when the text is unknown.
  status.Merge(s.GetString("Solver.SolutionType", text));
  if (status.hasErrors) return status;

  if (text == "meshing only") {
    s.solutionType = Codes::kMeshingOnly;
    s.illumination = false;
    s.luminescence = false;
  } else if (text == "skin QFPsplit-Jterm-variation" || text == "skin QFPsplit-variation") {
    s.solutionType = text == "skin QFPsplit-variation" ? Codes::kSkinQFPsplitVariation
                                                       : Codes::kSkinQFPsplitJtermVariation;
    int resolution = 0;
    status.Merge(s.GetIntRecommended("Solver.Skin.Resolution", resolution, 5, 200));
    if (!status.hasErrors) s.skinResolution = resolution;
  } else if (text == "skin single-point") {
    s.solutionType = Codes::kSkinSinglePoint;
  } else if (text == "skin optical") {
    s.solutionType = Codes::kSkinOptical;
    // The text is recognized so that the user gets this message and not the general one about an
    // unknown solution type; the run ends here in either case.
    status.AddError("optical modeling of a skin only is not yet supported");
  } else if (text == "transient") {
    status.Merge(ReadTransient(s));
  } else if (text == "single JV-point") {
    status.Merge(ReadSingleJVPoint(s));
  } else if (text == "light JV-curve") {
    s.solutionType = Codes::kLightJV;
    s.illumination = true;
  } else if (text == "Tc light JV") {
    s.solutionType = Codes::kTcLightJV;
    s.illumination = true;
    status.Merge(s.GetDoubleRecommended("Solver.Tc.DeltaT", s.tcDeltaT, -10.0, 10.0));
    if (!status.hasErrors && s.tcDeltaT == 0.0) {
      // The coefficients divide by the step.
      status.AddError(
          "Solver.Tc.DeltaT must not be 0: the temperature coefficients are differences over a "
          "temperature step (recommended -10 to 10 K)");
    }
  } else if (text == "dark JV-curve") {
    s.solutionType = Codes::kDarkJV;
    s.illumination = false;
  } else if (text == "Resistance") {
    status.Merge(ReadResistance(s));
  } else if (text == "EL-PL") {
    status.Merge(ReadElPl(s));
  } else if (text == "QE-curve") {
    status.Merge(ReadQECurve(s));
  } else if (text == "skin QE-curve") {
    status.Merge(ReadSkinQECurve(s));
  } else if (text == "sunsVoc-curve") {
    status.Merge(ReadSunsVoc(s));
  } else if (text == "Rs-curve") {
    status.Merge(ReadRsCurve(s));
  } else if (text == "Rs-MPP") {
    s.solutionType = Codes::kRsMPP;
    s.illumination = true;
  } else {
    status.AddError("solution type '" + text + "' not supported");
  }
  return status;
}

// Which solution types each kind of domain can run.
ErrorClass CheckDomainType(const SettingsClass& s) {
  ErrorClass status;
  const std::int32_t code = s.solutionType;
  // The three checks treat a newly added solution type differently. The device case lists what it
  // refuses, so a new type passes; the ohmic case lists what it accepts, so a new type is refused.
  // A deviceType outside the three is not checked.
  switch (s.deviceType) {
    case Codes::kSemiconductorSkin:
      // A range test on the numeric codes: it accepts whatever lies from kSkinSinglePoint to
      // kMeshingOnly. Renumbering the codes, or placing a new one between these two, changes what
      // a skin can run.
      if (code < Codes::kSkinSinglePoint || code > Codes::kMeshingOnly) {
        status.AddError("chosen solution type not valid for a 'semiconductor skin' domain type");
      }
      break;
    case Codes::kSemiconductorDevice:
      // A skin QE curve and meshing alone are valid for a whole device too.
      if (code == Codes::kResistance || code == Codes::kSkinSinglePoint ||
          code == Codes::kSkinQFPsplitJtermVariation || code == Codes::kSkinQFPsplitVariation ||
          code == Codes::kSkinOptical) {
        status.AddError("chosen solution type not valid for a 'semiconductor device' domain type");
      }
      break;
    case Codes::kOhmicDevice:
      if (code != Codes::kDarkJV && code != Codes::kResistance && code != Codes::kMeshingOnly) {
        status.AddError("chosen solution type not valid for an 'ohmic device' domain type");
      }
      break;
    default:
      break;
  }
  return status;
}

// The Vterm step table of the JV curves.
ErrorClass ReadJVSteps(SettingsClass& s) {
  ErrorClass status;
  status.Merge(ReadStepTable(s, "Solver.JVCurve.VtermStepSize", "coarse", kCurveStepTables, "JV-curve",
                             s.jvStepType, "Solver.JVCurve.VtermUserSteps", s.jvUserSteps));
  if (status.hasErrors) return status;
  // The default "coarse" fails this test too, so for an ohmic device the key is in effect
  // required, together with its user steps.
  if (s.jvStepType != Codes::kStepsUser && s.deviceType == Codes::kOhmicDevice) {
    // The built-in tables are made for solar cells; an ohmic device has no natural voltage range.
    status.AddError("for a JV-curve of an ohmic device, Solver.JVCurve.VtermStepSize must be set to 'user'");
  }
  return status;
}

ErrorClass ReadIonPreBias(SettingsClass& s) {
  ErrorClass status;
  // The default of -1 lies outside the recommended range of 0 to 100, so it differs from each
  // scale in that range, 0 included.
  status.Merge(ReadScaledIfSet(s, "Solver.IonPreBias.ScaleGeneration", 0.0, 100.0, 1.0, -1.0,
                               s.ionPreBiasScaleGeneration));
  if (status.hasErrors) return status;
  std::string text;
  status.Merge(s.GetString("Solver.IonPreBias.Type", text));
  if (status.hasErrors) return status;
  int pointType = 0;
  if (!FindChoice(text, kBiasPoints, pointType)) {
    status.AddError("ion pre-bias type '" + text + "' not supported");
    return status;
  }
  s.ionPreBiasType = pointType;
  if (IsFixedPoint(pointType)) {
    status.Merge(ReadBiasValue(s, "Solver.IonPreBias.", pointType, 0.0, s.ionPreBiasVterm,
                               s.ionPreBiasVintern, s.ionPreBiasJterm));
    if (status.hasErrors) return status;
    status.Merge(s.GetBool("Solver.Illumination.Enable", s.illumination));
  } else if (pointType == Codes::kIntrinsic) {
    // No voltage key is read for the equilibrium point; its internal voltage is 0 by definition.
    s.ionPreBiasVintern = 0.0;
  } else {
    s.illumination = true;
  }
  return status;
}

ErrorClass ReadIonModel(SettingsClass& s) {
  ErrorClass status;
  // Stops the run instead of ignoring the key, since a user who still sets it here would otherwise
  // believe that it has an effect.
  if (s.IsSet("Solver.MinorityThermionicEmission")) {
    status.AddError(
        "setting 'Solver.MinorityThermionicEmission' has moved to the contact feature settings group");
    return status;
  }
  std::string text;
  status.Merge(s.GetStringOptional("Solver.IonModelType", text, "off"));
  if (status.hasErrors) return status;
  int model = 0;
  status.Merge(SettingsClass::MatchChoice("Solver.IonModelType", text, kIonModels, model));
  if (status.hasErrors) return status;
  // Relies on `transient`, which ReadTransient sets, so the ion model has to be read after the
  // solution type.
  if (model == Codes::kIonsFixedStartPlusFull && !s.transient) {
    status.AddError("the '" + text + "' IonModelType is only applicable to transient simulations");
    return status;
  }
  s.ionModelType = model;
  if (model == Codes::kIonsPreBias) {
    status.Merge(ReadIonPreBias(s));
    if (status.hasErrors) return status;
  }
  // The tolerance is read for each model but "off", "fixed" included. Under "off" the key is not
  // looked at and the member keeps its value.
  if (model != Codes::kIonsOff) {
    status.Merge(ReadScaledIfSet(s, "Solver.Electrical.SteadyStateIonConcentrationTolerance", 0.0, 0.01, 1.0,
                                 1e-4, s.ionConcentrationTolerance));
  }
  return status;
}

// Photon recycling needs the luminescence model; some solution types imply it too.
ErrorClass ReadLuminescence(SettingsClass& s) {
  ErrorClass status;
  status.Merge(s.GetBoolOptional("Solver.PhotonRecycling.Enable", s.photonRecycling, false));
  if (status.hasErrors) return status;
  if (s.photonRecycling) {
    // Set before the luminescence key is read, so that the key defaults to "on" when photon
    // recycling is chosen.
    s.luminescence = true;
    if (s.IsSet("Solver.PhotonRecycling.Iterations")) {
      int iterations = 0;
      status.Merge(s.GetIntRecommended("Solver.PhotonRecycling.Iterations", iterations, 0, 100));
      if (status.hasErrors) return status;
      s.photonRecyclingIterations = iterations;
    } else {
      s.photonRecyclingIterations = 3;
    }
  }
  bool enable = false;
  // `s.luminescence` holds what has been implied so far by the solution type, the transient keys
  // or photon recycling. As the default it makes a missing key agree with that, so only an
  // explicit "off" can cause one of the two conflicts below.
  status.Merge(s.GetBoolOptional("Solver.Luminescence.Enable", enable, s.luminescence));
  if (status.hasErrors) return status;
  // Photon recycling has also set `s.luminescence`, so the next test would match as well; this one
  // comes first to name the real cause.
  if (s.photonRecycling && !enable) {
    status.AddError("Luminescence modeling can not be disabled when enabling photon-recycling");
  } else if (s.luminescence && !enable) {
    status.AddError("Luminescence modeling can not be disabled for the chosen solution type");
  } else if (enable) {
    // A meshing run accepts the key without an error, but the key does not switch the model on
    // there.
    if (s.solutionType != Codes::kMeshingOnly) s.luminescence = true;
    if (s.deviceType == Codes::kSemiconductorSkin) {
      status.AddError("Luminescence modeling not possible within the skin solver");
    }
  }
  return status;
}

}  // namespace

// Each group is read only after the one before it has succeeded, because later groups use members
// set by earlier ones. deviceType must be set before the call: it decides about the skin inputs,
// the domain check, the voltage guess and the external circuit.
ErrorClass SettingsClass::ReadSolverSettings() {
  ErrorClass status;
  // The reset has to come first: EL-PL and photon recycling only ever switch this on, and
  // ReadLuminescence reads a value of true as a demand of the chosen run.
  luminescence = false;
  electricalEnabled = true;
  timeout = 0.0;

  if (IsSet("Solver.Timeout")) {
    status.Merge(GetDoubleRecommended("Solver.Timeout", timeout, 0.0, 100.0));
    if (status.hasErrors) return status;
  }
  status.Merge(GetBoolOptional("Solver.Electrical.DetailedSkinOutput", detailedSkinOutput, false));
  if (status.hasErrors) return status;

  if (deviceType == Codes::kSemiconductorSkin) {
    status.Merge(ReadSkinInputs(*this));
    if (status.hasErrors) return status;
  }

  status.Merge(ReadSolutionType(*this));
  if (status.hasErrors) return status;
  // Runs before the step tables and the ion model, so a solution type that does not fit the domain
  // is reported as such and not as a missing key of a later group.
  status.Merge(CheckDomainType(*this));
  if (status.hasErrors) return status;

  // Only these three curves use the Vterm table. For other solution types the keys are not read
  // and the JV step members keep their values.
  if (solutionType == Codes::kTcLightJV || solutionType == Codes::kDarkJV ||
      solutionType == Codes::kLightJV) {
    status.Merge(ReadJVSteps(*this));
    if (status.hasErrors) return status;
  }

  // The fallback is 1 V for an ohmic device and 0.64 V for the others.
  status.Merge(ReadScaledIfSet(*this, "Solver.Electrical.VocGuess", 0.0, 2.0, 1.0,
                               deviceType == Codes::kOhmicDevice ? 1.0 : 0.64, vocGuess));
  if (status.hasErrors) return status;

  // For a skin the key is not even read. The other domain types must state it, as no default is
  // given.
  if (deviceType == Codes::kSemiconductorSkin) {
    externalCircuit = false;
  } else {
    status.Merge(GetBool("Solver.ExternalCircuit.Enable", externalCircuit));
    if (status.hasErrors) return status;
  }

  int mode = 0;
  status.Merge(
      GetChoiceOptional("Solver.Electrical.PerformanceMode", mode, {{"robust", 1}, {"fast", 0}}, "robust"));
  if (status.hasErrors) return status;
  robustMode = mode == 1;
  // The electrical solvers read the floor of their initial guess at every solve; reading it here
  // as well reports a value that is not a number before any solve starts.
  if (IsSet("Solver.MinPotentialGuess")) {
    // The number is read only for its error status and then dropped; no member is set from it.
    double floor = 0.0;
    status.Merge(GetDouble("Solver.MinPotentialGuess", floor));
    if (status.hasErrors) return status;
  }

  status.Merge(ReadIonModel(*this));
  if (status.hasErrors) return status;
  // Must stay after the solution type, which may have demanded luminescence and whose code decides
  // how a meshing run is handled.
  status.Merge(ReadLuminescence(*this));
  return status;
}
