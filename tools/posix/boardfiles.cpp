// The sample board's files on a POSIX system: every name inside the board is
// opened from its folder's descriptor with O_NOFOLLOW, and a file written
// over another goes to a new file renamed over the name.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "boardfiles.h"
#include "internal/boardplatform.h"

namespace {

// Also the mark that the handlers are installed: CatchEndingSignals returns early once it is set.
void (*Ending)() = nullptr;
// The signal mask from before the hold. There is one slot, so a second hold before the release
// would overwrite it with the blocked mask.
sigset_t Kept;

void OnSignal(int signal) {
  if (Ending != nullptr) Ending();
  // _exit may be called in a signal handler, while exit may not, as it runs exit handlers and
  // flushes stdio. SIGINT ends with 255, SIGTERM (15) with 143.
  _exit(signal == SIGINT ? 255 : 128 + signal);
}

}  // namespace

bool MakeBoardRoot(const char* path) {
  char partial[4096];
  const size_t length = std::strlen(path);
  if (length >= sizeof partial) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(partial, path, length + 1);
  // Each folder above the last one, then the last one.
  for (size_t end = 1; end <= length; ++end) {
    // The path is cut at each slash in turn: boards/one makes boards, then boards/one.
    if (end < length && partial[end] != '/') continue;
    // Skips the empty part that a doubled or trailing slash, or the leading one, would give.
    if (partial[end - 1] == '/') continue;
    const char kept = partial[end];
    partial[end] = '\0';
    // EEXIST is also what a plain file in the way gives, so the stat below decides whether the
    // whole path is a folder.
    const bool made = mkdir(partial, 0755) == 0 || errno == EEXIST;
    partial[end] = kept;
    if (!made) return false;
  }
  struct stat info;
  if (stat(path, &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

int OpenBoardRoot(const char* path) { return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int OpenBoardSubfolder(int folder, const char* name, SubfolderWay way) {
  const int noFollow = way == SubfolderWay::Look ? 0 : O_NOFOLLOW;
  // EEXIST may mean a folder, a file or a link; the openat below tells them apart.
  if (way == SubfolderWay::Make && mkdirat(folder, name, 0755) != 0 && errno != EEXIST) return -1;
  const int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
  if (fd < 0 && noFollow != 0 && errno == ENOTDIR) {
    // O_NOFOLLOW with O_DIRECTORY says ENOTDIR for a link on some systems.
    struct stat info;
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) errno = ELOOP;
  }
  return fd;
}

void CloseBoardFolder(int folder) {
  if (folder >= 0) close(folder);
}

bool ListBoardNames(int folder, void (*each)(const char* name, void* context), void* context) {
  // closedir closes the descriptor it was given, so the listing gets its own and the caller's
  // folder stays open. Opening it anew, unlike dup, also starts at the first entry every time.
  const int copy = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return false;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    close(copy);
    return false;
  }
  while (const dirent* entry = readdir(listing)) each(entry->d_name, context);
  closedir(listing);
  return true;
}

int CreateBoardName(int folder, const char* name) {
  // O_EXCL makes an existing entry fail with EEXIST, even a symbolic link that leads nowhere.
  return openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

long WriteBoardBytes(int fd, const void* data, size_t count) { return write(fd, data, count); }

// EINVAL and ENOSYS mean that this file or system has no fsync, which isn't a failed write; other
// errors, such as EIO, are failures.
bool FlushBoardBytes(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS; }

bool CloseBoardBytes(int fd) { return close(fd) == 0; }

bool RenameBoardName(int folder, const char* from, const char* to) {
  return renameat(folder, from, folder, to) == 0;
}

void RemoveBoardName(int folder, const char* name) { unlinkat(folder, name, 0); }

unsigned long BoardProcessId() { return static_cast<unsigned long>(getpid()); }

void HoldEndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &Kept);
}

// Restores the earlier mask instead of unblocking the three, so a signal blocked before the hold
// stays blocked. One that arrived meanwhile is delivered now.
void ReleaseEndingSignals() { sigprocmask(SIG_SETMASK, &Kept, nullptr); }

void CatchEndingSignals(void (*ending)()) {
  if (Ending != nullptr) return;
  // Set before the handlers go in, so that OnSignal finds it from the first signal on.
  Ending = ending;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  // Blocks other signals while the handler runs, so a second Ctrl-C or a termination can't
  // interrupt the removal.
  sigfillset(&action.sa_mask);
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}
