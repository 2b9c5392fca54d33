// The results writer's set-up: the output settings, the results file's name and its skeleton,
// the record of a sweep point and its release.

#include "output/PostProcessingClass.h"

#include <fcntl.h>
#include <hdf5.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/CheckedH5Driver.h"
#include "core/DurableFiles.h"
#include "core/InterruptCleanup.h"
#include "model/SubDomainTable.h"
#include "output/ResultsFileH5.h"
#include "settings/H5Routines.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

// Whether spatial and map output are written for a solution-type code; false for a code that
// the writer does not know.
bool LookUpSolutionType(std::int32_t code, bool& output) {
  using Codes = SolverSettings;
  // For an unknown code the output flag stays untouched, so the caller has to look at the return
  // value first.
  switch (code) {
    case Codes::kTcLightJV:
    case Codes::kDarkJV:
    case Codes::kSunsVoc:
    case Codes::kQECurve:
    case Codes::kSkinQFPsplitJtermVariation:
    case Codes::kSkinQFPsplitVariation:
      output = false;
      return true;
    case Codes::kSingleJVPoint:
    case Codes::kLightJV:
    case Codes::kRsCurve:
    case Codes::kRsMPP:
    case Codes::kELPL:
    case Codes::kResistance:
    case Codes::kSkinSinglePoint:
    case Codes::kSkinQECurve:
    case Codes::kSkinOptical:
    case Codes::kMeshingOnly:
      output = true;
      return true;
    default:
      return false;
  }
}

struct CoordinateChoice {
  const char* text;
  double factor;  // centimetres to this unit
};

constexpr CoordinateChoice kCoordinateUnits[] = {
    {"cm", 1.0}, {"m", 0.01}, {"mm", 10.0}, {"um", 10000.0}, {"nm", 10000000.0}};

// Reads the root text attribute "settingsfile" of the HDF5 input file at its stored length.
// `found` is false when the file has no such attribute or it is not a text.
ErrorClass ReadSettingsFileAttribute(const std::string& inputFile, std::string& text, bool& found) {
  ErrorClass status;
  found = false;
  const std::string what = "attribute 'settingsfile' of file " + inputFile;
  const H5File file(H5Fopen(inputFile.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
  if (!file.Valid()) {
    status.AddError(H5FileReadError(inputFile));
    return status;
  }
  // The answer is negative for a failed query, 0 for no attribute and positive for an existing
  // one. Both of the first two leave here with found still false, but only the failure carries an
  // error.
  const htri_t exists = H5Aexists(file.Get(), "settingsfile");
  if (exists < 0) status.AddError("error reading " + what);
  if (exists <= 0) return status;
  const H5Attribute attribute(H5Aopen(file.Get(), "settingsfile", H5P_DEFAULT));
  // An attribute that did not open passes on an invalid type handle, so the one check below covers
  // both calls.
  const H5Type type(attribute.Valid() ? H5Aget_type(attribute.Get()) : -1);
  if (!type.Valid()) {
    status.AddError("error reading " + what);
    return status;
  }
  if (H5Tget_class(type.Get()) != H5T_STRING) return status;
  const htri_t variable = H5Tis_variable_str(type.Get());
  const H5Space space(H5Aget_space(attribute.Get()));
  // Both branches below provide room for one value, so an attribute with several elements, or
  // none, is refused before reading.
  if (variable < 0 || !space.Valid() || H5Sget_simple_extent_npoints(space.Get()) != 1) {
    status.AddError("error reading " + what);
    return status;
  }
  // For a variable-length text the HDF5 library allocates the characters and only hands over a
  // pointer. The text is copied first and the library's memory is given back afterwards, since the
  // pointer is dead from then on. A null pointer counts as an empty text.
  if (variable > 0) {
    const H5Type memType(H5Tcopy(H5T_C_S1));
    char* value = nullptr;
    if (!memType.Valid() || H5Tset_size(memType.Get(), H5T_VARIABLE) < 0 ||
        H5Aread(attribute.Get(), memType.Get(), &value) < 0) {
      status.AddError("error reading " + what);
      return status;
    }
    text = value != nullptr ? std::string(value) : std::string();
    if (H5Dvlen_reclaim(memType.Get(), space.Get(), H5P_DEFAULT, &value) < 0) {
      status.AddError("error reading " + what);
    }
  } else {
    // A fixed-length text: read it at its stored size, one byte more for a terminator that
    // the stored form may lack, and cut it at the first terminator.
    const std::size_t size = H5Tget_size(type.Get());
    const H5Type memType(H5Tcopy(H5T_C_S1));
    // A text "cell.m" stored in 6 bytes without terminator is read into 7 bytes, the last of which
    // ends the string.
    std::vector<char> buffer(size + 1, '\0');
    if (size == 0 || !memType.Valid() || H5Tset_size(memType.Get(), size + 1) < 0 ||
        H5Tset_strpad(memType.Get(), H5T_STR_NULLTERM) < 0 ||
        H5Aread(attribute.Get(), memType.Get(), buffer.data()) < 0) {
      status.AddError("error reading " + what);
      return status;
    }
    text = std::string(buffer.data());
  }
  // Set at the very end, so a failure on the way, including one while giving back memory, never
  // reports a text as found.
  found = !status.hasErrors;
  return status;
}

}  // namespace

// "runs/cell.m" with suffix "_X" gives "runs/cell_results_X.h5". In "runs/v1.2/cell" the last dot
// stands before the last slash, so nothing is cut and the name becomes
// "runs/v1.2/cell_results.h5". An empty name gives "dummy_results.h5".
std::string PostProcessingClass::ResultsFileName(const std::string& settingsFile, const std::string& suffix) {
  const std::string path = settingsFile.empty() ? std::string("dummy.m") : settingsFile;
  // Only a "." of the file name starts the extension: one in a directory name ("runs/v1.2/cell")
  // would name a file outside the settings directory.
  const std::size_t nameStart = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart);
  return (hasExtension ? path.substr(0, dot) : path) + "_results" + suffix + ".h5";
}

// The indices count from 0 in the code and from 1 in the file: (0, 2) becomes "Sweep(1,3)".
std::string PostProcessingClass::PointGroupName(const int iA, const int iB) {
  return "Sweep(" + std::to_string(iA + 1) + "," + std::to_string(iB + 1) + ")";
}

// Messages name the final results file, although the writing goes to the working file that
// OpenFile opens.
std::string PostProcessingClass::WriteError(const std::string& what, const std::string& path) const {
  return "error writing " + what + " '" + path + "' of results file " + fileName_;
}

// Opens the working file for reading and writing, so CreateWorkingFile must have made it before.
// The handle stays in file_, which the Write functions and EnsureGroup use until CloseFile.
ErrorClass PostProcessingClass::OpenFile() {
  ErrorClass status;
  // Switching off the library's automatic error printing leaves the returned status as the one
  // report of a failure.
  if (H5check_version(H5_VERS_MAJOR, H5_VERS_MINOR, H5_VERS_RELEASE) < 0 ||
      H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) < 0) {
    status.AddError("internal: the HDF5 library can not be prepared for writing results file " + fileName_);
    return status;
  }
  // The checked driver keeps a full disk from leaving the file half closed in the library.
  const H5PropertyList access(CreateCheckedFileAccess());
  if (!access.Valid()) {
    status.AddError("internal: the HDF5 library can not be prepared for writing results file " + fileName_);
    return status;
  }
  ClearCheckedWriteError();
  // The stored write error is cleared just before, so that CloseFile does not blame this session
  // for a failure of an earlier one.
  file_ = H5File(H5Fopen(workingName_.c_str(), H5F_ACC_RDWR, access.Get()));
  if (!file_.Valid()) status.AddError("error opening results file " + fileName_);
  return status;
}

ErrorClass PostProcessingClass::CloseFile() {
  ErrorClass status;
  // The close flushes the file; a write that failed on the way (a full disk) loses the file.
  const bool failed = file_.Valid() && (H5Fflush(file_.Get(), H5F_SCOPE_LOCAL) < 0 || file_.Close() < 0);
  // Both answers are fetched before the clearing call below, as they decide on the message and on
  // whether the file still counts as sound. A write error that was rolled back fails the call but
  // keeps fileSound_; a failure without such a rollback clears it.
  const int lost = CheckedWriteError();
  const bool restored = CheckedFileRestored();
  ClearCheckedWriteError();
  // The recorded write error comes first because it carries the system's reason, such as a full
  // disk; the plain message is for a failure without one.
  if (lost != 0) {
    status.AddError("error writing results file " + fileName_ + ": " + std::strerror(lost));
  } else if (failed) {
    status.AddError("error writing results file " + fileName_);
  }
  // A failed write undid the whole operation; only a file that could not be put back is lost.
  if (status.hasErrors && !(lost != 0 && restored)) fileSound_ = false;
  return status;
}

// Overwrites the one element of the current sweep point and leaves the others alone. The file must
// be open and the dataset made by WritePointStatusSkeleton.
ErrorClass PostProcessingClass::WritePointStatus(const int value) {
  ErrorClass status;
  const std::string path = "/PointStatus";
  // Rows are the B values and columns the A values, as when the dataset was created. With nA_ = 3
  // and nB_ = 2, the point iA = 2, iB = 0 is written at row 0, column 2.
  const std::vector<hsize_t> extents = {static_cast<hsize_t>(nB_), static_cast<hsize_t>(nA_)};
  const std::vector<hsize_t> one = {1, 1};
  const hsize_t start[2] = {static_cast<hsize_t>(iB), static_cast<hsize_t>(iA)};
  const hsize_t count[2] = {1, 1};
  const H5Space fileSpace(CreateSpace(extents));
  const H5Space memSpace(CreateSpace(one));
  const H5Dataset dataset(H5Dopen2(file_.Get(), path.c_str(), H5P_DEFAULT));
  if (!fileSpace.Valid() || !memSpace.Valid() || !dataset.Valid() ||
      H5Sselect_hyperslab(fileSpace.Get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0 ||
      H5Dwrite(dataset.Get(), H5T_NATIVE_INT, memSpace.Get(), fileSpace.Get(), H5P_DEFAULT, &value) < 0) {
    status.AddError(WriteError("dataset", path));
  }
  return status;
}

// A group that exists already is no error, so it can be called repeatedly. Only the last part of
// the path is created, since the default link properties make no intermediate groups; callers have
// to create the parents first.
ErrorClass PostProcessingClass::EnsureGroup(const std::string& path) {
  ErrorClass status;
  if (LinkExists(file_.Get(), path)) return status;
  const H5Group group(H5Gcreate2(file_.Get(), path.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  if (!group.Valid()) status.AddError(WriteError("group", path));
  return status;
}

// Stops at the first bad setting. Initialize calls it before a file is made, so a wrong value
// there leaves no file behind.
ErrorClass PostProcessingClass::ReadOutputSettings(const SettingsClass& settings,
                                                   std::string& solutionTypeText, bool& appendSolutionType) {
  ErrorClass status;
  if (!LookUpSolutionType(settings.solutionType, solutionTypeOutput_)) {
    status.AddError("internal: solution type name not implemented in PostProcessingClass");
    return status;
  }
  status.Merge(settings.GetBoolOptional("SaveDissipatedPowerMap", saveDissipatedPowerMap_, false));
  if (status.hasErrors) return status;
  status.Merge(settings.GetBoolOptional("AppendSolutionTypeToFilename", appendSolutionType, false));
  if (status.hasErrors) return status;
  std::string unit;
  status.Merge(settings.GetStringOptional("CoordinateOutputUnit", unit, "cm"));
  if (status.hasErrors) return status;
  bool known = false;
  // The unit has to match a table entry exactly, including case; the factor and the unit name are
  // taken together or, for an unknown unit, not at all.
  for (const CoordinateChoice& choice : kCoordinateUnits) {
    if (unit == choice.text) {
      coordinateFactor_ = choice.factor;
      known = true;
    }
  }
  if (!known) {
    status.AddError("invalid setting '" + unit + "' for CoordinateOutputUnit");
    return status;
  }
  coordinateUnit_ = unit;
  // The text stays empty unless the name is to be appended, and WriteRootAttributes then stores it
  // as the empty text.
  solutionTypeText.clear();
  if (appendSolutionType) status.Merge(settings.GetString("Solver.SolutionType", solutionTypeText));
  return status;
}

void PostProcessingClass::TakeSweepColumns(const SettingsClass& settings) {
  sweepColumns_.clear();
  if (!settings.sweepEnabled) return;
  // A group count other than 2 is read as one group, the same rule that WriteSweepGroup follows.
  const int groups = settings.sweepGroupCount == 2 ? 2 : 1;
  for (int r = 0; r < groups; ++r) {
    const std::size_t g = static_cast<std::size_t>(r);
    for (int k = 0; k < settings.sweepParameterCount[g]; ++k) {
      const std::size_t kk = static_cast<std::size_t>(k);
      // A parameter lacking its name or its value list is left out, instead of being read past the
      // end of a list. The columns come out in order, group A before group B.
      if (kk < settings.sweepParameterNames[g].size() && kk < settings.sweepValues[g].size()) {
        sweepColumns_.push_back({r, settings.sweepParameterNames[g][kk], settings.sweepValues[g][kk]});
      }
    }
  }
}

// Brings the record to the empty state of a new sweep point, so nothing it held survives. It reads
// the save flags and domain members, which Initialize therefore sets before the call.
void PostProcessingClass::PrepareRecord(ResultsClass& record) const {
  record = ResultsClass();
  record.saveSpatial = saveSpatial_;
  record.saveMaps = saveMaps_;
  record.exportGeometry = solutionTypeOutput_;
  if (multiDomain_) {
    record.isMultiDomain = true;
    record.domainCount = domainCount_;
    // The spatial records are made only if they will be saved, while the scalar tables exist for
    // every domain. Code that fills a record has to check the two separately.
    if (saveSpatial_) {
      record.domains.resize(static_cast<std::size_t>(domainCount_));
      for (std::size_t d = 0; d < record.domains.size() && d < domainNames_.size(); ++d)
        record.domains[d].name = domainNames_[d];
    }
    record.domainScalars.resize(static_cast<std::size_t>(domainCount_));
    record.domainFELA.resize(static_cast<std::size_t>(domainCount_));
    record.domainCLA.resize(static_cast<std::size_t>(domainCount_));
  }
}

// The settings are read and the sub-domain table is checked before the working file is created.
// The file then gets its root attributes and the incomplete mark, after that the skeleton of
// groups, and is closed again; later writes have to open it anew.
ErrorClass PostProcessingClass::Initialize(const SettingsClass& settings) {
  std::string solutionTypeText;
  bool appendSolutionType = false;
  ErrorClass status = ReadOutputSettings(settings, solutionTypeText, appendSolutionType);
  if (status.hasErrors) return status;
  const bool meshingOnly = settings.solutionType == SolverSettings::kMeshingOnly;
  // A run that only meshes always asks for spatial output, whatever was requested.
  if (meshingOnly) spatialRequested = true;

  // An HDF5 input file stands for the study itself, so its results file keeps the plain name.
  const std::string suffix =
      appendSolutionType && !settings.h5InputMode ? "_" + solutionTypeText : std::string();
  fileName_ = ResultsFileName(settings.settingsFile, suffix);

  // Two groups with 3 and 2 values give 3 * 2 = 6 points. A run without sweep counts as 1 by 1, so
  // that the loops over points need no special case.
  nA_ = settings.sweepEnabled ? settings.sweepValueCount[0] : 1;
  nB_ = settings.sweepEnabled && settings.sweepGroupCount == 2 ? settings.sweepValueCount[1] : 1;
  nPoints_ = nA_ * nB_;
  deviceType_ = settings.deviceType;
  // A request alone is not enough: the solution type has to allow such output, and maps also need
  // more than one dimension.
  saveSpatial_ = spatialRequested && solutionTypeOutput_;
  saveMaps_ = mapsRequested && solutionTypeOutput_ && settings.dimensions > 1;
  // The sub-domains name the results' groups: their table is checked before anything is written.
  if (settings.multiDomain) {
    status.Merge(CheckSubDomainTable(settings));
    if (status.hasErrors) return status;
  }
  TakeSweepColumns(settings);
  multiDomain_ = settings.multiDomain;
  domainCount_ = multiDomain_ ? settings.subDomainCount : 0;
  domainNames_ = multiDomain_ ? settings.subDomainNames : std::vector<std::string>();
  // Has to come after the domain members and save flags above, from which the record is sized.
  PrepareRecord(record_);

  status.Merge(CreateWorkingFile());
  if (status.hasErrors) return status;
  status.Merge(OpenFile());
  if (status.hasErrors) return status;
  status.Merge(WriteRootAttributes(settings, solutionTypeText, appendSolutionType));
  if (!status.hasErrors) status.Merge(WriteIncompleteMark(""));
  // A failure here gives up before the skeleton. The close result is dropped because the status
  // already holds an error.
  if (status.hasErrors) {
    static_cast<void>(file_.Close());
    return status;
  }

  if (settings.IsSet("PrintResultsFilename")) {
    bool print = false;
    const ErrorClass printStatus = settings.GetBoolOptional("PrintResultsFilename", print, false);
    // A bad value is reported, and the skeleton is still written.
    status.Merge(printStatus);
    if (!printStatus.hasErrors && print) std::cout << "results file = " << fileName_ << std::endl;
  }

  // The skeleton keeps a status of its own, so an error from the print setting neither stops the
  // steps below nor keeps the writer from being initialised; it is still returned to the caller.
  ErrorClass skeleton = EnsureGroup("/Scalars");
  if (!skeleton.hasErrors) skeleton.Merge(EnsureGroup("/Curves"));
  if (!skeleton.hasErrors && settings.sweepEnabled) skeleton.Merge(WriteSweepGroup(settings));
  if (!skeleton.hasErrors) skeleton.Merge(EnsureGroup("/Settings"));
  if (!skeleton.hasErrors) skeleton.Merge(WritePointStatusSkeleton());
  if (!skeleton.hasErrors && saveSpatial_) skeleton.Merge(WriteSpatialSkeleton(settings));
  if (!skeleton.hasErrors && saveMaps_) skeleton.Merge(EnsureGroup("/Maps"));
  if (!skeleton.hasErrors && multiDomain_) skeleton.Merge(WriteSubDomainSkeleton(settings));
  // Comes after the steps that create "/Curves", "/Maps" and "/Spatial", because the point groups
  // are made inside them.
  if (!skeleton.hasErrors) skeleton.Merge(WritePointGroups(settings));
  // Closing is part of the chain, since a flush that fails means the skeleton did not reach the
  // file.
  if (!skeleton.hasErrors) skeleton.Merge(CloseFile());
  status.Merge(skeleton);
  // A step that failed has skipped CloseFile, so the handle may still be open and is closed here.
  if (skeleton.hasErrors) {
    static_cast<void>(file_.Close());
    return status;
  }
  initialized_ = true;
  RegisterKeptFile();
  return status;
}

ErrorClass PostProcessingClass::WriteRootAttributes(const SettingsClass& settings,
                                                    const std::string& solutionTypeText,
                                                    bool appendSolutionType) {
  ErrorClass status;
  const hid_t file = file_.Get();
  if (!WriteTextAttribute(file, "/", "kelvor-core version", versionText)) {
    status.AddError(WriteError("attribute", "/kelvor-core version"));
    return status;
  }
  if (!WriteIntAttribute(file, "/", "dimensions", settings.dimensions)) {
    status.AddError(WriteError("attribute", "/dimensions"));
    return status;
  }
  // Complete only once the run's last step has written everything.
  if (!WriteIntAttribute(file, "/", kRunCompleteAttribute, 0)) {
    status.AddError(WriteError("attribute", std::string("/") + kRunCompleteAttribute));
    return status;
  }
  // The attributes below are written only for a run started from an HDF5 input file.
  if (!settings.h5InputMode) return status;
  std::string settingsFileText;
  bool found = false;
  status.Merge(ReadSettingsFileAttribute(settings.h5InputFile, settingsFileText, found));
  if (status.hasErrors) return status;
  // The branches are a sequence, not alternatives: each condition does its write, and the next one
  // is tried only if that succeeded. The first failure is reported and ends the chain. A missing
  // settings text skips its own write only.
  if (found && !WriteTextAttribute(file, "/", "settingsfile", settingsFileText)) {
    status.AddError(WriteError("attribute", "/settingsfile"));
  } else if (!WriteTextAttribute(file, "/", "solutiontype", solutionTypeText)) {
    status.AddError(WriteError("attribute", "/solutiontype"));
  } else if (!WriteIntAttribute(file, "/", "appendstype", appendSolutionType ? 1 : 0)) {
    status.AddError(WriteError("attribute", "/appendstype"));
  }
  return status;
}

ErrorClass PostProcessingClass::WriteSweepGroup(const SettingsClass& settings) {
  ErrorClass status = EnsureGroup("/Sweep");
  if (status.hasErrors) return status;
  const hid_t file = file_.Get();
  const int groups = settings.sweepGroupCount == 2 ? 2 : 1;
  if (!WriteIntAttribute(file, "/Sweep", "NGroups", groups)) {
    status.AddError(WriteError("attribute", "/Sweep/NGroups"));
    return status;
  }
  for (int row = 0; row < groups; ++row) {
    const std::string letter = row == 0 ? "A" : "B";
    const std::size_t r = static_cast<std::size_t>(row);
    // "NGroup" counts the parameters varied together and "N" their values: two parameters with
    // five values each in group A give NGroupA = 2, NA = 5 and the datasets Parameter_1 and
    // Parameter_2.
    if (!WriteIntAttribute(file, "/Sweep", "NGroup" + letter, settings.sweepParameterCount[r]) ||
        !WriteIntAttribute(file, "/Sweep", "N" + letter, settings.sweepValueCount[r])) {
      status.AddError(WriteError("attributes", "/Sweep"));
      return status;
    }
    const std::string group = "/Sweep/Group" + letter;
    status.Merge(EnsureGroup(group));
    if (status.hasErrors) return status;
    for (int k = 0; k < settings.sweepParameterCount[r]; ++k) {
      const std::vector<double>& values = settings.sweepValues[r][static_cast<std::size_t>(k)];
      const std::string path = group + "/Parameter_" + std::to_string(k + 1);
      const H5Space space(CreateVectorSpace(values.size()));
      const H5Dataset dataset(space.Valid() ? H5Dcreate2(file, path.c_str(), H5T_NATIVE_DOUBLE, space.Get(),
                                                         H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT)
                                            : -1);
      // An empty value list still gets its dataset, but the write is left out as there is no data
      // to point to.
      if (!dataset.Valid() || (!values.empty() && H5Dwrite(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL,
                                                           H5P_DEFAULT, values.data()) < 0)) {
        status.AddError(WriteError("dataset", path));
        return status;
      }
      // The name goes on the dataset itself, so the dataset has to exist before it.
      if (!WriteTextAttribute(file, path, "Name",
                              settings.sweepParameterNames[r][static_cast<std::size_t>(k)])) {
        status.AddError(WriteError("attribute", path + "/Name"));
        return status;
      }
    }
  }
  return status;
}

ErrorClass PostProcessingClass::WriteSpatialSkeleton(const SettingsClass& settings) {
  ErrorClass status = EnsureGroup("/Spatial");
  if (status.hasErrors) return status;
  const hid_t file = file_.Get();
  struct Family {
    const char* name;
    int count;
  };
  // A device without a pad array holds the pad count -1, and no pad names follow.
  const Family families[] = {{"SkinFeature", settings.nSkinFeatures},
                             {"ContactFeature", settings.nContactFeatures},
                             {"MetalFeature", settings.nMetalFeatures},
                             {"PadFeature", settings.nPadFeatures}};
  // The four counts are written before the first name, so they are present even for a family
  // without features.
  for (const Family& family : families) {
    if (!WriteIntAttribute(file, "/Spatial", std::string("N") + family.name, family.count)) {
      status.AddError(WriteError("attribute", std::string("/Spatial/N") + family.name));
      return status;
    }
  }
  // The parameter is generic because the feature lists hold different types, of which only the
  // name is used. The loop ends at the shorter of count and list, and a count of -1 runs it not at
  // all. The return leaves only this lambda, which is why the status is asked between the calls.
  auto writeNames = [&](const char* family, const auto& features, int count) {
    for (int i = 0; i < count && static_cast<std::size_t>(i) < features.size(); ++i) {
      const std::string name = family + std::to_string(i);
      if (!WriteTextAttribute(file, "/Spatial", name, features[static_cast<std::size_t>(i)].name)) {
        status.AddError(WriteError("attribute", "/Spatial/" + name));
        return;
      }
    }
  };
  writeNames("SkinFeature", settings.skinFeatures, settings.nSkinFeatures);
  if (!status.hasErrors) writeNames("ContactFeature", settings.contactFeatures, settings.nContactFeatures);
  if (!status.hasErrors) writeNames("MetalFeature", settings.metalFeatures, settings.nMetalFeatures);
  if (!status.hasErrors) writeNames("PadFeature", settings.padFeatures, settings.nPadFeatures);
  return status;
}

ErrorClass PostProcessingClass::WritePointGroups(const SettingsClass& settings) {
  ErrorClass status;
  // Both loops also test the status, so the first error ends the whole walk even where the body
  // merely continues.
  for (int b = 0; b < nB_ && !status.hasErrors; ++b) {
    for (int a = 0; a < nA_ && !status.hasErrors; ++a) {
      // A single point gets no group level and uses "/Spatial" directly. With nA_ = 2 and nB_ = 1
      // the groups are "/Spatial/Sweep(1,1)" and "/Spatial/Sweep(2,1)".
      const std::string point = nPoints_ < 2 ? std::string() : "/" + PointGroupName(a, b);
      if (!point.empty()) {
        status.Merge(EnsureGroup("/Curves" + point));
        if (!status.hasErrors && saveMaps_) status.Merge(EnsureGroup("/Maps" + point));
      }
      if (status.hasErrors || !saveSpatial_) continue;
      const std::string spatial = "/Spatial" + point;
      status.Merge(EnsureGroup(spatial));
      if (status.hasErrors) break;
      if (!WriteIntAttribute(file_.Get(), spatial, "isMultiDomain", settings.multiDomain ? 1 : 0)) {
        status.AddError(WriteError("attribute", spatial + "/isMultiDomain"));
        break;
      }
      // One spatial group per sub-domain, named after it, in a multi-domain run.
      std::vector<std::string> domainPaths = {spatial};
      // A multi-domain run swaps the point's own path for one path per domain, so the loop below
      // serves both kinds of run.
      if (multiDomain_) {
        domainPaths.clear();
        for (const std::string& name : domainNames_) domainPaths.push_back(spatial + "/" + name);
      }
      // The order runs from parent to child, domain, then "BoundaryFeatures", then the six sides,
      // as EnsureGroup creates one level at a time.
      for (const std::string& domainPath : domainPaths) {
        if (!status.hasErrors) status.Merge(EnsureGroup(domainPath));
        const std::string features = domainPath + "/BoundaryFeatures";
        if (!status.hasErrors) status.Merge(EnsureGroup(features));
        for (const char* side : {"Front", "Rear", "East", "West", "South", "North"}) {
          if (!status.hasErrors) status.Merge(EnsureGroup(features + "/" + side));
        }
      }
    }
  }
  return status;
}

// Writes the domains so that they can be found either way: the numbered attributes of the root
// lead from index to name, and "Index" in each group leads from name to index.
ErrorClass PostProcessingClass::WriteSubDomainSkeleton(const SettingsClass& settings) {
  ErrorClass status = EnsureGroup(kSubDomainGroup);
  if (status.hasErrors) return status;
  const hid_t file = file_.Get();
  const std::string root = kSubDomainGroup;
  if (!WriteIntAttribute(file, root, "NSubDomain", domainCount_) ||
      !WriteIntAttribute(file, root, "EdgeLossReferenceDomain", settings.edgeLossReferenceDomain)) {
    status.AddError(WriteError("attributes", root));
    return status;
  }
  // The names in index order, as the feature names of "/Spatial"; each sub-domain's group holds
  // its weight and, per point, its own entry tables.
  for (std::size_t d = 0; d < domainNames_.size(); ++d) {
    const std::string& name = domainNames_[d];
    const std::string group = root + "/" + name;
    if (!WriteTextAttribute(file, root, "SubDomain" + std::to_string(d), name)) {
      status.AddError(WriteError("attribute", root + "/SubDomain" + std::to_string(d)));
      return status;
    }
    status.Merge(EnsureGroup(group));
    if (status.hasErrors) return status;
    // The weights are read in step with the names, so the settings have to hold a weight for every
    // name.
    if (!WriteDoubleAttribute(file, group, "Weight", settings.subDomainWeights[d]) ||
        !WriteIntAttribute(file, group, "Index", static_cast<int>(d))) {
      status.AddError(WriteError("attributes", group));
      return status;
    }
  }
  return status;
}

void PostProcessingClass::FreeResultData(ResultsClass& record) const {
  // The arrays first, as the record's own release defines it, then everything else: the one
  // record serves every sweep point, and an entry, curve or field that this point held must not
  // be saved again with a later point that does not produce it.
  record.FreeMapArrays();
  record.FreeArrays();
  // The domains' arrays have to be released before the next call, which replaces the whole record
  // and with it this list.
  for (DomainResultsClass& domain : record.domains) domain.FreeArrays();
  PrepareRecord(record);
}

// The fill value makes every point read as 0, not computed, until WritePointStatus sets it, so no
// data has to be written here. Rows and columns must stay as that function assumes them: B first,
// then A.
ErrorClass PostProcessingClass::WritePointStatusSkeleton() {
  ErrorClass status;
  const std::string path = "/PointStatus";
  const int notComputed = 0;
  const H5Space space(CreateSpace({static_cast<hsize_t>(nB_), static_cast<hsize_t>(nA_)}));
  const H5PropertyList properties(H5Pcreate(H5P_DATASET_CREATE));
  if (!space.Valid() || !properties.Valid() ||
      H5Pset_fill_value(properties.Get(), H5T_NATIVE_INT, &notComputed) < 0) {
    status.AddError(WriteError("dataset", path));
    return status;
  }
  const H5Dataset dataset(H5Dcreate2(file_.Get(), path.c_str(), H5T_NATIVE_INT, space.Get(), H5P_DEFAULT,
                                     properties.Get(), H5P_DEFAULT));
  if (!dataset.Valid()) {
    status.AddError(WriteError("dataset", path));
    return status;
  }
  if (!WriteTextAttribute(file_.Get(), path, "Legend", kPointStatusLegend)) {
    status.AddError(WriteError("attribute", path + "/Legend"));
  }
  return status;
}

// The record is reset to its bare default and not through PrepareRecord, so the save flags and
// domain tables are gone too. Initialize has to run again before the writer can be used.
void PostProcessingClass::DestroyResults() {
  record_ = ResultsClass();
  initialized_ = false;
  ReleaseLock();
}
