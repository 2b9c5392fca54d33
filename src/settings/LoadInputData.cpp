#include "settings/SettingsClass.h"

// The input data tables (lifetime images, shipped optical tables, feature maps) are loaded as
// the model description asks for them. That description is not built yet, so it asks for
// none, and there is nothing to load.
ErrorClass SettingsClass::LoadInputData() { return ErrorClass(); }
