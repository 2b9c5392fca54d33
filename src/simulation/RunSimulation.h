#pragma once

#include "core/ErrorClass.h"
#include "simulation/RunContext.h"

class SettingsClass;
class SweepStages;

// The sweep driver: visits every sweep point (group B outer, group A inner), and for each
// applies its settings (with a sweep), meshes the domain, runs the solution type, collects and
// saves its results and tears the domain down; after the last point it streams the results
// file (streaming mode) or writes the spreadsheet. Any error ends the run, except an error of
// the solution type within a sweep, which ends that point only: its messages are printed with
// the point's one-based indices and the next point follows. A sweep none of whose points could
// be saved ends the run with an error, since its results file holds nothing.
//
// On success the record holds the warnings left since the last meshing, already printed.
ErrorClass RunSimulation(RunContext& context, SettingsClass& settings);
// The same with the given stages in place of the program's.
ErrorClass RunSimulation(RunContext& context, SettingsClass& settings, SweepStages& stages);
