#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/MaterialClass.h"

// Methylammonium lead iodide, the perovskite absorber. Every property is a constant read from the
// "Material.MAPbI3." settings (no temperature or doping dependence, full dopant ionisation, no
// narrowing); it is the material that carries mobile ions, anions and cations, when its region
// enables them. The object holds no resources: the registry owns one, every node state a copy.
//
// Initialize returns -1 with its message at the first bad setting; the other operations return 0.
class MAPbI3MaterialClass : public MaterialClass {
 public:
  std::unique_ptr<MaterialClass> Clone() const override {
    return std::make_unique<MAPbI3MaterialClass>(*this);
  }

  int Initialize(std::map<std::string, SettingValueClass>& settings, std::string& error,
                 std::vector<std::string>& warnings) override;
  int GetEffectiveDensityOfStates(double& conductionDos, double& valenceDos) override;
  int GetBandGap(double& gap) const override;
  int UpdateIonizedDopants(double conductionDos, double valenceDos) override;
  int GetIntrinsicDensity(double conductionDos, double valenceDos, double gap,
                          double& intrinsicDensity) const override;
  int GetBandGapNarrowing(double n, double p, double& conductionPart, double& valencePart) override;
  int GetMobilities(double n, double p, double& electronMobilityOut, double& holeMobilityOut) override;
  int GetAugerRecombination(double n, double p, double excessDensity, double effectiveNi, double n0,
                            double p0, double& rate, double& dRateDn, double& dRateDp, double& dRateDnp,
                            double& dRateDexcess) override;
  int GetRadiativeRecombination(double n, double p, double excessDensity, double effectiveNi, double n0,
                                double p0, double& rate, double& dRateDn, double& dRateDp, double& dRateDnp,
                                double& dRateDexcess) const override;
  int GetIonMobilities(double anionDensity, double cationDensity, double& anionMobilityOut,
                       double& cationMobilityOut) const override;

  double electronMobility = 2.0;  // cm2 V-1 s-1
  double holeMobility = 2.0;
  double anionMobility = 0.0;  // with ions only
  double cationMobility = 0.0;
  double Nc = 2.2e18;  // cm-3
  double Nv = 1.8e19;
  double Brad = 6e-10;   // cm3 s-1
  double bandGap = 1.5;  // eV
  double augerCp = 0.0;  // cm6 s-1
  double augerCn = 0.0;
};
