#include "model/SiMaterialClass.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/PhysicalConstants.h"
#include "model/MaterialSettingReaders.h"

namespace {

using SettingsMap = std::map<std::string, SettingValueClass>;

// Returned by an operation of an object whose model codes Initialize has not set.
constexpr int kNotInitialized = -1;

// Ionisation limits when the settings give none: no bound.
constexpr double kNoDopantLimit = 1e50;  // cm-3

// The multiplier that brings the gap of the older density of states in line with the measured
// intrinsic density.
constexpr double kGreenGapMultiplier = 1.00494;

// Below 297 K and above 303 K the Yan-Cuevas fit is used outside the temperatures it was made at.
constexpr double kYanCuevasLowest = 297.0;   // K
constexpr double kYanCuevasHighest = 303.0;  // K

struct Choice {
  const char* text;
  int code;
};

// Reads a model choice into `code`. A missing key first gets the default text as its text value,
// so that the choice made is saved with the settings. The texts are compared exactly.
bool ReadChoice(SettingsMap& settings, const std::string& key, const char* defaultText,
                std::initializer_list<Choice> choices, int& code, std::string& error) {
  auto entry = settings.find(key);
  if (entry == settings.end()) {
    entry = settings.emplace(key, SettingValueClass()).first;
    entry->second.kind = SettingValueClass::kText;
    entry->second.text = defaultText;
  }
  entry->second.asked = true;
  const std::string& value = entry->second.text;
  for (const Choice& choice : choices) {
    if (value == choice.text) {
      code = choice.code;
      return true;
    }
  }
  error = "invalid setting '" + value + "' for '" + key + "'";
  return false;
}

// K(T) = B(T) ni(T)^2 of the radiative recombination (cm-3 s-1): log10 K as a fifth-order
// polynomial in T (K), about 4.853e5 at 300 K.
double RadiativeCoefficient(double T) {
  const double exponent = -176.98 + 2.68812 * T - 0.018137 * T * T + 6.56769e-5 * T * T * T -
                          1.21382e-7 * T * T * T * T + 8.99086e-11 * T * T * T * T * T;
  return std::pow(10.0, exponent);
}

// Ionised fraction of one dopant species after Altermatt (2006): the density N, the ionisation
// energy dE0 at low doping with its reference density and exponent, the density and exponent of
// the share b of dopants whose states stay bound, the degeneracy-weighted band density gNc (g Nc
// or g Nv) and Vt. N+ = N (1 - b N / (N + gNc exp(-dE/Vt))).
double IonizedDensity(double N, double energy0, double energyReference, double energyExponent,
                      double boundReference, double boundExponent, double weightedDos, double Vt) {
  const double bound = 1.0 / (1.0 + std::pow(N / boundReference, boundExponent));
  const double energy = energy0 / (1.0 + std::pow(N / energyReference, energyExponent));  // eV
  return N * (1.0 - bound * N / (N + weightedDos * std::exp(-energy / Vt)));
}

}  // namespace

int SiMaterialClass::Initialize(SettingsMap& settings, std::string& error,
                                std::vector<std::string>& warnings) {
  thermalVoltage = temperature * kBoltzmannConstant / kElementaryCharge;
  if (ionTransport) {
    error = "ion transport can not be considered within Si material";
    return -1;
  }
  electronAffinity = 4.05;  // eV
  relativePermittivity = 11.68;

  if (!ReadChoice(settings, "Material.Si.MobilityModel", "Si-Schindler2014",
                  {{"user-const", kMobilityUserConst},
                   {"Si-Klaassen1992", kMobilityKlaassen1992},
                   {"Si-Schindler2014", kMobilitySchindler2014}},
                  mobilityModel, error)) {
    return -1;
  }
  if (mobilityModel == kMobilityUserConst) {
    const std::string electronMissing = "required input parameter 'Material.Si.ElectronMobility' not found";
    const std::string holeMissing = "required input parameter 'Material.Si.HoleMobility' not found";
    if (!ReadCarrierMobility(settings, "Material.Si.ElectronMobility", &electronMissing, 0.0,
                             electronMobility, error) ||
        !ReadCarrierMobility(settings, "Material.Si.HoleMobility", &holeMissing, 0.0, holeMobility, error)) {
      return -1;
    }
  }

  if (!ReadChoice(settings, "Material.Si.AugerModel", "Si-Richter2012",
                  {{"Si-Richter2012", kAugerRichter2012},
                   {"Si-Sinton1987", kAugerSinton1987},
                   {"Si-Altermatt2011", kAugerAltermatt2011}},
                  augerModel, error)) {
    return -1;
  }

  if (!ReadChoice(settings, "Material.Si.BGNModel", "Si-Schenk1998",
                  {{"off", kBgnOff},
                   {"Si-Schenk1998", kBgnSchenk1998},
                   {"Si-Yan-Cuevas2014", kBgnYanCuevas2014},
                   {"Si-Schenk1998_LI", kBgnSchenk1998LowInjection}},
                  bgnModel, error)) {
    return -1;
  }
  if (bgnModel == kBgnYanCuevas2014 && (temperature > kYanCuevasHighest || temperature < kYanCuevasLowest)) {
    warnings.push_back("applying Yan-Cuevas BGN model singificantly away from 300K");
  }

  if (!ReadChoice(settings, "Material.Si.ni0Model", "DOS-bandgap",
                  {{"user-const", kNi0UserConst}, {"DOS-bandgap", kNi0DosBandGap}}, ni0Model, error)) {
    return -1;
  }
  if (ni0Model == kNi0UserConst &&
      !ReadRequiredNumber(settings, "Material.Si.ni0",
                          "setting for required parameter 'Material.Si.ni0' not found", ni0, error)) {
    return -1;
  }

  if (!ReadChoice(settings, "Material.Si.DOSModel", "Si-Couderc2014",
                  {{"Si-Green1990", kDosGreen1990}, {"Si-Couderc2014", kDosCouderc2014}}, dosModel, error)) {
    return -1;
  }

  if (!ReadChoice(settings, "Material.Si.IncompleteIonizationModel", "off",
                  {{"off", kIonizationOff}, {"Si-Altermatt2006", kIonizationAltermatt2006}},
                  incompleteIonization, error)) {
    return -1;
  }

  if (!ReadOptionalNumber(settings, "Material.Si.PhosphorusLimit", kNoDopantLimit, phosphorusLimit, error) ||
      !ReadOptionalNumber(settings, "Material.Si.BoronLimit", kNoDopantLimit, boronLimit, error)) {
    return -1;
  }

  // The multiplier acts on the gap only through the intrinsic density of the density of states;
  // a constant ni0 makes it irrelevant.
  bandGapMultiplier = 1.0;
  if (ni0Model == kNi0DosBandGap) {
    const auto multiplier = settings.find("Material.Si.BandGapMultiplier");
    if (multiplier != settings.end()) {
      if (!NumberOf(multiplier->second, multiplier->first, bandGapMultiplier, error)) return -1;
      warnings.push_back("defining a bandgap multiplier does strongly influence intrinsic carrier density");
    } else if (dosModel == kDosGreen1990) {
      bandGapMultiplier = kGreenGapMultiplier;
    }
  }

  radiativeCoefficient = RadiativeCoefficient(temperature);
  return 0;
}

int SiMaterialClass::GetEffectiveDensityOfStates(double& conductionDos, double& valenceDos) {
  const double T = temperature;
  switch (dosModel) {
    case kDosGreen1990:
      conductionDos = 2.86e19 * std::pow(T / 300.0, 1.58);
      valenceDos = 3.1e19 * std::pow(T / 300.0, 1.85);
      return 0;
    case kDosCouderc2014: {
      // N = 2 (2 pi m0 k T/h^2)^(3/2) m(T) = 4.83e15 T^1.5 m(T), m(T) fitted to the measured
      // band structure (the effective mass to the power 3/2).
      electronDosMass = 1.094 - 1.312e-5 * T + 6.753e-7 * T * T - 4.609e-10 * T * T * T;
      holeDosMass = 0.3426 + 3.376e-3 * T - 4.689e-6 * T * T + 2.525e-9 * T * T * T;
      const double prefactor = 4.83e15 * T * std::sqrt(T);
      conductionDos = prefactor * electronDosMass;
      valenceDos = prefactor * holeDosMass;
      return 0;
    }
    default:
      return kNotInitialized;
  }
}

// Paessler's form with Eg(0) = 1.17 eV and Theta = 446 K: with a = 2T/Theta,
// S = (1 + 2.610799249025384 a^2 - 0.054925 a^3 + (8/3) a^4 + a^6)^(1/6) and
// Eg = 1.17 - 0.144 (0.39015 (S - 1) + 0.2197/(exp(Theta/T) - 1)), 1.12418 eV at 300 K.
int SiMaterialClass::GetBandGap(double& bandGap) const {
  const double T = temperature;
  const double a = 2.0 * T / 446.0;
  const double a2 = a * a;
  const double S = std::pow(
      1.0 + 2.610799249025384 * a2 - 0.054925 * a2 * a + (8.0 / 3.0) * a2 * a2 + a2 * a2 * a2, 1.0 / 6.0);
  bandGap = (1.17 - 0.144 * (0.39015 * (S - 1.0) + 0.2197 / (std::exp(446.0 / T) - 1.0))) * bandGapMultiplier;
  return 0;
}

int SiMaterialClass::UpdateIonizedDopants(double conductionDos, double valenceDos) {
  ionizedDonors = donors;
  ionizedAcceptors = acceptors;
  if (incompleteIonization == kIonizationAltermatt2006) {
    // Phosphorus (donor degeneracy 2, so g Nc = Nc/2) and boron (g Nv = Nv/4).
    ionizedDonors =
        IonizedDensity(donors, 0.0455, 2.2e18, 2.0, 6e18, 2.3, 0.5 * conductionDos, thermalVoltage);
    ionizedAcceptors =
        IonizedDensity(acceptors, 0.04439, 1.3e18, 1.4, 4.5e18, 2.4, 0.25 * valenceDos, thermalVoltage);
  }
  ionizedDonors = std::min(ionizedDonors, phosphorusLimit);
  ionizedAcceptors = std::min(ionizedAcceptors, boronLimit);
  return 0;
}

int SiMaterialClass::GetIntrinsicDensity(double conductionDos, double valenceDos, double bandGap,
                                         double& intrinsicDensity) const {
  switch (ni0Model) {
    case kNi0UserConst:
      intrinsicDensity = ni0;
      return 0;
    case kNi0DosBandGap:
      // ni = sqrt(Nc Nv) exp(-Eg/(2 Vt)).
      intrinsicDensity = std::sqrt(conductionDos * valenceDos) * std::exp(-bandGap / (2.0 * thermalVoltage));
      return 0;
    default:
      return kNotInitialized;
  }
}

int SiMaterialClass::GetBandGapNarrowing(double n, double p, double& conductionPart, double& valencePart) {
  BandGapNarrowingParts parts;
  switch (bgnModel) {
    case kBgnOff:
      break;
    case kBgnSchenk1998:
      parts = SchenkNarrowing(thermalVoltage, n, p, ionizedDonors, ionizedAcceptors, narrowingTerms);
      break;
    case kBgnYanCuevas2014:
      parts = YanCuevasNarrowing(ionizedDonors, ionizedAcceptors);
      break;
    case kBgnSchenk1998LowInjection:
      parts = SchenkLowInjectionNarrowing(ionizedDonors, ionizedAcceptors);
      break;
    default:
      return kNotInitialized;
  }
  conductionPart = parts.conduction;
  valencePart = parts.valence;
  return 0;
}

bool SiMaterialClass::GetBandGapNarrowingSlopes(double n, double p, double& conductionByN,
                                                double& conductionByP, double& valenceByN,
                                                double& valenceByP) {
  conductionByN = conductionByP = valenceByN = valenceByP = 0.0;
  switch (bgnModel) {
    case kBgnOff:
    case kBgnYanCuevas2014:
    case kBgnSchenk1998LowInjection:
      return true;  // by the dopants alone
    case kBgnSchenk1998: {
      if (!(n > 0.0 && p > 0.0)) return false;
      const BandGapNarrowingSlopes slopes =
          SchenkNarrowingSlopes(thermalVoltage, n, p, ionizedDonors, ionizedAcceptors, narrowingTerms);
      conductionByN = slopes.conductionByN;
      conductionByP = slopes.conductionByP;
      valenceByN = slopes.valenceByN;
      valenceByP = slopes.valenceByP;
      return std::isfinite(conductionByN) && std::isfinite(conductionByP) && std::isfinite(valenceByN) &&
             std::isfinite(valenceByP);
    }
    default:
      return false;
  }
}

int SiMaterialClass::GetMobilities(double n, double p, double& electronMobilityOut, double& holeMobilityOut) {
  if (mobilityModel == kMobilityUserConst) {
    electronMobilityOut = electronMobility;
    holeMobilityOut = holeMobility;
    return 0;
  }
  if (mobilityModel != kMobilityKlaassen1992 && mobilityModel != kMobilitySchindler2014)
    return kNotInitialized;
  SiMobilityInput input;
  input.temperature = temperature;
  input.ionizedDonors = ionizedDonors;
  input.ionizedAcceptors = ionizedAcceptors;
  input.electronDensity = n;
  input.holeDensity = p;
  input.eqElectronDensity = eqElectronConcentration;
  input.eqHoleDensity = eqHoleConcentration;
  input.powers = &mobilityPowers;
  mobilityTerms = mobilityModel == kMobilityKlaassen1992 ? KlaassenMobility(input) : SchindlerMobility(input);
  electronMobilityOut = mobilityTerms.electronMobility;
  holeMobilityOut = mobilityTerms.holeMobility;
  return 0;
}

int SiMaterialClass::GetAugerRecombination(double n, double p, double excessDensity, double effectiveNi,
                                           double n0, double p0, double& rate, double& dRateDn,
                                           double& dRateDp, double& dRateDnp, double& dRateDexcess) {
  rate = 0.0;
  dRateDn = 0.0;
  dRateDp = 0.0;
  dRateDnp = 0.0;
  dRateDexcess = 0.0;
  const double dn = excessDensity;
  switch (augerModel) {
    case kAugerRichter2012: {
      // R = C (n p - ni^2), C = 2.5e-31 g_eeh n0 + 8.5e-32 g_ehh p0 + 3e-29 dn^0.92 (cm6/s); the
      // enhancement factors g describe the Coulomb-enhanced Auger of lightly doped silicon. Only
      // for an excess of carriers: no Auger generation.
      if (dn <= 0.0) return 0;
      augerEnhancementEeh = 1.0 + 13.0 * (1.0 - std::tanh(std::pow(n0 / 3.3e17, 0.66)));
      augerEnhancementEhh = 1.0 + 7.5 * (1.0 - std::tanh(std::pow(p0 / 7e17, 0.63)));
      const double injection = 3e-29 * std::pow(dn, 0.92);
      const double C = 2.5e-31 * augerEnhancementEeh * n0 + 8.5e-32 * augerEnhancementEhh * p0 + injection;
      const double u = n * p - effectiveNi * effectiveNi;
      rate = C * u;
      dRateDnp = C;
      // The injection term of C depends on dn: d(3e-29 dn^0.92)/d(dn) = 0.92 injection / dn.
      dRateDexcess = u * 0.92 * injection / dn;
      return 0;
    }
    case kAugerSinton1987:
      // R = 1.66e-30 dn^3.
      rate = 1.66e-30 * dn * dn * dn;
      dRateDexcess = 3.0 * 1.66e-30 * dn * dn;
      return 0;
    case kAugerAltermatt2011: {
      // R = (Cp p + Cn n)(n p - ni^2), with coefficients that fall from 9 times their high-density
      // value at low density; only the hole coefficient depends on temperature.
      const double t = temperature / 300.0;
      const double electronDecay = 8.0 * std::exp(-n / 2.5e17);
      const double holeDecay = 8.0 * std::exp(-p / 2.5e17);
      const double electronBase = 2.8e-31;
      const double holeBase = 7.91e-32 - 1.239e-32 * t + 3.231e-32 * t * t;
      augerElectronCoefficient = (1.0 + electronDecay) * electronBase;
      augerHoleCoefficient = (1.0 + holeDecay) * holeBase;
      const double u = n * p - effectiveNi * effectiveNi;
      const double sum = augerHoleCoefficient * p + augerElectronCoefficient * n;
      rate = sum * u;
      // d(Cn n)/dn = Cn + n dCn/dn with dCn/dn = -electronDecay electronBase / 2.5e17; the same for
      // holes.
      dRateDn = u * (augerElectronCoefficient - n * electronDecay * electronBase / 2.5e17);
      dRateDp = u * (augerHoleCoefficient - p * holeDecay * holeBase / 2.5e17);
      dRateDnp = sum;
      return 0;
    }
    default:
      return kNotInitialized;
  }
}

// R = K (n p/ni^2 - 1): K/ni^2 acts as the radiative coefficient B with the node's effective ni.
int SiMaterialClass::GetRadiativeRecombination(double n, double p, double, double effectiveNi, double, double,
                                               double& rate, double& dRateDn, double& dRateDp,
                                               double& dRateDnp, double& dRateDexcess) const {
  const double ni2 = effectiveNi * effectiveNi;
  rate = radiativeCoefficient * (n * p / ni2 - 1.0);
  dRateDn = 0.0;
  dRateDp = 0.0;
  dRateDnp = radiativeCoefficient / ni2;
  dRateDexcess = 0.0;
  return 0;
}

// Silicon has no mobile ions.
int SiMaterialClass::GetIonMobilities(double, double, double& anionMobility, double& cationMobility) const {
  anionMobility = 0.0;
  cationMobility = 0.0;
  return 0;
}
