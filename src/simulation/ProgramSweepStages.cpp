/*
 * Forwards the stages of a sweep to the global domain object, the solution types and the
 * lock-guarded functions of the results writer, keeping no state of its own. Collecting fills the
 * writer's one reused record and saving reads that same record, so a point has to be collected
 * before it is saved.
 */
#include "simulation/ProgramSweepStages.h"

#include "core/SetBinaryStdout.h"
#include "simulation/DomainClass.h"
#include "simulation/ResultsWriterLink.h"
#include "simulation/SolveSolutionType.h"

ErrorClass ProgramSweepStages::MeshDomain(SettingsClass& settings) {
  ErrorClass status = GlobalDomain().MeshDomain(settings);
  GlobalDomain().NameMeshOfMemoryErrors(status);
  return status;
}

ErrorClass ProgramSweepStages::SolveSolutionType() {
  // The leading :: selects the free function; without it the name would find this method, which
  // would call itself without end.
  ErrorClass status = ::SolveSolutionType();
  GlobalDomain().NameMeshOfMemoryErrors(status);
  return status;
}

ErrorClass ProgramSweepStages::CollectPointResults() { return CollectIntoResultsRecord(); }

ErrorClass ProgramSweepStages::SaveSweepPoint(const int iA, const int iB, const int pointIndex) {
  return SaveResultsPoint(iA, iB, pointIndex);
}

ErrorClass ProgramSweepStages::MarkPointFailed(const int iA, const int iB, const int pointIndex,
                                               const std::vector<std::string>& errors) {
  return MarkResultsPointFailed(iA, iB, pointIndex, errors);
}

void ProgramSweepStages::FreeResultData() { FreeResultsPoint(); }

void ProgramSweepStages::DestroyDomain() { GlobalDomain().Destroy(); }

ErrorClass ProgramSweepStages::StreamResultsToStdout() {
  // The results file goes out as raw bytes between the marker lines.
  SetBinaryStdout();
  return StreamResultsFile();
}

ErrorClass ProgramSweepStages::WriteXlsResults(SettingsClass& settings) {
  return WriteResultsSpreadsheet(settings);
}
