// Program entry. Until the solver stages exist, a run reads its command-line assignments and
// its settings file into the settings map and echoes the map, so that a settings file can be
// checked for mistakes of the settings language.

#include <fstream>
#include <iostream>
#include <string>

#include "core/ErrorClass.h"
#include "settings/SettingsClass.h"

namespace {

ErrorClass ReadArguments(SettingsClass& settings, int argc, char** argv) {
  ErrorClass status;
  for (int i = 1; i < argc; ++i) {
    status.Merge(settings.ParseSettingsLine(argv[i]));
    if (status.hasErrors) return status;
  }
  return status;
}

ErrorClass ReadSettingsFile(SettingsClass& settings, const std::string& fileName) {
  ErrorClass status;
  std::ifstream file(fileName, std::ios::binary);
  if (!file) {
    status.AddError("error reading file " + fileName);
    return status;
  }
  settings.assignmentCount = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    status.Merge(settings.ParseSettingsLine(line));
    if (status.hasErrors) return status;
  }
  return status;
}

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

}  // namespace

int main(int argc, char** argv) {
  std::cout.precision(15);
  SettingsClass settings;
  ErrorClass status = ReadArguments(settings, argc, argv);
  const auto file = settings.settings.find("settingsfile");
  if (!status.hasErrors && file != settings.settings.end() && file->second.kind == SettingValueClass::kText) {
    status.Merge(ReadSettingsFile(settings, file->second.text));
    // The command line overrides the file; its second pass repeats every key, so its duplicate
    // warnings say nothing.
    if (!status.hasErrors) {
      ErrorClass again = ReadArguments(settings, argc, argv);
      again.ClearWarnings();
      status.Merge(again);
    }
  }
  if (status.hasErrors) {
    status.Print();
    return -1;
  }
  status.PrintWarnings();
  EchoSettings(settings);
  return 0;
}
