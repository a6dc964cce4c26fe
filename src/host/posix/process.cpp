// The process as POSIX has it: standard output and error, the user, the
// clock, and the signals that would end a write unclean.
#include <pwd.h>
#if MUSTERLY_HAVE_GETRANDOM
#include <sys/random.h>
#endif
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "calls.h"
#include "host.h"
#include "platform.h"
#include "runstate.h"

HostError WriteStream(int handle, const void* data, size_t count, bool stopOnSignal) {
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t put = Sys.WriteStream(handle, bytes, count);
    if (put > 0) {
      bytes += put;
      count -= static_cast<size_t>(put);
    } else if (put == 0) {
      return HostErrorOfKind(HostErrorKind::DeviceFailed);
    } else if (errno != EINTR || (stopOnSignal && NotedSignal != 0)) {
      return LastHostError();
    }
  }
  return HostError{};
}

void TakeWriteSignalsAsFailures() {
  // Once taken it holds for the rest of the process: later calls change nothing.
  if (HostRun.WriteSignalsTaken) return;
  HostRun.WriteSignalsTaken = true;
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

// The C library writes bytes as they are here.
void TakeStandardStreamsAsBytes() {}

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

void FillRandom(uint8_t* random, size_t count) {
#if MUSTERLY_HAVE_GETRANDOM
  if (getrandom(random, count, GRND_NONBLOCK) == static_cast<ssize_t>(count)) return;
#elif MUSTERLY_HAVE_GETENTROPY
  if (getentropy(random, count) == 0) return;
#endif
  // No source of randomness: the clock, the process and a count mixed. The
  // count is spread by 2^64 divided by the golden ratio (Fibonacci hashing),
  // so names made in the same nanosecond still differ in every byte.
  static uint64_t counter = 0;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 20 ^
                 static_cast<uint64_t>(getpid()) << 40 ^ ++counter * 0x9E3779B97F4A7C15u;
  for (size_t i = 0; i < count; ++i) {
    random[i] = static_cast<uint8_t>(mix);
    mix = mix >> 8 | mix << 56;
  }
}
