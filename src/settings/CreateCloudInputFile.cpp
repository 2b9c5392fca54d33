#include "settings/H5Routines.h"
#include "settings/SettingsClass.h"

// The preparation mode starts its cloud input file empty, replacing a file left from an earlier
// preparation; the later stages of the reading copy every input they read into it.
ErrorClass SettingsClass::CreateCloudInputFile() { return CreateH5File(h5InputFile); }
