// Another process that saves the settings as the editor does: it locks the
// whole of MUSTERLY.CFG in the working folder, writes the first 40 bytes of
// the record, tells the test, waits holdMs, then writes the rest and lets the
// lock go. Each system starts it its own way (posix_saver.cpp: a fork with
// an fcntl lock; windows_saver.cpp: this test program started again, with
// LockFileEx).
#pragma once

#include <cstdint>
#include <string>

struct SlowSaver {
  // The running saver (0 when it could not start or never locked the file).
  intptr_t Process = 0;
  SlowSaver(const std::string& record, int holdMs);
  // Waits for the saver's end; its exit status (0 when it saved).
  int Wait();
};
