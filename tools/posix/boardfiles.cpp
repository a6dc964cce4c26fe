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

namespace {

// The file a signal removes, and the signals held while it is made or renamed.
BoardFile* volatile Current = nullptr;

void OnSignal(int signal) {
  BoardFile* file = Current;
  if (file != nullptr && file->Made) unlinkat(file->Folder, file->Replacing ? file->Temporary : file->Name, 0);
  _exit(signal == SIGINT ? 255 : 128 + signal);
}

// Holds the ending signals back while a step and its record are made one.
struct SignalHold {
  sigset_t Kept;
  SignalHold() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &Kept);
  }
  ~SignalHold() { sigprocmask(SIG_SETMASK, &Kept, nullptr); }
};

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
    if (end < length && partial[end] != '/') continue;
    if (partial[end - 1] == '/') continue;
    const char kept = partial[end];
    partial[end] = '\0';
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

bool ListBoardFolder(int folder, void (*each)(const char* name, void* context), void* context) {
  const int copy = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return false;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    close(copy);
    return false;
  }
  while (const dirent* entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    each(entry->d_name, context);
  }
  closedir(listing);
  return true;
}

bool BeginBoardFile(int folder, const char* name, bool replace, BoardFile& file) {
  file = BoardFile{};
  file.Folder = folder;
  file.Replacing = replace;
  std::snprintf(file.Name, sizeof file.Name, "%s", name);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    if (replace) {
      std::snprintf(file.Temporary, sizeof file.Temporary, ".%s.musterly-sample-%ld-%u", name,
                    static_cast<long>(getpid()), attempt);
    }
    SignalHold hold;
    file.Fd = openat(folder, replace ? file.Temporary : file.Name,
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file.Fd >= 0) {
      file.Made = true;
      return true;
    }
    if (!replace || errno != EEXIST) return false;
  }
  return false;
}

bool WriteBoardFile(BoardFile& file, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t put = write(file.Fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    bytes += put;
    count -= static_cast<size_t>(put);
  }
  return true;
}

bool FinishBoardFile(BoardFile& file) {
  const bool flushed = fsync(file.Fd) == 0 || errno == EINVAL || errno == ENOSYS;
  const int err = errno;
  const bool closed = close(file.Fd) == 0;
  file.Fd = -1;
  if (!flushed || !closed) {
    if (!flushed) errno = err;
    const int kept = errno;
    AbandonBoardFile(file);
    errno = kept;
    return false;
  }
  if (!file.Replacing) {
    file.Made = false;
    return true;
  }
  SignalHold hold;
  if (renameat(file.Folder, file.Temporary, file.Folder, file.Name) != 0) {
    const int kept = errno;
    AbandonBoardFile(file);
    errno = kept;
    return false;
  }
  file.Made = false;
  return true;
}

void AbandonBoardFile(BoardFile& file) {
  SignalHold hold;
  if (file.Fd >= 0) close(file.Fd);
  file.Fd = -1;
  if (file.Made) unlinkat(file.Folder, file.Replacing ? file.Temporary : file.Name, 0);
  file.Made = false;
}

void RemoveOnSignal(BoardFile* file) {
  Current = file;
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigfillset(&action.sa_mask);
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}
