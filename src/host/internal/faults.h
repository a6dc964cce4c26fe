// The host's fault seam: every host call a test can make fail, and the one
// table of the calls that destroy. Inside the host and its tests only.
#pragma once

#include "host.h"

// The list's new file starts unnamed where the system has unnamed files and
// names them through /proc/self/fd; else it is named at once (macOS, the BSDs,
// and Linux with the fallbacks forced). Some calls happen on one road only.
constexpr bool UnnamedTemporaries = MUSTERLY_HAVE_O_TMPFILE && MUSTERLY_HAVE_PROC_FD;

// The host calls of a file's life, for fault injection in tests.
enum HostCall {
  CallOpen,         // opening an existing file by its DOS name
  CallCreate,       // creating a temporary file (the list's, a new MUSTERLY.CFG's)
  CallWrite,        // pwrite
  CallFlush,        // fsync of a file
  CallChown,        // fchown of the new list
  CallChmod,        // fchmod of the new list
  CallClose,        // close of the new list
  CallLink,         // naming a new file in its folder (never over an existing name)
  CallRename,       // renaming the new list over the old one
  CallFlushFolder,  // fsync of the folder a file was named or renamed in
  CallLookup,       // lstat and readdir of a name's lookup
  CallRemoveOwn,    // unlinking this run's own temporary
  CallRemoveDead,   // unlinking a temporary a killed run left
  CallLock,         // taking a lock on MUSTERLY.CFG
  HostCallCount,
};

// Every call that removes, truncates, renames over or rewrites a file, once,
// with what it touches and why it may. Nothing else the host does destroys a
// byte, and it never opens a file with truncation; outside the host only
// musterly-sample --force writes over a board's files (CreateBoardFile,
// docs/destructive-calls.md).
struct DestructiveCall {
  HostCall Call;
  const char* Operation;
  const char* Touches;
  const char* Reason;
};
constexpr DestructiveCall DestructiveCalls[] = {
    {CallRename, "renameat", "the list file (ListPath + OutputFile)",
     "musterly replaces it whole with the new list it has just written and flushed"},
    {CallRename, "renameat", "MUSTERLY.CFG",
     "the sysop saved the settings with Q: a whole new file, the new record and the old file's bytes past it, "
     "written and flushed under the old file's lock"},
    {CallRemoveOwn, "unlinkat", "this run's own marked temporary",
     "a run that ends before its commit, or a new MUSTERLY.CFG once linked, leaves nothing behind"},
    {CallRemoveDead, "unlinkat", "a marked temporary of the same target, owned by the caller, unlocked",
     "a run that was killed left it; the lock shows no run holds it"},
};

// Arms one fault: the nth call (1-based) of that kind first raises signal
// (when not 0), then fails with errno error (when not 0; else it goes on).
// Nothing is armed unless a test asks, and then only one call is touched.
void InjectFault(HostCall call, int nth, int error, int signal);
// Arms one more fault beside those armed, on another call.
void AddFault(HostCall call, int nth, int error, int signal);
// Disarms every fault and resets the call counts.
void ClearFault();
extern bool FaultArmed;
// Called when an armed fault comes due, before its signal and its error: a
// test holds the call there while another process acts.
extern void (*FaultDueHook)();
bool TakeFault(HostCall call);
// True (with errno set) when the armed fault is due at this call.
inline bool FaultDue(HostCall call) { return FaultArmed && TakeFault(call); }

