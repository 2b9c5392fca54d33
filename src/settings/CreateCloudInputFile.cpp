#include "settings/SettingsClass.h"

// The preparation mode starts its cloud input file empty here; the HDF5 input routines that
// write it arrive with the input data tables.
ErrorClass SettingsClass::CreateCloudInputFile() { return NotAvailableYet("the cloud input file"); }
