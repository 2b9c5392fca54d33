#include "settings/H5Routines.h"
#include "settings/SettingsClass.h"

// The preparation mode starts its cloud input file empty, replacing a file left from an earlier
// preparation; the later stages of the reading copy every input they read into it. In the
// HDF5-input mode the same path names the file that every input is read from, which must never
// be emptied.
ErrorClass SettingsClass::CreateCloudInputFile() {
  if (h5InputMode) {
    ErrorClass status;
    status.AddError(
        "the cloud input file can not be prepared in the HDF5-input mode: it would replace the "
        "HDF5 input file '" +
        h5InputFile + "' that the inputs are read from");
    return status;
  }
  return CreateH5File(h5InputFile);
}
