// The console's own devices on Windows: the terminal (the Windows console in
// virtual-terminal mode, keys from its input events) and the plain device
// (standard output that is no console, a file or a pipe, written once as a
// transcript at the end). Both wait on the console's input beside the wake
// event the control handler sets, so Ctrl-C wakes every wait at once.
#include <cerrno>

#include "windowsstate.h"

namespace {

// Input events taken in one read.
constexpr DWORD EventsPerRead = 16;

// The errno number of the armed fault when it is due at this write, else 0.
int OutputFaultDue() {
  OutputFault& fault = Windows.Fault;
  if (fault.Nth == 0 || ++fault.Count != fault.Nth) return 0;
  fault.Nth = 0;
  return fault.Error;
}

// A console write blocks only while the console window holds its output
// (a selection being made), and no signal cuts it short: a write ends done
// or gone. A fault of an interrupted write goes on, as the POSIX write does
// after a signal that ends nothing.
DeviceWrite WriteStandardOutput(const char* bytes, size_t count) {
  const int fault = OutputFaultDue();
  if (fault == EINTR && NotedSignal != 0) return WriteInterrupted;
  if (fault != 0 && fault != EINTR) return WriteGone;
  return WriteUtf8ToHandle(StandardOutput(), bytes, count) ? WriteDone : WriteGone;
}

// Milliseconds left of a wait that started at start (timeoutMs -1: for ever).
DWORD Remaining(int timeoutMs, ULONGLONG start) {
  if (timeoutMs < 0) return INFINITE;
  const ULONGLONG spent = GetTickCount64() - start;
  return spent >= static_cast<ULONGLONG>(timeoutMs) ? 0 : static_cast<DWORD>(timeoutMs - spent);
}

// Waits for the wake event alone: standard input that is no console gives
// no keys, and a wait for ever ends as a closed input does.
DeviceRead WaitWithoutKeys(int timeoutMs) {
  if (timeoutMs < 0) return ReadEnded;
  return WaitForSingleObject(Windows.Wake, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0 ? ReadWoken : ReadTimedOut;
}

// Appends what one event means to the bytes: the keys of each repeat of a
// press while they fit, the interrupt as the noted signal, a new size of
// the window as the resize note.
void TakeEvent(const INPUT_RECORD& event, uint8_t* bytes, size_t capacity, size_t& got) {
  if (event.EventType == WINDOW_BUFFER_SIZE_EVENT) {
    Console.ResizeSignal = 1;
    return;
  }
  if (event.EventType != KEY_EVENT) return;
  const KeyPress press =
      Console.KeyBytes ? TerminalKeyEvent(event.Event.KeyEvent) : DecodeKeyEvent(event.Event.KeyEvent);
  if (press.Interrupt) {
    NotedSignal = InterruptSignal;
    return;
  }
  const int repeats = event.Event.KeyEvent.wRepeatCount > 0 ? event.Event.KeyEvent.wRepeatCount : 1;
  for (int i = 0; i < repeats && press.Count > 0 && got + static_cast<size_t>(press.Count) <= capacity; ++i) {
    for (int k = 0; k < press.Count; ++k) bytes[got++] = press.Keys[k];
  }
}

// Reads the console's input events as DOS key bytes. Releases, the mouse,
// focus and menu events are passed over without ending the wait; a new
// window size and a noted signal end it woken.
DeviceRead ReadConsoleKeys(uint8_t* bytes, size_t capacity, int timeoutMs, size_t& got) {
  got = 0;
  const HANDLE input = StandardInput();
  if (!IsConsoleHandle(input)) return WaitWithoutKeys(timeoutMs);
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const HANDLE waits[2] = {input, Windows.Wake};
    const DWORD count = Windows.Wake != nullptr ? 2 : 1;
    const DWORD ready = WaitForMultipleObjects(count, waits, FALSE, Remaining(timeoutMs, start));
    if (ready == WAIT_TIMEOUT) return ReadTimedOut;
    if (ready == WAIT_OBJECT_0 + 1) return ReadWoken;
    if (ready != WAIT_OBJECT_0) return ReadEnded;
    // Each event gives at most three bytes a press: no more are read than fit.
    DWORD room = static_cast<DWORD>((capacity - got) / 3);
    if (room == 0) return got > 0 ? ReadGotBytes : ReadTimedOut;
    if (room > EventsPerRead) room = EventsPerRead;
    INPUT_RECORD events[EventsPerRead];
    DWORD read = 0;
    if (!ReadConsoleInputW(input, events, room, &read)) return ReadEnded;
    for (DWORD i = 0; i < read; ++i) TakeEvent(events[i], bytes, capacity, got);
    if (got > 0) return ReadGotBytes;
    if (NotedSignal != 0 || Console.ResizeSignal != 0) return ReadWoken;
    if (Remaining(timeoutMs, start) == 0) return ReadTimedOut;
  }
}

bool WaitOnSignals(int milliseconds) {
  if (Windows.Wake == nullptr) {
    Sleep(static_cast<DWORD>(milliseconds));
    return true;
  }
  return WaitForSingleObject(Windows.Wake, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0;
}

// The visible window of the console's screen buffer, not the whole buffer
// (whose rows reach back into what scrolled away).
void StandardOutputSize(int& columns, int& rows) {
  columns = ScreenColumns;
  rows = ScreenRows;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(StandardOutput(), &info)) return;
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (width > 0 && height > 0) {
    columns = width;
    rows = height;
  }
}

void DiscardTyped() {
  const HANDLE input = StandardInput();
  if (IsConsoleHandle(input)) FlushConsoleInputBuffer(input);
}

void DiscardNothing() {}

}  // namespace

// Keys come from the console's events already decoded: DOS key bytes.
const ConsoleDevice TerminalDevice = {
    WriteStandardOutput, ReadConsoleKeys, WaitOnSignals, StandardOutputSize, DiscardTyped, true, true,
};

const ConsoleDevice PlainDevice = {
    WriteStandardOutput, ReadConsoleKeys, WaitOnSignals, StandardOutputSize, DiscardNothing, false, true,
};

void InjectOutputFault(int nth, int error) { Windows.Fault = {nth, error, 0}; }

bool TakeKeyBytes(bool on) {
  const DWORD mode = on ? Windows.RawInputMode | ENABLE_VIRTUAL_TERMINAL_INPUT : Windows.RawInputMode;
  return SetConsoleMode(StandardInput(), mode) != 0 && on;
}
