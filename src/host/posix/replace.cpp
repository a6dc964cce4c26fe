// The list file written beside its target and renamed over it only when
// complete: the new file, its owner and mode, the commit and the abandon.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"
#include "internal/faults.h"
#include "internal/replacing.h"
#include "links.h"
#include "tempfiles.h"

namespace {

// The one replacement under way; its temporary file goes when the program ends early.
ReplaceFile* ActiveReplace = nullptr;

void AbandonActiveReplace() {
  if (ActiveReplace != nullptr) AbandonReplace(*ActiveReplace);
}

// Creates the new file: unnamed where the file system allows, else under a
// fresh temporary name. Returns the descriptor, or -1 with errno.
int CreateNewFile(ReplaceFile& file) {
#if MUSTERLY_HAVE_O_TMPFILE && MUSTERLY_HAVE_PROC_FD
  // Unnamed files (Linux) need /proc/self/fd, or AT_EMPTY_PATH, to be named at the commit.
  if (access("/proc/self/fd", X_OK) == 0) {
    const int fd = OpenInFolder(file.DirFd, ".", O_TMPFILE | O_RDWR);
    if (fd >= 0) return fd;
    // File systems and kernels without unnamed files say so in several ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return -1;
  }
#endif
  const int fd = CreateTempFile(file.DirFd, file.TargetName, file.TempName);
  if (fd >= 0) file.Named = true;
  return fd;
}

// Gives the unnamed new file a temporary name in its folder.
IoResult LinkTemp(ReplaceFile& file) {
  char procPath[64];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", file.File.Fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!MakeTempName(file.TargetName, file.TempName)) {
      return RecordFileFailure(file.File, DosPathNotFound, "the file's name is too long for a temporary name");
    }
    bool linked = false;
    if (!FaultDue(CallLink)) {
      linked = linkat(AT_FDCWD, procPath, file.DirFd, file.TempName, AT_SYMLINK_FOLLOW) == 0;
#if MUSTERLY_HAVE_AT_EMPTY_PATH
      if (!linked && errno == ENOENT) linked = linkat(file.File.Fd, "", file.DirFd, file.TempName, AT_EMPTY_PATH) == 0;
#endif
    }
    if (linked) {
      file.Named = true;
      return IoOk;
    }
    if (errno != EEXIST) {
      return RecordFileFailure(file.File, DosErrorFromErrno(errno, true), "naming the new file: %s", HostReason(errno));
    }
  }
  return RecordFileFailure(file.File, DosAccessDenied, "naming the new file: every temporary name tried is taken");
}

// The old file's owner and group where they can be kept, then its permission bits.
IoResult SetOwnerAndMode(ReplaceFile& file) {
  struct stat created;
  if (fstat(file.File.Fd, &created) != 0) return RecordFileFailure(file.File, DosWriteFault, "%s", HostReason(errno));
  const bool owner = file.Owner >= 0 && static_cast<uid_t>(file.Owner) != created.st_uid;
  const bool group = file.Group >= 0 && static_cast<gid_t>(file.Group) != created.st_gid;
  if (owner || group) {
    const uid_t uid = owner ? static_cast<uid_t>(file.Owner) : static_cast<uid_t>(-1);
    const gid_t gid = group ? static_cast<gid_t>(file.Group) : static_cast<gid_t>(-1);
    if (FaultDue(CallChown) || fchown(file.File.Fd, uid, gid) != 0) {
      return RecordFileFailure(file.File, DosErrorFromErrno(errno, false), "giving the old file's owner: %s", HostReason(errno));
    }
  }
  if (FaultDue(CallChmod) || fchmod(file.File.Fd, file.Mode) != 0) {
    return RecordFileFailure(file.File, DosErrorFromErrno(errno, false), "giving the old file's permissions: %s",
                       HostReason(errno));
  }
  return IoOk;
}

void CloseDescriptor(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

IoResult BeginReplace(const char* dosName, size_t dosLength, ReplaceFile& file, const FileIdentity* inputs,
                      size_t inputCount) {
  AbandonReplace(file);
  SetOutcomeSettled(false);
  file.Count = 0;
  file.Written = 0;
  file.Owner = -1;
  file.Group = -1;
  NameFile(file.File, dosName, dosLength);
  IoResult result = MapDosName(dosName, dosLength, true, file.File.Path);
  if (!Failed(result)) result = FollowLinks(file.File);
  if (Failed(result)) return result;

  struct stat info;
  const bool exists = stat(file.File.Path, &info) == 0;
  if (exists) {
    if (!S_ISREG(info.st_mode)) return RecordFileFailure(file.File, DosAccessDenied, "not a regular file");
    if ((info.st_mode & 0222) == 0) {
      const IoResult failure = RecordFileFailure(file.File, DosAccessDenied, "read-only (no write permission bit is set)");
      HintFailure("give it write permission (chmod u+w) so musterly may replace it");
      return failure;
    }
    for (size_t i = 0; i < inputCount; ++i) {
      if (inputs[i].Device == info.st_dev && inputs[i].Inode == info.st_ino) {
        return RecordFileFailure(file.File, DosAccessDenied, "the list would replace one of the files it is made from");
      }
    }
    file.Mode = info.st_mode & 0777;
    if (geteuid() == 0) file.Owner = info.st_uid;
    if (geteuid() == 0 || InGroup(info.st_gid)) file.Group = info.st_gid;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    file.Mode = 0666 & ~mask;
  }

  // The new file lies in the target's own folder, so the final rename stays on one file system.
  char dir[HostPathCapacity];
  if (!SplitPath(file.File.Path, dir, file.TargetName)) return RecordFileFailure(file.File, DosPathNotFound, "no file name");
  file.DirFd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#if MUSTERLY_HAVE_O_PATH
  // A folder that may be written but not read is opened for its path alone.
  if (file.DirFd < 0 && errno == EACCES) file.DirFd = open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
#elif defined(O_SEARCH)
  // The same with the search-only open of macOS and the BSDs.
  if (file.DirFd < 0 && errno == EACCES) file.DirFd = open(dir, O_SEARCH | O_DIRECTORY | O_CLOEXEC);
#endif
  if (file.DirFd < 0) {
    return RecordFileFailure(file.File, DosErrorFromErrno(errno, true), "opening its folder: %s", HostReason(errno));
  }

  // Under the folder's lock no other run is between creating its file and locking it.
  const bool folderLocked = LockWaiting(file.DirFd);
  if (folderLocked) RemoveStaleTemps(file.DirFd, file.TargetName);
  const int fd = CreateNewFile(file);
  const int err = errno;
  if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
  if (folderLocked) flock(file.DirFd, LOCK_UN);
  if (fd < 0) {
    file.Named = false;
    CloseDescriptor(file.DirFd);
    const IoResult failure = RecordFileFailure(file.File, DosErrorFromErrno(err, true),
                                               "creating the new file in its folder: %s", HostReason(err));
    if (err == EACCES || err == EPERM || err == EROFS) {
      char folder[HostPathCapacity];
      StoreAbsolute(folder, dir);
      HintFailure("the folder %s needs write permission for %s", folder, UserName());
    }
    return failure;
  }
  file.File.Fd = fd;
  ActiveReplace = &file;
  AddExitStep(AbandonActiveReplace);
  return IoOk;
}

IoResult CommitReplace(ReplaceFile& file) {
  IoResult result = WriteOutReplace(file);
  if (!Failed(result)) result = FlushFile(file.File);
  if (!Failed(result)) result = SetOwnerAndMode(file);
  if (!Failed(result) && !file.Named) result = LinkTemp(file);
  if (Failed(result)) return result;

  // A second descriptor keeps the lock while the first is closed, whose
  // result counts: a network file system reports late write errors there.
  file.HoldFd = fcntl(file.File.Fd, F_DUPFD_CLOEXEC, 0);
  const int fd = file.File.Fd;
  file.File.Fd = -1;
  bool closeFailed = FaultDue(CallClose);
  int closeError = errno;
  if (close(fd) != 0 && errno != EINTR) {
    closeFailed = true;
    closeError = errno;
  }
  if (closeFailed) return RecordFileFailure(file.File, DosWriteFault, "closing the new file: %s", HostReason(closeError));

  // The rename has exactly two outcomes: a signal noted before it leaves the
  // old file and ends the run; once it is done, the outcome is settled.
  sigset_t previous;
  HoldSignals(previous);
  if (NotedSignal != 0) {
    ReleaseSignals(previous);
    EndIfSignalNoted();
    HoldSignals(previous);
  }
  const bool renamed = !FaultDue(CallRename) && renameat(file.DirFd, file.TempName, file.DirFd, file.TargetName) == 0;
  const int err = errno;
  if (renamed) {
    file.Named = false;
    SetOutcomeSettled(true);
    if (ActiveReplace == &file) ActiveReplace = nullptr;
    RemoveExitStep(AbandonActiveReplace);
  }
  ReleaseSignals(previous);
  if (!renamed) {
    return RecordFileFailure(file.File, DosErrorFromErrno(err, true), "renaming the new file over the old one: %s",
                       HostReason(err));
  }

  // The rename itself must last: a folder that cannot be flushed is a write
  // failure, though the new list is in place by now.
  if (!FlushFolder(file.DirFd)) {
    const int flushError = errno;
    AbandonReplace(file);
    return RecordFileFailure(file.File, DosWriteFault, "flushing its folder to disk: %s", HostReason(flushError));
  }
  AbandonReplace(file);
  return IoOk;
}

void AbandonReplace(ReplaceFile& file) {
  // The name goes before the lock, so no other run finds the file unlocked.
  if (file.Named && file.DirFd >= 0) RemoveOwnTemp(file.DirFd, file.TempName);
  file.Named = false;
  CloseFile(file.File);
  CloseDescriptor(file.HoldFd);
  CloseDescriptor(file.DirFd);
  if (ActiveReplace == &file) ActiveReplace = nullptr;
}
