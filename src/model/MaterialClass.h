#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings/SettingValueClass.h"

// A layer material behind one interface: band structure, dopant ionisation, mobilities and
// recombination of the semiconductor. The settings object creates one object per material
// name (`SettingsClass::ReadMaterials`) and owns it; a node state works on its own copy of the
// concrete material, into which it writes temperature and doping before it asks anything. The
// objects hold no resources: a copy is a member-by-member copy.
//
// Every operation returns 0 on success. Densities in cm-3, energies in eV, mobilities in
// cm2/(V s), rates in cm-3 s-1. The operations that are not const keep the intermediate values
// of their models in the object (no other operation reads them).
class MaterialClass {
 public:
  // Virtual: the registry deletes the concrete materials through this interface.
  virtual ~MaterialClass() = default;
  // A copy of the concrete material, member by member, for a node's own copy.
  virtual std::unique_ptr<MaterialClass> Clone() const = 0;

  // Reads the material's own settings. Returns 0, or -1 with `error` set; `warnings` collects
  // the texts to report either way. The map is not const: a material may write the defaults
  // it chose back into it, so that they are saved with the settings.
  virtual int Initialize(std::map<std::string, SettingValueClass>& settings, std::string& error,
                         std::vector<std::string>& warnings) = 0;
  // Nc and Nv at `temperature`.
  virtual int GetEffectiveDensityOfStates(double& conductionDos, double& valenceDos) = 0;
  // Band gap at `temperature`, without narrowing.
  virtual int GetBandGap(double& bandGap) const = 0;
  // Writes `ionizedAcceptors` and `ionizedDonors` from `acceptors` and `donors`.
  virtual int UpdateIonizedDopants(double conductionDos, double valenceDos) = 0;
  // ni for the band gap given (the node state passes the narrowed gap).
  virtual int GetIntrinsicDensity(double conductionDos, double valenceDos, double bandGap,
                                  double& intrinsicDensity) const = 0;
  // The two parts of the narrowing, positive when the gap shrinks: the conduction band edge
  // moves down by the first, the valence band edge up by the second.
  virtual int GetBandGapNarrowing(double n, double p, double& conductionPart, double& valencePart) = 0;
  // The slopes of the two parts by n and p (eV cm3: conduction by n, by p, valence by n, by p)
  // where the model gives them in closed form; false where it does not, and the caller takes
  // differences of GetBandGapNarrowing.
  virtual bool GetBandGapNarrowingSlopes(double, double, double&, double&, double&, double&) { return false; }
  virtual int GetMobilities(double n, double p, double& electronMobility, double& holeMobility) = 0;
  // Rate R and its partial derivatives with n, p, n*p and the excess density taken as
  // independent variables; the node state combines them with the derivatives of those four.
  virtual int GetAugerRecombination(double n, double p, double excessDensity, double effectiveNi, double n0,
                                    double p0, double& rate, double& dRateDn, double& dRateDp,
                                    double& dRateDnp, double& dRateDexcess) = 0;
  virtual int GetRadiativeRecombination(double n, double p, double excessDensity, double effectiveNi,
                                        double n0, double p0, double& rate, double& dRateDn, double& dRateDp,
                                        double& dRateDnp, double& dRateDexcess) const = 0;
  virtual int GetIonMobilities(double anionDensity, double cationDensity, double& anionMobility,
                               double& cationMobility) const = 0;

  double electronAffinity = 0.0;      // eV, for the band offsets of the detailed model
  double relativePermittivity = 0.0;  // 1
  double N0Anion = 0.0;               // cm-3, reference density of the mobile anions
  double N0Cation = 0.0;              // cm-3
  double ionizedAcceptors = 0.0;      // cm-3, result of UpdateIonizedDopants
  double ionizedDonors = 0.0;
  double acceptors = 0.0;  // cm-3, total dopant densities written by the node state
  double donors = 0.0;
  double eqElectronConcentration = 0.0;  // cm-3, from the node state's equilibrium iteration
  double eqHoleConcentration = 0.0;
  double temperature = 0.0;     // K
  double thermalVoltage = 0.0;  // V, kT/q
  bool ionTransport = false;    // mobile ions are modelled in this material
  bool mobileAnions = false;    // set by Initialize of a material that supports ions
  bool mobileCations = false;

 protected:
  // Copies are made of the concrete material only, never sliced through the interface.
  MaterialClass() = default;
  MaterialClass(const MaterialClass&) = default;
  MaterialClass& operator=(const MaterialClass&) = default;
};
