#pragma once

#include <string>

#include "core/ErrorClass.h"

// The device temperature `value` (K) given under `key`: at or below 0 K the thermal voltage and
// velocity have no meaning, and far above the recommended range the material models leave the
// ground of their fits. The messages are "<key> must be greater than zero" and "<key> = 700 K is
// above 600 K, the highest temperature the material models are used at".
ErrorClass CheckDeviceTemperature(const std::string& key, double value);
