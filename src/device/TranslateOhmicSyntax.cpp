#include "settings/SettingsClass.h"

// Builds the ohmic description of a resistance test structure, a pair of rows of contacts on a
// conductive front layer, from its short keys.
ErrorClass SettingsClass::TranslateOhmicTestStructureSyntax() {
  return NotAvailableYet("the ohmic test-structure syntax");
}
