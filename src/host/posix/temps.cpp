// Temporary files beside a target: marked names, creation, and the sweep of
// those a killed run left.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#if MUSTERLY_HAVE_GETRANDOM
#include <sys/random.h>
#endif
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host.h"
#include "internal/faults.h"
#include "internal/temps.h"

namespace {

constexpr char TempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t TempMarkLength = sizeof TempMark - 1;

bool IsTempLetter(char c) { return c != '\0' && std::strchr(TempAlphabet, c) != nullptr; }

void FillRandom(uint8_t (&random)[TempSuffixLength]) {
#if MUSTERLY_HAVE_GETRANDOM
  if (getrandom(random, sizeof random, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof random)) return;
#elif MUSTERLY_HAVE_GETENTROPY
  if (getentropy(random, sizeof random) == 0) return;
#endif
  // No source of randomness: the clock, the process and a count mixed.
  static uint64_t counter = 0;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 20 ^
                 static_cast<uint64_t>(getpid()) << 40 ^ ++counter * 0x9E3779B97F4A7C15u;
  for (uint8_t& byte : random) {
    byte = static_cast<uint8_t>(mix);
    mix = mix >> 8 | mix << 56;
  }
}

}  // namespace

bool MakeTempName(const char* base, char (&name)[TempNameCapacity]) {
  const size_t baseLength = std::strlen(base);
  if (1 + baseLength + TempMarkLength + TempSuffixLength >= sizeof name) return false;
  uint8_t random[TempSuffixLength];
  FillRandom(random);
  size_t at = 0;
  name[at++] = '.';
  std::memcpy(name + at, base, baseLength);
  at += baseLength;
  std::memcpy(name + at, TempMark, TempMarkLength);
  at += TempMarkLength;
  for (uint8_t byte : random) name[at++] = TempAlphabet[byte % 62];
  name[at] = '\0';
  return true;
}

bool IsTempNameOf(const char* name, const char* base) {
  const size_t baseLength = std::strlen(base);
  if (name[0] != '.' || std::strncmp(name + 1, base, baseLength) != 0) return false;
  const char* mark = name + 1 + baseLength;
  if (std::strncmp(mark, TempMark, TempMarkLength) != 0) return false;
  const char* suffix = mark + TempMarkLength;
  for (size_t i = 0; i < TempSuffixLength; ++i) {
    if (!IsTempLetter(suffix[i])) return false;
  }
  return suffix[TempSuffixLength] == '\0';
}

int OpenInFolder(int dirFd, const char* name, int flags) {
  for (;;) {
    const int fd = FaultDue(CallCreate) ? -1 : openat(dirFd, name, flags | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EINTR) return fd;
    EndIfSignalNoted();
  }
}

int CreateTempFile(int dirFd, const char* base, char (&name)[TempNameCapacity]) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!MakeTempName(base, name)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd = OpenInFolder(dirFd, name, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool LockWaiting(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
    EndIfSignalNoted();
  }
  return true;
}

void RemoveStaleTemps(int dirFd, const char* base) {
  int scanFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scanFd < 0) return;
  DIR* folder = fdopendir(scanFd);
  if (folder == nullptr) {
    close(scanFd);
    return;
  }
  while (dirent* entry = readdir(folder)) {
    if (!IsTempNameOf(entry->d_name, base)) continue;
    int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    // Only the caller's own: a file of that name someone else made is theirs.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (!FaultDue(CallRemoveDead)) unlinkat(dirFd, entry->d_name, 0);
    }
    close(fd);
  }
  closedir(folder);
}

void RemoveOwnTemp(int dirFd, const char* name) {
  if (!FaultDue(CallRemoveOwn)) unlinkat(dirFd, name, 0);
}

bool FlushFolder(int dirFd) {
  for (;;) {
    if (!FaultDue(CallFlushFolder) && fsync(dirFd) == 0) return true;
    // A folder opened for its path alone (EBADF), or one the file system does not sync (EINVAL).
    if (errno == EBADF || errno == EINVAL) return true;
    if (errno != EINTR) return false;
    EndIfSignalNoted();
  }
}

// Splits a path into its folder and its last name. False when there is no name.
bool SplitPath(const char* path, char (&dir)[HostPathCapacity], char (&name)[TempNameCapacity]) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash == nullptr ? path : slash + 1;
  const size_t baseLength = std::strlen(base);
  if (baseLength == 0 || baseLength >= sizeof name) return false;
  std::memcpy(name, base, baseLength + 1);
  if (slash == nullptr) {
    std::memcpy(dir, ".", 2);
  } else {
    const size_t dirLength = slash == path ? 1 : static_cast<size_t>(slash - path);
    std::memcpy(dir, path, dirLength);
    dir[dirLength] = '\0';
  }
  return true;
}

