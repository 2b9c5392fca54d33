#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "core/FileLock.h"
#include "core/H5Handle.h"
#include "model/ResultsClass.h"
#include "output/SpreadsheetLayout.h"

class SettingsClass;

// The group of a multi-domain run's sub-domains: per sub-domain a group named after it with its
// weight and, per point, its own "Scalars", "FELA" and "CLA" tables in the form of the device's.
inline constexpr const char* kSubDomainGroup = "/SubDomains";

// "/PointStatus": one int per sweep point, [nB][nA] like the scalar datasets, with this text as
// its attribute "Legend". A point that never got so far keeps the fill value 0.
inline constexpr const char* kPointStatusLegend =
    "1: the point's results are saved; -1: its solution failed (see the attribute Error of its curve "
    "group); 0: not computed";

// Root attribute "RunComplete" of every results file: 1 when the run finished, 0 while it runs
// and when it ended before its last step with some points saved. An incomplete file also carries
// the root attributes "PointsSaved" (int), "StoppedAt" (the point group at which the run
// stopped, "Sweep(3,1)", or the text kStoppedAfterLastPoint) and "StopError" (the errors that
// ended it, one a line, or the signal).
inline constexpr const char* kRunCompleteAttribute = "RunComplete";
inline constexpr const char* kStoppedAfterLastPoint = "after the last point";
// The "StopError" of the working file while the run goes on: a file that a run cut short leaves
// before it could record why is marked with it.
inline constexpr const char* kRunNotEnded = "the run ended before its last step";
// The first worksheet of the spreadsheet of an incomplete run, with the same statement.
inline constexpr const char* kIncompleteSheet = "Incomplete run";

// The results writer of a run. It decides the name of the HDF5 results file, creates the file
// with every group that the saves write into, owns the one result record that every sweep point
// is collected into, writes each point's scalars, curves, maps and spatial fields, and clears
// the record for the next point. The file is opened only while an operation runs; between
// operations it is closed and complete on disk.
//
// Life cycle: the start-up sets `versionText`, `saveAfterEachPoint` and the two output switches,
// then calls Initialize; the sweep driver sets `iA`, `iB` and `pointIndex`, then calls
// SaveSweepPoint and FreeResultData for every collected point; the entry function calls
// DestroyResults at the end of the run.
class PostProcessingClass {
 public:
  PostProcessingClass() = default;
  PostProcessingClass(const PostProcessingClass&) = delete;
  PostProcessingClass& operator=(const PostProcessingClass&) = delete;

  // Set by the start-up before Initialize.
  std::string versionText;          // written as the root attribute "kelvor-core version"
  bool saveAfterEachPoint = false;  // each point is saved right after its collection
  bool spatialRequested = false;    // the start-up's decision of the `SaveSpatial` switch
  bool mapsRequested = false;       // the start-up's decision of the `SaveMaps` switch
  // Set by the program's start-up: the results file and the spreadsheet are written under
  // temporary names beside their final ones (".part" appended) and renamed into place only by
  // the last step of the run (WriteXlsResults or StreamResultsToStdout), or marked as incomplete
  // by FinishIncompleteRun, so that no half-written file ever stands under a final name. A lock
  // file beside the results file ("<results file>.lock") is held from Initialize to the end of
  // the run: a second run that would write the same results file at the same time is refused.
  // Off, the files are written in place, where the tests of the file's layout read them between
  // the steps.
  bool stageFiles = false;

  // Set by the sweep driver before each SaveSweepPoint: zero-based value indices of the point in
  // sweep groups A and B, and iA + nA * iB.
  int iA = 0;
  int iB = 0;
  int pointIndex = 0;

  // Reads the output settings, decides the file name, prepares the record and creates the
  // results file with its skeleton (root attributes, "/Scalars", "/Curves", "/Sweep",
  // "/Settings", "/Spatial", "/Maps" and the point groups). Any existing file of that name is
  // replaced. A file that can not be created or written is an error naming it.
  ErrorClass Initialize(const SettingsClass& settings);

  // The record that every sweep point is collected into and saved from.
  ResultsClass& Record() { return record_; }
  const ResultsClass& Record() const { return record_; }

  // Writes a collected record (its `isCollected` flag set) as the point (iA, iB); a record that
  // is not collected is skipped without a message. The point's element of "/PointStatus"
  // becomes 1, and the file's incomplete mark counts it. A save that fails is undone whole.
  ErrorClass SaveSweepPoint(const ResultsClass& record);
  // Records that the solution of the point (iA, iB) failed: its element of "/PointStatus"
  // becomes -1 and its curve group ("/Curves" followed by the point group) gets the text
  // attribute "Error" with the point's errors, one a line. Its scalars keep the fill value
  // NaN, and its cells in the spreadsheet stay empty.
  ErrorClass MarkPointFailed(const std::vector<std::string>& errors);

  // Clears the record for the next point: releases its large arrays and empties its entry
  // tables, curves, spatial fields, axes and geometry, so that nothing of this point reaches the
  // next one. The output flags set by Initialize stay.
  void FreeResultData(ResultsClass& record) const;

  // Ends the life of the record (and of the per-domain records of a multi-domain run).
  void DestroyResults();

  // For a run that ends before its last step and can not keep its file: removes the files
  // written under temporary names and releases the lock. An earlier pair of results files stays
  // as it was when this run had not begun its own; once it had, the earlier pair is removed, so
  // that no other run's results stand under this run's name. Returns the line that tells the
  // user so, empty when no results file was begun (or it was already in place, or the files are
  // written in place).
  std::string AbandonFiles();
  // For a run that ends before its last step, by the error or signal `reason`: when the results
  // file was begun and is sound, it gets the incomplete mark, the spreadsheet of the saved points
  // is written with the same statement (not in the streaming mode; a spreadsheet that fails is
  // left out), both take their final names and the returned line says how many points were kept
  // and where. A file that holds saved points but can not take its name stays under its working
  // name, which the line names. Otherwise as AbandonFiles. `streaming` tells the streaming mode,
  // which writes no spreadsheet.
  std::string FinishIncompleteRun(const std::string& reason, bool streaming);

  // After the last point, when the streaming mode is off: writes the spreadsheet beside the
  // results file (its name with ".xls" in place of ".h5"), with the columns of the last saved
  // point and the values of every point read back from the results file, and stores the
  // spreadsheet's text in the results file as "/XML". A spreadsheet file that can not be
  // opened (held open by another program) is tried `xlsOpenAttempts` times,
  // `xlsRetryDelayMs` apart, and then is an error naming it.
  ErrorClass WriteXlsResults(const SettingsClass& settings);
  int xlsOpenAttempts = 5;
  int xlsRetryDelayMs = 500;
  // After the last point, in the streaming mode: the results file's bytes on standard output
  // between the lines "START_HDF5" and "END_HDF5".
  ErrorClass StreamResultsToStdout();
  // The spreadsheet's name for a results file name.
  static std::string SpreadsheetFileName(const std::string& resultsFile);

  // The results file: the settings file's path with the extension of its file name (the text
  // from the name's last ".") replaced by "_results", `suffix` and ".h5". Only the file name
  // counts, so the results file always lies beside the settings file.
  static std::string ResultsFileName(const std::string& settingsFile, const std::string& suffix);
  // The group of the sweep point (iA, iB), zero-based: "Sweep(1,1)".
  static std::string PointGroupName(int iA, int iB);

  // Queries of the state that Initialize set. FileName is the results file's final name;
  // WorkingFileName the file that the writes go to until the run's last step (the same name
  // unless `stageFiles` is set).
  const std::string& FileName() const { return fileName_; }
  const std::string& WorkingFileName() const { return workingName_; }
  // The files are in place under their final names (complete, or marked as incomplete).
  bool Published() const { return published_; }
  // Where the spreadsheet is written until the run's last step.
  std::string WorkingSpreadsheetName() const;
  int NA() const { return nA_; }
  int NB() const { return nB_; }
  int NPoints() const { return nPoints_; }
  bool SaveSpatial() const { return saveSpatial_; }
  bool SaveMaps() const { return saveMaps_; }
  bool SaveDissipatedPowerMap() const { return saveDissipatedPowerMap_; }
  const std::string& CoordinateUnit() const { return coordinateUnit_; }
  double CoordinateFactor() const { return coordinateFactor_; }

 private:
  // Initialize, in PostProcessingClass.cpp.
  ErrorClass ReadOutputSettings(const SettingsClass& settings, std::string& solutionTypeText,
                                bool& appendSolutionType);
  ErrorClass WriteRootAttributes(const SettingsClass& settings, const std::string& solutionTypeText,
                                 bool appendSolutionType);
  ErrorClass WriteSweepGroup(const SettingsClass& settings);
  ErrorClass WriteSpatialSkeleton(const SettingsClass& settings);
  ErrorClass WritePointGroups(const SettingsClass& settings);
  // "/SubDomains" of a multi-domain run: the count, the edge-loss reference index, the names
  // ("SubDomain0", ...) and one group per sub-domain with its "Weight" and "Index".
  ErrorClass WriteSubDomainSkeleton(const SettingsClass& settings);
  void PrepareRecord(ResultsClass& record) const;
  // The sweep's columns of the spreadsheet: each parameter's name and values, group A first.
  void TakeSweepColumns(const SettingsClass& settings);

  // Saving, in PostProcessingSave.cpp.
  ErrorClass SavePoint(const ResultsClass& record);
  ErrorClass WriteScalarGroups(const ResultsClass& record);
  // The Scalars, FELA and CLA tables of one domain under `root` ("" for the whole device, or a
  // sub-domain's group and "/"), over the selected element of the [nB][nA] space.
  ErrorClass WriteScalarTables(const std::string& root, const ScalarMap& scalars, const ScalarMap& fela,
                               const ScalarMap& cla, hid_t fileSpace, hid_t memSpace);
  ErrorClass WriteScalarElement(const std::string& name, const std::string& group, const std::string& unit,
                                double value, hid_t fileSpace, hid_t memSpace);
  ErrorClass WriteCurves(const ResultsClass& record);
  ErrorClass WriteMaps(const ResultsClass& record);

  // The spreadsheet, in XmlSpreadsheet.cpp. ReadResultDataset gives the values of a dataset of
  // the open file in storage order, none when no link of that path exists.
  ErrorClass ReadResultDataset(const std::string& path, std::vector<double>& values) const;
  ErrorClass WriteXmlDataset(const std::string& text);

  // Spatial output, in PostProcessingSpatial.cpp.
  ErrorClass WriteSpatial(const DomainResultsClass& domain);
  ErrorClass WriteSpatialAttributes(const DomainResultsClass& domain, const std::string& group);
  ErrorClass WriteBoundaryFeatures(const DomainResultsClass& domain, const std::string& group);
  ErrorClass WriteSpatialField(const ResultMap& field, const std::string& path,
                               const DomainResultsClass& domain);

  // A double dataset of the open file at `path` with the "Unit" attribute; an existing link of
  // that path is the error "dataset <path> already exists".
  ErrorClass WriteDatasetWithUnit(const double* data, const std::string& path, const std::string& unit,
                                  hid_t dataspace);
  // Creates the group at `path` of the open file when no link of that path exists.
  ErrorClass EnsureGroup(const std::string& path);
  // The error of a failed library call on an object of the results file.
  std::string WriteError(const std::string& what, const std::string& path) const;
  ErrorClass OpenFile();
  ErrorClass CloseFile();
  // Opens the file, runs `write` and closes the file: one operation that lands whole or, when
  // anything of it failed, is undone (the counts of saved points with it), so that the file stays
  // the sound file it was. A signal that ends the run meanwhile waits for it. An exception is the
  // error "internal: writing results, please report bug".
  ErrorClass WriteInOpenFile(const std::function<ErrorClass()>& write);
  ErrorClass WriteOperation(const std::function<ErrorClass()>& write);
  // Closes the file of a failed operation, undoing it.
  void DropOperation();
  // Tells the interrupt handler the sound working file that a run ended at once keeps.
  void RegisterKeptFile() const;
  // "3 of 40 points were saved".
  std::string SavedText() const;
  // The line of a run whose results file (and spreadsheet) were kept, marked as incomplete;
  // `aside` follows the file names.
  std::string KeptNote(bool withSpreadsheet, const std::string& aside) const;
  // Before the lock: a directory at the final name of either file, or a folder that can not
  // take them, is an error naming it.
  ErrorClass CheckPublishTargets() const;
  // Staging: the lock for the run, the file created under its working name, and the renaming of
  // the complete files into place (`withSpreadsheet` false: the spreadsheet of an earlier run
  // is removed, since it would not tell this run's results).
  ErrorClass LockResults();
  void ReleaseLock();
  ErrorClass CreateWorkingFile();
  ErrorClass PublishFiles(bool withSpreadsheet);
  // "/PointStatus" of the skeleton, and the point's element of it on the open file.
  ErrorClass WritePointStatusSkeleton();
  ErrorClass WritePointStatus(int value);
  // The line that tells what a run that ends now leaves behind.
  std::string NotSavedNote() const;
  // The spreadsheet under its working name and its text as "/XML", on the open file;
  // `statement` non-empty begins it with the worksheet kIncompleteSheet of those lines.
  ErrorClass WriteSpreadsheet(const std::vector<std::string>& statement);
  // The root attributes of the incomplete mark, on the open file; `stopError` is the "StopError",
  // kRunNotEnded when empty. Every operation of the run leaves its file so marked.
  ErrorClass WriteIncompleteMark(const std::string& stopError);
  // "RunComplete" 1, without the incomplete mark's attributes.
  ErrorClass WriteCompleteMark();
  // The group name of the point at which the run stopped, or kStoppedAfterLastPoint.
  std::string StopPointText() const;

  ResultsClass record_;
  bool initialized_ = false;
  std::int32_t deviceType_ = 0;
  int nA_ = 1;
  int nB_ = 1;
  int nPoints_ = 1;
  std::string fileName_;
  std::string workingName_;
  FileLock lock_;           // held for the run when staging
  bool published_ = false;  // the files are complete under their final names
  int savedPoints_ = 0;     // points saved into the working file
  int nextPoint_ = 0;       // the index of the point after the last one saved or marked failed
  bool fileSound_ = true;   // no write to the working file has failed
  // The sweep's columns of the spreadsheet, taken from the settings by Initialize.
  struct SweepColumn {
    int group = 0;  // 0: group A, 1: group B
    std::string name;
    std::vector<double> values;
  };
  std::vector<SweepColumn> sweepColumns_;
  bool saveSpatial_ = false;
  bool saveMaps_ = false;
  bool saveDissipatedPowerMap_ = false;
  bool solutionTypeOutput_ = false;  // the solution type allows spatial and map output
  bool multiDomain_ = false;
  int domainCount_ = 0;
  std::vector<std::string> domainNames_;  // the sub-domains' names, in index order
  std::string coordinateUnit_ = "cm";
  double coordinateFactor_ = 1.0;
  // Group prefixes of the point being saved: empty or the point group's name and "/", empty or
  // the sub-domain's name and "/".
  std::string pointPrefix_;
  std::string domainPrefix_;
  H5File file_;  // open only while an operation runs
  // Taken at every save, read by WriteXlsResults.
  SpreadsheetLayout xlsLayout_;
};
