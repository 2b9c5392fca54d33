#include "simulation/PrepareCloudInput.h"

#include "settings/SettingsClass.h"

ErrorClass PrepareCloudInput(RunContext& context, int argc, char** argv, SettingsClass& settings) {
  static_cast<void>(context);
  static_cast<void>(argc);
  static_cast<void>(argv);
  static_cast<void>(settings);
  ErrorClass status;
  status.AddError("internal: the cloud-input preparation is not available yet");
  return status;
}
