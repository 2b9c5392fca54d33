#pragma once

#include <string>

#include "core/ErrorClass.h"

class SettingsClass;

// Every use that the simulation control makes of the global results writer, in one place.
//
// Hands the writer the version text, the save-after-each-point flag and the start-up's two
// output switches, then initialises it, which creates the results file.
ErrorClass InitializeResultsWriter(SettingsClass& settings, const std::string& versionText,
                                   bool saveSpatial, bool saveMaps);
// Collects the solved point into the writer's one reused record.
ErrorClass CollectIntoResultsRecord();
ErrorClass SaveResultsPoint(int iA, int iB, int pointIndex);
void FreeResultsPoint();
ErrorClass StreamResultsFile();
ErrorClass WriteResultsSpreadsheet(SettingsClass& settings);
// Releases the writer's records at the end of a successful run.
void DestroyResultsWriter();
