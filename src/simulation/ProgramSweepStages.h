#pragma once

#include "simulation/SweepStages.h"

// The stages of a real run: the global domain object, the solution types, the result
// collection and the global results writer.
class ProgramSweepStages : public SweepStages {
 public:
  ErrorClass MeshDomain(SettingsClass& settings) override;
  ErrorClass SolveSolutionType() override;
  ErrorClass CollectPointResults() override;
  ErrorClass SaveSweepPoint(int iA, int iB, int pointIndex) override;
  ErrorClass MarkPointFailed(int iA, int iB, int pointIndex, const std::vector<std::string>& errors) override;
  void FreeResultData() override;
  void DestroyDomain() override;
  ErrorClass StreamResultsToStdout() override;
  ErrorClass WriteXlsResults(SettingsClass& settings) override;
};
