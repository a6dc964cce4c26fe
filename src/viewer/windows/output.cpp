// Standard output on Windows. A console takes the text as UTF-16 with its
// escape sequences acted on (virtual-terminal processing, switched on for
// the run and put back at its end, Ctrl-C included), so an --ansi list shows
// in colour there as on any terminal; a file or a pipe takes the bytes as
// they are, through the host's WriteStream. Windows raises no signal when a
// pipe's reader has gone: the write fails, and the run ends with the exit
// code a POSIX shell shows.
#include <cstdlib>

#include "console.h"
#include "viewerfiles.h"

namespace {

// The console's output mode before the viewer switched virtual-terminal
// processing on, to be put back at the end.
struct ViewedConsole {
  HANDLE Output;
  DWORD KeptMode;
  bool Switched;
};
ViewedConsole Shown = {nullptr, 0, false};

void PutModeBack() {
  if (!Shown.Switched) return;
  Shown.Switched = false;
  SetConsoleMode(Shown.Output, Shown.KeptMode);
}

// Ctrl-C and the other control events put the mode back, then leave the
// event to the handler before (normally Windows' own: the process ends).
BOOL WINAPI OnControl(DWORD) {
  PutModeBack();
  return FALSE;
}

void DrawOn(HANDLE console, DWORD mode) {
  if (Shown.Switched || (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return;
  if (!SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return;
  Shown = {console, mode, true};
  std::atexit(PutModeBack);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace

bool WriteViewedConsole(int handle, const void* data, size_t count, HostError& error) {
  const HANDLE out = HandleOf(handle);
  DWORD mode = 0;
  if (!GetConsoleMode(out, &mode)) return false;
  DrawOn(out, mode);
  if (!WriteUtf8ToHandle(out, static_cast<const char*>(data), count)) error = LastHostError();
  return true;
}

bool IsTerminalOutput(int handle) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(handle), &mode) != 0;
}

// Windows raises no signal at a write into a closed pipe: the exit code is
// the one a POSIX shell shows for the signal a POSIX system raises.
int ReaderGoneExitCode() { return SignalExitBase + BrokenPipeSignal; }
