#include "settings/SettingsClass.h"

// The optics taken from the outside ray tracer's export file. The import itself comes later;
// until then a settings file that asks for it is refused rather than run with other optics.
ErrorClass SettingsClass::ImportRaylumeOptics() { return NotAvailableYet("ray-tracer import"); }
