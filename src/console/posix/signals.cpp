// Signals. The handlers only note the signal and write a byte to a pipe so a
// waiting poll wakes; the program's flow acts on the note at its next screen
// write or key read. Only a crash is handled in the handler itself, with
// write and tcsetattr alone, from the terminal's undo list.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

#include "crashsignals.h"
#include "posixstate.h"

PosixConsoleState Posix;

namespace {

// Signals a sysop (or the system) sends to end a run: each ends it the same
// clean way. Those a shell or nohup may have set to be ignored stay ignored.
constexpr int EndingSignals[] = {SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr int IgnorableEndingSignals[] = {SIGINT, SIGHUP, SIGQUIT};

void WakeFlow() {
  if (Posix.WakePipe[1] < 0) return;
  const int saved = errno;
  const char byte = 0;
  ssize_t ignored = write(Posix.WakePipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void OnInterrupt(int signal) {
  NotedSignal = signal;
  WakeFlow();
}

void OnStop(int) {
  Console.StopSignal = 1;
  WakeFlow();
}

void OnContinue(int) {
  Console.ContinueSignal = 1;
  WakeFlow();
}

void OnResize(int) {
  Console.ResizeSignal = 1;
  WakeFlow();
}

// The signals a terminal brings: a resize, a continue, and the stop key
// (taken only for raw keys, and left ignored when the caller ignores it).
struct TerminalHandler {
  int Signal;
  void (*Handler)(int);
  bool KeepIgnored;
};
constexpr TerminalHandler TerminalHandlers[] = {
    {SIGWINCH, OnResize, false},
    {SIGCONT, OnContinue, false},
    {SIGTSTP, OnStop, true},
};

constexpr size_t HandledSignalCount =
    std::size(IgnorableEndingSignals) + std::size(EndingSignals) + std::size(TerminalHandlers) + std::size(CrashSignals);
// Room for every signal of every list: none is ever left out for want of room.
static_assert(HandledSignalCount <= SavedActionCapacity, "the console replaces more dispositions than it keeps");

// Each signal is in one list only, so each is installed (and saved) once and
// the room is enough; a closed pipe and the size limit are the host's
// (failed writes for good), never saved and put back here.
constexpr bool EachSignalOnce() {
  int all[HandledSignalCount] = {};
  size_t count = 0;
  for (int signal : IgnorableEndingSignals) all[count++] = signal;
  for (int signal : EndingSignals) all[count++] = signal;
  for (const TerminalHandler& handler : TerminalHandlers) all[count++] = handler.Signal;
  for (int signal : CrashSignals) all[count++] = signal;
  for (size_t i = 0; i < count; ++i) {
    if (all[i] == SIGPIPE || all[i] == SIGXFSZ) return false;
    for (size_t k = i + 1; k < count; ++k) {
      if (all[i] == all[k]) return false;
    }
  }
  return count == HandledSignalCount;
}
static_assert(EachSignalOnce(), "a signal is in two of the console's lists, or is SIGPIPE or SIGXFSZ");

// Puts the terminal back as it was and lets the crash take its course with
// the disposition that was in force before the console (normally the default).
void OnCrash(int signal) {
  UndoTerminalAtCrash();
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  for (int i = 0; i < Posix.SavedCount; ++i) {
    if (Posix.Saved[i].Signal == signal) fallback = Posix.Saved[i].Action;
  }
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

// Installs a handler, keeping the old disposition. With keepIgnored, a
// signal the caller chose to ignore (nohup, a background job) stays ignored.
// No call is restarted after a handler: a blocking call ends with EINTR, so
// a signal acts at once.
void Install(int signal, void (*handler)(int), bool keepIgnored) {
  // Never reached: the room holds every signal of the lists (checked above).
  if (Posix.SavedCount >= SavedActionCapacity) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  SavedAction& saved = Posix.Saved[Posix.SavedCount];
  if (sigaction(signal, nullptr, &saved.Action) != 0) return;
  if (keepIgnored && saved.Action.sa_handler == SIG_IGN) return;
  saved.Signal = signal;
  if (sigaction(signal, &action, nullptr) == 0) ++Posix.SavedCount;
}

}  // namespace

void InstallSignalHandlers(bool terminal, bool stopHandling) {
  RemoveSignalHandlers();
  OpenWakePipe(Posix.WakePipe);
  for (int signal : IgnorableEndingSignals) Install(signal, OnInterrupt, true);
  for (int signal : EndingSignals) Install(signal, OnInterrupt, false);
  // A closed pipe and a file size limit show as failed writes (the size limit
  // as the write fault, 101) instead of ending the process unclean; they stay
  // so after the console closes, for whatever the run still writes then.
  TakeWriteSignalsAsFailures();
  if (!terminal) return;
  for (const TerminalHandler& handler : TerminalHandlers) {
    if (handler.Signal != SIGTSTP || stopHandling) Install(handler.Signal, handler.Handler, handler.KeepIgnored);
  }
  for (int signal : CrashSignals) Install(signal, OnCrash, false);
}

bool OpenPipeInSteps(int (&fds)[2]) {
  if (pipe(fds) != 0) {
    fds[0] = fds[1] = -1;
    return false;
  }
  bool set = true;
  for (int fd : fds) {
    const int flags = fcntl(fd, F_GETFL);
    set = set && flags != -1 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
  }
  if (set) return true;
  close(fds[0]);
  close(fds[1]);
  fds[0] = fds[1] = -1;
  return false;
}

bool OpenWakePipe(int (&fds)[2]) {
#if MUSTERLY_HAVE_PIPE2
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) return true;
  fds[0] = fds[1] = -1;
  return false;
#else
  return OpenPipeInSteps(fds);
#endif
}

void RemoveSignalHandlers() {
  while (Posix.SavedCount > 0) {
    --Posix.SavedCount;
    sigaction(Posix.Saved[Posix.SavedCount].Signal, &Posix.Saved[Posix.SavedCount].Action, nullptr);
  }
  for (int& fd : Posix.WakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void DrainSignalPipe() {
  if (Posix.WakePipe[0] < 0) return;
  char bytes[64];
  while (read(Posix.WakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

void StopProgram() {
  struct sigaction fallback;
  struct sigaction ours;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &fallback, &ours);
  raise(SIGTSTP);
  // Running again (SIGCONT).
  sigaction(SIGTSTP, &ours, nullptr);
}

void EndForHangUp() {
  NotedSignal = SIGHUP;
  EndForSignal();
}
