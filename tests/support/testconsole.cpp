// The memory and capture devices, with their buffers.
#include "testconsole.h"

#include <signal.h>

#include <cstdint>
#include <cstring>

#include "consoledevice.h"
#include "host.h"

namespace {

// Both devices share one static state: they take keys from the same script and add up pauses
// instead of sleeping, but only the capture device keeps what the console sends. Opening either
// one resets that state before the device is attached. Tests then append keys, run code that reads
// them through ReadScript, and look at the captured bytes, which are flushed out of the console
// first.
constexpr size_t CaptureCapacity = 1 << 18;
constexpr size_t ScriptCapacity = 1 << 12;

struct TestDeviceState {
  char Captured[CaptureCapacity];
  size_t CapturedCount;
  uint8_t Script[ScriptCapacity];
  size_t ScriptCount;
  size_t ScriptNext;
  bool HasGap;   // a read that waits with a time-out times out once at GapAt
  size_t GapAt;
  int Columns;
  int Rows;
  long PausedMs;
};

TestDeviceState Test;

// Zero counts are enough to empty both buffers; the old bytes stay in them but are no longer
// counted.
void ResetTestDevice(int columns, int rows) {
  Test.CapturedCount = 0;
  Test.ScriptCount = 0;
  Test.ScriptNext = 0;
  Test.HasGap = false;
  Test.Columns = columns;
  Test.Rows = rows;
  Test.PausedMs = 0;
}

DeviceWrite Discard(const char*, size_t) { return WriteDone; }

// Bytes beyond the capacity are dropped yet still reported as written.
DeviceWrite Capture(const char* bytes, size_t count) {
  const size_t room = CaptureCapacity - Test.CapturedCount;
  if (count > room) count = room;
  std::memcpy(Test.Captured + Test.CapturedCount, bytes, count);
  Test.CapturedCount += count;
  return WriteDone;
}

// A script that has run out ends the program as the interrupt key would.
DeviceRead ReadScript(uint8_t* bytes, size_t capacity, int timeoutMs, size_t& got) {
  if (Test.HasGap && Test.GapAt == Test.ScriptNext) {
    // A wait for ever goes on past the gap.
    Test.HasGap = false;
    if (timeoutMs >= 0) {
      got = 0;
      return ReadTimedOut;
    }
  }
  // A read stops short of a gap, so the next one starts exactly on it: with 5 bytes and a gap at
  // 3, timed reads get 3 bytes, a time-out, then 2 bytes.
  got = (Test.HasGap ? Test.GapAt : Test.ScriptCount) - Test.ScriptNext;
  if (got > capacity) got = capacity;
  if (got > 0) {
    std::memcpy(bytes, Test.Script + Test.ScriptNext, got);
    Test.ScriptNext += got;
    return ReadGotBytes;
  }
  // Only a wait without a time-out goes on to the interrupt below.
  if (timeoutMs >= 0) return ReadTimedOut;
  NotedSignal = SIGINT;
  // Once the outcome is settled the note would change nothing: end anyway.
  if (OutcomeSettled()) EndProgram(InterruptExitCode);
  return ReadWoken;
}

bool CountPause(int milliseconds) {
  Test.PausedMs += milliseconds;
  return true;
}

void Size(int& columns, int& rows) {
  columns = Test.Columns;
  rows = Test.Rows;
}

void DropScript() {
  Test.ScriptCount = 0;
  Test.ScriptNext = 0;
}

const ConsoleDevice MemoryDevice = {Discard, ReadScript, CountPause, Size, DropScript, false, true};
const ConsoleDevice CaptureDevice = {Capture, ReadScript, CountPause, Size, DropScript, true, false};

// Plain options: no terminal needs, the console's own exit codes.
const ConsoleOptions MemoryOptions = {false, false, 0, 0, nullptr};

}  // namespace

void OpenMemoryConsole() {
  ResetTestDevice(ScreenColumns, ScreenRows);
  AttachConsole(MemoryDevice, MemoryOptions);
}

void OpenCaptureConsole(const ConsoleOptions& options, int columns, int rows) {
  ResetTestDevice(columns, rows);
  AttachConsole(CaptureDevice, options);
}

// Copies without consuming, so a second call starts again from the first byte; no terminating zero
// is added.
size_t CapturedOutput(char* out, size_t cap) {
  SendPendingOutput();
  const size_t count = Test.CapturedCount < cap ? Test.CapturedCount : cap;
  std::memcpy(out, Test.Captured, count);
  return count;
}

// Flushing first keeps output written before this call from turning up in the next capture.
void ClearCapturedOutput() {
  SendPendingOutput();
  Test.CapturedCount = 0;
}

void ResizeCaptureConsole(int columns, int rows) {
  Test.Columns = columns;
  Test.Rows = rows;
  NoteConsoleResized();
}

// Keys already read are moved out to make room, and a gap moves with them: after 4 of 10 bytes, a
// gap at 7 becomes 3.
void ScriptKeys(const void* keys, size_t count) {
  if (Test.ScriptNext > 0) {
    Test.ScriptCount -= Test.ScriptNext;
    if (Test.HasGap) Test.GapAt -= Test.ScriptNext;
    std::memmove(Test.Script, Test.Script + Test.ScriptNext, Test.ScriptCount);
    Test.ScriptNext = 0;
  }
  const size_t room = ScriptCapacity - Test.ScriptCount;
  if (count > room) count = room;
  std::memcpy(Test.Script + Test.ScriptCount, keys, count);
  Test.ScriptCount += count;
}

// One gap is held at a time; a second call replaces one not yet reached.
void ScriptGap() {
  Test.HasGap = true;
  Test.GapAt = Test.ScriptCount;
}

long PausedMilliseconds() { return Test.PausedMs; }

void RaiseInterrupt() { NotedSignal = SIGINT; }
