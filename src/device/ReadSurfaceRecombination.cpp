// Recombination at a surface or interface of a detailed mesh: one of the surface models with its
// parameters, for an outer surface (one side and a fixed charge) or for an interface between two
// layers (sides A and B, no charge).

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "device/SrhDefectSettings.h"
#include "device/SurfaceSettings.h"
#include "settings/SettingsClass.h"

namespace {

const std::vector<SettingChoice> kSurfaceModels = {
    {"J0s", SurfaceSettings::kJ0s},
    {"S", SurfaceSettings::kS},
    {"Dit-sigma", SurfaceSettings::kDitSigma},
    {"off", SurfaceSettings::kOff},
    {"Si-SiNx-Min2014", SurfaceSettings::kSiSiNxMin2014},
    {"Si-SiO2-Altermatt2002", SurfaceSettings::kSiSiO2Altermatt2002},
    {"Si-Kimmerle2016", SurfaceSettings::kSiKimmerle2016},
    {"Dit-sigma-general", SurfaceSettings::kDitSigmaGeneral}};

const std::vector<SettingChoice> kKimmerleStacks = {{"SiOxNy-SiNx", 0}, {"SiO2-SiNx", 1}};

// Coefficients C1 ... C4 of the Kimmerle 2016 parameterisation, indexed [stack][charge][texture]
// with the stack codes above.
using KimmerleRow = std::array<double, 4>;
constexpr std::array<std::array<std::array<KimmerleRow, 2>, 2>, 2> kKimmerleCoefficients = {{
    {{{{KimmerleRow{1184, 17.1, 1.0, 3.0}, KimmerleRow{2158, 15.9, 1.0, 3.0}}},    // SiOxNy-SiNx, charge 0
      {{KimmerleRow{2671, 14.3, 0.8, 3.2}, KimmerleRow{4692, 13.3, 0.8, 3.2}}}}},  // SiOxNy-SiNx, charge 1
    {{{{KimmerleRow{424, 26.0, 0.9, 3.0}, KimmerleRow{1531, 26.0, 0.9, 3.0}}},     // SiO2-SiNx, charge 0
      {{KimmerleRow{855, 36.0, 0.9, 3.0}, KimmerleRow{2801, 36.0, 0.9, 3.0}}}}},   // SiO2-SiNx, charge 1
}};

// Cross-sections far outside this range (cm2) are unusual but physical, so they only warn.
constexpr double kSigmaLower = 1e-20;
constexpr double kSigmaUpper = 1e-10;

// One required key with the field it goes to.
struct RangedField {
  const char* suffix;
  double* field;
};

// Reads the keys in order, each with the same recommended range, stopping at the first error.
ErrorClass ReadRangedFields(const SettingsClass& settings, const std::string& prefix,
                            const std::vector<RangedField>& fields, double lower, double upper) {
  ErrorClass status;
  for (const RangedField& f : fields) {
    status.Merge(settings.GetDoubleRecommended(prefix + f.suffix, *f.field, lower, upper));
    if (status.hasErrors) return status;
  }
  return status;
}

// The interface-state models "Dit-sigma" and "Dit-sigma-general".
ErrorClass ReadInterfaceStates(const SettingsClass& settings, const std::string& prefix,
                               SurfaceSettings& surface, bool oneSided) {
  ErrorClass status = settings.GetDoubleRecommended(prefix + ".Dit", surface.Dit, 0.0, 1e20);
  if (status.hasErrors) return status;
  status.Merge(settings.GetDoubleRecommended(prefix + ".Et_Ei", surface.Et_Ei, -5.0, 5.0));
  if (status.hasErrors) return status;
  status.Merge(settings.GetDoubleRecommendedOptional(prefix + ".vth", surface.vth, 1e5, 1e9,
                                                     DefaultThermalVelocity(settings.temperature)));
  if (status.hasErrors) return status;

  if (oneSided) {
    status.Merge(ReadRangedFields(settings, prefix,
                                  {{".sigman", &surface.sigmanA}, {".sigmap", &surface.sigmapA}}, kSigmaLower,
                                  kSigmaUpper));
    if (status.hasErrors) return status;
    surface.sigmanB = 0.0;
    surface.sigmapB = 0.0;
    // On an outer surface the states act through their recombination velocities S = Dit sigma vth.
    if (surface.recombinationModel == SurfaceSettings::kDitSigma) {
      surface.recombinationModel = SurfaceSettings::kS;
      surface.SnA = surface.Dit * surface.sigmanA * surface.vth;
      surface.SpA = surface.Dit * surface.sigmapA * surface.vth;
    }
  } else {
    status.Merge(ReadRangedFields(settings, prefix,
                                  {{".sigmanB", &surface.sigmanB},
                                   {".sigmapB", &surface.sigmapB},
                                   {".sigmanA", &surface.sigmanA},
                                   {".sigmapA", &surface.sigmapA}},
                                  kSigmaLower, kSigmaUpper));
    if (status.hasErrors) return status;
  }

  // Dit sigma vth is an equivalent recombination velocity, which can not exceed vth itself.
  const double d = surface.Dit;
  if (d * surface.sigmanA > 1.0 || d * surface.sigmanB > 1.0 || d * surface.sigmapA > 1.0 ||
      d * surface.sigmapB > 1.0) {
    status.AddWarning("the defined (equivalent) surface recombination velocity exceeds the thermal velocity");
  }
  return status;
}

// The coefficients of "Si-Kimmerle2016" from the passivation stack, its charge and the texture.
ErrorClass ReadKimmerleCoefficients(SettingsClass& settings, const std::string& prefix,
                                    SurfaceSettings& surface) {
  bool charged = false;
  ErrorClass status = settings.GetBoolOptional(prefix + ".Kimmerle2016.Charge", charged, false);
  if (status.hasErrors) return status;
  bool textured = false;
  status.Merge(settings.GetBool(prefix + ".Kimmerle2016.Texture", textured));
  if (status.hasErrors) return status;
  int stack = 0;
  status.Merge(settings.GetChoice(prefix + ".Kimmerle2016.Stack", stack, kKimmerleStacks));
  if (status.hasErrors) return status;
  const KimmerleRow& row =
      kKimmerleCoefficients[static_cast<std::size_t>(stack)][charged ? 1 : 0][textured ? 1 : 0];
  surface.kimmerleC1 = row[0];
  surface.kimmerleC2 = row[1];
  surface.kimmerleC3 = row[2];
  surface.kimmerleC4 = row[3];
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadSurfaceRecombination(std::string prefix, SurfaceSettings& surface,
                                                   bool oneSided) {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;

  if (oneSided) {
    status.Merge(GetDoubleRecommendedOptional(prefix + ".Charge", surface.charge, -1e13, 1e13, 0.0));
    if (status.hasErrors) return status;
  } else {
    surface.charge = 0.0;
  }

  int model = 0;
  status.Merge(GetChoice(prefix + ".RecombinationModel", model, kSurfaceModels));
  if (status.hasErrors) return status;
  surface.recombinationModel = model;

  switch (model) {
    case SurfaceSettings::kJ0s:
      if (oneSided) {
        status.Merge(ReadRangedFields(*this, prefix, {{".J0s", &surface.J0sA}}, 0.0, 1e-10));
      } else {
        status.Merge(ReadRangedFields(*this, prefix, {{".J0sB", &surface.J0sB}, {".J0sA", &surface.J0sA}},
                                      0.0, 1e-10));
      }
      return status;
    case SurfaceSettings::kS:
      if (oneSided) {
        status.Merge(
            ReadRangedFields(*this, prefix, {{".Sn", &surface.SnA}, {".Sp", &surface.SpA}}, 0.0, 3e7));
      } else {
        status.Merge(ReadRangedFields(
            *this, prefix,
            {{".SnA", &surface.SnA}, {".SpA", &surface.SpA}, {".SnB", &surface.SnB}, {".SpB", &surface.SpB}},
            0.0, 3e7));
      }
      if (status.hasErrors) return status;
      status.Merge(GetDoubleRecommended(prefix + ".Et_Ei", surface.Et_Ei, -5.0, 5.0));
      return status;
    case SurfaceSettings::kDitSigma:
    case SurfaceSettings::kDitSigmaGeneral:
      status.Merge(ReadInterfaceStates(*this, prefix, surface, oneSided));
      return status;
    case SurfaceSettings::kSiKimmerle2016:
      status.Merge(ReadKimmerleCoefficients(*this, prefix, surface));
      return status;
    default:  // "off" and the two parameterisations without inputs of their own
      return status;
  }
}
