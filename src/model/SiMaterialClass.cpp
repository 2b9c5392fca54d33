#include "model/SiMaterialClass.h"

namespace {

// Returned by every physical quantity until the material model exists; the interface has no
// error text for them, so the caller reports the failure.
constexpr int kNotAvailable = -1;

}  // namespace

int SiMaterialClass::Initialize(std::map<std::string, SettingValueClass>&, std::string&,
                                std::vector<std::string>&) {
  return 0;
}

int SiMaterialClass::GetEffectiveDensityOfStates(double&, double&) const { return kNotAvailable; }
int SiMaterialClass::GetBandGap(double&) const { return kNotAvailable; }
int SiMaterialClass::UpdateIonizedDopants(double, double) { return kNotAvailable; }
int SiMaterialClass::GetIntrinsicDensity(double, double, double, double&) const { return kNotAvailable; }
int SiMaterialClass::GetBandGapNarrowing(double, double, double&, double&) const { return kNotAvailable; }
int SiMaterialClass::GetMobilities(double, double, double&, double&) const { return kNotAvailable; }
int SiMaterialClass::GetAugerRecombination(double, double, double, double, double, double, double&, double&,
                                           double&, double&, double&) const {
  return kNotAvailable;
}
int SiMaterialClass::GetRadiativeRecombination(double, double, double, double, double, double, double&,
                                               double&, double&, double&, double&) const {
  return kNotAvailable;
}
int SiMaterialClass::GetIonMobilities(double, double, double&, double&) const { return kNotAvailable; }
