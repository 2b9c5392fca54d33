#pragma once

#include "core/ErrorClass.h"

// Runs the configured solution type on the meshed domain of the current sweep point.
ErrorClass SolveSolutionType();
