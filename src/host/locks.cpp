// The locks that keep a reader of MUSTERLY.CFG from reading a save in
// progress: tried again and again for LockWaitLimit, a signal ending the
// wait at once. Each platform's TryLock makes one try.
#include "host.h"
#include "internal/platform.h"

int LockWaitLimit = 5000;

IoResult LockFile(HostFile& file, LockKind kind) {
  const int64_t start = MonotonicNanoseconds() / 1000000;
  for (;;) {
    DosError error = DosOk;
    const char* reason = "";
    switch (TryLock(file, kind, error, reason)) {
      case LockTry::Taken:
      case LockTry::NotKept:
        return IoOk;
      case LockTry::Interrupted:
        EndIfSignalNoted();
        continue;
      case LockTry::Failed:
        return RecordFileFailure(file, error, "locking it: %s", reason);
      case LockTry::Held:
        break;
    }
    EndIfSignalNoted();
    if (MonotonicNanoseconds() / 1000000 - start >= LockWaitLimit) {
      return RecordFileFailure(file, DosLockViolation, "another program has kept it locked for %d ms",
                               LockWaitLimit);
    }
    PauseBriefly();
  }
}
