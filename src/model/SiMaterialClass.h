#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/MaterialClass.h"

// Crystalline silicon. Its published models (density of states, band gap, ionisation,
// narrowing, mobility, Auger) arrive with the device model; until then Initialize accepts the
// settings, so that the material registry works, and every physical quantity is refused with a
// non-zero status.
class SiMaterialClass : public MaterialClass {
 public:
  int Initialize(std::map<std::string, SettingValueClass>& settings, std::string& error,
                 std::vector<std::string>& warnings) override;
  int GetEffectiveDensityOfStates(double& conductionDos, double& valenceDos) const override;
  int GetBandGap(double& bandGap) const override;
  int UpdateIonizedDopants(double conductionDos, double valenceDos) override;
  int GetIntrinsicDensity(double conductionDos, double valenceDos, double bandGap,
                          double& intrinsicDensity) const override;
  int GetBandGapNarrowing(double n, double p, double& conductionPart, double& valencePart) const override;
  int GetMobilities(double n, double p, double& electronMobility, double& holeMobility) const override;
  int GetAugerRecombination(double n, double p, double excessDensity, double effectiveNi, double n0,
                            double p0, double& rate, double& dRateDn, double& dRateDp, double& dRateDnp,
                            double& dRateDexcess) const override;
  int GetRadiativeRecombination(double n, double p, double excessDensity, double effectiveNi, double n0,
                                double p0, double& rate, double& dRateDn, double& dRateDp, double& dRateDnp,
                                double& dRateDexcess) const override;
  int GetIonMobilities(double anionDensity, double cationDensity, double& anionMobility,
                       double& cationMobility) const override;
};
