// How the device is lit and how its optical generation is modelled: the illumination switch
// against the solution type, the fixed optics of a laser-pulse start, a generation defined
// directly or the Text-Z model with its spectra, lit shapes, external transmissions and Z, the
// generation scale and its Jgen correction, the QE side checks, and last the luminescence and
// bulk n&k stage. Lengths are entered in micrometres and kept in cm.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "settings/CumulativeProfileCheck.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "settings/TableValuesCheck.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;
constexpr double kMicrometresPerCm = 1e4;
constexpr double kCmPerNanometre = 1e-7;
constexpr double kWattPerMilliwatt = 1e-3;
constexpr double kAmperePerMilliampere = 1e-3;
// The incident power that belongs to a defined generation when none is given: one sun.
constexpr double kOneSunIntensity = 0.1;  // W/cm2

const char* const kRayTracingNotImplemented = "ray tracing is not yet implemented";

// The keys and members of one lit side; the front and the rear are read alike.
struct Side {
  std::string illuminationGroup;  // "Optical.FrontIllumination."
  std::string textPrefix;         // "Optical.TextZ.FrontText"
  std::string zPrefix;            // "Optical.TextZ.FrontZ"
  bool& enabled;
  ProfileInput& spectrum;
  double& scale;
  std::int32_t& shape;
  double& positionY;
  double& positionX;
  double& sizeY;
  double& sizeX;
  std::int32_t& zType;
  ProfileInput& z;
  double& z0;
  double& zinf;
  double& zp;
  bool& zLocalLumpedAverage;
  TextSettings& text;
};

Side FrontSide(OpticalSettings& o) {
  return {"Optical.FrontIllumination.",
          "Optical.TextZ.FrontText",
          "Optical.TextZ.FrontZ",
          o.frontEnabled,
          o.frontSpectrum,
          o.frontScale,
          o.frontShape,
          o.frontPositionY,
          o.frontPositionX,
          o.frontSizeY,
          o.frontSizeX,
          o.frontZType,
          o.frontZ,
          o.frontZ0,
          o.frontZinf,
          o.frontZp,
          o.frontZLocalLumpedAverage,
          o.frontText};
}

Side RearSide(OpticalSettings& o) {
  return {"Optical.RearIllumination.",
          "Optical.TextZ.RearText",
          "Optical.TextZ.RearZ",
          o.rearEnabled,
          o.rearSpectrum,
          o.rearScale,
          o.rearShape,
          o.rearPositionY,
          o.rearPositionX,
          o.rearSizeY,
          o.rearSizeX,
          o.rearZType,
          o.rearZ,
          o.rearZ0,
          o.rearZinf,
          o.rearZp,
          o.rearZLocalLumpedAverage,
          o.rearText};
}

const std::vector<SettingChoice> kShapes = {{"full", OpticalSettings::kFull},
                                            {"rectangle", OpticalSettings::kRectangle}};

const std::vector<SettingChoice> kZTypes = {
    {"global-user", OpticalSettings::kZGlobalUser},
    {"global-parameterization", OpticalSettings::kZGlobalParameterization},
    {"global-raytracing", OpticalSettings::kZGlobalRaytracing},
    {"local-raytracing", OpticalSettings::kZLocalRaytracing},
    {"local-lumped", OpticalSettings::kZLocalLumped},
    {"global-Green02-limit", OpticalSettings::kZGlobalGreen02Limit},
    {"global-4n2-limit", OpticalSettings::kZGlobal4n2Limit}};

// A constant profile: the form the readers give Z where no key describes it.
void SetConstantProfile(ProfileInput& profile, double value, double x) {
  profile.type = ProfileInput::kConst;
  profile.constant = value;
  profile.x = {x};
  profile.y = {value};
}

// A length in micrometres, recommended from 0 to `upper` (um), kept in cm when read.
ErrorClass ReadLateralLength(const SettingsClass& s, const std::string& key, double upper, double& out) {
  double value = 0.0;
  ErrorClass status = s.GetDoubleRecommended(key, value, 0.0, upper);
  if (!status.hasErrors) out = value * kCmPerMicrometre;
  return status;
}

// "Solver.Illumination.Enable" may only confirm what the solution type decided.
ErrorClass CheckIlluminationSwitch(SettingsClass& s) {
  ErrorClass status;
  const std::string key = "Solver.Illumination.Enable";
  if (!s.IsSet(key)) return status;
  bool enable = false;
  status.Merge(s.GetBool(key, enable));
  if (status.hasErrors) return status;
  if (s.illumination && !enable) {
    status.AddError("illumination must be enabled for the chosen solution type");
    return status;
  }
  if (!s.illumination && enable && s.solutionType != SolverSettings::kMeshingOnly) {
    status.AddWarning("ignoring illumination for the chose solution type");
  }
  return status;
}

// A laser pulse lights the front with one wavelength; no Optical key but the front Text is read.
ErrorClass SetLaserPulseOptics(SettingsClass& s) {
  OpticalSettings& o = s.opticalSettings;
  o.generationModelType = OpticalSettings::kTextZ;
  o.frontEnabled = true;
  o.rearEnabled = false;
  // Photon count = pulse energy / (h c / lambda), lambda in cm.
  const double photonEnergy = kPlanckTimesLightSpeed / (s.laserPulseWavelength * kCmPerNanometre);
  o.frontSpectrum.type = ProfileInput::kMonochromatic;
  o.frontSpectrum.x = {s.laserPulseWavelength};
  o.frontSpectrum.y = {s.laserPulseEnergy / photonEnergy};
  o.frontShape = OpticalSettings::kFull;
  o.frontScale = 1.0;
  ErrorClass status = s.ReadTextSettings(o.frontText, "Optical.TextZ.FrontText");
  if (status.hasErrors) return status;
  // Z = 1: the pulse passes the device once.
  o.frontZType = OpticalSettings::kZGlobalUser;
  SetConstantProfile(o.frontZ, 1.0, 0.0);
  o.correctToKnownJgen = false;
  o.scaleGeneration = 1.0;
  return status;
}

// Which sides are lit. A skin lies on the lit side, so it is always lit from the front.
ErrorClass ReadIlluminatedSides(SettingsClass& s) {
  ErrorClass status;
  OpticalSettings& o = s.opticalSettings;
  if (s.deviceType == SolverSettings::kSemiconductorSkin) {
    o.frontEnabled = true;
    o.rearEnabled = false;
    return status;
  }
  status.Merge(s.GetBoolOptional("Optical.FrontIllumination.Enable", o.frontEnabled, true));
  if (status.hasErrors) return status;
  status.Merge(s.GetBoolOptional("Optical.RearIllumination.Enable", o.rearEnabled, false));
  if (status.hasErrors) return status;
  if (!o.frontEnabled && !o.rearEnabled) status.AddError("either front or rear illumination must be enabled");
  return status;
}

// A generation profile is a rate or a cumulative generation over depth, which only a constant
// or a table gives; a spectrum or a doping shape read as one would end in an empty table or a
// generation of nothing. Checked before the profile is read, so that the form is named rather
// than a key that only the wrong form asks for.
ErrorClass CheckGenerationProfileForm(const SettingsClass& s, std::string prefix) {
  static const std::vector<SettingChoice> kGenerationForms = {
      {"const", ProfileInput::kConst}, {"XY", ProfileInput::kXY}, {"file", ProfileInput::kFile}};
  ErrorClass status = s.ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  const std::string key = prefix + ".Type";
  std::string form;
  status.Merge(s.GetString(key, form));
  if (status.hasErrors) return status;
  int code = 0;
  if (SettingsClass::MatchChoice(key, form, kGenerationForms, code).hasErrors) {
    status.AddError("invalid setting '" + form + "' for " + key +
                    ": a generation profile is given as 'const', 'XY' or 'file'");
  }
  return status;
}

// The generation given directly: uniform in G or in Jgen, or a depth profile; then the incident
// power and the side it belongs to.
ErrorClass ReadDefinedGeneration(SettingsClass& s) {
  OpticalSettings& o = s.opticalSettings;
  const bool skin = s.deviceType == SolverSettings::kSemiconductorSkin;
  ErrorClass status;
  std::string type;
  status.Merge(s.GetString("Optical.DefinedGeneration.Type", type));
  if (status.hasErrors) return status;
  if (type == "uniform-G") {
    o.definedGenerationType = OpticalSettings::kUniformGeneration;
    status.Merge(s.GetDoubleRecommended("Optical.DefinedGeneration.UniformG", o.uniformG, 0.0, 1e23));
    if (status.hasErrors) return status;
  } else if (type == "uniform-Jgen") {
    if (skin) {
      status.AddError("generation type uniform-Jgen can not be used within the skin-solver");
      return status;
    }
    o.definedGenerationType = OpticalSettings::kUniformGeneration;
    status.Merge(s.GetDoubleRecommended("Optical.DefinedGeneration.UniformJgen", o.uniformJgen, 0.0, 1000.0));
    if (status.hasErrors) return status;
    // The rate spreads the current over the thickness, which the domain admits as 0 or less
    // with only a warning: refuse it rather than store an infinite or negative rate.
    if (!(s.wz > 0.0)) {
      status.AddError(
          "Optical.DefinedGeneration.UniformJgen requires a device thickness Domain.Wz greater than zero");
      return status;
    }
    // G = J / (q W), with J in A/cm2 and W in cm.
    o.uniformG = o.uniformJgen * kAmperePerMilliampere / s.wz / kElementaryCharge;
  } else if (type == "profile") {
    o.definedGenerationType = OpticalSettings::kProfileGeneration;
    const std::string prefix = "Optical.DefinedGeneration.Profile";
    ProfileInput& profile = o.generationProfile;
    status.Merge(CheckGenerationProfileForm(s, prefix));
    if (status.hasErrors) return status;
    status.Merge(s.ReadProfile(profile, prefix));
    if (status.hasErrors) return status;
    status.Merge(s.GetBool(prefix + ".Cumulative", profile.cumulative));
    if (status.hasErrors) return status;
    std::string xName = prefix + ".X";
    std::string yName = prefix + ".Y";
    if (profile.type == ProfileInput::kConst) {
      yName = prefix + ".Const";
    } else if (profile.type == ProfileInput::kFile) {
      std::string file;
      status.Merge(s.GetString(prefix + ".File", file));
      if (status.hasErrors) return status;
      const std::string columns = "input file '" + file + "' of " + prefix + ".File: ";
      xName = columns + "X";
      yName = columns + "Y";
    }
    status.Merge(profile.cumulative ? CheckCumulativeProfile(xName, yName, profile.x, profile.y)
                                    : CheckGenerationRateProfile(xName, yName, profile.x, profile.y));
    if (status.hasErrors) return status;
    for (double& depth : profile.x) depth *= kCmPerMicrometre;
  } else {
    status.AddError("defined generation type '" + type + "' not supported");
    return status;
  }

  const std::string intensityKey = "Optical.DefinedGeneration.IlluminationIntensity";
  if (s.IsSet(intensityKey)) {
    double intensity = 0.0;  // mW/cm2
    status.Merge(s.GetDoubleRecommended(intensityKey, intensity, 0.0, 100000.0));
    if (status.hasErrors) return status;
    o.illuminationIntensity = intensity * kWattPerMilliwatt;
  } else {
    o.illuminationIntensity = kOneSunIntensity;
  }

  const std::string sideKey = "Optical.DefinedGeneration.IlluminationSide";
  if (skin) {
    if (s.IsSet(sideKey)) {
      status.AddWarning(
          "setting of illumination side is ignored for a 'semiconductor skin' domain type (the skin is "
          "assumed to be on the illumated side)");
    }
    o.illuminationSide = OpticalSettings::kFront;
    return status;
  }
  std::string side;
  status.Merge(s.GetStringOptional(sideKey, side, "front"));
  if (status.hasErrors) return status;
  if (side == "front") {
    o.illuminationSide = OpticalSettings::kFront;
  } else if (side == "rear") {
    o.illuminationSide = OpticalSettings::kRear;
  } else {
    status.AddError("Optical.DefinedGeneration.IlluminationSide must be set to 'front' or 'rear'");
  }
  return status;
}

// A spectrum given as a table is interpolated over wavelength: its wavelengths must be
// positive and strictly ascending and its spectral powers finite and not negative.
ErrorClass CheckSpectrumTable(const ProfileInput& spectrum, const std::string& prefix) {
  ErrorClass status;
  const bool xy = spectrum.type == ProfileInput::kXY;
  const std::string x = xy ? prefix + ".X" : "the X column of the file of " + prefix;
  const std::string y = xy ? prefix + ".Y" : "the Y column of the file of " + prefix;
  if (spectrum.x.size() < 2) {
    status.AddError(x + " must hold at least two wavelengths (nm)");
    return status;
  }
  for (std::size_t i = 0; i < spectrum.x.size(); ++i) {
    const double lambda = spectrum.x[i];
    if (!(lambda > 0.0) || !std::isfinite(lambda)) {
      status.AddError(TableValue(x, i, lambda) +
                      " is not a wavelength: wavelengths (nm) must be finite and greater than zero");
      return status;
    }
    if (i > 0 && !(lambda > spectrum.x[i - 1])) {
      status.AddError(TableValue(x, i, lambda) +
                      " does not exceed the wavelength before it: wavelengths must be strictly "
                      "ascending, each given once");
      return status;
    }
  }
  for (std::size_t i = 0; i < spectrum.y.size(); ++i) {
    const double power = spectrum.y[i];
    if (!(power >= 0.0) || !std::isfinite(power)) {
      status.AddError(TableValue(y, i, power) +
                      " is not a spectral power: it must be finite and not negative");
      return status;
    }
  }
  return status;
}

// Spectrum, scale and lit shape of one side under the Text-Z model.
ErrorClass ReadIllumination(SettingsClass& s, const Side& side) {
  const std::string& group = side.illuminationGroup;
  ErrorClass status = s.ReadProfile(side.spectrum, group + "Spectrum");
  if (status.hasErrors) return status;
  if (side.spectrum.type == ProfileInput::kXY || side.spectrum.type == ProfileInput::kFile) {
    status.Merge(CheckSpectrumTable(side.spectrum, group + "Spectrum"));
    if (status.hasErrors) return status;
  }
  if (side.spectrum.type == ProfileInput::kXY || side.spectrum.type == ProfileInput::kFile) {
    for (double& value : side.spectrum.y) value *= kWattPerMilliwatt;
  }

  const std::string scaleKey = group + "Scale";
  if (s.IsSet(scaleKey)) {
    status.Merge(s.GetDoubleRecommended(scaleKey, side.scale, 0.0, 1000.0));
    if (status.hasErrors) return status;
  } else {
    side.scale = 1.0;
  }

  status.Merge(s.GetChoiceOptional(group + "Shape", side.shape, kShapes, "full"));
  if (status.hasErrors || side.shape != OpticalSettings::kRectangle) return status;

  // All four are read, so that every missing one is reported at once. The recommended bounds
  // are the lateral widths in um; a size may reach twice the width.
  const double wx = s.wx * kMicrometresPerCm;
  const double wy = s.wy * kMicrometresPerCm;
  status.Merge(ReadLateralLength(s, group + "PositionX", wx, side.positionX));
  status.Merge(ReadLateralLength(s, group + "PositionY", wy, side.positionY));
  status.Merge(ReadLateralLength(s, group + "SizeX", 2.0 * wx, side.sizeX));
  status.Merge(ReadLateralLength(s, group + "SizeY", 2.0 * wy, side.sizeY));
  return status;
}

// The Z model of one side.
ErrorClass ReadZ(SettingsClass& s, const Side& side) {
  const std::string& prefix = side.zPrefix;
  ErrorClass status;
  std::string type;
  status.Merge(s.GetString(prefix + ".Type", type));
  if (status.hasErrors) return status;
  int code = 0;
  if (SettingsClass::MatchChoice(prefix + ".Type", type, kZTypes, code).hasErrors) {
    status.AddError("invalid setting '" + type + "' " + prefix + ".Type");
    return status;
  }
  side.zType = code;
  switch (code) {
    case OpticalSettings::kZGlobalUser:
      status.Merge(s.ReadProfile(side.z, prefix + ".Global"));
      break;
    case OpticalSettings::kZGlobalParameterization:
      status.Merge(s.GetDoubleRecommended(prefix + ".Param.Z0", side.z0, 1.0, 100.0));
      if (status.hasErrors) return status;
      status.Merge(s.GetDoubleRecommended(prefix + ".Param.Zinf", side.zinf, 1.0, 100.0));
      if (status.hasErrors) return status;
      status.Merge(s.GetDoubleRecommended(prefix + ".Param.Zp", side.zp, 1.0, 10.0));
      break;
    case OpticalSettings::kZGlobalRaytracing:
    case OpticalSettings::kZLocalRaytracing:
      status.AddError(kRayTracingNotImplemented);
      break;
    case OpticalSettings::kZLocalLumped:
      status.Merge(s.GetBoolOptional(prefix + ".LocalLumped.Average", side.zLocalLumpedAverage, false));
      break;
    default:  // the two limits need nothing more
      break;
  }
  return status;
}

// External transmission and Z of the lit sides.
ErrorClass ReadTextAndZ(SettingsClass& s) {
  OpticalSettings& o = s.opticalSettings;
  ErrorClass status;
  if (s.IsSet("Optical.TextZ.Text.Type")) {
    status.AddError(
        "'Optical.TextZ.Text' group is deprecated, use 'Optical.TextZ.FrontText' and "
        "'Optical.TextZ.RearText' instead");
    status.Merge(s.ReadTextSettings(o.frontText, "Optical.TextZ.Text"));
    return status;
  }
  const Side front = FrontSide(o);
  const Side rear = RearSide(o);
  for (const Side* side : {&front, &rear}) {
    if (!side->enabled) continue;
    status.Merge(s.ReadTextSettings(side->text, side->textPrefix));
    if (status.hasErrors) return status;
  }
  if (s.deviceType == SolverSettings::kSemiconductorSkin) {
    // A skin is thin against the light's path: no enhancement, Z = 0 over absorption.
    o.frontZType = OpticalSettings::kZGlobalUser;
    SetConstantProfile(o.frontZ, 0.0, 1.0);
    o.frontZ.xType = 1;
    return status;
  }
  for (const Side* side : {&front, &rear}) {
    if (!side->enabled) continue;
    status.Merge(ReadZ(s, *side));
    if (status.hasErrors) return status;
  }
  return status;
}

// The scale on the whole generation and its optional correction to a known Jgen.
ErrorClass ReadScaleAndJgenCorrection(SettingsClass& s) {
  OpticalSettings& o = s.opticalSettings;
  ErrorClass status;
  status.Merge(s.GetDoubleRecommended("Optical.ScaleGeneration", o.scaleGeneration, 0.0, 1000.0));
  if (status.hasErrors) return status;
  const std::string correctKey = "Optical.CorrectToKnownJgen";
  if (!s.IsSet(correctKey)) {
    o.correctToKnownJgen = false;
    return status;
  }
  if (o.raylumeDefined) {
    status.AddWarning(
        "ignoring setting 'Optical.CorrectToKnownJgen' as optics are defined by a Raylume file");
  }
  status.Merge(s.GetBool(correctKey, o.correctToKnownJgen));
  if (status.hasErrors || !o.correctToKnownJgen) return status;
  double jgen = 0.0;  // mA/cm2
  status.Merge(s.GetDoubleRecommended("Optical.Jgen", jgen, 0.0, 1000.0));
  if (!status.hasErrors) o.knownJgen = jgen * kAmperePerMilliampere;
  return status;
}

// Steps of an illuminated run without a laser-pulse start.
ErrorClass ReadIlluminatedOptics(SettingsClass& s) {
  OpticalSettings& o = s.opticalSettings;
  ErrorClass status;
  std::string model;
  status.Merge(s.GetString("Optical.GenerationModelType", model));
  if (status.hasErrors) return status;
  const bool defined = model == "defined-generation";
  if (defined) {
    o.generationModelType = OpticalSettings::kDefinedGeneration;
    if (s.solutionType == SolverSettings::kQECurve) {
      status.AddError("QE-curve does not work with defined generation");
      return status;
    }
  } else if (model == "Text-Z") {
    o.generationModelType = OpticalSettings::kTextZ;
  } else if (model == "Raylume") {
    // The import decides between the file's generation profile and its Text-Z data.
    o.raylumeDefined = true;
  } else {
    status.AddError("bulk optical model type '" + model + "' not supported");
    return status;
  }

  if (!defined) {
    status.Merge(ReadIlluminatedSides(s));
    if (status.hasErrors) return status;
  }

  if (o.raylumeDefined) {
    status.Merge(s.ImportRaylumeOptics());
    if (status.hasErrors) return status;
  } else if (o.generationModelType == OpticalSettings::kDefinedGeneration) {
    status.Merge(ReadDefinedGeneration(s));
    if (status.hasErrors) return status;
  }

  if (o.generationModelType == OpticalSettings::kTextZ) {
    const Side front = FrontSide(o);
    const Side rear = RearSide(o);
    for (const Side* side : {&front, &rear}) {
      if (!side->enabled) continue;
      status.Merge(ReadIllumination(s, *side));
      if (status.hasErrors) return status;
    }
    if ((o.frontEnabled || o.rearEnabled) && !o.raylumeDefined) {
      status.Merge(ReadTextAndZ(s));
      if (status.hasErrors) return status;
    }
  }

  status.Merge(ReadScaleAndJgenCorrection(s));
  return status;
}

// A QE curve needs the light on the side it is measured from.
ErrorClass CheckQESide(const SettingsClass& s) {
  ErrorClass status;
  if (s.solutionType != SolverSettings::kQECurve) return status;
  const OpticalSettings& o = s.opticalSettings;
  if (!s.qeRearSide && !o.frontEnabled) {
    status.AddError(
        "for front side QE simulation front illumination needs to be enabled (also for 'unbiased' QE, in "
        "which case the other illumination settings are ignored)");
  } else if (s.qeRearSide && !o.rearEnabled) {
    status.AddError(
        "for rear side QE simulation rear illumination needs to be enabled (also for 'unbiased' QE, in which "
        "case the other illumination settings are ignored)");
  }
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadOpticalSettings() {
  ErrorClass status = CheckIlluminationSwitch(*this);
  if (status.hasErrors) return status;
  if (illumination) {
    const bool laserPulse = transient && transientStartType == SolverSettings::kStartLaserPulse;
    status.Merge(laserPulse ? SetLaserPulseOptics(*this) : ReadIlluminatedOptics(*this));
    if (status.hasErrors) return status;
  }
  status.Merge(CheckQESide(*this));
  if (status.hasErrors) return status;
  status.Merge(ReadLuminescenceSettings());
  if (status.hasErrors) return status;
  status.Merge(ReadBulkNkSettings());
  return status;
}
