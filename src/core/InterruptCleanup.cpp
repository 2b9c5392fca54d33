#include "core/InterruptCleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

// SIGXCPU is the warning of a CPU time limit, which a batch system gives before it kills: the
// run ends as by SIGTERM.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXCPU};
// Ignored, so that the write that meets the limit (a file size limit, an output closed by its
// reader) fails with its error (EFBIG, EPIPE) and the run ends by the error's way.
constexpr int kIgnored[] = {SIGXFSZ, SIGPIPE};
constexpr std::size_t kMaxFiles = 6;
constexpr std::size_t kMaxPath = 4096;
constexpr std::size_t kMaxNote = 8192;

// Read by the handler; written only with the signals blocked.
char files[kMaxFiles][kMaxPath];
std::size_t fileCount = 0;
char note[kMaxNote];
// The working file that the plain path puts in place instead of removing it (it is sound and
// marked as incomplete): renamed to keepFinal after keepReplaced is removed.
bool keepSet = false;
char keepWorking[kMaxPath];
char keepFinal[kMaxPath];
char keepReplaced[kMaxPath];
char keepNote[kMaxNote];
// Operations on the files that a signal must not cut apart, and the signal that waits for them.
std::atomic<int> deferDepth{0};
std::atomic<int> pendingSignal{0};

// The finisher's thread waits on this pipe for the number of the signal; -1 before it runs.
int finisherPipe[2] = {-1, -1};
std::atomic<bool> finisherSet{false};
// Set by the first signal that goes to the finisher; a later one takes the plain path.
std::atomic<bool> finishing{false};

// Never destroyed: the finisher's thread may still read them while the process exits.
struct FinisherSlot {
  std::mutex mutex;
  InterruptFinisher call;
};
FinisherSlot& Slot() {
  static FinisherSlot* slot = new FinisherSlot;
  return *slot;
}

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
    case SIGXCPU:
      return "SIGXCPU";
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

// Ends the process by the signal's default action, the way the caller expects of this signal.
[[noreturn]] void EndBySignal(const int caught) {
  const int signal = caught == SIGXCPU ? SIGTERM : caught;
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

[[noreturn]] void RemoveListedAndEnd(const int signal, const char* text) {
  // A file that is kept is sound only between the operations on it.
  bool kept = false;
  if (keepSet && deferDepth.load() == 0) {
    ::unlink(keepReplaced);
    kept = ::rename(keepWorking, keepFinal) == 0;
    if (kept) text = keepNote;
  }
  for (std::size_t i = 0; i < fileCount; ++i) {
    if (!kept || std::strcmp(files[i], keepFinal) != 0) ::unlink(files[i]);
  }
  // Standard error can be closed as well; nothing more can be said then.
  Put("\nrun ended by ");
  Put(SignalName(signal));
  if (text[0] != '\0') {
    Put(": ");
    Put(text);
  }
  Put("\n");
  EndBySignal(signal);
}

void OnSignal(const int signal) {
  if (finisherSet.load() && finisherPipe[1] >= 0 && !finishing.exchange(true)) {
    const unsigned char number = static_cast<unsigned char>(signal);
    ssize_t put = -1;
    do {
      put = ::write(finisherPipe[1], &number, 1);
    } while (put < 0 && errno == EINTR);
    if (put == 1) return;
  }
  // A later signal (a second Ctrl-C) ends the run at once, after the operation under way.
  if (deferDepth.load() > 0) {
    pendingSignal.store(signal);
    return;
  }
  RemoveListedAndEnd(signal, note);
}

// The finisher's thread: its signals are blocked, so that it is never cut short by the
// handler; what it is handed it finishes, then the process ends.
void FinisherThread() {
  unsigned char number = 0;
  for (;;) {
    const ssize_t got = ::read(finisherPipe[0], &number, 1);
    if (got == 1) break;
    if (got < 0 && errno == EINTR) continue;
    return;
  }
  const int signal = number;
  std::optional<std::string> text;
  try {
    InterruptFinisher call;
    {
      const std::lock_guard<std::mutex> guard(Slot().mutex);
      call = Slot().call;
    }
    if (call) text = call(SignalName(signal));
  } catch (...) {
    text.reset();
  }
  if (text) {
    RemoveListedAndEnd(signal, text->c_str());
  } else {
    // The finisher could not do its work: what is listed goes, as without a finisher.
    RemoveListedAndEnd(signal, note);
  }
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
  // A computation that the handler returns to goes on where it was.
  action.sa_flags = SA_RESTART;
  for (const int signal : kSignals) sigaction(signal, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int signal : kIgnored) sigaction(signal, &ignore, nullptr);
  if (finisherPipe[0] >= 0) return;
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  try {
    // The thread starts with the four signals blocked: they reach it only through the pipe.
    const InterruptHold hold;
    finisherPipe[0] = ends[0];
    finisherPipe[1] = ends[1];
    std::thread(FinisherThread).detach();
  } catch (const std::exception&) {
    ::close(ends[0]);
    ::close(ends[1]);
    finisherPipe[0] = -1;
    finisherPipe[1] = -1;
  }
}

void SetInterruptFinisher(InterruptFinisher call) {
  const std::lock_guard<std::mutex> guard(Slot().mutex);
  Slot().call = std::move(call);
  finisherSet.store(static_cast<bool>(Slot().call) && finisherPipe[1] >= 0);
}

void SetInterruptCleanup(const std::vector<std::string>& paths, const std::string& text) {
  const InterruptHold hold;
  fileCount = 0;
  for (const std::string& path : paths) {
    if (fileCount == kMaxFiles || path.empty() || path.size() >= kMaxPath) continue;
    Copy(files[fileCount++], path, kMaxPath);
  }
  Copy(note, text, kMaxNote);
  keepSet = false;
}

void SetInterruptKeep(const std::string& working, const std::string& final, const std::string& replaced,
                      const std::string& text) {
  const InterruptHold hold;
  keepSet =
      !working.empty() && working.size() < kMaxPath && final.size() < kMaxPath && replaced.size() < kMaxPath;
  if (!keepSet) return;
  Copy(keepWorking, working, kMaxPath);
  Copy(keepFinal, final, kMaxPath);
  Copy(keepReplaced, replaced, kMaxPath);
  Copy(keepNote, text, kMaxNote);
}

void ClearInterruptKeep() {
  const InterruptHold hold;
  keepSet = false;
}

InterruptDeferral::InterruptDeferral() { deferDepth.fetch_add(1); }

InterruptDeferral::~InterruptDeferral() {
  if (deferDepth.fetch_sub(1) != 1) return;
  // With no file to keep (the files are being put in place), the finisher that the first signal
  // started ends the run itself, with its own line.
  if (!keepSet) return;
  const int signal = pendingSignal.exchange(0);
  if (signal == 0) return;
  const InterruptHold hold;
  RemoveListedAndEnd(signal, note);
}

void ClearInterruptCleanup() { SetInterruptCleanup({}, ""); }

InterruptHold::InterruptHold() {
  const sigset_t set = Handled();
  held_ = sigprocmask(SIG_BLOCK, &set, &previous_) == 0;
}

InterruptHold::~InterruptHold() {
  if (held_) sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
