#pragma once

#include "core/ErrorClass.h"
#include "model/ResultsClass.h"

// Collects the results of the solved sweep point into the results writer's record.
ErrorClass CollectPointResults(ResultsClass& record);
