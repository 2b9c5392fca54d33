#pragma once

#include <string>
#include <vector>

#include "core/ErrorClass.h"

class SettingsClass;

// The stages that the sweep driver runs for every sweep point and after the last one. The
// program's stages (ProgramSweepStages) work on the global domain object and the results
// writer; the interface lets the driver's visiting order and failure rules be exercised with
// stages that fail where a test wants them to.
class SweepStages {
 public:
  SweepStages() = default;
  SweepStages(const SweepStages&) = delete;
  SweepStages& operator=(const SweepStages&) = delete;
  virtual ~SweepStages() = default;

  virtual ErrorClass MeshDomain(SettingsClass& settings) = 0;
  virtual ErrorClass SolveSolutionType() = 0;
  // Collects the solved point into the results writer's record.
  virtual ErrorClass CollectPointResults() = 0;
  // Hands the writer the point's zero-based group indices and its point index, then saves the
  // collected record.
  virtual ErrorClass SaveSweepPoint(int iA, int iB, int pointIndex) = 0;
  // Records in the results that the point's solution failed with these errors, so that the
  // point never reads as a result. Stages without a results file have nothing to record.
  virtual ErrorClass MarkPointFailed(int /*iA*/, int /*iB*/, int /*pointIndex*/,
                                     const std::vector<std::string>& /*errors*/) {
    return ErrorClass();
  }
  // Releases the arrays of the record for the next point.
  virtual void FreeResultData() = 0;
  virtual void DestroyDomain() = 0;
  virtual ErrorClass StreamResultsToStdout() = 0;
  virtual ErrorClass WriteXlsResults(SettingsClass& settings) = 0;
};
