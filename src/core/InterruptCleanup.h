#pragma once

#include <signal.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the program does when it is told to stop (SIGINT, SIGTERM, SIGHUP, and SIGXCPU, which
// ends it as SIGTERM does): the files of the run that are still being written are removed, one line on
// standard error says which signal ended the run and what it leaves behind, and the process ends
// by the signal's own default action, so that the caller sees a run killed by that signal (a
// shell reports 128 plus the signal number). Nothing half-written is left under a final name,
// and no library's crash report is printed.
//
// The handler only uses async-signal-safe calls; the list it reads is kept in fixed buffers and
// replaced with the four signals blocked.
//
// A run that has something worth keeping when it is stopped (the saved points of a sweep)
// registers a finisher. The handler then only hands the signal to a thread of its own, which
// calls the finisher in an ordinary context (it may write files and allocate), prints the line
// with the finisher's text, removes what is still listed and ends the process by the signal.
// A second signal while the finisher works takes the plain path above at once, after the
// operation on the files under way (see InterruptDeferral); a working file registered to be kept
// is then put in place instead of being removed.
//
// SIGXFSZ and SIGPIPE are ignored: the write that meets a file size limit or a closed output
// fails with its error, and the run ends by that error's way.

// Installs the handler for the four signals and ignores the two others, replacing any earlier one (PETSc
// installs its own during its initialisation, which would print a crash report): call it after
// PetscInitialize.
void InstallInterruptHandlers();

// The finisher: called with the signal's name ("SIGTERM"), returns the text that the line on
// standard error ends with, or nothing when it could not do its work (the listed files are then
// removed with the listed note). It must bound its own wait for work that the program is doing
// on the same files meanwhile. An empty function removes the finisher.
using InterruptFinisher = std::function<std::optional<std::string>(const std::string& signalName)>;
void SetInterruptFinisher(InterruptFinisher finisher);

// The files to remove (at most six, each below 4096 bytes of path) and the text that the line on
// standard error ends with. Replaces the earlier list.
void SetInterruptCleanup(const std::vector<std::string>& files, const std::string& note);
// Nothing left to remove: the files are complete under their final names, or gone.
// Both also drop the kept file below.
void ClearInterruptCleanup();

// A sound working file that the plain path renames to `final` (after removing `replaced`, the
// earlier file that would not agree with it), ending its line with `note`.
void SetInterruptKeep(const std::string& working, const std::string& final, const std::string& replaced,
                      const std::string& note);
void ClearInterruptKeep();

// Held around an operation on the files (open, write, close, renaming into place): a signal that
// takes the plain path meanwhile waits until the last holder is destroyed, so that no file is
// left cut apart. It then ends the run when a file is registered to be kept; otherwise the
// finisher that the first signal started ends it.
class InterruptDeferral {
 public:
  InterruptDeferral();
  ~InterruptDeferral();
  InterruptDeferral(const InterruptDeferral&) = delete;
  InterruptDeferral& operator=(const InterruptDeferral&) = delete;
};

// Holds the four signals back for a few steps that must not be cut apart (renaming a pair of
// files into place); a signal that arrives meanwhile takes effect when the holder is destroyed.
class InterruptHold {
 public:
  InterruptHold();
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;

 private:
  bool held_ = false;
  sigset_t previous_{};
};
