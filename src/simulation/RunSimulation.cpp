#include "simulation/RunSimulation.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/WallClockTime.h"
#include "output/PostProcessingClass.h"
#include "settings/SettingsClass.h"
#include "simulation/ProgramSweepStages.h"
#include "simulation/ResultsWriterLink.h"

namespace {

// A double in the default stream format (six significant digits, trailing zeros dropped),
// whatever format the console stream has been given elsewhere.
std::string DefaultFormat(const double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

void PrintElapsedTime(RunContext& context) {
  context.endTime = GetWallClockTime();
  std::cout << "all finished! Total elapsed time: " << DefaultFormat(context.endTime - context.startTime)
            << " s" << std::endl;
}

// The warning at the end of a sweep whose points partly failed: which, and where their status is.
std::string FailedPointsWarning(const std::vector<std::string>& failed, const std::int64_t points) {
  constexpr std::size_t kNamed = 10;
  std::string names;
  for (std::size_t i = 0; i < failed.size() && i < kNamed; ++i) names += (i == 0 ? "" : ", ") + failed[i];
  if (failed.size() > kNamed) names += " and " + std::to_string(failed.size() - kNamed) + " more";
  return std::to_string(failed.size()) + " of " + std::to_string(points) +
         " sweep points failed and have no results (" + names +
         "): /PointStatus of the results file holds -1 for them, and the attribute Error of their "
         "group in /Curves their errors";
}

// The points of the sweep grid; `failed` receives the names of the points whose solution failed.
// Returns with the errors that end the run.
ErrorClass SweepPoints(const RunContext& context, SettingsClass& settings, SweepStages& stages,
                       std::vector<std::string>& failed) {
  ErrorClass status;
  const bool sweep = settings.sweepEnabled;
  int savedPoints = 0;
  for (int iB = 0; iB < context.groupBSize; ++iB) {
    for (int iA = 0; iA < context.groupASize; ++iA) {
      const int pointIndex = iA + iB * context.groupASize;
      if (sweep) {
        status.Merge(ApplySweepPoint(settings, iA, iB));
        if (status.hasErrors) return status;
      }
      status.Merge(stages.MeshDomain(settings));
      if (status.hasErrors) return status;
      // This point's settings and meshing warnings, with those the previous point's solution,
      // collection and saving left behind.
      if (status.hasWarnings) {
        status.PrintWarnings();
        status.ClearWarnings();
      }

      status.Merge(stages.SolveSolutionType());
      if (status.hasErrors) {
        if (!sweep) return status;
        // Within a sweep a point whose solution failed is reported and skipped; the results
        // record the failure, so that the point never reads as a result.
        status.Print();
        std::cout << "at sweep point iA = " << iA + 1 << ", iB = " << iB + 1 << std::endl;
        failed.push_back(PostProcessingClass::PointGroupName(iA, iB));
        const ErrorClass marked = stages.MarkPointFailed(iA, iB, pointIndex, status.errors);
        status.Reset();
        status.Merge(marked);
        if (status.hasErrors) return status;
      } else {
        status.Merge(stages.CollectPointResults());
        if (status.hasErrors) return status;
        status.Merge(stages.SaveSweepPoint(iA, iB, pointIndex));
        if (status.hasErrors) return status;
        stages.FreeResultData();
        ++savedPoints;
      }
      stages.DestroyDomain();

      if (sweep) {
        std::cout << "sweep point iA = " << iA + 1 << ", iB = " << iB + 1 << " finished \n"
                  << "TIMESTAMP:" << static_cast<long long>(std::time(nullptr)) << '\n'
                  << "sweeping finished: "
                  << DefaultFormat(static_cast<double>(pointIndex + 1) /
                                   static_cast<double>(context.sweepPointCount) * 100.0)
                  << " %" << std::endl;
      }
      // A closed output (its reader gone) fails the write: the run ends by the error's way.
      if (!std::cout) {
        status.AddError("error writing to standard output (" + std::string(std::strerror(EPIPE)) +
                        "): the program that reads it has gone");
        return status;
      }
    }
  }
  // Every point failed: the results file holds nothing, which must not pass for a result.
  if (savedPoints == 0 && context.sweepPointCount > 0) {
    status.AddError("the solution failed at every sweep point, no results were saved");
  }
  return status;
}

// After the last point: the results file to standard output, or the spreadsheet.
ErrorClass FinishResults(RunContext& context, SettingsClass& settings, SweepStages& stages,
                         ErrorClass& status, const std::vector<std::string>& failed) {
  std::cout << "writing results file ..." << std::endl;
  // The last point's warnings; they stay in the record.
  if (status.hasWarnings) status.PrintWarnings();
  if (settings.streamingMode) {
    // The elapsed time comes first: after it standard output carries the file.
    PrintElapsedTime(context);
    status.Merge(stages.StreamResultsToStdout());
    // After the stream, standard output carries nothing more.
    if (!status.hasErrors && !failed.empty()) {
      ErrorClass warning;
      warning.AddWarning(FailedPointsWarning(failed, context.sweepPointCount));
      warning.PrintWarnings(std::cerr);
    }
    return status;
  }
  status.Merge(stages.WriteXlsResults(settings));
  if (status.hasErrors) return status;
  PrintElapsedTime(context);
  if (!failed.empty()) {
    ErrorClass warning;
    warning.AddWarning(FailedPointsWarning(failed, context.sweepPointCount));
    warning.PrintWarnings();
  }
  return status;
}

}  // namespace

ErrorClass RunSimulation(RunContext& context, SettingsClass& settings, SweepStages& stages) {
  ErrorClass status;
  if (settings.sweepEnabled) {
    std::cout << "started sweeping of " << context.sweepPointCount << " variations ..." << std::endl;
  }
  std::vector<std::string> failed;
  try {
    status.Merge(SweepPoints(context, settings, stages, failed));
  } catch (...) {
    status.AddError("unknown error during simulation, please report bug");
  }
  if (status.hasErrors) return status;
  try {
    return FinishResults(context, settings, stages, status, failed);
  } catch (...) {
    status.AddError("unknown error during writing results, please report bug");
    return status;
  }
}

ErrorClass RunSimulation(RunContext& context, SettingsClass& settings) {
  ProgramSweepStages stages;
  return RunSimulation(context, settings, stages);
}
