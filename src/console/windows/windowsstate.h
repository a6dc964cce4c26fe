// The Windows part of the console's program-wide state, in one record, and
// the calls the files of this folder make to each other. Only the files of
// src/console/windows include this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "consolestate.h"
#include "consolewindows.h"

// windows.h after the host's face, whose ReplaceFile macro would rename the
// host's record of that name.
#include "host.h"
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef ReplaceFile

// The signal numbers a console event is noted as in NotedSignal, so a run
// ends with the same exit code as on a POSIX system: Ctrl-C and Ctrl-Break
// are the interrupt (SIGINT, 2), a closed console window a hang-up (1), a
// logoff or shutdown a termination (SIGTERM, 15).
constexpr int InterruptSignal = SIGINT;
constexpr int HangUpSignal = 1;
constexpr int TerminationSignal = SIGTERM;

// The armed output fault: the Nth write from the arming on fails with Error
// (an errno number, as on every system).
struct OutputFault {
  int Nth;
  int Error;
  int Count;
};

// What the console found of the console window's modes and code pages
// before it changed them, and what it set.
struct KeptConsoleModes {
  bool Kept;           // the output's modes and code pages below are the console's to restore
  DWORD OutputMode;    // of standard output, before virtual-terminal processing
  UINT OutputCodePage;
  UINT InputCodePage;
};

// Everything the console keeps of the system's own.
struct WindowsConsoleState {
  // Set by the control handler (another thread) so a waiting flow wakes;
  // made once and kept for the life of the process, so a handler never
  // signals a handle that has gone.
  HANDLE Wake = nullptr;
  bool ControlHandlerInstalled = false;
  // The crash handling in force before the console's.
  LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;
  bool FilterInstalled = false;
  void (*PreviousAbort)(int) = nullptr;
  bool AbortInstalled = false;
  // The input modes before raw keys, and raw keys.
  DWORD KeptInputMode = 0;
  DWORD RawInputMode = 0;
  KeptConsoleModes Output = {false, 0, 0, 0};
  OutputFault Fault = {0, 0, 0};
};

// The one Windows record of the program.
extern WindowsConsoleState Windows;

// The standard handles (GetStdHandle), looked up at each use: a program
// may change them.
inline HANDLE StandardInput() { return GetStdHandle(STD_INPUT_HANDLE); }
inline HANDLE StandardOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }
// True when the handle is a console (its mode can be read).
bool IsConsoleHandle(HANDLE handle);

// Up to two DOS key bytes for one press of a key, and whether the press is
// the interrupt (Ctrl-C passed on as a key by a console whose input is not
// processed).
struct KeyPress {
  int Count;
  uint8_t Keys[2];
  bool Interrupt;
};
// What one console key event means (keyevents.cpp): a release is nothing; a
// character is its code page 437 byte as a terminal's would be (Enter 13,
// Backspace 8, a line feed 13, a character CP437 lacks nothing); a key
// without one is 0 and its DOS scan code, the event's virtual scan code (F11
// and F12 take the DOS codes 0x85, 0x86), with the virtual key code for a
// console that gives no scan code; Escape, Enter, Backspace and Tab arrive
// so even when a console gives them no character. Modifiers alone are nothing.
KeyPress DecodeKeyEvent(const KEY_EVENT_RECORD& key);

// The console's own end after an unhandled exception or an abort: the undo
// steps straight to the console, then its modes and code pages as they were.
void RestoreAtCrash();
// The signal a console control event is noted as (0: not one the console
// takes); notes it and wakes the flow (signals.cpp).
int NoteControlEvent(DWORD event);
