// The signals that end a run of the generator on a POSIX system, and what
// the fault table does there beside the calls of the list's life.
#pragma once

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Every signal whose arrival ends the run.
constexpr int EndingSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1,
                                 SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU};
// The signal a write past the file size limit brings with its EFBIG.
constexpr int FileSizeSignal = SIGXFSZ;
// The errno of a full quota.
constexpr int QuotaError = EDQUOT;
// The signal's short name, as "TERM".
inline std::string SignalName(int signal) { return sigabbrev_np(signal); }
// Puts the default action of every ending signal back.
inline void ResetEndingSignals() {
  for (int signal : EndingSignals) ::signal(signal, SIG_DFL);
}
// True when the tests may give files away to another user.
inline bool MayGiveFilesAway() { return geteuid() == 0; }
// Gives the file to another user; true when done.
inline bool GiveFileAway(const char* path) { return chown(path, 1234, 1234) == 0; }
