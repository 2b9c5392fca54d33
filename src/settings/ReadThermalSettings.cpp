// The thermal group: the device temperature.

#include <string>

#include "settings/SettingsClass.h"
#include "settings/TemperatureCheck.h"

ErrorClass SettingsClass::ReadThermalSettings() {
  ErrorClass status;
  if (!IsSet("Thermal.T")) {
    temperature = 300.0;
    return status;
  }
  double value = 0.0;
  status.Merge(GetDoubleRecommended("Thermal.T", value, 200.0, 400.0));
  if (status.hasErrors) return status;
  // Outside 200 to 400 K the material models are extrapolated, which only warns; what they can
  // not be used at is refused.
  status.Merge(CheckDeviceTemperature("Thermal.T", value));
  if (status.hasErrors) return status;
  temperature = value;
  return status;
}
