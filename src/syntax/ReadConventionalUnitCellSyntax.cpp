#include "settings/SettingsClass.h"

// Expands the "conventional / PERC unit cell" syntax into full settings and feature records.
ErrorClass SettingsClass::ReadConventionalUnitCellSyntax() {
  return NotAvailableYet("the conventional / PERC unit cell syntax");
}
