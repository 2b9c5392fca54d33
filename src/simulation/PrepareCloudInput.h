#pragma once

#include "core/ErrorClass.h"
#include "simulation/RunContext.h"

class SettingsClass;

// The preparation mode: writes "CloudInput.h5" with the study's inputs and its size and cost
// attributes instead of simulating.
ErrorClass PrepareCloudInput(RunContext& context, int argc, char** argv, SettingsClass& settings);
