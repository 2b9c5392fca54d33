// The sweep definition: up to two groups, A and B, of settings that take a list of values. All
// parameters of one group advance together, so every parameter of a group needs as many values
// as its first; the two groups span the grid of sweep points.

#include <cstdint>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

// Reads the parameters of one group (row 0 for A, 1 for B): "Sweep.GroupA(1).Parameter" with
// "Sweep.GroupA(1).Values", then (2), (3), ... up to the first number that is not set.
ErrorClass ReadSweepGroup(SettingsClass& s, int row) {
  const std::string group = row == 0 ? "Sweep.GroupA" : "Sweep.GroupB";
  ErrorClass status;
  int n = 1;
  for (;; ++n) {
    const std::string parameterKey = group + "(" + std::to_string(n) + ").Parameter";
    if (!s.IsSet(parameterKey)) break;
    if (n > SettingsClass::kMaxSweepParameters) {
      status.AddError("too many sweep parameters within " + group + " (at most " +
                      std::to_string(SettingsClass::kMaxSweepParameters) + ")");
      return status;
    }
    const std::size_t slot = static_cast<std::size_t>(n - 1);
    status.Merge(s.GetString(parameterKey, s.sweepParameterNames[row][slot]));
    if (status.hasErrors) return status;
    const std::string valuesKey = group + "(" + std::to_string(n) + ").Values";
    std::vector<double>& values = s.sweepValues[row][slot];
    status.Merge(s.GetVector(valuesKey, values));
    if (status.hasErrors) return status;
    if (n == 1) {
      // The settings language has no empty vector, so a group has at least one point.
      s.sweepValueCount[row] = static_cast<std::int32_t>(values.size());
    } else if (static_cast<std::int32_t>(values.size()) != s.sweepValueCount[row]) {
      status.AddError("number of sweep values within " + group + " are not equal");
      return status;
    }
  }
  if (n == 1) {
    status.AddError("missing settings for " + group + "(...");
    return status;
  }
  s.sweepParameterCount[row] = n - 1;
  return status;
}

ErrorClass ReadParallelType(SettingsClass& s) {
  std::string type;
  ErrorClass status = s.GetStringOptional("Solver.ParallelType", type, "auto");
  if (status.hasErrors) return status;
  if (type == "mesh") {
    s.parallelType = 0;
  } else if (type == "sweep") {
    s.parallelType = 1;
  } else if (type == "auto") {
    s.parallelType = 3;
  } else if (type == "solver") {
    status.AddError("the 'solver' parallel type is not yet supported");
  } else {
    status.AddError("invalid setting '" + type + "' for Solver.ParallelType");
  }
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadSweepSettings() {
  // A run without a sweep has one point.
  sweepValueCount = {1, 1};
  sweepParameterCount = {0, 0};
  ErrorClass status = GetBoolOptional("Solver.Sweep.Enable", sweepEnabled, false);
  if (status.hasErrors) return status;
  if (sweepEnabled) {
    status.Merge(GetBoolOptional("Solver.Sweep.InitPrevious", sweepInitPrevious, false));
    if (status.hasErrors) return status;
    status.Merge(GetIntInRange("Sweep.NGroups", sweepGroupCount, 1, 2));
    if (status.hasErrors) return status;
    status.Merge(ReadSweepGroup(*this, 0));
    if (status.hasErrors) return status;
    if (sweepGroupCount == 2) {
      status.Merge(ReadSweepGroup(*this, 1));
      if (status.hasErrors) return status;
    }
  } else {
    // A sweep switched off keeps its definition for the next run: its keys are not misspelled
    // settings, only unused ones.
    for (const auto& [key, value] : settings) {
      if (key.rfind("Sweep.", 0) == 0 || key.rfind("Solver.Sweep.", 0) == 0) value.asked = true;
    }
  }
  status.Merge(ReadParallelType(*this));
  return status;
}
