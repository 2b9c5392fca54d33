// Profile data files: every profile whose ".Type" is the text 'file' takes its X and Y columns
// from a data file, read once at start-up into `dataFiles`, from which every translation copies
// them. A data file is a two-column text file (blanks or commas between the columns, one
// optional header line) or an HDF5 file with "X" and "Y" datasets under a data group; in the
// HDF5-input mode every file comes from the HDF5 input file, and in the preparation mode every
// file read is also archived into the cloud input file.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/ArrayHelpers.h"
#include "core/InputFileCheck.h"
#include "settings/H5Routines.h"
#include "settings/ReadNumber.h"
#include "settings/SettingsClass.h"
#include "settings/TableValuesCheck.h"

namespace {

bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The group of a data file in the HDF5 input file: the file name with every "/" removed, as
// the runners that read a cloud input file expect it.
std::string ArchiveName(const std::string& fileName) {
  std::string name = fileName;
  return RemoveCharacters(name, "/");
}

// What a data file's columns are taken from, as a message names it: the file, and for an HDF5
// file its data group too.
std::string ArchiveSource(const ProfileInput& profile) {
  const std::string file = "'" + profile.fileName + "'";
  if (!EndsWith(profile.fileName, "h5")) return file;
  return file + " (data group '" + profile.dataGroup + "')";
}

// Two numbers from the start of each line, commas counting as blanks; a first line without them
// is a header. What follows the second number is ignored.
ErrorClass ReadTextColumns(const std::string& path, const std::string& fileName, std::vector<double>& x,
                           std::vector<double>& y) {
  ErrorClass status;
  const std::string problem = InputFileProblem(path, kTextFileLimit);
  if (!problem.empty()) {
    status.AddError("data file " + path + " " + problem);
    return status;
  }
  std::ifstream file(path, std::ios::binary);
  std::string line;
  bool firstLine = true;
  while (file && std::getline(file, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    double first = 0.0;
    double second = 0.0;
    std::size_t used = 0;
    std::size_t unused = 0;
    bool read = ReadNumber(line.c_str(), first, used);
    if (read) {
      // The X value is kept at once, even when the line then fails as a header.
      x.push_back(first);
      read = ReadNumber(line.c_str() + used, second, unused);
      if (read) y.push_back(second);
    }
    if (!read && !firstLine) {
      status.AddError("unable to read ascii file " + fileName);
      return status;
    }
    firstLine = false;
  }
  if (x.size() != y.size() || x.empty()) status.AddError("having trouble reading ascii file " + fileName);
  return status;
}

}  // namespace

std::string SettingsClass::InputPath(const std::string& name) const {
  // An absolute name stays as written, as for the HDF5 input file.
  return std::filesystem::path(name).is_absolute() ? name : settingsDir + name;
}

ErrorClass SettingsClass::ReadDataFileSettings() {
  ErrorClass status;
  for (const auto& [key, value] : settings) {
    if (value.kind != SettingValueClass::kText || value.text != "file") continue;
    const std::size_t type = key.find(".Type");
    if (type == std::string::npos || type == 0) continue;
    std::string prefix = key;
    prefix.erase(type, std::string(".Type").size());
    status.Merge(ReadDataFile(prefix));
    if (status.hasErrors) return status;
  }
  return status;
}

ErrorClass SettingsClass::ReadDataFile(const std::string& prefix) {
  ErrorClass status;
  ProfileInput working;
  status.Merge(GetString(prefix + ".File", working.fileName));
  if (status.hasErrors) return status;
  if (EndsWith(working.fileName, "h5")) {
    status.Merge(GetString(prefix + ".DataGroup", working.dataGroup));
    if (status.hasErrors) return status;
  }
  const std::pair<std::string, std::string> source = {working.fileName, working.dataGroup};
  const auto known = dataFileSources.find(prefix);
  if (known != dataFileSources.end() && known->second == source && dataFiles.count(prefix) != 0)
    return status;
  status.Merge(ReadProfileFile(working, prefix + ".File"));
  if (status.hasErrors) return status;
  dataFiles[prefix] = {working.x, working.y};
  dataFileSources[prefix] = source;
  return status;
}

ErrorClass SettingsClass::ReadProfileFile(ProfileInput& profile, const std::string& setting) {
  ErrorClass status;
  const std::string& fileName = profile.fileName;
  const std::string origin = "input file '" + fileName + "' of " + setting + ": ";
  std::vector<double> x;
  std::vector<double> y;

  // Two files that lose their "/" alike would share one group, and one of them would silently
  // take the other's columns.
  const std::string group = ArchiveName(fileName);
  if (h5InputMode || cloudPreparation) {
    const std::string source = ArchiveSource(profile);
    const auto [owner, added] = archiveGroupFiles.emplace(group, source);
    if (!added && owner->second != source) {
      status.AddError("the input files " + owner->second + " and " + source + " map to the same group '/" +
                      group + "' of the HDF5 input file " + h5InputFile + ": rename one of them");
      return status;
    }
  }

  if (h5InputMode) {
    status.Merge(ReadH5DatasetVector(h5InputFile, group + "/X", x));
    if (status.hasErrors) return status;
    status.Merge(ReadH5DatasetVector(h5InputFile, group + "/Y", y));
    if (status.hasErrors) return status;
    if (x.size() != y.size() || x.empty()) {
      status.AddError("the group '/" + group + "' of the HDF5 input file " + h5InputFile + " (input file '" +
                      fileName + "') must hold equally many X and Y values, at least one");
      return status;
    }
    status.Merge(CheckTableValues(origin + "X", origin + "Y", x, y));
    if (status.hasErrors) return status;
    profile.x = std::move(x);
    profile.y = std::move(y);
    return status;
  }

  if (EndsWith(fileName, "xls") || EndsWith(fileName, "xlsx")) {
    status.AddError("Kelvor3 does not support import of Excel files");
    return status;
  }
  const std::string path = InputPath(fileName);
  if (EndsWith(fileName, "h5")) {
    const std::string xPath = profile.dataGroup + "/X";
    const std::string yPath = profile.dataGroup + "/Y";
    ErrorClass read = ReadH5DatasetVector(path, xPath, x);
    if (!read.hasErrors) read.Merge(ReadH5DatasetVector(path, yPath, y));
    if (!read.hasErrors && (x.size() != y.size() || x.empty())) {
      read.AddError("the datasets '" + xPath + "' and '" + yPath + "' of file " + path +
                    " must hold equally many values, at least one");
    }
    if (read.hasErrors) {
      // A file that does not open says so; any other failure (its one error) names the data file
      // first, and the dataset and the cause after it.
      if (read.errors.front() == H5FileReadError(path)) {
        status.Merge(read);
      } else {
        status.AddError("unable to read hdf5 file " + fileName + ": " + read.errors.front());
      }
      return status;
    }
  } else {
    status.Merge(ReadTextColumns(path, fileName, x, y));
    if (status.hasErrors) return status;
  }

  // Checked before it is archived: a prepared input file holds only tables that a run can use.
  status.Merge(CheckTableValues(origin + "X", origin + "Y", x, y));
  if (status.hasErrors) return status;
  if (cloudPreparation) {
    status.Merge(WriteH5Columns(h5InputFile, "/" + group, x, y));
    if (status.hasErrors) return status;
  }
  profile.x = std::move(x);
  profile.y = std::move(y);
  return status;
}
