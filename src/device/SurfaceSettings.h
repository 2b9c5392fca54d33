#pragma once

#include <cstdint>

#include "device/TransportLayerSettings.h"
#include "device/TunnelLayerSettings.h"

// One contacted surface, non-contacted surface, contact or interface of a detailed mesh: how the
// current crosses it and how carriers recombine at it. Owned by the mesh; the contact transport
// reader fills the transport part, the surface recombination reader the recombination part, and
// the interface reader the enable flag. Fields a reader does not name keep their values. Side A
// and side B are the two layers of an interface; a one-sided surface uses side A.
struct SurfaceSettings {
  // Codes of `currentTransportModel`. The readers write 0 or 2; the device model derives 1.
  static constexpr std::int32_t kIdeal = 0;
  static constexpr std::int32_t kResistive = 1;
  static constexpr std::int32_t kBarrier = 2;

  // Codes of `barrierHeightType`.
  static constexpr std::int32_t kBarrierUser = 0;
  static constexpr std::int32_t kBarrierFromWorkFunction = 1;
  static constexpr std::int32_t kBarrierFromTransportLayer = 2;

  // Codes of `recombinationModel`.
  static constexpr std::int32_t kJ0s = 0;
  static constexpr std::int32_t kS = 1;
  static constexpr std::int32_t kDitSigma = 2;
  static constexpr std::int32_t kOff = 3;
  static constexpr std::int32_t kSiSiNxMin2014 = 4;
  static constexpr std::int32_t kSiSiO2Altermatt2002 = 5;
  static constexpr std::int32_t kSiKimmerle2016 = 6;
  static constexpr std::int32_t kDitSigmaGeneral = 7;

  bool enable = false;  // the interface is active
  std::int32_t currentTransportModel = kIdeal;
  // Set to 1, 1 and 0 for every barrier model; the device model gives them their role.
  double barrierFactorA = 0.0;
  double barrierFactorB = 0.0;
  std::int32_t barrierMode = 0;
  double ohmicElectronResistivity = 1e30;  // Ohm cm2, ohmic path for electrons beside the barrier
  double ohmicHoleResistivity = 1e30;      // Ohm cm2, for holes
  std::int32_t barrierHeightType = kBarrierUser;
  double barrierHeightUser = 0.0;      // eV
  double contactFraction = 1.0;        // contacted fraction of the surface
  double electronBarrierOffset = 0.0;  // eV
  double holeBarrierOffset = 0.0;      // eV

  std::int32_t recombinationModel = kJ0s;
  double J0sA = 0.0;  // A/cm2, surface saturation current density
  double J0sB = 0.0;
  double SnA = 0.0;  // cm/s, surface recombination velocities of electrons and holes
  double SnB = 0.0;
  double SpA = 0.0;
  double SpB = 0.0;
  double Dit = 0.0;      // cm-2, density of interface states at Et_Ei
  double Et_Ei = 0.0;    // eV, level of the states relative to the intrinsic level
  double sigmanA = 0.0;  // cm2, capture cross-sections
  double sigmanB = 0.0;
  double sigmapA = 0.0;
  double sigmapB = 0.0;
  double vth = 0.0;     // cm/s, thermal velocity
  double charge = 0.0;  // cm-2, fixed surface charge (one-sided surfaces only)
  // Sp = kimmerleC1 * x^kimmerleC3 + kimmerleC2 * x^kimmerleC4 with x the donor density / 1e19.
  double kimmerleC1 = 0.0;
  double kimmerleC2 = 0.0;
  double kimmerleC3 = 0.0;
  double kimmerleC4 = 0.0;
  double thermalVoltage = 0.0;  // V, of the boundary node; written by the detailed mesh

  TunnelLayerSettings tunnelLayer;
  TransportLayerSettings transportLayer;
  bool hasTransportLayer = false;  // `transportLayer` was read
  bool minorityThermionicEmission = false;
};
