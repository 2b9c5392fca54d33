#pragma once

#include "core/PhysicalConstants.h"

// Constants of the optical solver, with the precision its results are defined with.
namespace optics {

using ::kBoltzmannConstant;
using ::kElementaryCharge;
using ::kPi;
using ::kPlanckTimesLightSpeed;
inline constexpr double kCmPerNanometre = 1e-7;
// 8 pi c (cm/s) of the generalised Planck law, with c = 2.99792458e10 cm/s and kPi.
inline constexpr double kEightPiLightSpeed = 753460626923.591;
// Floor of the absorption coefficient (1/cm) wherever its logarithm is taken.
inline constexpr double kAlphaFloor = 1e-10;

}  // namespace optics
