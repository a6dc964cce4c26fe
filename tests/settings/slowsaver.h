// Other processes that use MUSTERLY.CFG in the working folder while a test
// does: a saver that saves a record with SaveSettings and holds its save
// holdMs at the flush of its new file (which it writes with the old file
// locked), and a holder that keeps the file locked, shared as a reader or
// exclusive, for holdMs. Each returns once the other process has reached
// that point. Each system starts them its own way (posix_saver.cpp: a fork;
// windows_saver.cpp: this test program started again).
#pragma once

#include <cstdint>
#include <string>

#include "host.h"

struct OtherProcess {
  // The running process (0 when it could not start or never got that far).
  intptr_t Process = 0;
  // Waits for its end; its exit status (0 when it did its work).
  int Wait();
};

struct SlowSaver : OtherProcess {
  SlowSaver(const std::string& record, int holdMs);
};

struct LockHolder : OtherProcess {
  LockHolder(LockKind kind, int holdMs);
};
