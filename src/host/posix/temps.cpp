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
#include "internal/platform.h"
#include "tempfiles.h"

void FillRandom(uint8_t* random, size_t count) {
#if MUSTERLY_HAVE_GETRANDOM
  if (getrandom(random, count, GRND_NONBLOCK) == static_cast<ssize_t>(count)) return;
#elif MUSTERLY_HAVE_GETENTROPY
  if (getentropy(random, count) == 0) return;
#endif
  // No source of randomness: the clock, the process and a count mixed.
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
