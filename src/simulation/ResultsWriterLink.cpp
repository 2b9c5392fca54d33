#include "simulation/ResultsWriterLink.h"

#include "output/PostProcessingClass.h"
#include "settings/SettingsClass.h"
#include "simulation/CollectPointResults.h"

namespace {

// The global results writer: constructed on first use, destroyed at process exit.
PostProcessingClass& Writer() {
  static PostProcessingClass writer;
  return writer;
}

}  // namespace

ErrorClass InitializeResultsWriter(SettingsClass& settings, const std::string& versionText,
                                   const bool saveSpatial, const bool saveMaps) {
  PostProcessingClass& writer = Writer();
  writer.saveAfterEachPoint = true;
  // The program's files are renamed into place only when complete.
  writer.stageFiles = true;
  writer.versionText = versionText;
  writer.spatialRequested = saveSpatial;
  writer.mapsRequested = saveMaps;
  return writer.Initialize(settings);
}

ErrorClass CollectIntoResultsRecord() { return CollectPointResults(Writer().Record()); }

ErrorClass SaveResultsPoint(const int iA, const int iB, const int pointIndex) {
  PostProcessingClass& writer = Writer();
  writer.iA = iA;
  writer.iB = iB;
  writer.pointIndex = pointIndex;
  return writer.SaveSweepPoint(writer.Record());
}

ErrorClass MarkResultsPointFailed(const int iA, const int iB, const int pointIndex,
                                  const std::vector<std::string>& errors) {
  PostProcessingClass& writer = Writer();
  writer.iA = iA;
  writer.iB = iB;
  writer.pointIndex = pointIndex;
  return writer.MarkPointFailed(errors);
}

void FreeResultsPoint() {
  PostProcessingClass& writer = Writer();
  writer.FreeResultData(writer.Record());
}

ErrorClass StreamResultsFile() { return Writer().StreamResultsToStdout(); }

ErrorClass WriteResultsSpreadsheet(SettingsClass& settings) { return Writer().WriteXlsResults(settings); }

void DestroyResultsWriter() { Writer().DestroyResults(); }

std::string AbandonResultsFiles() { return Writer().AbandonFiles(); }
