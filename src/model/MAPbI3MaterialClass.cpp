/*
 * Supplies the properties of a perovskite absorber to code that works through MaterialClass.
 * Initialize fills the member constants from the settings; the getters then hand them out
 * unchanged or combine them into an intrinsic density and recombination rates with their
 * derivatives. Carrier densities passed in influence only the recombination results. The intrinsic
 * density also depends on thermalVoltage, which Initialize derives from temperature.
 */
#include "model/MAPbI3MaterialClass.h"

#include <cmath>

#include "core/PhysicalConstants.h"
#include "model/MaterialSettingReaders.h"

namespace {

constexpr const char* kPrefix = "Material.MAPbI3.";

// Above this an affinity is almost surely a typing mistake (eV).
constexpr double kHighestPlausibleAffinity = 20.0;

std::string Key(const char* name) { return std::string(kPrefix) + name; }

std::string MissingMessage(const std::string& key) {
  return "setting for required parameter '" + key + "' not found";
}

}  // namespace

// Temperature and ionTransport must be set before the call, since both are used here but not read
// from the settings. Reading stops at the first failure, and fields assigned before it keep their
// new values.
int MAPbI3MaterialClass::Initialize(std::map<std::string, SettingValueClass>& settings, std::string& error,
                                    std::vector<std::string>& warnings) {
  // Every constant is read again below; what only ions read is cleared for a second
  // initialisation (the next sweep point) without them.
  thermalVoltage = temperature * kBoltzmannConstant / kElementaryCharge;
  mobileAnions = mobileCations = false;
  N0Anion = N0Cation = 0.0;
  anionMobility = cationMobility = 0.0;

  const std::string affinityKey = Key("ElectronAffinity");
  // The default is assigned before the lookup, so a repeated initialisation without the key
  // returns to 3.93 instead of keeping the previous value. A given -1 is refused, 20 passes
  // silently and 25 passes with a warning.
  electronAffinity = 3.93;
  const auto affinity = settings.find(affinityKey);
  if (affinity != settings.end()) {
    if (!NumberOf(affinity->second, affinityKey, electronAffinity, error)) return -1;
    if (electronAffinity < 0.0) {
      error = "electron affinity can not be negative";
      return -1;
    }
    if (electronAffinity > kHighestPlausibleAffinity) {
      warnings.push_back("extremely high electron affinitiy detected, input mistake?");
    }
  }
  if (!ReadOptionalNumber(settings, Key("RelativePermittivity"), 30.0, relativePermittivity, error))
    return -1;
  // The old key only triggers a warning; its value is not used, and the gap comes from the BandGap
  // key below.
  const auto deprecated = settings.find(Key("BandGapModel"));
  if (deprecated != settings.end()) {
    deprecated->second.asked = true;
    warnings.push_back(
        "'Material.MAPbI3.BandGapModel' group is deprecated, use 'Material.MAPbI3.BandGap' instead");
  }
  if (!ReadOptionalNumber(settings, Key("BandGap"), 1.5, bandGap, error) ||
      !ReadCarrierMobility(settings, Key("ElectronMobility"), nullptr, 2.0, electronMobility, error) ||
      !ReadCarrierMobility(settings, Key("HoleMobility"), nullptr, 2.0, holeMobility, error)) {
    return -1;
  }
  // Neither ion mobility has a default here, so each call brings its own missing-key message. A
  // mobility of exactly 0 leaves that ion immobile: 1e-9 for anions with 0 for cations sets only
  // mobileAnions and gives the warning below.
  if (ionTransport) {
    const std::string anionKey = Key("AnionMobility");
    if (!ReadIonMobility(settings, anionKey, MissingMessage(anionKey), anionMobility, error)) return -1;
    mobileAnions = anionMobility != 0.0;
    const std::string cationKey = Key("CationMobility");
    if (!ReadIonMobility(settings, cationKey, MissingMessage(cationKey), cationMobility, error)) return -1;
    mobileCations = cationMobility != 0.0;
    if (mobileAnions != mobileCations) {
      warnings.push_back(
          "defining only one ion type mobile is not advisable: theoretical considerations suggest they "
          "always "
          "occur in pairs, and a single ion results in worse numerical robustness; consider setting the "
          "other "
          "ion to a very low mobility instead");
    }
  }
  if (!ReadOptionalNumber(settings, Key("Nc"), 2.2e18, Nc, error) ||
      !ReadOptionalNumber(settings, Key("Nv"), 1.8e19, Nv, error)) {
    return -1;
  }
  // Without ion transport these keys are not read and both reference densities stay at the 0 set
  // above.
  if (ionTransport && (!ReadOptionalNumber(settings, Key("N0an"), 0.0, N0Anion, error) ||
                       !ReadOptionalNumber(settings, Key("N0cat"), 0.0, N0Cation, error))) {
    return -1;
  }
  if (!ReadOptionalNumber(settings, Key("Brad"), 6e-10, Brad, error) ||
      !ReadOptionalNumber(settings, Key("Auger.Cp"), 0.0, augerCp, error) ||
      !ReadOptionalNumber(settings, Key("Auger.Cn"), 0.0, augerCn, error)) {
    return -1;
  }
  return 0;
}

int MAPbI3MaterialClass::GetEffectiveDensityOfStates(double& conductionDos, double& valenceDos) {
  conductionDos = Nc;
  valenceDos = Nv;
  return 0;
}

int MAPbI3MaterialClass::GetBandGap(double& gap) const {
  gap = bandGap;
  return 0;
}

// Full ionisation: the node state's densities stand.
int MAPbI3MaterialClass::UpdateIonizedDopants(double, double) { return 0; }

int MAPbI3MaterialClass::GetIntrinsicDensity(double conductionDos, double valenceDos, double gap,
                                             double& intrinsicDensity) const {
  // Mass action law, ni = sqrt(Nc Nv exp(-Eg / kT)). The gap in eV divides directly by the thermal
  // voltage in V. With the default constants at 300 K, 1.5 / 0.02585 is about 58, giving ni near
  // 1.6e6 cm-3.
  intrinsicDensity = std::sqrt(conductionDos * valenceDos * std::exp(-gap / thermalVoltage));
  return 0;
}

int MAPbI3MaterialClass::GetBandGapNarrowing(double, double, double& conductionPart, double& valencePart) {
  conductionPart = 0.0;
  valencePart = 0.0;
  return 0;
}

int MAPbI3MaterialClass::GetMobilities(double, double, double& electronMobilityOut, double& holeMobilityOut) {
  electronMobilityOut = electronMobility;
  holeMobilityOut = holeMobility;
  return 0;
}

int MAPbI3MaterialClass::GetAugerRecombination(double n, double p, double, double effectiveNi, double, double,
                                               double& rate, double& dRateDn, double& dRateDp,
                                               double& dRateDnp, double& dRateDexcess) {
  // Negative when n p is below equilibrium, which turns the rate into net generation.
  const double excessProduct = n * p - effectiveNi * effectiveNi;
  const double coefficient = augerCn * n + augerCp * p;
  rate = excessProduct * coefficient;
  // The product n p counts as a separate variable, so this slope covers only the n inside the
  // coefficient; the n inside the product is accounted for by dRateDnp. Adding p * coefficient
  // here would count it twice.
  dRateDn = excessProduct * augerCn;
  dRateDp = excessProduct * augerCp;
  dRateDnp = coefficient;
  dRateDexcess = 0.0;
  return 0;
}

int MAPbI3MaterialClass::GetRadiativeRecombination(double n, double p, double, double effectiveNi, double,
                                                   double, double& rate, double& dRateDn, double& dRateDp,
                                                   double& dRateDnp, double& dRateDexcess) const {
  // With the default Brad and n = p = 1e16, the rate is about 6e-10 * 1e32 = 6e22 cm-3 s-1. It
  // depends on the densities only through n p, hence the zero slopes for n and p alone.
  rate = Brad * (n * p - effectiveNi * effectiveNi);
  dRateDn = 0.0;
  dRateDp = 0.0;
  dRateDnp = Brad;
  dRateDexcess = 0.0;
  return 0;
}

int MAPbI3MaterialClass::GetIonMobilities(double, double, double& anionMobilityOut,
                                          double& cationMobilityOut) const {
  anionMobilityOut = anionMobility;
  cationMobilityOut = cationMobility;
  return 0;
}
