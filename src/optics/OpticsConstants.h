#pragma once

// Constants of the optical solver, with the precision its results are defined with.
namespace optics {

inline constexpr double kPi = 3.14159265359;
inline constexpr double kElementaryCharge = 1.602176e-19;                 // C
inline constexpr double kPlanckTimesLightSpeed = 1.9864458241717584e-23;  // J cm
inline constexpr double kBoltzmannConstant = 1.38065e-23;                 // J/K
inline constexpr double kCmPerNanometre = 1e-7;
// Floor of the absorption coefficient (1/cm) wherever its logarithm is taken.
inline constexpr double kAlphaFloor = 1e-10;

}  // namespace optics
