#pragma once

#include <string>

// A file renamed into place must reach the disk before its new name does: otherwise a power
// loss right after the rename can leave an empty file under the final name. Each returns 0, or
// the errno of the failed call.

// Flushes the file's data and size to the disk.
int SyncFile(const std::string& path);
// Flushes the directory that holds `path` (its entries: a rename, a removal).
int SyncParentDirectory(const std::string& path);
// The folder that holds `path`: "." for a bare name, "/" for a name in the root.
std::string ParentFolder(const std::string& path);
