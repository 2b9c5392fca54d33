#include "simulation/InitializeSimulation.h"

#include <petscsys.h>

#include <cstdint>
#include <iostream>
#include <string>

#include "core/DurableFiles.h"
#include "core/InterruptCleanup.h"
#include "core/WallClockTime.h"
#include "settings/SettingsClass.h"
#include "simulation/CheckPetsc.h"
#include "simulation/DomainClass.h"
#include "simulation/ResultsWriterLink.h"
#include "simulation/SweepSizeLimit.h"

namespace {

// The version text of the banner and the results file: "VersionFromWebServer" (default the
// program's version) must name this program's version; the text "dev" stands for it. Every
// text then ends in " (local version)".
ErrorClass SettleVersionText(const SettingsClass& settings, std::string& versionText) {
  const std::string version = kProgramVersion;
  ErrorClass status = settings.GetStringOptional("VersionFromWebServer", versionText, version);
  if (status.hasErrors) return status;
  if (versionText.find(version) == std::string::npos) {
    if (versionText != "dev") {
      status.AddError("cloud-service: version mismatch, please report bug");
      return status;
    }
    versionText += " (" + version + ")";
  }
  versionText += " (local version)";
  return status;
}

// "DisplayPETSCResiduals" = 1 puts the monitor options into PETSc's global options database,
// where every nonlinear solver created later takes them up.
ErrorClass ApplyPetscMonitorSwitch(const SettingsClass& settings) {
  bool display = false;
  ErrorClass status = settings.GetBoolOptional("DisplayPETSCResiduals", display, false);
  if (status.hasErrors || !display) return status;
  status.Merge(CheckPetsc(PetscOptionsSetValue(nullptr, "-snes_monitor", nullptr), "PetscOptionsSetValue"));
  if (status.hasErrors) return status;
  status.Merge(
      CheckPetsc(PetscOptionsSetValue(nullptr, "-snes_converged_reason", nullptr), "PetscOptionsSetValue"));
  return status;
}

// Spatial output by default only for a single one-dimensional point, maps by default only when
// luminescence gives something to map; either switch given in the settings wins.
ErrorClass DecideOutputSwitches(SettingsClass& settings, const std::int64_t sweepPointCount,
                                bool& saveSpatial, bool& saveMaps) {
  ErrorClass status;
  saveMaps = settings.luminescence && !settings.multiDomain;
  saveSpatial = settings.dimensions == 1 && sweepPointCount == 1;
  if (settings.IsSet("SaveSpatial")) {
    status.Merge(settings.GetBool("SaveSpatial", saveSpatial));
    if (status.hasErrors) return status;
  }
  if (settings.IsSet("SaveMaps")) {
    status.Merge(settings.GetBool("SaveMaps", saveMaps));
    if (status.hasErrors) return status;
    if (saveMaps && settings.multiDomain) {
      status.AddError("saving maps is not supported within the multi-domain modelling");
      return status;
    }
  }
  return status;
}

ErrorClass StartUp(RunContext& context, int argc, char** argv, SettingsClass& settings) {
  ErrorClass status;
  context.startTime = GetWallClockTime();
  // PETSc reads its own options from the command line too ("-snes_monitor" and the like).
  status.Merge(CheckPetsc(PetscInitialize(&argc, &argv, nullptr, ""), "PetscInitialize"));
  if (status.hasErrors) return status;
  // After PETSc's own handler: an interrupted run removes its unfinished files and ends by the
  // signal, without a crash report.
  InstallInterruptHandlers();
  context.processRank = 0;
  context.processCount = 1;

  status.Merge(SettleVersionText(settings, context.versionText));
  if (status.hasErrors) return status;
  std::cout << '\n' << "Kelvor3-core " << context.versionText << "\n\n" << std::flush;

  settings.processIndex = 0;
  settings.processCount = 1;
  status.Merge(settings.ReadSettings(argc, argv));
  if (status.hasErrors) return status;
  status.Merge(ApplyPetscMonitorSwitch(settings));
  if (status.hasErrors) return status;

  context.parallelModeFlags = {};
  context.groupASize = settings.sweepValueCount[0];
  context.groupBSize = settings.sweepValueCount[1];
  // Refused before anything is written: a skeleton too large for the disk or the memory.
  // The results files lie beside the settings file.
  const std::string folder = ParentFolder(settings.settingsFile);
  status.Merge(
      CheckSweepSize(context.groupASize, context.groupBSize, SweepSizeLimit::OfProcess(folder), folder));
  if (status.hasErrors) return status;
  context.sweepPointCount = static_cast<std::int64_t>(context.groupASize) * context.groupBSize;

  DomainClass& domain = GlobalDomain();
  domain.parallelMesh = false;
  domain.parallelSweep = false;
  domain.communicatorChoice = false;
  domain.processRank = 0;
  domain.processCount = 1;
  domain.sweepPointCount = static_cast<std::int32_t>(context.sweepPointCount);
  // The progress lines of long computations would drown the lines of a sweep.
  domain.progress = context.sweepPointCount == 1;

  bool saveSpatial = false;
  bool saveMaps = false;
  status.Merge(DecideOutputSwitches(settings, context.sweepPointCount, saveSpatial, saveMaps));
  if (status.hasErrors) return status;
  // The preparation mode simulates nothing: it must not replace the results of an earlier run
  // with an empty file.
  if (!context.cloudPreparation) {
    status.Merge(InitializeResultsWriter(settings, context.versionText, saveSpatial, saveMaps));
    if (status.hasErrors) return status;
  }

  if (status.hasWarnings && !settings.sweepEnabled) status.PrintWarnings();
  status.ClearWarnings();
  return status;
}

}  // namespace

ErrorClass InitializeSimulation(RunContext& context, int argc, char** argv, SettingsClass& settings) {
  // An exception (exhausted memory, a library's own) must not end the program without a message.
  try {
    return StartUp(context, argc, argv, settings);
  } catch (...) {
    ErrorClass status;
    status.AddError("unknown error during starting simulation, please report bug");
    return status;
  }
}
