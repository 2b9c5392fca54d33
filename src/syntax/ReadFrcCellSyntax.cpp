#include "settings/SettingsClass.h"

// Expands the "front and rear contact unit cell" and "front and rear contact full cell"
// syntaxes into full settings, feature records and sub-domains.
ErrorClass SettingsClass::ReadFrcCellSyntax() {
  return NotAvailableYet("the front and rear contact cell syntax");
}
