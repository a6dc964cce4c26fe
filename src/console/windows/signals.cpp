// Console control events and crashes. Windows calls the control handler on a
// thread of its own: it only notes the event in NotedSignal and sets the
// wake event, and the program's flow acts on the note at its next screen
// write or key read. A crash (an exception nobody handles, or an abort) puts
// the console back from the undo list and its kept modes, then takes the
// course it would have taken without the console.
#include <csignal>

#include "windowsstate.h"

WindowsConsoleState Windows;

namespace {

// How long the handler of a closing console, a logoff or a shutdown holds
// the process for the flow to end it cleanly: Windows ends it when the
// handler returns, and by itself after about five seconds.
constexpr DWORD ClosingWaitMs = 10000;

BOOL WINAPI OnControl(DWORD event) {
  const int signal = NoteControlEvent(event);
  if (signal == 0) return FALSE;
  // The flow's end (exit) ends this thread with the process.
  if (signal != InterruptSignal) Sleep(ClosingWaitMs);
  return TRUE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  RestoreAtCrash();
  return Windows.PreviousFilter != nullptr ? Windows.PreviousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// abort() raises SIGABRT in the C library, which no exception filter sees.
void OnAbort(int signal) {
  RestoreAtCrash();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int NoteControlEvent(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: signal = InterruptSignal; break;
    case CTRL_CLOSE_EVENT: signal = HangUpSignal; break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: signal = TerminationSignal; break;
    default: return 0;
  }
  NotedSignal = signal;
  if (Windows.Wake != nullptr) SetEvent(Windows.Wake);
  return signal;
}

void RestoreAtCrash() {
  UndoTerminalAtCrash();
  CloseTerminalOutput();
}

// The terminal on a POSIX system brings a resize, a continue and the stop
// key as signals; a Windows console brings its new size as an input event
// and has no stop key, so only the crash handling depends on it here.
void InstallSignalHandlers(bool terminal, bool) {
  RemoveSignalHandlers();
  if (Windows.Wake == nullptr) Windows.Wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ResetEvent(Windows.Wake);
  Windows.ControlHandlerInstalled = SetConsoleCtrlHandler(OnControl, TRUE) != 0;
  TakeWriteSignalsAsFailures();
  if (!terminal) return;
  Windows.PreviousFilter = SetUnhandledExceptionFilter(OnCrash);
  Windows.FilterInstalled = true;
  Windows.PreviousAbort = std::signal(SIGABRT, OnAbort);
  Windows.AbortInstalled = Windows.PreviousAbort != SIG_ERR;
}

void RemoveSignalHandlers() {
  if (Windows.ControlHandlerInstalled) SetConsoleCtrlHandler(OnControl, FALSE);
  Windows.ControlHandlerInstalled = false;
  if (Windows.FilterInstalled) SetUnhandledExceptionFilter(Windows.PreviousFilter);
  Windows.FilterInstalled = false;
  Windows.PreviousFilter = nullptr;
  if (Windows.AbortInstalled) std::signal(SIGABRT, Windows.PreviousAbort);
  Windows.AbortInstalled = false;
}

// The control handler goes with the console: the system ends a process whose
// handlers all pass a closed window or a logoff on.
void RemoveSignalHandlersAtExit() { RemoveSignalHandlers(); }

// Windows has no stop key: a program is never suspended.
void StopProgram() {}

void EndForHangUp() {
  NotedSignal = HangUpSignal;
  EndForSignal();
}
