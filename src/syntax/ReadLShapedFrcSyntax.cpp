#include "settings/SettingsClass.h"

// Expands the "L-shaped FRC" syntax into full settings and feature records.
ErrorClass SettingsClass::ReadLShapedFrcSyntax() { return NotAvailableYet("the L-shaped FRC syntax"); }
