// The legacy cell syntax ("Kelvor 2.2.5 FRC"): one front-and-rear-contacted unit cell described
// by lower-case dotted key families (circuit, geom, bulk, generation, lumi, bound). Its keys are
// read and checked here and written into the map as the generic keys they stand for; the generic
// group readers then fill the members from those, exactly as for a cell written in the generic
// syntax, so that the two cannot drift apart; the messages are this syntax's own. Its data files
// are read as the generic file profiles they become. The contacts, metals and skins follow in
// LegacyFeatures.cpp.

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "device/LegacyCellValues.h"
#include "settings/CumulativeProfileCheck.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "settings/TemperatureCheck.h"
#include "syntax/SyntaxFrame.h"

namespace {

constexpr double kCm = 1e-4;  // cm per micrometre
// The monochromatic light of a QE curve, as the legacy program used it.
constexpr double kQEJgenMonochromatic = 0.3;  // mA/cm2
// The acceptance of the luminescence optics: the full sphere.
constexpr double kLuminescenceAcceptance = 12.5664;  // sr
constexpr double kLuminescenceStep = 5.0;            // nm
// A half pitch is taken in whole micrometres; keeps it and the unit cell within an int.
constexpr double kLargestHalfPitch = 1e9;  // um
// The resolution count of a user mesh: cells per layer at the least.
constexpr double kLeastResolution = 3.0;
// "Solver.ParallelType" 'auto'.
constexpr std::int32_t kAutoParallelType = 3;

const char* const kCustomData =
    "Kelvor2 syntax for custom data input not supported, use external file or Kelvor3 syntax instead";

ErrorClass Invalid(const std::string& value, const std::string& key) {
  ErrorClass status;
  status.AddError("invalid setting '" + value + "' for " + key);
  return status;
}

// A value that the getter's range accepts but no cell can be built from.
ErrorClass NotPositive(const std::string& key, const std::string& why) {
  ErrorClass status;
  status.AddError(key + " must be greater than zero: " + why);
  return status;
}

void SetVector(SettingsClass& s, const std::string& key, const std::vector<double>& values) {
  SettingValueClass& entry = s.settings[key];
  entry.kind = SettingValueClass::kVector;
  entry.values = values;
}

// A number read with a recommended range and written unchanged to the generic key, whose unit
// is the same.
ErrorClass Copy(SettingsClass& s, const std::string& key, double lower, double upper,
                const std::string& genericKey, double& value) {
  ErrorClass status = s.GetDoubleRecommended(key, value, lower, upper);
  if (!status.hasErrors) s.SetNumber(genericKey, value);
  return status;
}

ErrorClass Copy(SettingsClass& s, const std::string& key, double lower, double upper,
                const std::string& genericKey) {
  double value = 0.0;
  return Copy(s, key, lower, upper, genericKey, value);
}

// As Copy, for a quantity whose +inf is the model's limit (no shunt, no recombination).
ErrorClass CopyOrInfinite(SettingsClass& s, const std::string& key, double lower, double upper,
                          const std::string& genericKey) {
  double value = 0.0;
  ErrorClass status = s.GetDoubleRecommendedOrInfinite(key, value, lower, upper);
  if (!status.hasErrors) s.SetNumber(genericKey, value);
  return status;
}

ErrorClass CopyVector(SettingsClass& s, const std::string& key, const std::string& genericKey) {
  std::vector<double> values;
  ErrorClass status = s.GetVector(key, values);
  if (!status.hasErrors) SetVector(s, genericKey, values);
  return status;
}

struct Terminal {
  std::string text;
  int solutionType = 0;
  int pointType = -1;  // single points only
  double value = 0.0;  // of a fixed point, in the generic key's unit (V, mA/cm2)
};

// "circuit.terminal" and the solver keys of the chosen solution.
ErrorClass ReadTerminal(SettingsClass& s, Terminal& t, std::string& generationType) {
  ErrorClass status;
  if (Failed(status, s.GetString("circuit.terminal", t.text))) return status;
  struct Point {
    const char* legacy;
    const char* generic;
    int code;
    const char* valueKey;  // legacy value key, or nullptr
    double lower, upper;
  };
  const Point points[] = {
      {"Vuc", "Vintern", SolverSettings::kFixedVintern, "circuit.Vuc.value", 0.0, 10.0},
      {"Vterm", "Vterm", SolverSettings::kFixedVterm, "circuit.Vterm.value", 0.0, 10.0},
      {"Jterm", "Jterm", SolverSettings::kFixedJterm, "circuit.Jterm.value", -1000.0, 1000.0},
      {"OC", "OC", SolverSettings::kOpenCircuit, nullptr, 0.0, 0.0},
      {"Jsc", "Jsc", SolverSettings::kShortCircuit, nullptr, 0.0, 0.0},
      {"MPP", "MPP", SolverSettings::kMaximumPower, nullptr, 0.0, 0.0}};
  for (const Point& p : points) {
    if (t.text != p.legacy) continue;
    t.solutionType = SolverSettings::kSingleJVPoint;
    t.pointType = p.code;
    s.SetText("Solver.SolutionType", "single JV-point");
    s.SetText("Solver.SingleJVPoint.Type", p.generic);
    // Both units agree with the generic keys (V, mA/cm2).
    if (p.valueKey != nullptr)
      status.Merge(
          Copy(s, p.valueKey, p.lower, p.upper, std::string("Solver.SingleJVPoint.") + p.generic, t.value));
    return status;
  }
  if (t.text == "light_IV_auto") {
    t.solutionType = SolverSettings::kLightJV;
    s.SetText("Solver.SolutionType", "light JV-curve");
    int accuracy = 1;
    if (s.IsSet("circuit.IV_accuracy") &&
        Failed(status, s.GetIntInRange("circuit.IV_accuracy", accuracy, 0, 6)))
      return status;
    const char* const tables[] = {"coarse", "standard", "fine", "fine", "fine", "very fine", "very fine"};
    s.SetText("Solver.JVCurve.VtermStepSize", tables[accuracy]);
  } else if (t.text == "IV_curve") {
    if (Failed(status, s.GetString("generation.type", generationType))) return status;
    const bool dark = generationType == "off";
    t.solutionType = dark ? SolverSettings::kDarkJV : SolverSettings::kLightJV;
    s.SetText("Solver.SolutionType", dark ? "dark JV-curve" : "light JV-curve");
    s.SetText("Solver.JVCurve.VtermStepSize", "user");
    std::vector<double> steps;
    if (Failed(status, s.GetVector("circuit.IV.V_values", steps))) return status;
    if (steps.empty()) {
      status.AddError(
          "cannot read vector values for circuit.IV.V_values; required format: [x1 x2 ... xn] or "
          "(log)[x1:n:xn]");
      return status;
    }
    SetVector(s, "Solver.JVCurve.VtermUserSteps", steps);
  } else if (t.text == "QE_curve") {
    t.solutionType = SolverSettings::kQECurve;
    s.SetText("Solver.SolutionType", "QE-curve");
    s.SetText("Solver.QECurve.Type", "biased");
    s.SetNumber("Solver.QECurve.JgenMonochromatic", kQEJgenMonochromatic);
    s.SetText("Solver.QECurve.WavelengthStepSize", "user");
    status.Merge(CopyVector(s, "circuit.QE.wavelength_values", "Solver.QECurve.WavelengthUserSteps"));
  } else if (t.text == "sunsVoc_curve") {
    t.solutionType = SolverSettings::kSunsVoc;
    s.SetText("Solver.SolutionType", "sunsVoc-curve");
    s.SetText("Solver.SunsVocCurve.SunsStepSize", "user");
    status.Merge(CopyVector(s, "circuit.sunsVoc.suns_values", "Solver.SunsVocCurve.SunsUserSteps"));
  } else if (t.text == "Rs_curve" || t.text == "Rs_MPP") {
    const bool curve = t.text == "Rs_curve";
    t.solutionType = curve ? SolverSettings::kRsCurve : SolverSettings::kRsMPP;
    s.SetText("Solver.SolutionType", curve ? "Rs-curve" : "Rs-MPP");
    if (curve) s.SetText("Solver.RsCurve.VtermStepSize", "fine");
  } else {
    return Invalid(t.text, "circuit.terminal");
  }
  return status;
}

// The unit cell. Its width is the least common multiple of the two half pitches in whole
// micrometres, so that both contact patterns repeat a whole number of times across it.
ErrorClass ReadGeometry(SettingsClass& s, LegacyCellValues& c) {
  ErrorClass status;
  if (Failed(status, s.GetIntInRange("geom.dimensions", c.dimensions, 1, 3))) return status;
  s.SetNumber("Domain.Dimensions", c.dimensions);
  double wz = 0.0;
  if (Failed(status, Copy(s, "geom.Wz", 0.0, 1000.0, "Domain.Wz", wz))) return status;
  if (!(wz > 0.0)) return NotPositive("geom.Wz", "the wafer must have a thickness");
  if (c.dimensions == 1) return status;
  double front = 0.0;  // um
  double rear = 0.0;
  if (Failed(status, s.GetDoubleRecommended("geom.Wxfront", front, 0.0, 100000.0))) return status;
  if (Failed(status, s.GetDoubleRecommended("geom.Wxrear", rear, 0.0, 100000.0))) return status;
  for (const auto& [key, value] :
       {std::make_pair("geom.Wxfront", front), std::make_pair("geom.Wxrear", rear)}) {
    if (!(value >= 1.0) || value > kLargestHalfPitch) {
      status.AddError(std::string(key) +
                      " must be at least 1 um (and at most 1e9 um): the unit cell width is the least common "
                      "multiple of the half pitches in whole um");
      return status;
    }
  }
  const int width =
      LeastCommonMultiple(static_cast<int>(std::trunc(front)), static_cast<int>(std::trunc(rear)));
  if (width <= 0) {
    status.AddError(
        "the least common multiple of geom.Wxfront and geom.Wxrear in whole um is too large for a unit cell");
    return status;
  }
  s.SetNumber("Domain.Wx", width);
  c.wx = width * kCm;
  c.frontHalfPitch = front * kCm;
  c.rearHalfPitch = rear * kCm;
  // Contact centres at 0, 2 x half pitch, 4 x half pitch, ... up to the cell width.
  c.frontCount = static_cast<int>(c.wx / c.frontHalfPitch * 0.5 + 0.1 + 1.0);
  c.rearCount = static_cast<int>(c.wx / c.rearHalfPitch * 0.5 + 0.1 + 1.0);
  if (c.dimensions == 3) {
    double wy = 0.0;
    if (Failed(status, Copy(s, "geom.Wy", 0.0, 100000.0, "Domain.Wy", wy))) return status;
    if (!(wy > 0.0)) return NotPositive("geom.Wy", "the unit cell must have a width along Y");
    c.wy = wy * kCm;
  }
  return status;
}

// A number 1 to 3 picks a preset, any text the user steps.
ErrorClass ReadLegacyMeshQuality(SettingsClass& s) {
  ErrorClass status;
  const auto entry = s.settings.find("geom.meshquality");
  if (entry == s.settings.end()) {
    status.AddError("setting for required parameter 'geom.meshquality' not found");
    return status;
  }
  if (entry->second.kind == SettingValueClass::kNumber) {
    int quality = 0;
    if (Failed(status, s.GetIntInRange("geom.meshquality", quality, 1, 3))) return status;
    const char* const presets[] = {"coarse", "standard", "fine"};
    s.SetText("Bulk.Mesh.Quality", presets[quality - 1]);
    return status;
  }
  entry->second.asked = true;
  s.SetText("Bulk.Mesh.Quality", "user");
  struct Step {
    const char* legacy;
    const char* generic;
    double lower, upper;
  };
  const Step steps[] = {{"geom.dxmin", "dxmin", 0.1, 10.0},     {"geom.dymin", "dymin", 0.1, 10.0},
                        {"geom.dzmin", "dzmin", 0.01, 10.0},    {"geom.dxmax", "dxmax", 1.0, 10000.0},
                        {"geom.dymax", "dymax", 1.0, 10000.0},  {"geom.dzmax", "dzmax", 1.0, 10000.0},
                        {"geom.scale", "resolution", 3.0, 30.0}};
  for (const Step& step : steps) {
    double value = 0.0;
    if (Failed(status,
               Copy(s, step.legacy, step.lower, step.upper, std::string("Bulk.Mesh.") + step.generic, value)))
      return status;
    // Below the recommended range only warns, but a step of zero never reaches the end of an
    // axis, and the mesh lays at least three cells into every layer.
    if (std::string(step.generic) == "resolution") {
      if (!(value >= kLeastResolution)) {
        status.AddError(
            "geom.scale must be at least 3: the user mesh lays at least three cells into every layer");
        return status;
      }
    } else if (!(value > 0.0)) {
      return NotPositive(step.legacy, "it is a mesh step in um");
    }
  }
  double inflation = 0.0;
  if (Failed(status, s.GetDoubleInRange("geom.inflation", inflation, 1.0, 4.0))) return status;
  s.SetNumber("Bulk.Mesh.inflation", inflation);
  return status;
}

// The bulk recombination, as the generic recombination keys.
ErrorClass ReadBulkRecombination(SettingsClass& s) {
  ErrorClass status;
  const std::string group = "Bulk.Electrical.Recombination.";
  s.SetText(group + "Type", "all");
  if (Failed(status, CopyOrInfinite(s, "bulk.taubfixed", 0.0, 1e10, group + "FixedLifetime"))) return status;
  std::string auger;
  if (Failed(status, s.GetStringOptional("bulk.Auger", auger, ""))) return status;
  if (auger == "off") {
    s.SetText(group + "Type", "fixed-lifetime");
    status.AddWarning(
        "Kelvor 3 assumes the fixed bulk lifetime to be the only bulk recombination source when "
        "Auger/intrinsic is switched off; this is different to Kelvor 2 where SRH is still included and "
        "therefore may result in differences if SRH settings result in a significant contribution");
  }
  int custom = 0;
  while (s.IsSet("bulk.SRH.custom{" + std::to_string(custom + 1) + "}.Nt")) ++custom;
  const bool boronOxygen = s.IsSet("bulk.SRH.BO.Nt");
  s.SetNumber(group + "NCustomSRH", custom + 1 + (boronOxygen ? 1 : 0));
  const auto defect = [&group](int n) { return group + "SRH(" + std::to_string(n) + ")."; };
  for (int n = 1; n <= custom; ++n) {
    const std::string old = "bulk.SRH.custom{" + std::to_string(n) + "}.";
    s.SetText(defect(n) + "Type", "sigma-Et-Nt");
    struct Field {
      const char* name;
      double lower, upper;
    };
    for (const Field& f : {Field{"Nt", 0.0, 1e19}, Field{"Et_Ei", -1.0, 1.0}, Field{"sigman", 0.0, 1.0},
                           Field{"sigmap", 0.0, 1.0}}) {
      if (Failed(status, Copy(s, old + f.name, f.lower, f.upper, defect(n) + f.name))) return status;
    }
  }
  const std::string midgap = defect(custom + 1);
  s.SetText(midgap + "Type", "tau-Et");
  s.SetNumber(midgap + "Et_Ei", 0.0);
  if (Failed(status, Copy(s, "bulk.SRH.midgap.taun0", 0.0, 1e10, midgap + "taun"))) return status;
  if (Failed(status, Copy(s, "bulk.SRH.midgap.taup0", 0.0, 1e10, midgap + "taup"))) return status;
  if (!boronOxygen) return status;
  const std::string bo = defect(custom + 2);
  s.SetText(bo + "Type", "BO-Altermatt2011");
  s.SetNumber(bo + "BO_DeactivationFraction", 0.0);
  if (Failed(status, Copy(s, "bulk.SRH.BO.Nt", 0.0, 1e18, bo + "BO_Oi"))) return status;
  double m = 0.0;
  if (Failed(status, s.GetDoubleInRange("bulk.SRH.BO.m", m, 1.0, 4.0))) return status;
  s.SetNumber(bo + "BO_m", m);
  return status;
}

// The background doping and the external circuit.
ErrorClass ReadDopingAndCircuit(SettingsClass& s, LegacyCellValues& c) {
  ErrorClass status;
  const std::string doping = "Bulk.Electrical.BackgroundDoping.";
  if (Failed(status, Copy(s, "bulk.rho", 0.0, 1e10, doping + "Resistivity"))) return status;
  s.SetText(doping + "SettingType", "dopingtype-resistivity");
  std::string type;
  if (Failed(status, s.GetString("bulk.type", type))) return status;
  s.SetText(doping + "DopingType", type);
  c.bulkPType = type == "p-type";
  s.SetNumber("Solver.ExternalCircuit.Enable", 1);
  if (Failed(status, Copy(s, "circuit.Rseries", 0.0, 10.0, "ExternalCircuit.Rseries"))) return status;
  if (Failed(status, CopyOrInfinite(s, "circuit.Rshunt", 100.0, 1e30, "ExternalCircuit.Rshunt")))
    return status;
  if (s.IsSet("circuit.DJ0")) {
    if (Failed(status, Copy(s, "circuit.DJ0", 0.0, 0.001, "ExternalCircuit.DiodeJ0"))) return status;
    status.Merge(Copy(s, "circuit.Dn", 0.5, 4.0, "ExternalCircuit.DiodeIdeality"));
  } else {
    s.SetNumber("ExternalCircuit.DiodeJ0", 0.0);
    s.SetNumber("ExternalCircuit.DiodeIdeality", 1.0);
  }
  return status;
}

// A constant profile of the generic keys `prefix`.Type / .Const.
void ConstantProfile(SettingsClass& s, const std::string& prefix, double value) {
  s.SetText(prefix + ".Type", "const");
  s.SetNumber(prefix + ".Const", value);
}

// The facet angle and the internal transmission on the detection side, which the
// skins take as their external transmission.
ErrorClass ReadTransmission(SettingsClass& s, LegacyCellValues& c, bool hardValue) {
  ErrorClass status;
  if (Failed(status, s.GetDoubleInRange("generation.facet_angle", c.generationFacetAngle, 0.0, 180.0)))
    return status;
  // Beyond a right angle the range admits tilts that have no meaning as a texture.
  if (Failed(status, SettingsClass::CheckFacetAngle("generation.facet_angle", c.generationFacetAngle)))
    return status;
  std::string kind;
  if (Failed(status, s.GetString("generation.transmission", kind))) return status;
  if (kind == "fixed") {
    double value = 0.0;
    status.Merge(hardValue ? s.GetDoubleInRange("generation.transmission_value", value, 0.0, 1.0)
                           : s.GetDoubleRecommended("generation.transmission_value", value, 0.0, 1.0));
    if (status.hasErrors) return status;
    s.legacyTransmission = LegacyConstant(value);
  } else if (kind == "ext_file") {
    // Loaded with the input data, after the translation, and put into the lit skins from there.
    ProfileInput file;
    file.type = ProfileInput::kFile;
    if (Failed(status, s.GetString("generation.transmission_filename", file.fileName))) return status;
    s.legacyTransmission = file;
  } else if (kind == "custom") {
    status.AddError(kCustomData);
  } else {
    return Invalid(kind, "generation.transmission");
  }
  return status;
}

// Z of both sides and the spectrum.
ErrorClass ReadTextZ(SettingsClass& s, LegacyCellValues& c) {
  ErrorClass status;
  s.SetText("Optical.GenerationModelType", "Text-Z");
  c.textZ = true;
  if (Failed(status, ReadTransmission(s, c, false))) return status;
  s.SetText("Optical.TextZ.FrontText.Type", "local-lumped");
  s.SetText("Optical.TextZ.RearText.Type", "local-lumped");
  std::string z;
  if (Failed(status, s.GetString("generation.Z", z))) return status;
  const char* const sides[] = {"Optical.TextZ.FrontZ", "Optical.TextZ.RearZ"};
  if (z == "fixed") {
    double value = 0.0;
    if (Failed(status, s.GetDoubleRecommended("generation.Z_value", value, 1.0, 100.0))) return status;
    for (const char* side : sides) {
      s.SetText(std::string(side) + ".Type", "global-user");
      ConstantProfile(s, std::string(side) + ".Global", value);
    }
  } else if (z == "ext_file") {
    for (const char* side : sides) {
      const std::string global = std::string(side) + ".Global";
      s.SetText(std::string(side) + ".Type", "global-user");
      if (Failed(status, LegacyFileProfile(s, "generation.Z_filename", global))) return status;
      // The syntax has no key for it: a Z file is over wavelength (nm), the X of the record's
      // default, as the transmission file is.
      s.SetText(global + ".XType", "wavelength");
    }
  } else if (z == "param") {
    double z0 = 0.0, zinf = 0.0, zp = 0.0;
    if (Failed(status, s.GetDoubleRecommended("generation.Z0", z0, 1.0, 100.0))) return status;
    if (Failed(status, s.GetDoubleRecommended("generation.Zinf", zinf, 1.0, 100.0))) return status;
    if (Failed(status, s.GetDoubleRecommended("generation.Zp", zp, 1.0, 10.0))) return status;
    for (const char* side : sides) {
      s.SetText(std::string(side) + ".Type", "global-parameterization");
      s.SetNumber(std::string(side) + ".Param.Z0", z0);
      s.SetNumber(std::string(side) + ".Param.Zinf", zinf);
      s.SetNumber(std::string(side) + ".Param.Zp", zp);
    }
  } else if (z == "limit_4n2" || z == "limit_Green02") {
    for (const char* side : sides)
      s.SetText(std::string(side) + ".Type", z == "limit_4n2" ? "global-4n2-limit" : "global-Green02-limit");
  } else if (z == "custom") {
    status.AddError(
        "Kelvor2 syntax for custom data input not supported, use external file or a Kelvor3 syntax "
        "instead");
    return status;
  } else {
    return Invalid(z, "generation.Z");
  }
  for (const char* side : {"Optical.FrontIllumination.", "Optical.RearIllumination."})
    s.SetNumber(std::string(side) + "Scale", 1.0);
  std::string spectrum;
  if (Failed(status, s.GetString("generation.spectrum", spectrum))) return status;
  if (spectrum == "AM1.5g") {
    for (const char* side : {"Optical.FrontIllumination.", "Optical.RearIllumination."})
      s.SetText(std::string(side) + "Spectrum.Type", "AM1.5g");
  } else if (spectrum == "monochromatic") {
    double wavelength = 0.0, flux = 0.0;
    if (Failed(status,
               s.GetDoubleRecommended("generation.monochromatic.wavelength", wavelength, 250.0, 1400.0)))
      return status;
    if (Failed(status, s.GetDoubleRecommended("generation.monochromatic.flux", flux, 0.0, 1e20)))
      return status;
    for (const char* side : {"Optical.FrontIllumination.", "Optical.RearIllumination."}) {
      s.SetText(std::string(side) + "Spectrum.Type", "monochromatic");
      s.SetNumber(std::string(side) + "Spectrum.MonoWavelength", wavelength);
      s.SetNumber(std::string(side) + "Spectrum.MonoFlux", flux);
    }
  } else if (spectrum == "custom") {
    status.AddError(kCustomData);
  } else {
    return Invalid(spectrum, "generation.spectrum");
  }
  return status;
}

// The generation and the illuminated side.
ErrorClass ReadGeneration(SettingsClass& s, LegacyCellValues& c, const Terminal& t, bool& illuminated) {
  ErrorClass status;
  std::string type;
  if (Failed(status, s.GetString("generation.type", type))) return status;
  illuminated = type != "off";
  if (type == "off") {
    // The curves built on the light (QE, suns-Voc, Rs) need it as much as a light JV-curve; the
    // generic readers would only miss the optics keys.
    const int lit[] = {SolverSettings::kLightJV, SolverSettings::kQECurve, SolverSettings::kSunsVoc,
                       SolverSettings::kRsCurve, SolverSettings::kRsMPP};
    bool needsLight =
        t.solutionType == SolverSettings::kSingleJVPoint && t.pointType >= 4 && t.pointType <= 7;
    for (const int code : lit) needsLight = needsLight || t.solutionType == code;
    if (needsLight) status.AddError("generation can not be off for the chosen solution type");
    return status;
  }
  if (type == "Jgen_uniform") {
    c.definedGeneration = true;
    s.SetText("Optical.GenerationModelType", "defined-generation");
    s.SetNumber("Optical.DefinedGeneration.IlluminationIntensity", 100.0);  // mW/cm2
    s.SetText("Optical.DefinedGeneration.Type", "uniform-Jgen");
    if (Failed(status, Copy(s, "generation.Jgen", 0.0, 1000.0, "Optical.DefinedGeneration.UniformJgen")))
      return status;
  } else if (type == "ext_file") {
    c.definedGeneration = true;
    s.SetText("Optical.GenerationModelType", "defined-generation");
    s.SetNumber("Optical.DefinedGeneration.IlluminationIntensity", 100.0);  // mW/cm2
    s.SetText("Optical.DefinedGeneration.Type", "profile");
    if (Failed(status, LegacyFileProfile(s, "generation.ext_file", "Optical.DefinedGeneration.Profile")))
      return status;
    std::string profileType;
    if (Failed(status, s.GetStringOptional("generation.profile_type", profileType, ""))) return status;
    s.SetNumber("Optical.DefinedGeneration.Profile.Cumulative", profileType == "cumulative" ? 1 : 0);
    const auto& [depth, values] = s.dataFiles["Optical.DefinedGeneration.Profile"];
    const std::string columns =
        "input file '" + s.settings["generation.ext_file"].text + "' of generation.ext_file: ";
    if (Failed(status, profileType == "cumulative"
                           ? CheckCumulativeProfile(columns + "X", columns + "Y", depth, values)
                           : CheckGenerationRateProfile(columns + "X", columns + "Y", depth, values)))
      return status;
  } else if (type == "1D_model") {
    if (Failed(status, ReadTextZ(s, c))) return status;
  } else {
    return Invalid(type, "generation.type");
  }
  if (s.IsSet("generation.Jgen_correction")) {
    bool correct = false;
    if (Failed(status, s.GetBool("generation.Jgen_correction", correct))) return status;
    s.SetNumber("Optical.CorrectToKnownJgen", correct ? 1 : 0);
    if (Failed(status, Copy(s, "generation.Jgen", 0.0, 1000.0, "Optical.Jgen"))) return status;
  } else {
    s.SetNumber("Optical.CorrectToKnownJgen", 0);
  }
  if (Failed(status, Copy(s, "generation.suns", 0.0, 100.0, "Optical.ScaleGeneration"))) return status;
  std::string side;
  if (Failed(status, s.GetString("generation.illum_side", side))) return status;
  if (side != "front" && side != "rear") return Invalid(side, "generation.illum_side");
  c.frontIllumination = side == "front";
  s.SetNumber("Optical.FrontIllumination.Enable", c.frontIllumination ? 1 : 0);
  s.SetNumber("Optical.RearIllumination.Enable", c.frontIllumination ? 0 : 1);
  if (!c.textZ) s.SetText("Optical.DefinedGeneration.IlluminationSide", side);
  if (t.solutionType == SolverSettings::kQECurve) s.SetText("Solver.QECurve.Side", side);
  return status;
}

// The luminescence optics' unit constant, or its data file (named by `key` + "_filename").
ErrorClass ReadUnitOrFile(SettingsClass& s, const std::string& key, const std::string& unit,
                          const std::string& genericPrefix) {
  ErrorClass status;
  std::string kind;
  if (Failed(status, s.GetString(key, kind))) return status;
  if (kind == unit) {
    ConstantProfile(s, genericPrefix, 1.0);
    return status;
  }
  if (kind == "ext_file") return LegacyFileProfile(s, key + "_filename", genericPrefix);
  if (kind == "silicon" && key == "lumi.sensor_EQE") {
    status.AddError("'silicon' luminescence sensor EQE type not supported in Kelvor3");
    return status;
  }
  return Invalid(kind, key);
}

// Luminescence, as the generic EL-PL solution of the chosen single point.
ErrorClass ReadLuminescence(SettingsClass& s, LegacyCellValues& c, const Terminal& t, bool illuminated) {
  ErrorClass status;
  if (!s.IsSet("lumi.enable")) return status;
  bool enable = false;
  if (Failed(status, s.GetBool("lumi.enable", enable)) || !enable) return status;
  s.SetNumber("Optical.Luminescence.GlobalMetalShadingFraction", 0.0);
  const char* elpl = nullptr;
  switch (t.pointType) {
    case SolverSettings::kFixedVterm:
      elpl = illuminated ? "general-Vterm" : "EL-Vterm";
      break;
    case SolverSettings::kFixedJterm:
      elpl = illuminated ? "general-Jterm" : "EL-Jterm";
      break;
    case SolverSettings::kOpenCircuit:
      elpl = "PL";
      break;
    case SolverSettings::kMaximumPower:
      elpl = "general-MPP";
      break;
    case SolverSettings::kShortCircuit:
      elpl = "general-Jsc";
      break;
    default:
      break;
  }
  if (elpl == nullptr) {
    status.AddWarning(
        "disabling luminescence: only works with the following circuit.terminal settings: 'Vterm', 'Jterm', "
        "'OC', 'MPP' or 'Jsc'");
    return status;
  }
  c.luminescence = true;
  s.SetText("Solver.SolutionType", "EL-PL");
  s.SetText("Solver.ELPL.Type", elpl);
  if (t.pointType == SolverSettings::kFixedVterm) s.SetNumber("Solver.ELPL.Vterm", t.value);
  if (t.pointType == SolverSettings::kFixedJterm) s.SetNumber("Solver.ELPL.Jterm", t.value);
  s.SetText("Optical.Luminescence.Type", "local-lumped");
  s.SetNumber("Optical.Luminescence.OpticsAcceptanceAngle", kLuminescenceAcceptance);
  if (Failed(status, Copy(s, "lumi.scale", 0.0, 1e30, "Optical.Luminescence.Scale"))) return status;
  double start = 800.0, end = 1300.0;  // nm
  if (Failed(status, s.GetDoubleRecommendedOptional("lumi.wavelength_start", start, 250.0, 1500.0, 800.0)))
    return status;
  if (Failed(status, s.GetDoubleRecommendedOptional("lumi.wavelength_end", end, start, 1500.0, 1300.0)))
    return status;
  std::vector<double> wavelengths;
  for (int k = 0; start + k * kLuminescenceStep <= end; ++k)
    wavelengths.push_back(start + k * kLuminescenceStep);
  SetVector(s, "Optical.Luminescence.WavelengthRange", wavelengths);
  std::string side;
  if (Failed(status, s.GetString("lumi.detection_side", side))) return status;
  if (side == "opposite") {
    status.AddError(
        "Kelvor2 syntax with opposite side luminescence not supported; use Kelvor3 syntax instead");
    return status;
  }
  if (side != "illuminated") return Invalid(side, "lumi.detection_side");
  c.detectionSide = c.frontIllumination ? 0 : 1;
  s.SetText("Optical.Luminescence.DetectionSide", c.frontIllumination ? "front" : "rear");
  if (Failed(status, ReadUnitOrFile(s, "lumi.filter", "none", "Optical.Luminescence.OpticsTransmission")))
    return status;
  if (Failed(status, ReadUnitOrFile(s, "lumi.sensor_EQE", "unity", "Optical.Luminescence.SensorEQE")))
    return status;
  int emission = 0;
  if (Failed(status, s.GetIntInRange("lumi.emission_function", emission, 1, 4))) return status;
  double lumiFacet = 0.0;
  if (emission == 1) {
    status.AddWarning("using lumi.general.refRear and lumi.general.refFrontS as internal reflectances");
    if (Failed(status, s.GetDoubleInRange("lumi.general.refRear", c.oppositeReflectance, 0.0, 1.0)))
      return status;
    if (Failed(status, s.GetDoubleInRange("lumi.general.refFrontS", c.detectionReflectance1, 0.0, 1.0)))
      return status;
    c.detectionReflectance2 = c.detectionReflectance1;
    c.lambertianFactor = 0.0;
  } else if (emission == 3) {
    if (Failed(status, s.GetDoubleInRange("lumi.general.facet_angle", lumiFacet, 0.0, 180.0))) return status;
    if (Failed(status, SettingsClass::CheckFacetAngle("lumi.general.facet_angle", lumiFacet))) return status;
    if (Failed(status, s.GetDoubleInRange("lumi.general.refRear", c.oppositeReflectance, 0.0, 1.0)))
      return status;
    if (Failed(status, s.GetDoubleInRange("lumi.general.refFrontS", c.detectionReflectance1, 0.0, 1.0)))
      return status;
    if (Failed(status, s.GetDoubleInRange("lumi.general.refFrontN", c.detectionReflectance2, 0.0, 1.0)))
      return status;
    if (Failed(status, s.GetDoubleInRange("lumi.general.lambertian_factor", c.lambertianFactor, 0.0, 1.0)))
      return status;
  } else if (emission == 2) {
    status.AddError("Kelvor2 emission function 2 not supported in Kelvor3, use emission function 3 instead");
    return status;
  } else {
    status.AddError(
        "Kelvor2 geometrical blurring model not supported in Kelvor3; use Kelvor3 syntax with convolution to "
        "account for light-smear");
    return status;
  }
  status.AddWarning(
      "Kelvor3 uses generation.transmission instead of lumi.internal_refl for defining (final) internal "
      "transmission on detection side");
  if (!c.textZ && Failed(status, ReadTransmission(s, c, true))) return status;
  if (c.generationFacetAngle != lumiFacet)
    status.AddError("FacetAngle of luminescence and 1D_model settings need to be equal");
  return status;
}

// The members from the generic keys written above, by the generic group readers. Every value was
// checked against this syntax's own ranges under its own key when it was read: the readers'
// range warnings would repeat or contradict that under the generic names and ranges, so only
// their errors count. The generic user mesh keeps only the steps of the axes in use; the
// record holds all six.
ErrorClass ReadWrittenGroups(SettingsClass& s) {
  ErrorClass groups = s.ReadDomain();
  using Reader = ErrorClass (SettingsClass::*)();
  for (const Reader reader :
       {&SettingsClass::ReadSolverSettings, &SettingsClass::ReadThermalSettings,
        &SettingsClass::ReadElectricalModelSettings, &SettingsClass::ReadOpticalSettings}) {
    if (groups.hasErrors) break;
    groups.Merge((s.*reader)());
  }
  groups.ClearWarnings();
  if (groups.hasErrors || s.bulkMeshQuality.quality != MeshQualitySettings::kUser) return groups;
  MeshQualitySettings& m = s.bulkMeshQuality;
  const struct {
    const char* key;
    double& member;
  } steps[] = {{"Bulk.Mesh.dxmin", m.dxmin}, {"Bulk.Mesh.dymin", m.dymin}, {"Bulk.Mesh.dzmin", m.dzmin},
               {"Bulk.Mesh.dxmax", m.dxmax}, {"Bulk.Mesh.dymax", m.dymax}, {"Bulk.Mesh.dzmax", m.dzmax}};
  for (const auto& step : steps) step.member = s.settings[step.key].number * kCm;
  return groups;
}

// The generic optics readers fill only the lit side; this syntax gives both sides the same
// illumination shape, and under Text-Z the same scale, spectrum and Z.
void SetBothSides(SettingsClass& s, const LegacyCellValues& c) {
  OpticalSettings& o = s.opticalSettings;
  o.frontEnabled = c.frontIllumination;
  o.rearEnabled = !c.frontIllumination;
  o.frontShape = o.rearShape = OpticalSettings::kFull;
  if (!c.textZ) return;
  o.frontScale = o.rearScale = 1.0;
  struct Side {
    ProfileInput& spectrum;
    std::int32_t& zType;
    ProfileInput& z;
    double& z0;
    double& zinf;
    double& zp;
  };
  Side front{o.frontSpectrum, o.frontZType, o.frontZ, o.frontZ0, o.frontZinf, o.frontZp};
  Side rear{o.rearSpectrum, o.rearZType, o.rearZ, o.rearZ0, o.rearZinf, o.rearZp};
  const Side& lit = c.frontIllumination ? front : rear;
  Side& other = c.frontIllumination ? rear : front;
  other.spectrum = lit.spectrum;
  other.zType = lit.zType;
  other.z = lit.z;
  other.z0 = lit.z0;
  other.zinf = lit.zinf;
  other.zp = lit.zp;
}

}  // namespace

// A profile taken from the data file that `fileKey` names, written as the generic file profile
// `prefix`. The data files of the map were read before this translation wrote the profile, so
// its file is read here, once; an HDF5 file holds the columns at its root, as the legacy
// transmission file does.
ErrorClass LegacyFileProfile(SettingsClass& s, const std::string& fileKey, const std::string& prefix) {
  ErrorClass status;
  std::string fileName;
  if (Failed(status, s.GetString(fileKey, fileName))) return status;
  s.SetText(prefix + ".Type", "file");
  s.SetText(prefix + ".File", fileName);
  s.SetText(prefix + ".DataGroup", "");
  status.Merge(s.ReadDataFile(prefix));
  return status;
}

ErrorClass SettingsClass::TranslateLegacySyntax() {
  ErrorClass status;
  LegacyCellValues c;
  deviceType = SolverSettings::kSemiconductorDevice;
  SetText("Bulk.Material", "Si");
  SetText("Bulk.Electrical.CarrierTransport", "quasineutral");
  SetText("Solver.Electrical.MetalModelType", "constant-potential");
  bool previous = true;
  if (Failed(status, GetBoolOptional("circuit.IV.init_previous", previous, true))) return status;
  SetNumber("Solver.Electrical.InitPrevious", previous ? 1 : 0);
  // A meshing-only run keeps the solution type the user gave; any other is replaced.
  std::string given;
  if (Failed(status, GetStringOptional("Solver.SolutionType", given, ""))) return status;
  Terminal t;
  std::string generationType;
  if (Failed(status, ReadTerminal(*this, t, generationType))) return status;
  if (Failed(status, ReadGeometry(*this, c))) return status;
  if (Failed(status, ReadLegacyMeshQuality(*this))) return status;
  if (IsSet("bulk.T")) {
    double temperatureK = 0.0;
    if (Failed(status, Copy(*this, "bulk.T", 270.0, 330.0, "Thermal.T", temperatureK))) return status;
    // Refused here under the key the user wrote, before the generic reader would name Thermal.T.
    if (Failed(status, CheckDeviceTemperature("bulk.T", temperatureK))) return status;
  }
  if (Failed(status, ReadBulkRecombination(*this))) return status;
  if (Failed(status, ReadDopingAndCircuit(*this, c))) return status;
  if (IsSet("circuit.Voc_guess") &&
      Failed(status, Copy(*this, "circuit.Voc_guess", 0.0, 3.0, "Solver.Electrical.VocGuess")))
    return status;
  bool illuminated = false;
  if (Failed(status, ReadGeneration(*this, c, t, illuminated))) return status;
  if (t.solutionType == SolverSettings::kSingleJVPoint)
    SetNumber("Solver.Illumination.Enable", illuminated ? 1 : 0);
  if (Failed(status, ReadLuminescence(*this, c, t, illuminated))) return status;
  if (given == "meshing only") SetText("Solver.SolutionType", given);

  if (Failed(status, ReadWrittenGroups(*this))) return status;
  if (illuminated) SetBothSides(*this, c);
  // Fixed by this syntax, whatever the generic keys of the map say.
  parallelType = kAutoParallelType;
  skinJ0nieffType = 0;
  // The generic Rs-MPP type reads no step table; the legacy one runs the standard steps.
  if (t.solutionType == SolverSettings::kRsMPP) rsStepType = SolverSettings::kStepsStandard;
  if (Failed(status, BuildLegacyFeatures(*this, c))) return status;
  status.Merge(ReadMaterials());
  return status;
}
