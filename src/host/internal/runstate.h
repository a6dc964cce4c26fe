// The host's small state of the run, held in one record: how the run ends
// (its exit steps, the hook, the report writer), the list being replaced
// and the signal dispositions taken. Inside the host only.
//
// Its hook and writer start non-zero, so the record is data the program
// starts with, on a page the start-up writes anyway: the run touches no
// page of its own for it (each page a run touches first costs a fault).
#pragma once

#include "host.h"

// Room for every step a run registers: the console's restore, the failure
// line, the list's or a new file's temporary, with room to spare; a step
// past the room would be lost silently, so it is kept generous.
constexpr int MaxExitSteps = 8;

struct HostRunState {
  void (*EndHook)(int code) = nullptr;
  const ReportWriter* Writer = nullptr;  // the run-time error report's
  void (*ExitSteps[MaxExitSteps])() = {};
  int ExitStepCount = 0;
  void (*SignalEnd)() = nullptr;  // what a noted signal does before the run ends
  bool Settled = false;           // the outcome is settled: a noted signal no longer ends the run
  int FailedEndCode = 0;          // the exit code a run that ends with 0 ends with instead
  ReplaceFile* ActiveReplace = nullptr;  // the replacement the exit steps abandon
  bool WriteSignalsTaken = false;        // a broken pipe and a file too large are failures of a write
  volatile sig_atomic_t NotedSignal = 0;  // NotedSignal (host.h)
  // The signal mask the hold around a rename puts back: the platform's own,
  // opaque here (a POSIX sigset_t).
  alignas(8) unsigned char HeldSignals[128] = {};
};

extern HostRunState HostRun;
