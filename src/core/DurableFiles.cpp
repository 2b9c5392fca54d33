/*
 * Flushes a file or its folder to disk by opening the path, calling fsync on the descriptor and
 * returning 0 or the errno of the failure.
 */
#include "core/DurableFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

int SyncPath(const std::string& path, const int flags) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  // Saved before close, which may overwrite errno.
  const int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

}  // namespace

int SyncFile(const std::string& path) { return SyncPath(path, O_RDONLY | O_NOFOLLOW); }

std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // A slash at index 0 is kept, since cutting "/a" there would leave an empty path.
  return slash == std::string::npos ? std::string(".")
         : slash == 0               ? std::string("/")
                                    : path.substr(0, slash);
}

int SyncParentDirectory(const std::string& path) {
  return SyncPath(ParentFolder(path), O_RDONLY | O_DIRECTORY);
}
