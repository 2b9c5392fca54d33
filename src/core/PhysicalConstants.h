#pragma once

// Physical constants shared by the models, in the units the models compute in (lengths in cm).

inline constexpr double kBoltzmannConstant = 1.38065e-23;     // J/K
inline constexpr double kElementaryCharge = 1.602176e-19;     // C
inline constexpr double kVacuumPermittivity = 8.8541878e-14;  // F/cm
