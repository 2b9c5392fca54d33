#pragma once

#include <string>
#include <vector>

#include "core/ErrorClass.h"

class SettingsClass;

// Every use that the simulation control makes of the global results writer, in one place.
//
// Hands the writer the version text, the save-after-each-point flag and the start-up's two
// output switches, then initialises it, which creates the results file.
ErrorClass InitializeResultsWriter(SettingsClass& settings, const std::string& versionText, bool saveSpatial,
                                   bool saveMaps);
// Applies the settings of the sweep point (iA, iB), which may read input files, while the
// writer is not in use (the HDF5 library serves one thread at a time).
ErrorClass ApplySweepPoint(SettingsClass& settings, int iA, int iB);
// Collects the solved point into the writer's one reused record.
ErrorClass CollectIntoResultsRecord();
ErrorClass SaveResultsPoint(int iA, int iB, int pointIndex);
ErrorClass MarkResultsPointFailed(int iA, int iB, int pointIndex, const std::vector<std::string>& errors);
void FreeResultsPoint();
ErrorClass StreamResultsFile();
ErrorClass WriteResultsSpreadsheet(SettingsClass& settings);
// Releases the writer's records at the end of a successful run.
void DestroyResultsWriter();
// For a simulation run that fails with `errors`: once its results file was begun, puts it in place
// marked as incomplete with the points saved so far (none, perhaps), instead of an earlier pair;
// before that, leaves an earlier pair as it was. Returns the line that says what is left: where
// the kept points are, or that nothing was saved and what became of the earlier results (beside
// `settingsFile`). `streaming` is the streaming mode, which writes no spreadsheet.
std::string EndResultsFiles(const std::string& settingsFile, const std::vector<std::string>& errors,
                            bool streaming);
