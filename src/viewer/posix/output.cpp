// Standard output as POSIX has it: write(2), isatty(3), and the signal a
// write into a pipe whose reader is gone raises.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host.h"
#include "viewerplatform.h"

HostError WriteViewedOutput(int handle, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t put = write(handle, bytes, count);
    if (put > 0) {
      bytes += put;
      count -= static_cast<size_t>(put);
    } else if (put == 0) {
      return HostErrorOfKind(HostErrorKind::DeviceFailed);
    } else if (errno != EINTR) {
      return LastHostError();
    }
  }
  return HostError{};
}

bool IsTerminalOutput(int handle) { return isatty(handle) == 1; }

int ReaderGoneExitCode() { return SignalExitBase + SIGPIPE; }
