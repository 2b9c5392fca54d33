#include "simulation/ResultsWriterLink.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/InterruptCleanup.h"
#include "output/PostProcessingClass.h"
#include "settings/SettingsClass.h"
#include "simulation/CollectPointResults.h"

namespace {

// The global results writer and the lock of its use: a run stopped by a signal is finished from
// the interrupt's own thread, which waits for the writer's current step. The HDF5 library is not
// thread-safe, so the lock also covers the one other use of it during a sweep, the reading of a
// point's input files. Never destroyed, since that thread may still use them while the process
// exits.
PostProcessingClass& Writer() {
  static PostProcessingClass* writer = new PostProcessingClass;
  return *writer;
}
std::timed_mutex& WriterLock() {
  static std::timed_mutex* lock = new std::timed_mutex;
  return *lock;
}
using Hold = std::lock_guard<std::timed_mutex>;

// How long a signal waits for the writer's current step (a spreadsheet held open by another
// program, a slow disk) before the run ends without its saved points.
constexpr std::chrono::seconds kFinishWait{30};

bool streamingRun = false;

std::optional<std::string> FinishInterruptedRun(const std::string& signalName) {
  if (!WriterLock().try_lock_for(kFinishWait)) return std::nullopt;
  // Kept locked: the run's own thread must not write into the files any more.
  return Writer().FinishIncompleteRun("the run was ended by " + signalName, streamingRun);
}

std::string Joined(const std::vector<std::string>& errors) {
  std::string text;
  for (const std::string& error : errors) text += (text.empty() ? "" : "\n") + error;
  return text;
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace

ErrorClass InitializeResultsWriter(SettingsClass& settings, const std::string& versionText,
                                   const bool saveSpatial, const bool saveMaps) {
  const Hold hold(WriterLock());
  PostProcessingClass& writer = Writer();
  streamingRun = settings.streamingMode;
  SetInterruptFinisher(FinishInterruptedRun);
  writer.saveAfterEachPoint = true;
  // The program's files are renamed into place only when complete.
  writer.stageFiles = true;
  writer.versionText = versionText;
  writer.spatialRequested = saveSpatial;
  writer.mapsRequested = saveMaps;
  return writer.Initialize(settings);
}

ErrorClass ApplySweepPoint(SettingsClass& settings, const int iA, const int iB) {
  const Hold hold(WriterLock());
  return settings.SetSweepPoint(iA, iB);
}

ErrorClass CollectIntoResultsRecord() {
  const Hold hold(WriterLock());
  return CollectPointResults(Writer().Record());
}

ErrorClass SaveResultsPoint(const int iA, const int iB, const int pointIndex) {
  const Hold hold(WriterLock());
  PostProcessingClass& writer = Writer();
  writer.iA = iA;
  writer.iB = iB;
  writer.pointIndex = pointIndex;
  return writer.SaveSweepPoint(writer.Record());
}

ErrorClass MarkResultsPointFailed(const int iA, const int iB, const int pointIndex,
                                  const std::vector<std::string>& errors) {
  const Hold hold(WriterLock());
  PostProcessingClass& writer = Writer();
  writer.iA = iA;
  writer.iB = iB;
  writer.pointIndex = pointIndex;
  return writer.MarkPointFailed(errors);
}

void FreeResultsPoint() {
  const Hold hold(WriterLock());
  PostProcessingClass& writer = Writer();
  writer.FreeResultData(writer.Record());
}

ErrorClass StreamResultsFile() {
  const Hold hold(WriterLock());
  return Writer().StreamResultsToStdout();
}

ErrorClass WriteResultsSpreadsheet(SettingsClass& settings) {
  const Hold hold(WriterLock());
  return Writer().WriteXlsResults(settings);
}

void DestroyResultsWriter() {
  const Hold hold(WriterLock());
  SetInterruptFinisher({});
  Writer().DestroyResults();
}

std::string EndResultsFiles(const std::string& settingsFile, const std::vector<std::string>& errors,
                            const bool streaming) {
  const Hold hold(WriterLock());
  SetInterruptFinisher({});
  PostProcessingClass& writer = Writer();
  // A step after the files were put in place failed: they stand, and need no word.
  if (writer.Published()) return std::string();
  std::string note = writer.FinishIncompleteRun(Joined(errors), streaming);
  if (!note.empty()) return note;
  // Nothing was begun: whatever results the folder holds stay as they were.
  note = "the results of this run were not saved";
  if (settingsFile.empty()) return note;
  const std::string results = PostProcessingClass::ResultsFileName(settingsFile, "");
  const std::string xls = PostProcessingClass::SpreadsheetFileName(results);
  if (Exists(results) && Exists(xls)) {
    note += "; the earlier results file " + results + " and spreadsheet " + xls + " are left as they were";
  } else if (Exists(results)) {
    note += "; the earlier results file " + results + " is left as it was";
  } else if (Exists(xls)) {
    note += "; the earlier spreadsheet " + xls + " is left as it was";
  }
  return note;
}
