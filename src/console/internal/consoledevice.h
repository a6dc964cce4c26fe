// The console's one seam to the outside: a device of five verbs that the
// console calls to send bytes, read bytes, wait, ask the size and throw away
// typed input. The terminal and plain devices are the console's own; other
// devices (in memory, for tests) attach through AttachConsole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console.h"

// How a write ended.
enum DeviceWrite {
  WriteDone,         // every byte was taken
  WriteGone,         // the output takes no more bytes, for good
  WriteInterrupted,  // a termination signal came while the output was blocked
};

// How a read ended.
enum DeviceRead {
  ReadGotBytes,  // at least one byte was read
  ReadTimedOut,  // the time-out passed without a byte
  ReadWoken,     // a signal woke the wait (its note is for the console to act on)
  ReadEnded,     // the input has ended or failed: the terminal is gone
};

// Where the grid goes and where keys come from.
struct ConsoleDevice {
  // Sends count bytes.
  DeviceWrite (*Write)(const char* bytes, size_t count);
  // Waits up to timeoutMs (-1: for ever) for input and reads up to capacity
  // bytes into bytes; got tells how many.
  DeviceRead (*Read)(uint8_t* bytes, size_t capacity, int timeoutMs, size_t& got);
  // Waits milliseconds; false when a signal ended the wait early.
  bool (*Wait)(int milliseconds);
  // The screen's size in cells.
  void (*Size)(int& columns, int& rows);
  // Throws away input that has come and not been read.
  void (*Discard)();
  // The device is a terminal that takes escape sequences; otherwise the
  // final grid is written to it as a plain transcript at the end.
  bool Terminal;
  // Read gives DOS key bytes as they are, not the bytes a terminal sends.
  bool DosKeys;
};

// Opens the console on a device: a blank grid in light grey on black, cursor
// at 1,1, with the exit step and the run-time error report writer installed
// (no signal handling). A console still open is closed first.
void AttachConsole(const ConsoleDevice& device, const ConsoleOptions& options);
// The device's size has changed: the next present asks it and redraws.
void NoteConsoleResized();
// Writes out the bytes the console still holds back.
void SendPendingOutput();
