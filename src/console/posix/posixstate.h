// The POSIX part of the console's program-wide state, in one record, and the
// calls the files of this folder make to each other. Only the files of
// src/console/posix include this.
#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "consolestate.h"

// Room for the dispositions the console replaces (checked against its lists
// of signals where they are installed).
constexpr int SavedActionCapacity = 32;

// A disposition replaced by InstallSignalHandlers.
struct SavedAction {
  int Signal;
  struct sigaction Action;
};

// The armed output fault: the Nth write from the arming on fails with Error.
struct OutputFault {
  int Nth;
  int Error;
  int Count;
};

// Everything the console keeps of the system's own.
struct PosixConsoleState {
  // The pipe the signal handlers write a byte to, so a waiting poll wakes.
  int WakePipe[2] = {-1, -1};
  SavedAction Saved[SavedActionCapacity] = {};
  int SavedCount = 0;
  // Where terminal output goes: a non-blocking descriptor of its own, else
  // standard output.
  int OutputFd = STDOUT_FILENO;
  // The modes of the terminal on standard input before raw mode, and raw mode.
  struct termios KeptModes = {};
  struct termios RawModes = {};
  OutputFault Fault = {0, 0, 0};
};

// The one POSIX record of the program.
extern PosixConsoleState Posix;

// The read end of the pipe the handlers write to, or -1 (signals.cpp).
inline int SignalPipe() { return Posix.WakePipe[0]; }
// Empties the signal pipe.
void DrainSignalPipe();
