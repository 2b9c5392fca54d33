#pragma once

#include "core/ErrorClass.h"
#include "simulation/RunContext.h"

class SettingsClass;

// The program's version, as the build defines it.
inline constexpr const char* kProgramVersion = KELVOR_VERSION;

// The start-up of a run, before its first sweep point: starts the run's clock, initialises
// PETSc with the program's arguments, settles and prints the version banner, reads all settings,
// applies the PETSc monitor switch, fills the run-wide fields of `context`, of the global domain
// object and of the results writer, decides the output switches and initialises the results
// writer, which creates the results file. `settings` has read its command line already. On
// success the returned record holds no warnings: without a sweep they have been printed, with
// one they are dropped, since every sweep point rebuilds the description and prints its own.
ErrorClass InitializeSimulation(RunContext& context, int argc, char** argv, SettingsClass& settings);
