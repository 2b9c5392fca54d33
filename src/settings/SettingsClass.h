#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorClass.h"
#include "settings/ContactFeatureSettings.h"
#include "settings/MetalFeatureSettings.h"
#include "settings/ProfileInput.h"
#include "settings/SettingChoice.h"
#include "settings/SettingValueClass.h"
#include "settings/SkinFeatureSettings.h"

class MaterialClass;

// The one settings object of a run. The entry function owns it for the whole run; it owns the
// settings map, in which every walk sees the keys in ascending byte order (std::string compares
// as unsigned characters), the loaded data files, the material objects and the feature arrays
// (rebuilt at every sweep point). Every other subsystem reads the settings through it.
class SettingsClass {
 public:
  // Rows of each sweep group's parameter tables.
  static constexpr int kMaxSweepParameters = 200;

  SettingsClass();
  ~SettingsClass();
  SettingsClass(const SettingsClass&) = delete;
  SettingsClass& operator=(const SettingsClass&) = delete;

  // Turns one assignment line of the settings file or one command-line argument into one entry
  // of the map. Returns the line's warning (duplicate key) and error, if any.
  ErrorClass ParseSettingsLine(std::string line);

  // Reading of the settings.
  //
  // Applies every command-line argument as one assignment line (the program path, argument 0,
  // is not one), stopping at the first that brings an error, and records `programDir`.
  ErrorClass ReadCommandLine(int argc, const char* const* argv);
  // The whole reading at start-up: "H5inputfile"; "settingsfile" with the file and the command
  // line once more, so that it overrides the file; the cloud input file in the preparation
  // mode; the sweep definition; the data files; the model description; the input data tables.
  // The first stage with an error ends it; only a complete reading marks the features allocated.
  ErrorClass ReadSettings(int argc, const char* const* argv);
  // Reads the file named by `settingsFile`, line by line, into the map.
  ErrorClass ReadSettingsFile();
  // Releases the feature arrays when `featuresAllocated` is set, and clears the flag.
  void FreeFeatures();

  // Stages of the reading that later build on the map.
  ErrorClass CreateCloudInputFile();
  ErrorClass ReadSweepSettings();
  ErrorClass ReadDataFileSettings();
  ErrorClass TranslateSyntax();
  ErrorClass LoadInputData();

  // Creates one material object per material that a ".Material" key names (silicon when none
  // does) and initialises it with the settings.
  ErrorClass ReadMaterials();

  // The simplified cell descriptions, expanded into full settings and feature records.
  ErrorClass ReadConventionalUnitCellSyntax();
  ErrorClass ReadFrcCellSyntax();
  ErrorClass ReadLShapedFrcSyntax();
  ErrorClass Translate1DDetailedCell();
  ErrorClass ReadNearSurfaceSkinSyntax();

  // Reads the profile whose keys are `prefix` followed by ".Type", ".Const", ... into `profile`.
  ErrorClass ReadProfile(ProfileInput& profile, std::string prefix);

  // Typed getters. Each names the key in its messages and writes its output only on success;
  // none creates an entry. A recommended range warns and keeps the value, except that with a
  // lower bound of 0 a negative value is an error; a hard range is an error. Bounds are closed.
  ErrorClass GetBool(const std::string& key, bool& out);  // marks the entry as a switch
  ErrorClass GetBoolOptional(const std::string& key, bool& out, bool defaultValue) const;
  ErrorClass GetString(const std::string& key, std::string& out) const;
  ErrorClass GetStringOptional(const std::string& key, std::string& out,
                               const std::string& defaultValue) const;
  ErrorClass GetVector(const std::string& key, std::vector<double>& out) const;
  ErrorClass GetIntInRange(const std::string& key, int& out, int minimum, int maximum) const;
  ErrorClass GetIntRecommended(const std::string& key, int& out, int lower, int upper) const;
  ErrorClass GetDoubleRecommended(const std::string& key, double& out, double lower, double upper) const;
  ErrorClass GetDoubleInRange(const std::string& key, double& out, double lower, double upper) const;
  ErrorClass GetDouble(const std::string& key, double& out) const;
  // A text out of a list of choices, stored as the choice's code.
  ErrorClass GetChoice(const std::string& key, int& out, const std::vector<SettingChoice>& choices) const;
  ErrorClass GetChoiceOptional(const std::string& key, int& out, const std::vector<SettingChoice>& choices,
                               const std::string& defaultText) const;
  // The code of `value` among `choices`, or the error "invalid setting '<value>' for <key>".
  static ErrorClass MatchChoice(const std::string& key, const std::string& value,
                                const std::vector<SettingChoice>& choices, int& code);
  bool IsSet(const std::string& key) const;

  // Setters: the entry (created when missing) gets the value and its kind; nothing else of it
  // changes.
  void SetNumber(const std::string& key, double value);
  void SetText(const std::string& key, const std::string& text);

  // Simple-name alias: lets a group reader read the keys of the short group `simple` in place
  // of those of `full`, through the text entry full + ".simplename".
  ErrorClass SetSimpleName(const std::string& simple, const std::string& full);
  // Replaces a group prefix by its alias when one is set; every reader that takes a key prefix
  // calls it before it forms its first key.
  ErrorClass ResolveSimpleName(std::string& prefix) const;

  // Run files. `settingsDir` and `programDir` keep their final separator.
  std::string settingsFile;
  std::string settingsDir;
  std::string programDir;
  std::string h5InputFile;

  // Counters.
  // Assignment lines read so far; only the syntax-error message uses it. The reading of the
  // settings file sets it to 0 before its first line.
  std::int32_t assignmentCount = 1;
  // Only process 0 prints the warnings of the settings file.
  std::int32_t processIndex = 0;
  std::int32_t processCount = 0;

  // Modes.
  bool cloudPreparation = false;  // the preparation mode writes the cloud input file
  bool h5InputMode = false;       // every input datum comes from `h5InputFile`
  bool streamingMode = false;     // the results file goes to standard output

  // Maps.
  std::map<std::string, SettingValueClass> settings;
  // Profile prefix to the loaded X (first) and Y (second) columns of its data file.
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> dataFiles;
  // Material name to the material object.
  std::map<std::string, std::unique_ptr<MaterialClass>> materials;

  // Sweep switches.
  bool sweepEnabled = false;
  bool sweepInitPrevious = false;
  std::int32_t parallelType = 0;

  // Domain.
  double temperature = 0.0;  // K

  // Features: one record per feature number found in the keys, in ascending order.
  std::int32_t nSkinFeatures = 0;
  std::int32_t nContactFeatures = 0;
  std::int32_t nMetalFeatures = 0;
  std::int32_t nPadFeatures = 0;
  std::vector<std::int32_t> skinFeatureIds;
  std::vector<std::int32_t> contactFeatureIds;
  std::vector<std::int32_t> metalFeatureIds;
  std::vector<std::int32_t> padFeatureIds;
  std::vector<SkinFeatureSettings> skinFeatures;
  std::vector<ContactFeatureSettings> contactFeatures;
  std::vector<MetalFeatureSettings> metalFeatures;
  std::vector<MetalFeatureSettings> padFeatures;

  // Sweep definition: group A in the first row, group B in the second.
  std::array<std::int32_t, 2> sweepParameterCount{};
  std::int32_t sweepGroupCount = 0;
  std::array<std::int32_t, 2> sweepValueCount{};
  std::array<std::array<std::string, kMaxSweepParameters>, 2> sweepParameterNames;
  std::array<std::array<std::vector<double>, kMaxSweepParameters>, 2> sweepValues;

  // Life-cycle flags.
  bool featuresAllocated = false;  // the feature arrays of the current translation exist
  bool lifetimeLoaded = false;     // the lifetime image is loaded

 private:
  // The error of a stage that is not built yet: "internal: <what> is not available yet".
  static ErrorClass NotAvailableYet(const std::string& what);
};
