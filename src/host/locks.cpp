// Every wait of the host, bounded: the locks that keep a reader of
// MUSTERLY.CFG from reading a save in progress, tried again and again for
// LockWaitLimit, a signal ending the wait at once.
#include "host.h"
#include "platform.h"

// Five seconds: far longer than any save holds its lock (one write of 87
// bytes and a flush), and short enough that a run started by cron or a
// sysop at the keyboard ends with its report instead of seeming to hang.
int LockWaitLimit = 5000;

IoResult LockFile(HostFile& file, LockKind kind) {
  // Timed from the first refusal: a lock granted at once never reads the clock.
  int64_t start = -1;
  for (;;) {
    SysError error;
    if (SysTryLock(file.Handle, kind, error) || IsKind(error, SysErrorKind::LocksNotKept)) return IoOk;
    if (IsKind(error, SysErrorKind::Interrupted)) {
      EndIfSignalNoted();
      continue;
    }
    if (!IsKind(error, SysErrorKind::LockHeld)) {
      return RecordFileFailure(file, DosErrorOf(error, false), "locking it: %s", ReasonOf(error));
    }
    EndIfSignalNoted();
    const int64_t now = MonotonicNanoseconds() / 1000000;
    if (start < 0) start = now;
    if (now - start >= LockWaitLimit) {
      return RecordFileFailure(file, DosLockViolation, "another program has kept it locked for %d ms",
                               LockWaitLimit);
    }
    SysPause();
    EndIfSignalNoted();
  }
}
