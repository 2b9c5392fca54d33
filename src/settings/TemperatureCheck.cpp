#include "settings/TemperatureCheck.h"

#include <cstdio>

namespace {

constexpr int kLowestTemperature = 150;   // K
constexpr int kHighestTemperature = 600;  // K

}  // namespace

ErrorClass CheckDeviceTemperature(const std::string& key, double value) {
  ErrorClass status;
  // Every division by kT would give infinities.
  if (!(value > 0.0)) {
    status.AddError(key + " must be greater than zero");
    return status;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  // The carrier statistics stop solving a few thousand kelvin up; a device that hot is a typing
  // mistake.
  if (value > kHighestTemperature) {
    status.AddError(key + " = " + text + " K is above " + std::to_string(kHighestTemperature) +
                    " K, the highest temperature the material models are used at");
  }
  // Towards freeze-out the intrinsic density falls by tens of orders of magnitude and the
  // carrier statistics no longer solve (100 K fails already).
  if (value < kLowestTemperature) {
    status.AddError(key + " = " + text + " K is below " + std::to_string(kLowestTemperature) +
                    " K, the lowest temperature the material models are used at");
  }
  return status;
}
