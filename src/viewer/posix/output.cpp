// Standard output as POSIX has it: isatty(3), and the signal a write into a
// pipe whose reader is gone raises. A terminal takes the bytes as they are,
// through the host's WriteStream.
#include <signal.h>
#include <unistd.h>

#include "host.h"
#include "viewerplatform.h"

bool WriteViewedConsole(int, const void*, size_t, HostError&) { return false; }

bool IsTerminalOutput(int handle) { return isatty(handle) == 1; }

int ReaderGoneExitCode() { return SignalExitBase + SIGPIPE; }
