// The thermal group: the device temperature.

#include <cstdio>
#include <string>

#include "settings/SettingsClass.h"

namespace {

constexpr int kHighestTemperature = 600;  // K

}  // namespace

ErrorClass SettingsClass::ReadThermalSettings() {
  ErrorClass status;
  if (!IsSet("Thermal.T")) {
    temperature = 300.0;
    return status;
  }
  double value = 0.0;
  status.Merge(GetDoubleRecommended("Thermal.T", value, 200.0, 400.0));
  if (status.hasErrors) return status;
  // Outside 200 to 400 K the material models are extrapolated, which only warns; at or below
  // 0 K the thermal voltage and the thermal velocity sqrt(T / 300 K) have no meaning, and every
  // division by kT would give infinities, so such a value is refused.
  if (!(value > 0.0)) {
    status.AddError("Thermal.T must be greater than zero");
    return status;
  }
  // Far above the recommended range the fits of the material models leave their ground (the
  // carrier statistics stop solving a few thousand kelvin up); a device that hot is a typing
  // mistake.
  if (value > kHighestTemperature) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    status.AddError(std::string("Thermal.T = ") + text + " K is above " +
                    std::to_string(kHighestTemperature) +
                    " K, the highest temperature the material models are used at");
    return status;
  }
  temperature = value;
  return status;
}
