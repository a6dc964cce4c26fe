// Key input and waiting: GetKey over the device's reads with the Escape
// timeout, the key decoder and the marks of a paste (xterm's "ctlseqs",
// bracketed paste mode 2004), and Pause over the device's waits. Between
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
  Console.BrokenCount = 0;
  Console.Device.Discard();
}

bool KeyWaiting() {
  CheckInterrupt();
  if (Console.HeldKey || Console.PendingCount > 0 || Console.RowsChanged) return true;
  WaitForBytes(0);
  return Console.PendingCount > 0;
}

namespace {

// Keys are thrown away unseen while the terminal shows the too-small notice.
bool Blind() {
  if (Console.ResizeSignal != 0) PresentConsole();
  return Console.Owned && TerminalTooSmall();
}

// Delivers an extended key: 0 now, its scan code at the next call.
uint8_t HoldScan(uint8_t scan) {
  Console.HeldKey = true;
  Console.HeldScan = scan;
  return 0;
}

// What the pending bytes are after a sequence the wait gave up on.
enum TailStep { NoTail, TailDropped, TailWaits };

// Bytes that carry a given-up sequence on, soon after it, are its rest and
// are dropped; the introducer alone after a lone Escape ('[' or 'O' with
// nothing more) is a key of its own.
TailStep DropBrokenTail(bool force) {
  const size_t broken = Console.BrokenCount;
  if (broken == 0) return NoTail;
  if (NowMs() > Console.BrokenUntilMs) {
    Console.BrokenCount = 0;
    return NoTail;
  }
  uint8_t joined[BrokenCapacity + PendingCapacity];
  std::memcpy(joined, Console.Broken, broken);
  std::memcpy(joined + broken, Console.Pending, Console.PendingCount);
  const KeyDecode key = DecodeKey(joined, broken + Console.PendingCount, force, nullptr);
  if (key.Consumed == 0 && !force) return TailWaits;
  Console.BrokenCount = 0;
  const size_t least = broken == 1 ? 2 : broken;
  if (key.Consumed <= least) return NoTail;
  ConsumePending(key.Consumed - broken);
  return TailDropped;
}

// Keeps the start of a sequence that the wait gave up on.
void NoteBroken(size_t count) {
  if (count > BrokenCapacity) count = BrokenCapacity;
  std::memcpy(Console.Broken, Console.Pending, count);
  Console.BrokenCount = count;
  Console.BrokenUntilMs = NowMs() + BrokenTailMs;
}

// The pending terminal bytes as the DOS key bytes they decode to.
void TurnPendingIntoDosKeys() {
  uint8_t keys[PendingCapacity];
  size_t count = 0;
  while (Console.PendingCount > 0) {
    const KeyDecode key = DecodeKey(Console.Pending, Console.PendingCount, true, nullptr);
    ConsumePending(key.Consumed > 0 ? key.Consumed : Console.PendingCount);
    for (int i = 0; i < key.KeyCount && count < PendingCapacity; ++i) keys[count++] = key.Keys[i];
  }
  std::memcpy(Console.Pending, keys, count);
  Console.PendingCount = count;
}

}  // namespace

void AcceptPastes(bool on) {
  if (!Console.Open || !Console.Device.Terminal || on == Console.PastesAccepted) return;
  if (Console.Device.DosKeys) {
    // Keys read already as terminal bytes are decoded before the device gives DOS keys again.
    if (!on) TurnPendingIntoDosKeys();
    Console.KeyBytes = TakeKeyBytes(on);
    if (on && !Console.KeyBytes) return;
  }
  Console.PastesAccepted = on;
  if (on) {
    SendText("\x1b[?2004h");
    PushUndoBytes("\x1b[?2004h", "\x1b[?2004l");
  } else {
    SendText("\x1b[?2004l");
    PopUndoStep();
  }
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
    if (Console.RowsChanged) {
      Console.RowsChanged = false;
      return HoldScan(ScanResized);
    }
    if (Console.PendingCount > 0 && Console.Device.DosKeys && !Console.KeyBytes) {
      const uint8_t key = Console.Pending[0];
      // An extended key's scan code comes with its 0 and goes with it.
      const size_t length = key == 0 && Console.PendingCount > 1 ? 2 : 1;
      if (Blind()) {
        ConsumePending(length);
        continue;
      }
      ConsumePending(1);
      return key;
    }
    if (Console.PendingCount > 0) {
      // A full buffer that still waits for more is garbage: decode it as it stands.
      const bool force = timedOut || Console.PendingCount == PendingCapacity;
      const bool gaveUp = timedOut;
      timedOut = false;
      const TailStep tail = DropBrokenTail(force);
      if (tail == TailDropped) continue;
      if (tail == NoTail) {
        const EightBitKeys* eightBit = Console.EightBitInput ? &Console.TypedEightBit : nullptr;
        KeyDecode key = DecodeKey(Console.Pending, Console.PendingCount, force, eightBit);
        if (key.Consumed == 0 && force) key.Consumed = Console.PendingCount;
        if (key.Consumed > 0) {
          // The wait gave up on a sequence: a lone Escape is the key, a cut start is dropped.
          const bool cut = key.KeyCount == 0 && key.Paste == NoPasteMark && key.Consumed == Console.PendingCount;
          if (gaveUp && Console.Pending[0] == 27 && (key.Consumed == 1 || cut)) NoteBroken(key.Consumed);
          ConsumePending(key.Consumed);
          if (key.Paste != NoPasteMark) Console.InPaste = key.Paste == PasteStarts;
          if (key.KeyCount == 0) continue;
          // Pasted text gives characters only: no Enter, Escape, control or extended key.
          const uint8_t first = key.Keys[0];
          if (Console.InPaste && (key.KeyCount == 2 || first < 32 || first == 127)) continue;
          if (Blind()) continue;
          if (key.KeyCount == 2) return HoldScan(key.Keys[1]);
          return first;
        }
      }
    }
    PresentConsole();
    if (Console.RowsChanged) continue;
    const int timeout = Console.PendingCount > 0 ? KeyTimeoutMs : Console.InPaste ? PasteIdleMs : -1;
    const DeviceRead result = WaitForBytes(timeout);
    if (result == ReadTimedOut && Console.PendingCount > 0) timedOut = true;
    if (result == ReadTimedOut && Console.PendingCount == 0) Console.InPaste = false;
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
