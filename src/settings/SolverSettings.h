#pragma once

#include <cstdint>

// Codes of the solver members of SettingsClass, as ReadSolverSettings stores them and the
// solution types, solvers and results writer compare them.
struct SolverSettings {
  // solutionType. "single JV-point" and "transient" share code 1 (`transient` tells them apart);
  // codes 8, 10 and 12 are never stored.
  static constexpr std::int32_t kTcLightJV = 0;
  static constexpr std::int32_t kSingleJVPoint = 1;
  static constexpr std::int32_t kDarkJV = 2;
  static constexpr std::int32_t kLightJV = 3;
  static constexpr std::int32_t kSunsVoc = 4;
  static constexpr std::int32_t kQECurve = 5;
  static constexpr std::int32_t kRsCurve = 6;
  static constexpr std::int32_t kRsMPP = 7;
  static constexpr std::int32_t kELPL = 9;
  static constexpr std::int32_t kResistance = 11;
  static constexpr std::int32_t kSkinSinglePoint = 13;
  static constexpr std::int32_t kSkinQFPsplitJtermVariation = 14;
  static constexpr std::int32_t kSkinQFPsplitVariation = 15;
  static constexpr std::int32_t kSkinQECurve = 16;
  static constexpr std::int32_t kSkinOptical = 17;
  static constexpr std::int32_t kMeshingOnly = 18;

  // operatingPointType and ionPreBiasType.
  static constexpr std::int32_t kFixedVintern = 0;
  static constexpr std::int32_t kFixedVterm = 1;
  static constexpr std::int32_t kFixedJterm = 2;
  static constexpr std::int32_t kFixedJintern = 3;  // the transient input prescribes it
  static constexpr std::int32_t kMaximumPower = 4;
  static constexpr std::int32_t kOpenCircuit = 5;
  static constexpr std::int32_t kShortCircuit = 6;
  static constexpr std::int32_t kNoPoint = 7;
  static constexpr std::int32_t kIntrinsic = 8;  // equilibrium

  // jvStepType, qeStepType, rsStepType and, from 1 on, sunsStepType.
  static constexpr std::int32_t kStepsCoarse = 0;
  static constexpr std::int32_t kStepsPFFOnly = 0;  // sunsStepType only: no suns table
  static constexpr std::int32_t kStepsStandard = 1;
  static constexpr std::int32_t kStepsFine = 2;
  static constexpr std::int32_t kStepsVeryFine = 3;
  static constexpr std::int32_t kStepsUser = 4;

  // qeBiasType.
  static constexpr std::int32_t kQEBiased = 0;
  static constexpr std::int32_t kQEUnbiased = 1;

  // ionModelType.
  static constexpr std::int32_t kIonsOff = 0;
  static constexpr std::int32_t kIonsFixed = 1;
  static constexpr std::int32_t kIonsPreBias = 2;
  static constexpr std::int32_t kIonsFull = 3;
  static constexpr std::int32_t kIonsFixedStartPlusFull = 4;

  // transientStartType.
  static constexpr std::int32_t kStartStandard = 0;
  static constexpr std::int32_t kStartIntrinsic = 1;
  static constexpr std::int32_t kStartLaserPulse = 2;
  static constexpr std::int32_t kStart0V = 3;

  // deviceType (set by the syntax dispatch from "Domain.DeviceType").
  static constexpr std::int32_t kSemiconductorDevice = 0;
  static constexpr std::int32_t kSemiconductorSkin = 1;
  static constexpr std::int32_t kOhmicDevice = 2;
};
