// Key input and waiting: GetKey over the device's reads with the Escape
// timeout and the key decoder, and Pause over the device's waits. Between
// reads the program's flow takes the notes of the signal handlers.
#include <cstring>

#include "consolestate.h"
#include "keydecode.h"

namespace {

int64_t NowMs() { return MonotonicNanoseconds() / 1000000; }

// Waits for bytes (timeoutMs -1: for ever) and appends them to Pending.
DeviceRead WaitForBytes(int timeoutMs) {
  size_t got = 0;
  const DeviceRead result = Console.Device.Read(Console.Pending + Console.PendingCount,
                                                PendingCapacity - Console.PendingCount, timeoutMs, got);
  if (result == ReadEnded) EndForHangUp();
  Console.PendingCount += got;
  return result;
}

// Takes a stop request noted by the handler.
void ServiceStop() {
  if (Console.StopSignal == 0) return;
  Console.StopSignal = 0;
  SuspendConsole();
}

// Takes count bytes off the front of Pending.
void ConsumePending(size_t count) {
  if (count > Console.PendingCount) count = Console.PendingCount;
  Console.PendingCount -= count;
  std::memmove(Console.Pending, Console.Pending + count, Console.PendingCount);
}

}  // namespace

void DiscardKeys() {
  Console.PendingCount = 0;
  Console.HeldKey = false;
  Console.Device.Discard();
}

bool KeyWaiting() {
  CheckInterrupt();
  if (Console.HeldKey || Console.PendingCount > 0) return true;
  WaitForBytes(0);
  return Console.PendingCount > 0;
}

uint8_t GetKey() {
  CheckInterrupt();
  if (Console.HeldKey) {
    Console.HeldKey = false;
    return Console.HeldScan;
  }
  bool timedOut = false;
  for (;;) {
    CheckInterrupt();
    ServiceStop();
    if (Console.PendingCount > 0 && Console.Device.DosKeys) {
      const uint8_t key = Console.Pending[0];
      ConsumePending(1);
      return key;
    }
    if (Console.PendingCount > 0) {
      // A full buffer that still waits for more is garbage: decode it as it stands.
      const bool force = timedOut || Console.PendingCount == PendingCapacity;
      KeyDecode key = DecodeKey(Console.Pending, Console.PendingCount, force);
      timedOut = false;
      if (key.Consumed == 0 && force) key.Consumed = Console.PendingCount;
      if (key.Consumed > 0) {
        ConsumePending(key.Consumed);
        if (key.KeyCount == 2) {
          Console.HeldKey = true;
          Console.HeldScan = key.Keys[1];
        }
        if (key.KeyCount > 0) return key.Keys[0];
        continue;
      }
    }
    PresentConsole();
    const DeviceRead result = WaitForBytes(Console.PendingCount > 0 ? KeyTimeoutMs : -1);
    if (result == ReadTimedOut && Console.PendingCount > 0) timedOut = true;
    // The clock of the timed updates starts at the key: the program's answer goes out whole.
    if (result == ReadGotBytes && Console.TimedPresents) StartPresentClock();
  }
}

void Pause(int milliseconds) {
  CheckInterrupt();
  PresentConsole();
  const int64_t start = NowMs();
  int64_t remaining = milliseconds;
  for (;;) {
    CheckInterrupt();
    ServiceStop();
    if (Console.ResizeSignal != 0 || Console.ContinueSignal != 0) PresentConsole();
    if (remaining <= 0) return;
    if (Console.Device.Wait(static_cast<int>(remaining))) return;
    remaining = milliseconds - (NowMs() - start);
  }
}
