// The console events that end a run of the generator on Windows, noted as
// the signal numbers of every system, and what the fault table does there
// beside the calls of the list's life.
#pragma once

#include <cerrno>
#include <string>

#include "host.h"

// Every event whose arrival ends the run: Ctrl-C, a logoff or shutdown, a
// closed console window.
constexpr int EndingSignals[] = {SignalInterrupt, SignalTerminate, SignalHangUp};
// Windows has no signal for a write past a size limit: the write just fails.
constexpr int FileSizeSignal = 0;
// Windows reports a full quota as a full disk.
constexpr int QuotaError = ENOSPC;
// The short name of the signal the event is noted as.
inline std::string SignalName(int signal) {
  return signal == SignalInterrupt ? "INT" : signal == SignalTerminate ? "TERM" : "HUP";
}
// The events are only noted (the console's control handler): nothing to put back.
inline void ResetEndingSignals() {}
// Files keep the owner Windows gives them here.
inline bool MayGiveFilesAway() { return false; }
inline bool GiveFileAway(const char*) { return false; }
