#pragma once

#include <hdf5.h>

// A file driver for HDF5 files that the program writes, which keeps the library's state sound
// when the disk fills up.
//
// With the library's own POSIX driver a write that fails (no space left, file size limit,
// quota) makes the closing of the file fail, and a file whose close failed is left half torn
// down inside the library: any later close of it, the library's own at program exit included,
// crashes. This driver never reports a failed write to the library. It records the first
// failure instead, drops every later write to that file, and lets the close succeed, so that no
// HDF5 object stays open; the writer asks for the recorded failure after the close.
//
// Each opening of a file is one operation that lands whole or not at all: the driver keeps the
// bytes that the writes replace, and when a write failed (or the writer abandoned the operation)
// the close puts them back and cuts the file to its size at the opening, so that the file is the
// sound file it was before. The files it writes are ordinary HDF5 files that every reader opens
// with the default driver.
//
// One thread: the recorded failure is process-wide.

// A new file-access property list that selects the driver; the caller owns it (H5Pclose).
// Negative when the driver can not be registered.
hid_t CreateCheckedFileAccess();

// The errno of the first write, truncation or close of a checked file that failed since the last
// call of ClearCheckedWriteError, 0 when none did.
int CheckedWriteError();
void ClearCheckedWriteError();
// Whether the last checked file closed after a failure (or abandoned) is back as it was opened;
// false when the putting back failed too, or no file was closed so since the last clear.
bool CheckedFileRestored();
// Drops every later write to the open checked files, whose close then puts them back as they
// were opened; until the next ClearCheckedWriteError.
void AbandonCheckedWrites();
