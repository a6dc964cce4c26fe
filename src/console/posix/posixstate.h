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
  // Opened at the first wait after the handlers are installed; the write end
  // is the handlers' to read at any moment.
  volatile sig_atomic_t WakePipe[2] = {-1, -1};
  // The handlers are installed and the pipe not yet tried.
  bool WakePipeWanted = false;
  SavedAction Saved[SavedActionCapacity] = {};
  int SavedCount = 0;
  // Where terminal output goes: a non-blocking descriptor of its own, else
  // standard output.
  int OutputFd = STDOUT_FILENO;
  // The modes of the terminal on standard input before raw mode, and raw mode.
  struct termios KeptModes = {};
  struct termios RawModes = {};
  OutputFault Fault = {0, 0, 0};
  OutputFault ModesFault = {0, 0, 0};  // the same for setting the key modes
};

// The one POSIX record of the program.
extern PosixConsoleState Posix;

// Opens the pipe the signal handlers wake the flow through, both ends closed
// on exec and never blocking: with pipe2 where the system has it, else in
// steps. False (and both -1) when it cannot (signals.cpp).
bool OpenWakePipe(int (&fds)[2]);
// The same pipe made with pipe and then fcntl on each end, the road of a
// system without pipe2. The program runs one thread, so no exec comes
// between the steps.
bool OpenPipeInSteps(int (&fds)[2]);
// The read end of the pipe the handlers write to, or -1; opened by its first
// caller while the handlers are installed (signals.cpp).
int SignalPipe();
// Empties the signal pipe.
void DrainSignalPipe();

// A descriptor of the terminal on fd of its own (an open file description
// of its own, so not blocking changes nothing for the shell), opened for
// writing without blocking and closed on exec; -1 when fd is no terminal or
// the road fails (terminal.cpp). Through /proc/self/fd, where the system has it:
int ReopenThroughProc(int fd);
// By the terminal's own name (ttyname), on every POSIX system:
int ReopenByName(int fd);
