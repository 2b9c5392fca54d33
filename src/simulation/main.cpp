// Program entry. Until the solver stages exist, a run reads its command-line assignments and
// its settings file into the settings map and echoes the map, so that a settings file can be
// checked for mistakes of the settings language.

#include <iostream>
#include <string>

#include "core/ErrorClass.h"
#include "settings/SettingsClass.h"

namespace {

void EchoSettings(const SettingsClass& settings) {
  for (const auto& [key, value] : settings.settings) {
    std::cout << key << " =";
    switch (value.kind) {
      case SettingValueClass::kNumber:
        std::cout << ' ' << value.number;
        break;
      case SettingValueClass::kText:
        std::cout << " '" << value.text << "'";
        break;
      default:
        std::cout << " [";
        for (const double v : value.values) std::cout << ' ' << v;
        std::cout << " ]";
        break;
    }
    std::cout << '\n';
  }
  std::cout << std::flush;
}

// The start-up as far as it concerns the settings: one process, then the whole reading. An
// exception (exhausted memory) must not end the program without a message.
ErrorClass StartUp(SettingsClass& settings, int argc, char** argv) {
  settings.processIndex = 0;
  settings.processCount = 1;
  try {
    return settings.ReadSettings(argc, argv);
  } catch (...) {
    ErrorClass status;
    status.AddError("unknown error during starting simulation, please report bug");
    return status;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::cout.precision(15);
  SettingsClass settings;
  ErrorClass status = settings.ReadCommandLine(argc, argv);
  // The two modes are chosen from the command line alone, before the settings file is read.
  if (!status.hasErrors) status.Merge(settings.GetBoolOptional("Marvesta", settings.streamingMode, false));
  // In the streaming mode standard output carries the results file, so errors go to standard error.
  status.fatalOutput = settings.streamingMode;
  bool prepareCloudInput = false;
  if (!status.hasErrors)
    status.Merge(settings.GetBoolOptional("PrepareCloudInput", prepareCloudInput, false));
  if (!status.hasErrors && prepareCloudInput) {
    status.AddError("internal: the cloud input preparation is not available yet");
  }
  if (!status.hasErrors) status.Merge(StartUp(settings, argc, argv));
  if (status.hasErrors) {
    status.Print();
    return -1;
  }
  status.PrintWarnings();
  EchoSettings(settings);
  return 0;
}
