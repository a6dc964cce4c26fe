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

// The numbers console.h gives the signals behind the exit codes are this system's.
static_assert(HangUpSignal == SIGHUP && InterruptSignal == SIGINT && BrokenPipeSignal == SIGPIPE &&
              TerminationSignal == SIGTERM);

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
// signal the caller chose to ignore (nohup, a background job) stays ignored:
// its disposition is looked at before anything is set, so not even for a
// moment does such a signal reach the handler. Any other signal is set and
// its old disposition kept in the one call. No call is restarted after a
// handler: a blocking call ends with EINTR, so a signal acts at once.
void Install(int signal, void (*handler)(int), bool keepIgnored) {
  // Never reached: the room holds every signal of the lists (checked above).
  if (Posix.SavedCount >= SavedActionCapacity) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  SavedAction& saved = Posix.Saved[Posix.SavedCount];
  if (keepIgnored) {
    if (sigaction(signal, nullptr, &saved.Action) != 0) return;
    if (saved.Action.sa_handler == SIG_IGN) return;
  }
  saved.Signal = signal;
  if (sigaction(signal, &action, keepIgnored ? nullptr : &saved.Action) == 0) ++Posix.SavedCount;
}

}  // namespace

void InstallSignalHandlers(bool terminal, bool stopHandling) {
  RemoveSignalHandlers();
  // The pipe waits for its first wait: a run that never waits never opens it.
  Posix.WakePipeWanted = true;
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

int SignalPipe() {
  if (Posix.WakePipe[0] < 0 && Posix.WakePipeWanted) {
    Posix.WakePipeWanted = false;
    int fds[2];
    if (OpenWakePipe(fds)) {
      // The write end last: a handler writes only to a pipe whole.
      Posix.WakePipe[0] = fds[0];
      Posix.WakePipe[1] = fds[1];
      // A signal noted before the pipe was there wrote no byte: one for it
      // now, so the wait ahead ends at once as it would have.
      if (NotedSignal != 0 || Console.StopSignal != 0 || Console.ContinueSignal != 0 || Console.ResizeSignal != 0) {
        WakeFlow();
      }
    }
  }
  return Posix.WakePipe[0];
}

void RemoveSignalHandlers() {
  Posix.WakePipeWanted = false;
  while (Posix.SavedCount > 0) {
    --Posix.SavedCount;
    sigaction(Posix.Saved[Posix.SavedCount].Signal, &Posix.Saved[Posix.SavedCount].Action, nullptr);
  }
  for (volatile sig_atomic_t& end : Posix.WakePipe) {
    const int fd = end;
    end = -1;
    if (fd >= 0) close(fd);
  }
}

// The handlers only note a signal and wake the flow; the process takes its
// dispositions and the pipe with it. Left as they are, a signal in the
// program's last steps is noted, never the end of them.
void RemoveSignalHandlersAtExit() {}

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
