#include "settings/SettingsClass.h"

// The sweep definition. A run without a sweep has one point; the reading of the sweep groups
// arrives with the sweep points, so an enabled sweep is refused until then.
ErrorClass SettingsClass::ReadSweepSettings() {
  sweepValueCount = {1, 1};
  ErrorClass status = GetBoolOptional("Solver.Sweep.Enable", sweepEnabled, false);
  if (!status.hasErrors && sweepEnabled) status.Merge(NotAvailableYet("the sweep definition"));
  return status;
}
