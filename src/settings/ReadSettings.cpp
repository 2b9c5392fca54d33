// The reading of the settings at start-up: the command line, the settings file, the command
// line once more so that it overrides the file, and the stages that turn the map into the
// model description.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ExecutablePath.h"
#include "core/InputFileCheck.h"
#include "settings/PlainTextCheck.h"
#include "settings/SettingsClass.h"

namespace {

// The directory part of a path with its final separator, empty when there is none. Both
// separators count, since settings files written on Windows name their directories with "\".
std::string DirectoryPart(const std::string& path) {
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// The refusal of a settings line that holds a control byte; `where` names the line.
ErrorClass ControlByteError(const std::string& where, const std::string& line, std::size_t at) {
  ErrorClass status;
  status.AddError(where + " holds the control character " +
                  ControlByteName(static_cast<unsigned char>(line[at])) + " at column " +
                  std::to_string(at + 1) + ", which has no place in a settings line (plain text only)");
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadCommandLine(int argc, const char* const* argv) {
  ErrorClass status;
  // Argument 0 is the program's own path: a directory name holding "=" must not become a setting.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t control = ForeignControlByte(argument);
    if (control != std::string::npos) {
      status.Merge(ControlByteError("command-line argument " + std::to_string(i), argument, control));
      return status;
    }
    status.Merge(ParseSettingsLine(argument));
    if (status.hasErrors) return status;
  }
  programDir = DirectoryPart(ExecutablePath(argc > 0 ? argv[0] : nullptr));
  return status;
}

ErrorClass SettingsClass::ReadSettingsFile() {
  ErrorClass status;
  settingsDir = DirectoryPart(settingsFile);
  // The HDF5 input file (and the cloud input file of the preparation mode) lies beside the
  // settings file unless its path is absolute.
  if (!std::filesystem::path(h5InputFile).is_absolute()) h5InputFile = settingsDir + h5InputFile;

  const std::string unreadable =
      "unable to read settings file " + settingsFile + ", likely wrong file / pathname";
  // A directory, a device or a pipe would fail, read forever or block; a huge file would fill
  // the memory.
  const std::string problem = InputFileProblem(settingsFile, kTextFileLimit);
  if (!problem.empty()) {
    status.AddError("settings file " + settingsFile + " " + problem);
    return status;
  }
  if (h5InputMode) {
    const std::string inputProblem = InputFileProblem(h5InputFile, kNoSizeLimit);
    if (!inputProblem.empty()) {
      status.AddError("HDF5 input file " + h5InputFile + " " + inputProblem);
      return status;
    }
  }
  std::ifstream file(settingsFile, std::ios::binary);
  if (!file) {
    status.AddError(unreadable);
    return status;
  }
  assignmentCount = 0;
  std::string line;
  for (int lineNumber = 1; std::getline(file, line); ++lineNumber) {
    // Lines end at the line feed; a CRLF file leaves its carriage return behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Editors on Windows may begin a UTF-8 file with its byte-order mark.
    if (lineNumber == 1 && StartsWithUtf8Mark(line)) line.erase(0, kUtf8MarkLength);
    const std::size_t control = ForeignControlByte(line);
    if ((lineNumber == 1 || control != std::string::npos) && LooksLikeUtf16(line)) {
      status.AddError("settings file " + settingsFile +
                      " is not plain text (UTF-16?): save it as plain text (ASCII or UTF-8)");
      return status;
    }
    if (control != std::string::npos) {
      status.Merge(ControlByteError(
          "line " + std::to_string(lineNumber) + " of settings file " + settingsFile, line, control));
      return status;
    }
    status.Merge(ParseSettingsLine(line));
    if (status.hasErrors) return status;
  }
  // A read that fails part way (a directory opens like a file on Linux and then fails to read)
  // must not pass for a short settings file.
  if (file.bad()) status.AddError(unreadable);
  return status;
}

ErrorClass SettingsClass::ReadSettings(int argc, const char* const* argv) {
  ErrorClass status;
  h5InputMode = IsSet("H5inputfile");
  if (h5InputMode) {
    status.Merge(GetString("H5inputfile", h5InputFile));
    if (status.hasErrors) return status;
  }

  if (IsSet("settingsfile")) {
    status.Merge(GetString("settingsfile", settingsFile));
    if (status.hasErrors) return status;
    // The keys read before the file (the run modes, the file's own name) stay read once the
    // command line is applied again.
    std::vector<std::string> askedBefore;
    for (const auto& [key, value] : settings) {
      if (value.asked) askedBefore.push_back(key);
    }
    settings.clear();
    status.Merge(ReadSettingsFile());
    if (status.hasErrors) return status;
    // The file's warnings (keys set twice in it) are reported now; those of the command line
    // that follows would repeat every key it overrides and say nothing.
    if (processIndex == 0) status.PrintWarnings();
    status.ClearWarnings();
    ErrorClass again = ReadCommandLine(argc, argv);
    again.ClearWarnings();
    status.Merge(again);
    if (status.hasErrors) return status;
    for (const std::string& key : askedBefore) {
      const auto entry = settings.find(key);
      if (entry != settings.end()) entry->second.asked = true;
    }
  } else {
    // Without a file the command line must describe the device; a bare start (or "--help",
    // which is no assignment) gets told how a run is started.
    if (!IsSet("Syntax")) {
      status.AddError(
          "no settings file given: a run is started as kelvor3 \"settingsfile='study.m'\" [Key=value ...]");
      return status;
    }
    settingsFile = "dummy.m";
    settingsDir.clear();
  }

  if (cloudPreparation) {
    status.Merge(CreateCloudInputFile());
    if (status.hasErrors) return status;
  }
  using Stage = ErrorClass (SettingsClass::*)();
  for (const Stage stage : {&SettingsClass::ReadSweepSettings, &SettingsClass::ReadDataFileSettings,
                            &SettingsClass::TranslateSyntax, &SettingsClass::LoadInputData}) {
    status.Merge((this->*stage)());
    if (status.hasErrors) return status;
  }
  featuresAllocated = true;
  return status;
}
