#pragma once

#include <string>

#include "core/ErrorClass.h"

// A lock file held by one run of the program for the files it writes: a second run that would
// write the same files at the same time is refused. The lock is an exclusive flock of the lock
// file, which is removed when the run lets it go (while still holding it), so that no lock file
// is left behind; a run that took a lock file that another run removed meanwhile takes the new
// one. The process ending releases the lock whatever way it ends.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock file `lockName` for `what` ("results file run_results.h5"); held by another
  // run, it is the error "<what> is in use by another run (its lock file ... is held); wait until
  // that run has ended, or <advice>". Releases a lock held before.
  ErrorClass Acquire(const std::string& lockName, const std::string& what, const std::string& advice);
  // Removes the lock file and lets the lock go; nothing when none is held.
  void Release();
  bool Held() const { return fd_ >= 0; }
  // The lock file's path while it is held, empty otherwise.
  const std::string& Name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};
