// The Windows console itself: whether standard output is one that takes
// escape sequences (virtual-terminal processing, Windows 10 and later), its
// input modes for raw keys, and its output mode and code pages while the
// console is open, each kept to be put back at every end.
#include <cstdio>

#include "windowsstate.h"

namespace {

// Raw keys: every key as an event as it is pressed, with no echo, and a new
// window size as an event too. Ctrl-C stays processed, so it reaches the
// control handler as the interrupt; quick edit goes, since a click would
// otherwise hold the program's output while a selection is made.
DWORD RawModeOf(DWORD kept) {
  DWORD raw = kept | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  raw &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_QUICK_EDIT_MODE | ENABLE_MOUSE_INPUT |
                             ENABLE_VIRTUAL_TERMINAL_INPUT);
  return raw;
}

// The output mode the console draws in: escape sequences acted on.
DWORD DrawingModeOf(DWORD kept) { return kept | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING; }

}  // namespace

void FillStandardStreams() {
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD stream : streams) {
    const HANDLE handle = GetStdHandle(stream);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    const HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) SetStdHandle(stream, null);
  }
}

// A console older than Windows 10 refuses virtual-terminal processing: its
// output is no terminal for the console, which then writes a transcript.
bool UsableTerminal() {
  const HANDLE output = StandardOutput();
  DWORD mode = 0;
  if (!GetConsoleMode(output, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  if (!SetConsoleMode(output, DrawingModeOf(mode))) return false;
  SetConsoleMode(output, mode);
  return true;
}

bool KeyTerminal() { return IsConsoleHandle(StandardInput()); }

const char KeyModesRepair[] = "close the console window and open a new one";

void InjectKeyModesFault(int nth, int error) { Windows.ModesFault = {nth, error, 0}; }

namespace {

// SetConsoleMode through the fault seam.
bool SetInputMode(HANDLE input, DWORD mode) {
  OutputFault& fault = Windows.ModesFault;
  if (fault.Nth != 0 && ++fault.Count == fault.Nth) {
    fault.Nth = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return SetConsoleMode(input, mode) != 0;
}

}  // namespace

bool EnterRawMode(char (&reason)[128]) {
  const HANDLE input = StandardInput();
  if (!GetConsoleMode(input, &Windows.KeptInputMode)) {
    std::snprintf(reason, sizeof reason, "reading its modes: error %lu", GetLastError());
    return false;
  }
  // Both modes are in place before the undo list shows the step to a crash handler.
  Windows.RawInputMode = RawModeOf(Windows.KeptInputMode);
  if (!SetInputMode(input, Windows.RawInputMode)) {
    std::snprintf(reason, sizeof reason, "error %lu", GetLastError());
    SetConsoleMode(input, Windows.KeptInputMode);
    return false;
  }
  PushUndoKeyModes();
  return true;
}

// Putting back the modes kept also needs ENABLE_EXTENDED_FLAGS for quick edit
// to come back; a console that had none keeps none.
bool ApplyKeyModes(bool raw) {
  DWORD mode = raw ? Windows.RawInputMode : Windows.KeptInputMode;
  if (!raw && (mode & ENABLE_QUICK_EDIT_MODE) != 0) mode |= ENABLE_EXTENDED_FLAGS;
  return SetInputMode(StandardInput(), mode);
}

void WriteAtCrash(const char* bytes, size_t count) { WriteUtf8ToHandle(StandardOutput(), bytes, count); }

// The console draws with escape sequences and the console window's code
// pages are UTF-8 while it is open, so any byte text that reaches the window
// beside the console's own UTF-16 (a message of the C library, a child's)
// reads as it does on other systems. Both are kept first and put back by
// CloseTerminalOutput, or by the crash handler.
void OpenTerminalOutput() {
  const HANDLE output = StandardOutput();
  KeptConsoleModes kept = {false, 0, 0, 0};
  if (!GetConsoleMode(output, &kept.OutputMode)) return;
  kept.OutputCodePage = GetConsoleOutputCP();
  kept.InputCodePage = GetConsoleCP();
  kept.Kept = true;
  Windows.Output = kept;
  SetConsoleMode(output, DrawingModeOf(kept.OutputMode));
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

void CloseTerminalOutput() {
  KeptConsoleModes& kept = Windows.Output;
  if (!kept.Kept) return;
  kept.Kept = false;
  SetConsoleMode(StandardOutput(), kept.OutputMode);
  if (kept.OutputCodePage != 0) SetConsoleOutputCP(kept.OutputCodePage);
  if (kept.InputCodePage != 0) SetConsoleCP(kept.InputCodePage);
}

const char ConsoleRequirement[] = "standard input and output must be a console window";
