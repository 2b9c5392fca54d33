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

int Fail(const ErrorClass& status) {
  status.Print();
  // The results files of a failed run never take their final names; an earlier complete pair
  // stays, and the user is told so.
  const std::string note = AbandonResultsFiles();
  if (!note.empty()) std::cout << note << std::endl;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything computes: results must not depend on the machine's core count.
  static_cast<void>(LimitBlasThreads());
  ErrorClass status;
  RunContext context;
  SettingsClass settings;

  status.Merge(settings.ReadCommandLine(argc, argv));
  if (status.hasErrors) return Fail(status);
  // Both modes come from the command line alone: the settings file is not read yet.
  status.Merge(settings.GetBoolOptional("Marvesta", settings.streamingMode, false));
  if (status.hasErrors) return Fail(status);
  // In the streaming mode standard output carries the results file, so fatal errors go to
  // standard error.
  status.fatalOutput = settings.streamingMode;
  status.Merge(settings.GetBoolOptional("PrepareCloudInput", context.cloudPreparation, false));
  if (status.hasErrors) return Fail(status);

  if (context.cloudPreparation) {
    status.Merge(PrepareCloudInput(context, argc, argv, settings));
    if (status.hasErrors) return Fail(status);
    return 0;
  }

  status.Merge(InitializeSimulation(context, argc, argv, settings));
  if (status.hasErrors) return Fail(status);
  status.Merge(RunSimulation(context, settings));
  if (status.hasErrors) return Fail(status);

  DestroyResultsWriter();
  status.Merge(CheckPetsc(PetscFinalize(), "PetscFinalize"));
  if (status.hasErrors) return Fail(status);
  // The warnings left in the record were printed where they arose.
  return 0;
}
