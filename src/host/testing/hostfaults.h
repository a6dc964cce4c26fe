// The host's fault seam as the tests of every part reach it: each host call a
// test can make fail, and the arming of a fault. Linked only into tests
// (musterly_host_testing); the programs never arm one.
#pragma once

#include "host.h"

// The list's new file starts unnamed where the system has unnamed files and
// can name them (from the descriptor, else through /proc/self/fd); else it is
// named at once (macOS, the BSDs, Windows, and Linux with the fallbacks
// forced). Some calls happen on one road only.
constexpr bool UnnamedTemporaries = MUSTERLY_HAVE_O_TMPFILE && MUSTERLY_HAVE_PROC_FD;

// The host calls of a file's life, for fault injection in tests. Each is a
// role, which one or a few entries of the platform's table of system calls play.
enum HostCall {
  CallOpen,            // opening an existing file (open, CreateFileW)
  CallCreate,          // creating a new file: a temporary, the list's, a new MUSTERLY.CFG
  CallWrite,           // a write (pwrite, WriteFile)
  CallFlush,           // flushing a file to disk (fsync, FlushFileBuffers)
  CallChown,           // giving the new list the old one's owner and group (fchown)
  CallSetPermissions,  // giving a new file its permission bits (fchmod) or the old one's attributes
  CallClose,           // closing the new list
  CallName,            // naming a new file in its folder, never over an existing name (linkat, MoveFileExW)
  CallRename,          // renaming the new list over the old one (renameat, MoveFileExW)
  CallFlushFolder,     // flushing the folder a file was named or renamed in
  CallLookup,          // looking a name up (lstat and readdir; the attributes of a component on Windows)
  CallRemoveOwn,       // removing this run's own temporary
  CallRemoveDead,      // removing a temporary a killed run left
  CallLock,            // one try at a lock (fcntl, LockFileEx)
  CallIdentify,        // telling what a named file is: an input, the old list (stat, GetFileAttributesW)
  CallAskName,         // asking whether an unnamed new file can be named: from its descriptor, else through /proc (Linux)
  HostCallCount,
};

// Arms one fault: the nth call (1-based) of that kind first raises signal
// (when not 0), then fails with errno error (when not 0; else it goes on),
// the error turned into the system's own. Nothing is armed unless a test
// asks, and then only one call is touched.
void InjectFault(HostCall call, int nth, int error, int signal);
// Arms one more fault beside those armed, on another call.
void AddFault(HostCall call, int nth, int error, int signal);
// Disarms every fault and resets the call counts.
void ClearFault();
// Called when an armed fault comes due, before its signal and its error: a
// test holds the call there while another process acts.
extern void (*FaultDueHook)();
// The words a failure of an injected errno number carries on this system.
const char* FaultReason(int error);
