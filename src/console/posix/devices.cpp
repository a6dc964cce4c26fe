// The console's own devices on a POSIX system: the terminal on standard
// input and output (its output through the descriptor of its own), and
// the plain device (standard output that is no terminal, written once as a
// transcript at the end). Both read keys from standard input and wait on the
// signal pipe, so a signal wakes every wait at once.
#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "posixstate.h"

namespace {

// How long the end of a run that a signal ends waits for a terminal that
// takes nothing before it gives the rest of its output up.
constexpr int EndingWaitMs = 250;

enum OutputWait { OutputReady, OutputSignalled, OutputGivenUp };

// True (with errno set) when the armed fault is due at this write.
bool OutputFaultDue() {
  OutputFault& fault = Posix.Fault;
  if (fault.Nth == 0 || ++fault.Count != fault.Nth) return false;
  fault.Nth = 0;
  errno = fault.Error;
  return true;
}

// Waits until the output takes bytes again, beside the signal pipe, so a
// termination signal ends the wait whenever it comes.
OutputWait WaitForOutput(int fd) {
  struct pollfd fds[2] = {{fd, POLLOUT, 0}, {SignalPipe(), POLLIN, 0}};
  const nfds_t count = SignalPipe() >= 0 ? 2 : 1;
  const int timeoutMs = Console.EndingForSignal ? EndingWaitMs : -1;
  for (;;) {
    const int ready = poll(fds, count, timeoutMs);
    if (NotedSignal != 0) return OutputSignalled;
    if (ready == 0 || (ready < 0 && errno != EINTR)) return OutputGivenUp;
    // Other signals (a resize, a continue) keep their notes for the flow.
    if (count == 2 && fds[1].revents != 0) DrainSignalPipe();
    if (fds[0].revents != 0) return OutputReady;
  }
}

// A terminal paused with Ctrl-S, or one whose program has stopped reading,
// takes nothing: the output waits for it, and a termination signal gives up
// the rest of the output and ends the run, even when it came before the write
// (the descriptor does not block, so the wait is always the poll beside the
// signal pipe) or in the middle of a write that had sent part of its bytes.
DeviceWrite WriteDescriptor(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t put = OutputFaultDue() ? -1 : write(fd, data, count);
    if (put > 0) {
      data += put;
      count -= static_cast<size_t>(put);
      continue;
    }
    // A signal that does not end the run (a resize, a continue) only
    // interrupted the write: it goes on.
    if (put < 0 && errno == EINTR) {
      if (NotedSignal == 0) continue;
      return WriteInterrupted;
    }
    if (put < 0 && errno == EAGAIN) {
      if (NotedSignal != 0) return WriteInterrupted;
      const OutputWait wait = WaitForOutput(fd);
      if (wait == OutputReady) continue;
      if (wait == OutputSignalled) return WriteInterrupted;
    }
    // The output is gone (or will not take bytes).
    return WriteGone;
  }
  return WriteDone;
}

DeviceWrite WriteStandardOutput(const char* data, size_t count) { return WriteDescriptor(STDOUT_FILENO, data, count); }

DeviceWrite WriteTerminal(const char* data, size_t count) { return WriteDescriptor(Posix.OutputFd, data, count); }

DeviceRead ReadStandardInput(uint8_t* bytes, size_t capacity, int timeoutMs, size_t& got) {
  got = 0;
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalPipe(), POLLIN, 0}};
  const nfds_t count = SignalPipe() >= 0 ? 2 : 1;
  const int ready = poll(fds, count, timeoutMs);
  if (ready < 0) return ReadWoken;
  if (ready == 0) return ReadTimedOut;
  if (count == 2 && fds[1].revents != 0) DrainSignalPipe();
  if (fds[0].revents == 0) return ReadWoken;
  const ssize_t read_ = read(STDIN_FILENO, bytes, capacity);
  if (read_ > 0) {
    got = static_cast<size_t>(read_);
    return ReadGotBytes;
  }
  if (read_ < 0 && (errno == EINTR || errno == EAGAIN)) return ReadWoken;
  return ReadEnded;
}

bool WaitOnSignals(int milliseconds) {
  struct pollfd wake = {SignalPipe(), POLLIN, 0};
  if (poll(&wake, SignalPipe() >= 0 ? 1 : 0, milliseconds) == 0) return true;
  DrainSignalPipe();
  return false;
}

void StandardOutputSize(int& columns, int& rows) {
  columns = ScreenColumns;
  rows = ScreenRows;
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
}

void DiscardTyped() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

void DiscardNothing() {}

}  // namespace

const ConsoleDevice TerminalDevice = {
    WriteTerminal, ReadStandardInput, WaitOnSignals, StandardOutputSize, DiscardTyped, true, false,
};

const ConsoleDevice PlainDevice = {
    WriteStandardOutput, ReadStandardInput, WaitOnSignals, StandardOutputSize, DiscardNothing, false, false,
};

void InjectOutputFault(int nth, int error) { Posix.Fault = {nth, error, 0}; }

// A terminal's keys are its bytes already.
bool TakeKeyBytes(bool) { return true; }
