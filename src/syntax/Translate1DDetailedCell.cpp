#include "settings/SettingsClass.h"

// Expands the "1D detailed homojunction cell" syntax into full settings and feature records.
ErrorClass SettingsClass::Translate1DDetailedCell() {
  return NotAvailableYet("the 1D detailed homojunction cell syntax");
}
