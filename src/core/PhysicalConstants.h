#pragma once

// The physical constants of every model, each defined here only, in the digits the models'
// results are defined with and in the units they compute in (lengths in cm).

inline constexpr double kPi = 3.14159265359;
inline constexpr double kBoltzmannConstant = 1.38065e-23;                               // J/K
inline constexpr double kElementaryCharge = 1.602176e-19;                               // C
inline constexpr double kBoltzmannOverCharge = kBoltzmannConstant / kElementaryCharge;  // V/K
inline constexpr double kVacuumPermittivity = 8.8541878e-14;                            // F/cm
inline constexpr double kPlanckConstant = 6.62607004e-34;                               // J s
inline constexpr double kPlanckTimesLightSpeed = 1.9864458241717584e-23;                // J cm
// Twice the electron rest mass times the elementary charge (kg C): with a barrier in eV,
// sqrt(this * m * barrier) is the tunnelling momentum in kg m/s.
inline constexpr double kTwiceElectronMassTimesCharge = 2.918967142925312e-49;
