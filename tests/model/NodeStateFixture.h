#pragma once

// A node state set up the way a mesh sets one up: the silicon of the material registry (read
// from settings lines), the region's recombination and trapping records, the doping written
// before SetMaterial, then the equilibrium.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "core/PhysicalConstants.h"
#include "device/RecombinationSettings.h"
#include "device/TrappingSettings.h"
#include "model/MaterialClass.h"
#include "model/NodeState.h"
#include "settings/SettingValueClass.h"
#include "settings/SettingsClass.h"

// Settings lines of the silicon models most tests use: no narrowing and a constant mobility make
// the closed forms exact; the other defaults stay (Couderc DOS, Richter Auger).
inline const std::vector<std::string> kPlainSilicon = {
    "Material.Si.BGNModel = 'off';", "Material.Si.MobilityModel = 'user-const';",
    "Material.Si.ElectronMobility = 1200;", "Material.Si.HoleMobility = 450;"};

// The records a node links to: they must outlive it, as the mesh's records do.
class NodeSetup {
 public:
  explicit NodeSetup(const std::vector<std::string>& lines = {}, double temperature = 300.0) {
    for (const std::string& line : lines) {
      EXPECT_FALSE(settings.ParseSettingsLine(line).hasErrors) << line;
    }
    settings.temperature = temperature;
    const ErrorClass status = settings.ReadMaterials();
    EXPECT_FALSE(status.hasErrors) << (status.errors.empty() ? "" : status.errors[0]);
  }

  // Writes the doping, sets the material with `model` and runs InitEquilibrium.
  ErrorClass Make(NodeState& node, std::int32_t model, double donorDensity, double acceptorDensity) {
    node.ionizedDonors = donorDensity;
    node.donors = donorDensity;
    node.ionizedAcceptors = acceptorDensity;
    node.acceptors = acceptorDensity;
    ErrorClass status = node.SetMaterial("Si", model, &recombination, &trapping, &settings);
    if (status.hasErrors) return status;
    status.Merge(node.InitEquilibrium());
    return status;
  }

  SettingsClass settings;
  RecombinationSettings recombination;
  TrappingSettings trapping;
};

// kT/q at the temperature, as the node computes it.
inline double ThermalVoltage(double temperature) {
  return temperature * kBoltzmannConstant / kElementaryCharge;
}

// The equilibrium densities of net doping N without cancellation: the majority from the
// quadratic, the minority as ni^2 over it.
inline void ClosedFormEquilibrium(double N, double ni, double& n0, double& p0) {
  const double majority = std::fabs(N) / 2.0 + std::sqrt(N * N / 4.0 + ni * ni);
  const double minority = ni * ni / majority;
  n0 = N >= 0.0 ? majority : minority;
  p0 = N >= 0.0 ? minority : majority;
}

// A material of constant properties, with mobile ions and without recombination of its own, for
// what silicon can not show (ions, a narrowing that never settles). A node takes it directly in
// place of a registry copy.
class ConstantMaterial : public MaterialClass {
 public:
  // With `flicker` the narrowing is 0.1 eV below a minority density of 1e5 cm-3 and none above,
  // so that the equilibrium iteration alternates for ever.
  explicit ConstantMaterial(bool flicker = false) : flicker_(flicker) {
    mobileAnions = true;
    mobileCations = true;
  }
  std::unique_ptr<MaterialClass> Clone() const override { return std::make_unique<ConstantMaterial>(*this); }
  int Initialize(std::map<std::string, SettingValueClass>&, std::string&,
                 std::vector<std::string>&) override {
    return 0;
  }
  int GetEffectiveDensityOfStates(double& conductionDos, double& valenceDos) override {
    conductionDos = 2.8e19;
    valenceDos = 2.6e19;
    return 0;
  }
  int GetBandGap(double& gap) const override {
    gap = 1.12;
    return 0;
  }
  int UpdateIonizedDopants(double, double) override {
    ionizedAcceptors = acceptors;
    ionizedDonors = donors;
    return 0;
  }
  int GetIntrinsicDensity(double conductionDos, double valenceDos, double gap, double& ni) const override {
    ni = std::sqrt(conductionDos * valenceDos) * std::exp(-gap / (2.0 * thermalVoltage));
    return 0;
  }
  int GetBandGapNarrowing(double n, double p, double& conductionPart, double& valencePart) override {
    conductionPart = flicker_ && std::min(n, p) < 1e5 ? 0.1 : 0.0;
    valencePart = 0.0;
    return 0;
  }
  int GetMobilities(double, double, double& electronMobility, double& holeMobility) override {
    electronMobility = 1000.0;
    holeMobility = 400.0;
    return 0;
  }
  int GetAugerRecombination(double, double, double, double, double, double, double& rate, double& dRateDn,
                            double& dRateDp, double& dRateDnp, double& dRateDexcess) override {
    rate = dRateDn = dRateDp = dRateDnp = dRateDexcess = 0.0;
    return 0;
  }
  int GetRadiativeRecombination(double, double, double, double, double, double, double& rate, double& dRateDn,
                                double& dRateDp, double& dRateDnp, double& dRateDexcess) const override {
    rate = dRateDn = dRateDp = dRateDnp = dRateDexcess = 0.0;
    return 0;
  }
  int GetIonMobilities(double, double, double& anionMobility, double& cationMobility) const override {
    anionMobility = 2e-6;
    cationMobility = 5e-7;
    return 0;
  }

 private:
  bool flicker_ = false;
};

// Gives `node` a ConstantMaterial as its material (no registry) and the region records of `setup`.
inline void UseConstantMaterial(NodeState& node, NodeSetup& setup, std::int32_t model, bool flicker = false) {
  node.material = MaterialCopy(std::make_unique<ConstantMaterial>(flicker));
  node.ownsMaterial = true;
  node.carrierModel = model;
  node.temperature = 300.0;
  node.recombinationSettings = &setup.recombination;
  node.trappingSettings = &setup.trapping;
  node.material->GetEffectiveDensityOfStates(node.Nc, node.Nv);
  node.material->GetBandGap(node.bandGap);
}

// A drift-diffusion node on the constant material with both ion species mobile, their reference
// and background densities equal, in equilibrium.
inline ErrorClass MakeIonNode(NodeState& node, NodeSetup& setup, double acceptorDensity, double anionDensity,
                              double cationDensity) {
  UseConstantMaterial(node, setup, NodeState::kDriftDiffusion);
  node.fixedIonization = true;
  node.ionizedAcceptors = acceptorDensity;
  node.mobileIons = true;
  node.N0Anion = anionDensity;
  node.N0Cation = cationDensity;
  node.anionBackground = anionDensity;
  node.cationBackground = cationDensity;
  return node.UpdateEquilibrium();
}
