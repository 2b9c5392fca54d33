#include "settings/SettingsClass.h"

// Expands the "near-surface skin" syntax into full settings and feature records.
ErrorClass SettingsClass::ReadNearSurfaceSkinSyntax() {
  return NotAvailableYet("the near-surface skin syntax");
}
