// The one reader of every table-or-constant input: doping and defect profiles, spectra,
// generation, Z and transient inputs share the keys below their prefix.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/TableValuesCheck.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;
// cm-3: a tenth of the atom density of silicon (5e22 cm-3), above the solid solubility of every
// dopant; the carrier statistics and the doping-dependent models stop solving a little beyond
// (7e21 cm-3 in an emitter gives NaN residuals), so a density above this is a typing mistake.
constexpr double kMaxDopingDensity = 5e21;

// A value in the "%g" form of the messages (1e+30).
std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

const std::vector<SettingChoice> kForms = {
    {"const", ProfileInput::kConst},  {"XY", ProfileInput::kXY},
    {"file", ProfileInput::kFile},    {"monochromatic", ProfileInput::kMonochromatic},
    {"AM1.5g", ProfileInput::kAM15g}, {"box", ProfileInput::kBox},
    {"gauss", ProfileInput::kGauss},  {"erfc", ProfileInput::kErfc}};

const std::vector<SettingChoice> kDopingTypes = {{"p-type", ProfileInput::kPType},
                                                 {"n-type", ProfileInput::kNType}};

void SetOff(ProfileInput& profile) {
  profile.polarity = ProfileInput::kOff;
  profile.type = ProfileInput::kConst;
  profile.constant = 0.0;
  profile.x = {0.0};
  profile.y = {0.0};
}

bool IsDopingPrefix(const std::string& prefix) {
  return prefix.find("DopingProfile") != std::string::npos ||
         prefix.find("ActiveProfile") != std::string::npos;
}

}  // namespace

ErrorClass SettingsClass::CheckDopingDensity(const std::string& what, double density) {
  ErrorClass status;
  // A negative density is left to the tests of the tables against negative values.
  if (!(density <= kMaxDopingDensity)) {
    status.AddError(
        what + " = " + Shown(density) + " cm-3 is not a doping density: it must be at most " +
        Shown(kMaxDopingDensity) +
        " cm-3 (a tenth of the atom density of silicon, above the solid solubility of every dopant)");
  }
  return status;
}

ErrorClass SettingsClass::CheckDopingDensities(const ProfileInput& profile, const std::string& prefix) {
  ErrorClass status;
  switch (profile.type) {
    case ProfileInput::kConst:
      return CheckDopingDensity(prefix + ".Const", profile.constant);
    case ProfileInput::kBox:
    case ProfileInput::kGauss:
    case ProfileInput::kErfc:
      return CheckDopingDensity(prefix + ".Npeak", profile.peak);
    case ProfileInput::kXY:
    case ProfileInput::kFile: {
      const std::string column =
          profile.type == ProfileInput::kXY ? prefix + ".Y" : "the Y column of the file of " + prefix;
      for (std::size_t i = 0; i < profile.y.size(); ++i) {
        status.Merge(CheckDopingDensity(column + " (value " + std::to_string(i + 1) + ")", profile.y[i]));
        if (status.hasErrors) return status;
      }
      return status;
    }
    default:
      return status;
  }
}

ErrorClass SettingsClass::CheckProfileRange(const ProfileInput& profile, std::string prefix, double lower,
                                            double upper, const std::string& quantity) const {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  const std::string rule =
      " is not " + quantity + ": it must lie from " + Shown(lower) + " to " + Shown(upper);
  const auto inside = [lower, upper](double value) { return value >= lower && value <= upper; };
  switch (profile.type) {
    case ProfileInput::kConst:
      if (!inside(profile.constant)) status.AddError(prefix + ".Const = " + Shown(profile.constant) + rule);
      return status;
    case ProfileInput::kXY:
    case ProfileInput::kFile: {
      std::string column = prefix + ".Y";
      if (profile.type == ProfileInput::kFile) {
        const auto found = settings.find(prefix + ".File");
        const std::string file = found != settings.end() && found->second.kind == SettingValueClass::kText
                                     ? found->second.text
                                     : profile.fileName;
        column = "input file '" + file + "' of " + prefix + ".File: Y";
      }
      for (std::size_t i = 0; i < profile.y.size(); ++i) {
        if (inside(profile.y[i])) continue;
        status.AddError(column + " value " + std::to_string(i + 1) + " (" + Shown(profile.y[i]) + ")" + rule);
        return status;
      }
      return status;
    }
    default:
      return status;
  }
}

ErrorClass SettingsClass::ReadProfile(ProfileInput& profile, std::string prefix) {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  const std::string typeKey = prefix + ".Type";

  // A doping profile is off unless it says otherwise, and it carries a polarity.
  if (IsDopingPrefix(prefix)) {
    const std::string dopingKey = prefix + ".DopingType";
    std::string dopingType = " ";
    std::string type;
    if (IsSet(dopingKey)) {
      status.Merge(GetString(dopingKey, dopingType));
      if (status.hasErrors) return status;
      if (dopingType == "none") {
        status.AddWarning(
            "option ...Profile.DopingType = 'none' will be deprecated, use ...Profile.Type = 'off' instead");
        SetOff(profile);
        return status;
      }
      status.Merge(GetString(typeKey, type));
    } else {
      status.Merge(GetStringOptional(typeKey, type, "off"));
    }
    if (status.hasErrors) return status;
    if (type == "off") {
      SetOff(profile);
      return status;
    }
    int polarity = 0;
    status.Merge(MatchChoice(dopingKey, dopingType, kDopingTypes, polarity));
    if (status.hasErrors) return status;
    profile.polarity = polarity;
  }

  std::string typeText;
  status.Merge(GetString(typeKey, typeText));
  if (status.hasErrors) return status;
  int form = 0;
  status.Merge(MatchChoice(typeKey, typeText, kForms, form));
  if (status.hasErrors) return status;

  switch (form) {
    case ProfileInput::kConst: {
      profile.type = form;
      double value = 0.0;
      status.Merge(GetDouble(prefix + ".Const", value));
      if (status.hasErrors) return status;
      profile.constant = value;
      profile.x = {0.0};
      profile.y = {value};
      if (IsDopingPrefix(prefix)) status.Merge(CheckDopingDensities(profile, prefix));
      return status;
    }
    case ProfileInput::kXY:
      profile.type = form;
      status.Merge(GetVector(prefix + ".X", profile.x));
      if (status.hasErrors) return status;
      status.Merge(GetVector(prefix + ".Y", profile.y));
      if (status.hasErrors) return status;
      break;
    case ProfileInput::kFile: {
      // The columns were read once at start-up, keyed by this prefix. A profile that the
      // start-up did not see (written later into the map) has its file read here, once: empty
      // columns would pass for a profile of nothing.
      profile.type = form;
      if (dataFiles.count(prefix) == 0) {
        status.Merge(ReadDataFile(prefix));
        if (status.hasErrors) return status;
      }
      const auto& [x, y] = dataFiles.at(prefix);
      if (x.empty() || y.empty()) {
        status.AddError("the data file of " + prefix + ".File holds no values");
        return status;
      }
      profile.x = x;
      profile.y = y;
      break;
    }
    case ProfileInput::kMonochromatic: {
      profile.type = form;
      profile.x.clear();
      profile.y.clear();
      double wavelength = 0.0;  // nm
      status.Merge(GetDoubleRecommended(prefix + ".MonoWavelength", wavelength, 200.0, 1600.0));
      if (status.hasErrors) return status;
      profile.x.push_back(wavelength);
      double flux = 0.0;
      status.Merge(GetDoubleRecommended(prefix + ".MonoFlux", flux, 0.0, 1e19));
      if (status.hasErrors) return status;
      profile.y.push_back(flux);
      return status;
    }
    case ProfileInput::kAM15g:
      // Filled from the shipped spectrum table when the input data are loaded.
      profile.type = form;
      return status;
    case ProfileInput::kBox:
    case ProfileInput::kGauss:
    case ProfileInput::kErfc: {
      // Depth and offset are entered in micrometres.
      double depth = 0.0;
      status.Merge(GetDoubleRecommended(prefix + ".Depth", depth, 0.0, 10.0));
      if (status.hasErrors) return status;
      profile.depth = depth * kCmPerMicrometre;
      double peak = 0.0;
      status.Merge(GetDoubleRecommended(prefix + ".Npeak", peak, 0.0, 2e21));
      if (status.hasErrors) return status;
      profile.peak = peak;
      if (form != ProfileInput::kBox) {
        double offset = 0.0;
        status.Merge(GetDoubleRecommended(prefix + ".Offset", offset, -1.0, 1.0));
        if (status.hasErrors) return status;
        profile.offset = offset * kCmPerMicrometre;
      }
      profile.type = form;
      if (IsDopingPrefix(prefix)) status.Merge(CheckDopingDensities(profile, prefix));
      return status;
    }
  }

  if (profile.x.size() != profile.y.size()) {
    status.AddError("number of X and Y values for " + prefix + " are not equal");
    return status;
  }
  // The columns of a file were checked when it was read.
  if (form == ProfileInput::kXY) {
    status.Merge(CheckTableValues(prefix + ".X", prefix + ".Y", profile.x, profile.y));
    if (status.hasErrors) return status;
  }
  if (IsDopingPrefix(prefix)) status.Merge(CheckDopingDensities(profile, prefix));
  return status;
}
