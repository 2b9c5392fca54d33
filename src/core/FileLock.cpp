#include "core/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Whether the open file `fd` is still the one at `path`: a run that ends removes its lock file
// while it holds the lock, so a lock taken on a file that is gone from its path locks nothing.
bool StillAtPath(const int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
         held.st_dev == named.st_dev;
}

// Attempts at taking the lock while other runs remove the lock files they held.
constexpr int kLockAttempts = 100;

}  // namespace

ErrorClass FileLock::Acquire(const std::string& lockName, const std::string& what,
                             const std::string& advice) {
  ErrorClass status;
  Release();
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int fd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      status.AddError("error creating lock file " + lockName + " of " + what + ": " + std::strerror(errno));
      return status;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) < 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) {
        status.AddError(what + " is in use by another run (its lock file " + lockName +
                        " is held); wait until that run has ended, or " + advice);
      } else {
        status.AddError("error locking " + what + " through " + lockName + ": " + std::strerror(error));
      }
      return status;
    }
    if (StillAtPath(fd, lockName)) {
      fd_ = fd;
      name_ = lockName;
      return status;
    }
    // The run that held it has ended and removed it meanwhile: lock the file at the path now.
    ::close(fd);
  }
  status.AddError("error locking " + what + " through " + lockName +
                  ": the lock file was replaced at every attempt");
  return status;
}

void FileLock::Release() {
  if (fd_ < 0) return;
  // Removed while it is held, and only when it is still ours: a run that opened it meanwhile
  // finds, once it holds the lock, that the file is no longer at its path and takes a new one.
  if (StillAtPath(fd_, name_)) ::unlink(name_.c_str());
  ::close(fd_);
  fd_ = -1;
  name_.clear();
}
