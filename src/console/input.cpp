// Key input and waiting: raw mode on the terminal, GetKey over poll with the
// signal pipe, the Escape timeout, and Pause. A memory console takes DOS key
// bytes from its script; a capture console takes terminal bytes from it.
#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "consolestate.h"
#include "keydecode.h"

namespace {

enum WaitResult { WaitGotBytes, WaitTimedOut, WaitWoken };

int64_t NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Standard input has ended or failed: the terminal is gone.
[[noreturn]] void EndForHangUp() {
  NotedSignal = SIGHUP;
  EndForSignal();
}

// Waits for terminal bytes (timeoutMs -1: for ever) and appends them to Pending.
WaitResult WaitForBytes(int timeoutMs) {
  if (Console.BackEnd == BackEndCapture) {
    size_t count = Console.ScriptCount - Console.ScriptNext;
    const size_t room = PendingCapacity - Console.PendingCount;
    if (count > room) count = room;
    if (count == 0) {
      if (Console.PendingCount == 0) EndForExhaustedScript();
      return WaitTimedOut;
    }
    std::memcpy(Console.Pending + Console.PendingCount, Console.Script + Console.ScriptNext, count);
    Console.ScriptNext += count;
    Console.PendingCount += count;
    return WaitGotBytes;
  }
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalPipe(), POLLIN, 0}};
  const nfds_t count = SignalPipe() >= 0 ? 2 : 1;
  const int ready = poll(fds, count, timeoutMs);
  if (ready < 0) return WaitWoken;
  if (ready == 0) return WaitTimedOut;
  if (count == 2 && fds[1].revents != 0) DrainSignalPipe();
  if (fds[0].revents == 0) return WaitWoken;
  const ssize_t got = read(STDIN_FILENO, Console.Pending + Console.PendingCount, PendingCapacity - Console.PendingCount);
  if (got > 0) {
    Console.PendingCount += static_cast<size_t>(got);
    return WaitGotBytes;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return WaitWoken;
  EndForHangUp();
}

// Takes a stop request noted by the handler.
void ServiceStop() {
  if (StopSignal == 0) return;
  StopSignal = 0;
  SuspendConsole();
}

}  // namespace

void EnterRawMode() {
  if (Console.BackEnd != BackEndTerminal) return;
  // Like cfmakeraw, but ISIG stays so Ctrl-C, Ctrl-Z and Ctrl-\ still send
  // their signals, and output processing stays as it was.
  struct termios raw = Console.SavedTermios;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  Console.RawMode = true;
  UpdateEmergencyRestore();
}

void LeaveRawMode() {
  if (!Console.RawMode) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &Console.SavedTermios);
  Console.RawMode = false;
  UpdateEmergencyRestore();
}

void DiscardKeys() {
  Console.ScriptCount = 0;
  Console.ScriptNext = 0;
  Console.PendingCount = 0;
  Console.HeldKey = false;
  if (Console.BackEnd == BackEndTerminal && isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

void ScriptKeys(const void* keys, size_t count) {
  if (Console.ScriptNext > 0) {
    Console.ScriptCount -= Console.ScriptNext;
    std::memmove(Console.Script, Console.Script + Console.ScriptNext, Console.ScriptCount);
    Console.ScriptNext = 0;
  }
  const size_t room = ScriptCapacity - Console.ScriptCount;
  if (count > room) count = room;
  std::memcpy(Console.Script + Console.ScriptCount, keys, count);
  Console.ScriptCount += count;
}

uint8_t GetKey() {
  CheckInterrupt();
  if (Console.HeldKey) {
    Console.HeldKey = false;
    return Console.HeldScan;
  }
  if (Console.BackEnd == BackEndMemory) {
    if (Console.ScriptNext >= Console.ScriptCount) EndForExhaustedScript();
    return Console.Script[Console.ScriptNext++];
  }
  bool timedOut = false;
  for (;;) {
    CheckInterrupt();
    ServiceStop();
    if (Console.PendingCount > 0) {
      // A full buffer that still waits for more is garbage: decode it as it stands.
      const bool force = timedOut || Console.PendingCount == PendingCapacity;
      KeyDecode key = DecodeKey(Console.Pending, Console.PendingCount, force);
      timedOut = false;
      if (key.Consumed == 0 && force) key.Consumed = Console.PendingCount;
      if (key.Consumed > 0) {
        if (key.Consumed > Console.PendingCount) key.Consumed = Console.PendingCount;
        Console.PendingCount -= key.Consumed;
        std::memmove(Console.Pending, Console.Pending + key.Consumed, Console.PendingCount);
        if (key.KeyCount == 2) {
          Console.HeldKey = true;
          Console.HeldScan = key.Keys[1];
        }
        if (key.KeyCount > 0) return key.Keys[0];
        continue;
      }
    }
    PresentConsole();
    const WaitResult result = WaitForBytes(Console.PendingCount > 0 ? KeyTimeoutMs : -1);
    if (result == WaitTimedOut && Console.PendingCount > 0) timedOut = true;
  }
}

void Pause(int milliseconds) {
  CheckInterrupt();
  PresentConsole();
  if (Console.BackEnd == BackEndMemory || Console.BackEnd == BackEndCapture) {
    Console.PausedMs += milliseconds;
    return;
  }
  const int64_t deadline = NowMs() + milliseconds;
  for (;;) {
    CheckInterrupt();
    ServiceStop();
    if (ResizeSignal != 0 || ContinueSignal != 0) PresentConsole();
    const int64_t remaining = deadline - NowMs();
    if (remaining <= 0) return;
    struct pollfd wake = {SignalPipe(), POLLIN, 0};
    if (poll(&wake, SignalPipe() >= 0 ? 1 : 0, static_cast<int>(remaining)) > 0) DrainSignalPipe();
  }
}

long PausedMilliseconds() { return Console.PausedMs; }
