// Program entry: applies the command-line assignments, chooses the run mode (the cloud-input
// preparation, or a simulation made of the start-up and the sweep driver), releases the results
// writer and PETSc after a simulation, and returns the exit status: 0 when every step
// succeeded, -1 when one failed, after its messages have been printed once.

#include <petscsys.h>

#include <iostream>
#include <string>

#include "core/BlasThreads.h"
#include "core/ErrorClass.h"
#include "settings/SettingsClass.h"
#include "simulation/CheckPetsc.h"
#include "simulation/InitializeSimulation.h"
#include "simulation/PrepareCloudInput.h"
#include "simulation/ResultsWriterLink.h"
#include "simulation/RunContext.h"
#include "simulation/RunSimulation.h"

namespace {

// A simulation that fails after it began its results file keeps it, with the points it saved,
// marked as incomplete; one that fails before leaves an earlier pair of results files as it was.
// Either way the user is told. The cloud-input preparation writes no results and says nothing of
// them.
int Fail(const ErrorClass& status, const SettingsClass& settings, const bool simulation) {
  // A closed standard output (its reader gone) leaves standard error to tell the user.
  const bool outputClosed = !std::cout;
  if (outputClosed) {
    status.Print(std::cerr, std::cerr);
  } else {
    status.Print();
  }
  if (!simulation) return -1;
  const std::string note = EndResultsFiles(settings.settingsFile, status.errors, settings.streamingMode);
  // In the streaming mode standard output is the results file's, and it carries none.
  if (!note.empty()) (settings.streamingMode || outputClosed ? std::cerr : std::cout) << note << std::endl;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything computes: results must not depend on the machine's core count.
  static_cast<void>(LimitBlasThreads());
  ErrorClass status;
  RunContext context;
  SettingsClass settings;

  const auto fail = [&]() { return Fail(status, settings, !context.cloudPreparation); };
  status.Merge(settings.ReadCommandLine(argc, argv));
  if (status.hasErrors) return fail();
  // Both modes come from the command line alone: the settings file is not read yet.
  status.Merge(settings.GetBoolOptional("Marvesta", settings.streamingMode, false));
  if (status.hasErrors) return fail();
  // In the streaming mode standard output carries the results file, so fatal errors go to
  // standard error.
  status.fatalOutput = settings.streamingMode;
  status.Merge(settings.GetBoolOptional("PrepareCloudInput", context.cloudPreparation, false));
  if (status.hasErrors) return fail();

  if (context.cloudPreparation) {
    status.Merge(PrepareCloudInput(context, argc, argv, settings));
    if (status.hasErrors) return fail();
    return 0;
  }

  status.Merge(InitializeSimulation(context, argc, argv, settings));
  if (status.hasErrors) return fail();
  status.Merge(RunSimulation(context, settings));
  if (status.hasErrors) return fail();

  DestroyResultsWriter();
  status.Merge(CheckPetsc(PetscFinalize(), "PetscFinalize"));
  if (status.hasErrors) return fail();
  // The warnings left in the record were printed where they arose.
  return 0;
}
