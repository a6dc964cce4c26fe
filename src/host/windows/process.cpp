// The process as Windows has it: standard output and error, the user, the
// clock.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "windowsfiles.h"

#include <bcrypt.h>

namespace {

// Text for a console window goes to it as UTF-16, so its letters show
// whatever code page the window has; true when the handle is one and took it.
bool WriteToConsoleWindow(HANDLE out, const char* text, size_t length) {
  DWORD mode = 0;
  if (!GetConsoleMode(out, &mode) || length > (1u << 16)) return false;
  static wchar_t wide[1 << 16];
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), wide, 1 << 16);
  if (units <= 0) return false;
  int done = 0;
  while (done < units) {
    DWORD put = 0;
    if (!WriteConsoleW(out, wide + done, static_cast<DWORD>(units - done), &put, nullptr) || put == 0) break;
    done += static_cast<int>(put);
  }
  return true;
}

}  // namespace

HostError WriteStream(int handle, const void* data, size_t count, bool stopOnSignal) {
  const HANDLE out = handle == StandardOutputStream  ? GetStdHandle(STD_OUTPUT_HANDLE)
                     : handle == StandardErrorStream ? GetStdHandle(STD_ERROR_HANDLE)
                                                     : reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return HostErrorOfKind(HostErrorKind::NotOpen);
  // The failure lines, on a console window, show their letters as Windows does.
  if (handle == StandardErrorStream && WriteToConsoleWindow(out, static_cast<const char*>(data), count)) {
    return HostError{};
  }
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    if (stopOnSignal && NotedSignal != 0) return HostErrorOfKind(HostErrorKind::Interrupted);
    const DWORD piece = count < (1u << 20) ? static_cast<DWORD>(count) : 1u << 20;
    DWORD put = 0;
    if (!Sys.WriteStream(out, bytes, piece, &put, nullptr)) return LastHostError();
    if (put == 0) return HostErrorOfKind(HostErrorKind::DeviceFailed);
    bytes += put;
    count -= put;
  }
  return HostError{};
}

// Windows has no signal for a closed pipe or a size limit: such a write
// fails (ERROR_NO_DATA, ERROR_FILE_TOO_LARGE) and is the write fault already.
void TakeWriteSignalsAsFailures() {}

void TakeStandardStreamsAsBytes() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

int64_t MonotonicNanoseconds() {
  static LARGE_INTEGER frequency = {};
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t seconds = now.QuadPart / frequency.QuadPart;
  const int64_t rest = now.QuadPart % frequency.QuadPart;
  return seconds * 1000000000 + rest * 1000000000 / frequency.QuadPart;
}

const char* UserName() {
  static char name[256];
  wchar_t wide[128];
  DWORD length = 128;
  if (!GetUserNameW(wide, &length) || !FromWide(wide, name, sizeof name) || name[0] == '\0') {
    std::snprintf(name, sizeof name, "this user");
  }
  return name;
}

void FillRandom(uint8_t* random, size_t count) {
  if (BCryptGenRandom(nullptr, random, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0) return;
  // No source of randomness: the clock, the process and a count mixed. The
  // count is spread by 2^64 divided by the golden ratio (Fibonacci hashing),
  // so names made in the same tick still differ in every byte.
  static uint64_t counter = 0;
  uint64_t mix = static_cast<uint64_t>(MonotonicNanoseconds()) ^ static_cast<uint64_t>(GetCurrentProcessId()) << 40 ^
                 ++counter * 0x9E3779B97F4A7C15u;
  for (size_t i = 0; i < count; ++i) {
    random[i] = static_cast<uint8_t>(mix);
    mix = mix >> 8 | mix << 56;
  }
}
