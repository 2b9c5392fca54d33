#include "settings/SettingsClass.h"

// Translates a settings file of the older device description ("Kelvor 2.2.5 FRC") into the
// members the generic syntax fills.
ErrorClass SettingsClass::TranslateLegacySyntax() { return NotAvailableYet("the legacy syntax"); }
