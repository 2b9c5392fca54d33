#include "model/MAPbI3MaterialClass.h"

namespace {

// Returned by every physical quantity until the material model exists; the interface has no
// error text for them, so the caller reports the failure.
constexpr int kNotAvailable = -1;

}  // namespace

int MAPbI3MaterialClass::Initialize(std::map<std::string, SettingValueClass>&, std::string&,
                                    std::vector<std::string>&) {
  return 0;
}

int MAPbI3MaterialClass::GetEffectiveDensityOfStates(double&, double&) const { return kNotAvailable; }
int MAPbI3MaterialClass::GetBandGap(double&) const { return kNotAvailable; }
int MAPbI3MaterialClass::UpdateIonizedDopants(double, double) { return kNotAvailable; }
int MAPbI3MaterialClass::GetIntrinsicDensity(double, double, double, double&) const { return kNotAvailable; }
int MAPbI3MaterialClass::GetBandGapNarrowing(double, double, double&, double&) const { return kNotAvailable; }
int MAPbI3MaterialClass::GetMobilities(double, double, double&, double&) const { return kNotAvailable; }
int MAPbI3MaterialClass::GetAugerRecombination(double, double, double, double, double, double, double&,
                                               double&, double&, double&, double&) const {
  return kNotAvailable;
}
int MAPbI3MaterialClass::GetRadiativeRecombination(double, double, double, double, double, double, double&,
                                                   double&, double&, double&, double&) const {
  return kNotAvailable;
}
int MAPbI3MaterialClass::GetIonMobilities(double, double, double&, double&) const { return kNotAvailable; }
