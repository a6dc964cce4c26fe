// The process as POSIX has it: standard output and error, the user, the
// clock, and the signals that would end a write unclean.
#include <pwd.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host.h"
#include "internal/platform.h"

void WriteStandard(int stream, const char* text, size_t length, bool giveUpOnSignal) {
  const int fd = stream == 2 ? STDERR_FILENO : STDOUT_FILENO;
  size_t done = 0;
  while (done < length) {
    const ssize_t put = write(fd, text + done, length - done);
    if (put < 0 && errno == EINTR && !(giveUpOnSignal && NotedSignal != 0)) continue;
    if (put <= 0) return;
    done += static_cast<size_t>(put);
  }
}

void TakeWriteSignalsAsFailures() {
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

// The C library writes bytes as they are here.
void TakeStandardStreamsAsBytes() {}

void DeliverFaultSignal(int signal) { raise(signal); }

int64_t MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

const char* UserName() {
  static char name[64];
  const struct passwd* entry = getpwuid(geteuid());
  if (entry != nullptr && entry->pw_name != nullptr) {
    std::snprintf(name, sizeof name, "%s", entry->pw_name);
  } else {
    std::snprintf(name, sizeof name, "uid %u", static_cast<unsigned>(geteuid()));
  }
  return name;
}
