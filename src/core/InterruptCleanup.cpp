#include "core/InterruptCleanup.h"

#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr std::size_t kMaxFiles = 4;
constexpr std::size_t kMaxPath = 4096;
constexpr std::size_t kMaxNote = 8192;

// Read by the handler; written only with the signals blocked.
char files[kMaxFiles][kMaxPath];
std::size_t fileCount = 0;
char note[kMaxNote];

sigset_t Handled() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  return set;
}

const char* SignalName(const int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "a signal";
  }
}

void Put(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t put = ::write(STDERR_FILENO, text, left);
    if (put <= 0) return;
    text += put;
    left -= static_cast<std::size_t>(put);
  }
}

void OnSignal(const int signal) {
  for (std::size_t i = 0; i < fileCount; ++i) ::unlink(files[i]);
  // Standard error can be closed as well; nothing more can be said then.
  Put("\nrun ended by ");
  Put(SignalName(signal));
  if (note[0] != '\0') {
    Put(": ");
    Put(note);
  }
  Put("\n");
  // The default action ends the process the way the caller expects of this signal.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void Copy(char* target, const std::string& text, const std::size_t capacity) {
  const std::size_t length = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(target, text.data(), length);
  target[length] = '\0';
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // The other three wait while one is handled.
  action.sa_mask = Handled();
  action.sa_flags = 0;
  for (const int signal : kSignals) sigaction(signal, &action, nullptr);
}

void SetInterruptCleanup(const std::vector<std::string>& paths, const std::string& text) {
  const InterruptHold hold;
  fileCount = 0;
  for (const std::string& path : paths) {
    if (fileCount == kMaxFiles || path.empty() || path.size() >= kMaxPath) continue;
    Copy(files[fileCount++], path, kMaxPath);
  }
  Copy(note, text, kMaxNote);
}

void ClearInterruptCleanup() { SetInterruptCleanup({}, ""); }

InterruptHold::InterruptHold() {
  const sigset_t set = Handled();
  held_ = sigprocmask(SIG_BLOCK, &set, &previous_) == 0;
}

InterruptHold::~InterruptHold() {
  if (held_) sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
