// The staging of the results files: the lock of the run, the working file, the marks of a
// complete or incomplete file and the renaming of the finished pair into place.

#include <fcntl.h>
#include <hdf5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CheckedH5Driver.h"
#include "core/DurableFiles.h"
#include "core/InterruptCleanup.h"
#include "output/PostProcessingClass.h"
#include "output/ResultsFileH5.h"

namespace {

constexpr const char* kWorkingSuffix = ".part";

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// Removes a file, or a symbolic link itself (never its target); a path that names nothing is
// no failure.
bool RemoveEntry(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace

std::string PostProcessingClass::WorkingSpreadsheetName() const {
  const std::string name = SpreadsheetFileName(fileName_);
  return stageFiles ? name + kWorkingSuffix : name;
}

ErrorClass PostProcessingClass::LockResults() {
  return lock_.Acquire(fileName_ + ".lock", "results file " + fileName_,
                       "run a copy of the settings file under another name");
}

void PostProcessingClass::ReleaseLock() { lock_.Release(); }

ErrorClass PostProcessingClass::CreateWorkingFile() {
  ErrorClass status;
  published_ = false;
  savedPoints_ = 0;
  nextPoint_ = 0;
  fileSound_ = true;
  workingName_.clear();
  if (stageFiles) {
    status.Merge(CheckPublishTargets());
    if (status.hasErrors) return status;
    status.Merge(LockResults());
    if (status.hasErrors) return status;
  }
  const std::string working = stageFiles ? fileName_ + kWorkingSuffix : fileName_;
  // An existing entry of that name is replaced, a symbolic link as a link: the file is never
  // written through it into its target. An exclusive creation then refuses whatever could not
  // be removed.
  RemoveEntry(working);
  if (stageFiles) RemoveEntry(WorkingSpreadsheetName());
  if (H5check_version(H5_VERS_MAJOR, H5_VERS_MINOR, H5_VERS_RELEASE) < 0 ||
      H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) < 0) {
    status.AddError("internal: the HDF5 library can not be prepared for writing results file " + fileName_);
    return status;
  }
  const H5PropertyList access(CreateCheckedFileAccess());
  ClearCheckedWriteError();
  H5File created(access.Valid() ? H5Fcreate(working.c_str(), H5F_ACC_EXCL, H5P_DEFAULT, access.Get()) : -1);
  if (!created.Valid()) {
    status.AddError("error creating file " + working);
    return status;
  }
  workingName_ = working;
  if (stageFiles) {
    // Cut short now, the run has begun its own results: the earlier pair would not tell them.
    SetInterruptCleanup(
        {workingName_, WorkingSpreadsheetName(), lock_.Name(), fileName_, SpreadsheetFileName(fileName_)},
        NotSavedNote());
  }
  const bool failed = created.Close() < 0;
  const int lost = CheckedWriteError();
  if (failed || lost != 0) {
    const std::string reason = lost != 0 ? std::string(": ") + std::strerror(lost) : std::string();
    status.AddError("error creating file " + working + reason);
  }
  return status;
}

ErrorClass PostProcessingClass::CheckPublishTargets() const {
  ErrorClass status;
  // Found now, not after the last point: a name that can not take the finished file.
  const std::string targets[] = {fileName_, SpreadsheetFileName(fileName_)};
  for (const std::string& target : targets) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      status.AddError(std::string(&target == &targets[0] ? "results file " : "spreadsheet file ") + target +
                      " can not be written: a directory of that name is in the way");
      return status;
    }
  }
  const std::string folder = ParentFolder(fileName_);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    status.AddError("results file " + fileName_ + " can not be written: its folder " + folder +
                    " is not writable (" + std::strerror(errno) + ")");
  }
  return status;
}

std::string PostProcessingClass::NotSavedNote() const {
  const std::string xls = SpreadsheetFileName(fileName_);
  const bool earlier = Exists(fileName_);
  const bool earlierXls = Exists(xls);
  std::string note = "the results of this run were not saved";
  // A run that began its results file never leaves another run's results under its name.
  if (workingName_.empty()) {
    if (earlier && earlierXls) {
      note +=
          "; the earlier results file " + fileName_ + " and spreadsheet " + xls + " are left as they were";
    } else if (earlier) {
      note += "; the earlier results file " + fileName_ + " is left as it was";
    } else if (earlierXls) {
      note += "; the earlier spreadsheet " + xls + " is left as it was";
    }
    return note;
  }
  if (earlier && earlierXls) {
    note += "; the earlier results file " + fileName_ + " and spreadsheet " + xls +
            " are removed, since they do not hold this run's results";
  } else if (earlier) {
    note +=
        "; the earlier results file " + fileName_ + " is removed, since it does not hold this run's results";
  } else if (earlierXls) {
    note += "; the earlier spreadsheet " + xls + " is removed, since it does not hold this run's results";
  }
  return note;
}

ErrorClass PostProcessingClass::PublishFiles(const bool withSpreadsheet) {
  ErrorClass status;
  if (!stageFiles || published_) return status;
  // A second signal on another thread waits: the names are settled by this step alone.
  const InterruptDeferral deferral;
  if (workingName_.empty()) {
    status.AddError("internal: results file " + fileName_ + " is put in place before it was written");
    return status;
  }
  const std::string xls = SpreadsheetFileName(fileName_);
  // On the disk before their names: a power loss must not leave an empty file under a final name.
  const std::string working[] = {workingName_, WorkingSpreadsheetName()};
  for (std::size_t i = 0; i < (withSpreadsheet ? 2u : 1u); ++i) {
    const int error = SyncFile(working[i]);
    if (error != 0) {
      status.AddError("error writing " + std::string(i == 0 ? "results file " : "spreadsheet file ") +
                      working[i] + " to the disk: " + std::strerror(error));
      return status;
    }
  }
  {
    // A signal waits until both names are settled.
    const InterruptHold hold;
    // The earlier spreadsheet goes first: at any moment the folder holds the earlier results
    // file alone, the new one alone or the new pair, never a pair that disagrees.
    if (!RemoveEntry(xls)) {
      status.AddError("error replacing spreadsheet file '" + xls + "': " + std::strerror(errno));
      return status;
    }
    if (std::rename(workingName_.c_str(), fileName_.c_str()) != 0) {
      status.AddError("error moving results file " + workingName_ + " into place as " + fileName_ + ": " +
                      std::strerror(errno));
      return status;
    }
    published_ = true;
    // Also drops the kept file: it is in place.
    SetInterruptCleanup({lock_.Name()}, "");
    if (withSpreadsheet && std::rename(WorkingSpreadsheetName().c_str(), xls.c_str()) != 0) {
      status.AddError("error moving spreadsheet file '" + WorkingSpreadsheetName() + "' into place as '" +
                      xls + "': " + std::strerror(errno));
    }
  }
  const int error = SyncParentDirectory(fileName_);
  if (error != 0 && !status.hasErrors) {
    status.AddError("error writing the folder of results file " + fileName_ +
                    " to the disk: " + std::strerror(error));
  }
  ReleaseLock();
  ClearInterruptCleanup();
  return status;
}

std::string PostProcessingClass::AbandonFiles() {
  std::string note;
  if (stageFiles && !workingName_.empty() && !published_) {
    note = NotSavedNote();
    {
      const InterruptHold hold;
      RemoveEntry(workingName_);
      RemoveEntry(WorkingSpreadsheetName());
      // The run had begun its own results: the earlier pair goes, spreadsheet first.
      RemoveEntry(SpreadsheetFileName(fileName_));
      RemoveEntry(fileName_);
      ClearInterruptCleanup();
    }
    workingName_.clear();
  }
  ReleaseLock();
  ClearInterruptCleanup();
  return note;
}

std::string PostProcessingClass::StopPointText() const {
  if (nextPoint_ >= nPoints_) return kStoppedAfterLastPoint;
  return nPoints_ < 2 ? std::string("the point") : PointGroupName(nextPoint_ % nA_, nextPoint_ / nA_);
}

ErrorClass PostProcessingClass::WriteIncompleteMark(const std::string& stopError) {
  ErrorClass status;
  const hid_t file = file_.Get();
  // Until the run records why it ended, its file tells only that it has not finished.
  const std::string error = stopError.empty() ? std::string(kRunNotEnded) : stopError;
  if (!WriteIntAttribute(file, "/", kRunCompleteAttribute, 0) ||
      !WriteIntAttribute(file, "/", "PointsSaved", savedPoints_) ||
      !WriteTextAttribute(file, "/", "StoppedAt", StopPointText()) ||
      !WriteTextAttribute(file, "/", "StopError", error)) {
    status.AddError(WriteError("attributes", "/"));
  }
  return status;
}

ErrorClass PostProcessingClass::WriteCompleteMark() {
  ErrorClass status;
  const hid_t file = file_.Get();
  if (!WriteIntAttribute(file, "/", kRunCompleteAttribute, 1)) {
    status.AddError(WriteError("attribute", std::string("/") + kRunCompleteAttribute));
    return status;
  }
  // A complete file carries none of the incomplete mark's attributes.
  for (const char* name : {"PointsSaved", "StoppedAt", "StopError"}) {
    const htri_t exists = H5Aexists(file, name);
    if (exists < 0 || (exists > 0 && H5Adelete(file, name) < 0)) {
      status.AddError(WriteError("attribute", std::string("/") + name));
      return status;
    }
  }
  return status;
}

std::string PostProcessingClass::SavedText() const {
  return std::to_string(savedPoints_) + " of " + std::to_string(nPoints_) +
         (nPoints_ == 1 ? " point was saved" : " points were saved");
}

std::string PostProcessingClass::KeptNote(const bool withSpreadsheet, const std::string& aside) const {
  const std::string xls =
      withSpreadsheet ? " and spreadsheet " + SpreadsheetFileName(fileName_) : std::string();
  if (savedPoints_ == 0) {
    return "this run saved no point; its results file " + fileName_ + xls + aside +
           (withSpreadsheet ? " take" : " takes") +
           " the place of the earlier results, marked as incomplete with its error";
  }
  return "this run is incomplete: " + SavedText() + "; they are kept in the results file " + fileName_ +
         (withSpreadsheet ? " and the spreadsheet " + SpreadsheetFileName(fileName_) : std::string()) +
         aside + ", marked as incomplete";
}

void PostProcessingClass::RegisterKeptFile() const {
  if (!stageFiles || !initialized_ || published_ || workingName_.empty() || !fileSound_) {
    ClearInterruptKeep();
    return;
  }
  SetInterruptKeep(workingName_, fileName_, SpreadsheetFileName(fileName_), KeptNote(false, ""));
}

std::string PostProcessingClass::FinishIncompleteRun(const std::string& reason, const bool streaming) {
  if (!stageFiles || !initialized_ || workingName_.empty() || published_ || !fileSound_) {
    return AbandonFiles();
  }
  const std::string stop = StopPointText();
  const std::string where = stop == kStoppedAfterLastPoint
                                ? std::string(kStoppedAfterLastPoint)
                                : (nPoints_ < 2 ? "at " + stop : "at sweep point " + stop);
  const std::string saved = SavedText();
  const std::string stopError = reason.empty() ? std::string("the run ended before its last step") : reason;
  // The mark first, on its own: should it fail (a full disk), the file keeps the mark of its
  // last saved point, which tells the same but the error.
  const ErrorClass marked = WriteInOpenFile([&]() { return WriteIncompleteMark(stopError); });
  if (!fileSound_) return AbandonFiles();
  bool withSpreadsheet = !streaming;
  std::string spreadsheetProblem;
  if (withSpreadsheet) {
    const std::vector<std::string> statement = {
        "This run is incomplete: it stopped " + where + ".", "Error: " + stopError,
        saved + "; the cells of the points without a result are empty."};
    const ErrorClass sheet = WriteInOpenFile([&]() { return WriteSpreadsheet(statement); });
    if (sheet.hasErrors) {
      // The results file goes alone: an earlier spreadsheet would not tell these results.
      withSpreadsheet = false;
      spreadsheetProblem = sheet.errors.front();
      RemoveEntry(WorkingSpreadsheetName());
    }
  }
  if (!fileSound_) return AbandonFiles();
  const ErrorClass published = PublishFiles(withSpreadsheet);
  if (!published_) {
    const std::string problem = published.hasErrors ? published.errors.front() : std::string("not published");
    if (savedPoints_ == 0)
      return "the incomplete results could not be kept (" + problem + "); " + AbandonFiles();
    // The points are in the working file, sound and marked: it stays, and the user is told where.
    RemoveEntry(WorkingSpreadsheetName());
    const std::string working = workingName_;
    workingName_.clear();
    ReleaseLock();
    ClearInterruptCleanup();
    return "this run is incomplete: " + saved + "; they are kept in the file " + working +
           ", marked as incomplete, which could not take its name " + fileName_ + " (" + problem + ")";
  }
  std::string note = KeptNote(
      withSpreadsheet, spreadsheetProblem.empty() ? "" : " (no spreadsheet: " + spreadsheetProblem + ")");
  if (marked.hasErrors) note += " (the error could not be recorded in it: " + marked.errors.front() + ")";
  if (published.hasErrors) note += " (" + published.errors.front() + ")";
  return note;
}
