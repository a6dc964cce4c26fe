// The POSIX primitives of files made in a folder: links followed, the folder
// held open and locked, new files unnamed (O_TMPFILE) or named and locked
// (flock) while their run lives, named, renamed, removed and swept, the old
// file's marks kept, and the signals held around the rename.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "calls.h"
#include "crashsignals.h"
#include "host.h"
#include "platform.h"
#include "posixfiles.h"
#include "runstate.h"

namespace {

// The most links followed in a row, as the kernel's own limit for a path.
constexpr int LinkHops = 40;

// True when the caller is a member of the group.
bool InGroup(gid_t group) {
  if (group == getegid()) return true;
  static gid_t groups[4096];
  const int count = getgroups(sizeof groups / sizeof groups[0], groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

bool Fail(SysError& error) {
  error = LastHostError();
  return false;
}

// Locks a new file for as long as it is open: the mark of a live run.
void MarkLive(int fd) { Sys.WholeLock(fd, LOCK_EX | LOCK_NB); }

// The mask the hold puts back, kept in the run's record.
static_assert(sizeof(sigset_t) <= sizeof HostRun.HeldSignals && alignof(sigset_t) <= 8);
sigset_t& HeldMask() { return *reinterpret_cast<sigset_t*>(HostRun.HeldSignals); }

// A new temporary has no permission bits only between its creation and its
// lock, a few system calls; one left so for a minute belongs to a run killed
// in between, and is dead.
constexpr time_t CreationWindowSeconds = 60;

bool BeingMade(const struct stat& info) {
  if ((info.st_mode & 07777) != 0) return false;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - info.st_ctime < CreationWindowSeconds;
}

}  // namespace

LinkWalk SysFollowLinks(char (&path)[HostPathCapacity], uint32_t& owner, SysError& error) {
  for (int hop = 0; hop < LinkHops; ++hop) {
    struct stat info;
    if (Sys.LookAtLink(path, &info) != 0 || !S_ISLNK(info.st_mode)) return LinkWalk::Done;
    if (info.st_uid != geteuid() && info.st_uid != 0) {
      owner = static_cast<uint32_t>(info.st_uid);
      return LinkWalk::ForeignOwner;
    }
    char link[HostPathCapacity];
    const ssize_t length = Sys.ReadLink(path, link, sizeof link - 1);
    if (length <= 0) {
      error = SysErrorFrom(length < 0 ? errno : ENOENT);
      return LinkWalk::Unreadable;
    }
    link[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    size_t keep = link[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    if (keep + static_cast<size_t>(length) + 1 > sizeof path) return LinkWalk::TooLong;
    std::memcpy(path + keep, link, static_cast<size_t>(length) + 1);
  }
  return LinkWalk::TooMany;
}

bool SysOpenFolder(const char* path, SystemHandle& folder, SysError& error) {
  int fd = Sys.OpenOther(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
#if MUSTERLY_HAVE_O_PATH
  // A folder that may be written but not read is opened for its path alone.
  if (fd < 0 && errno == EACCES) fd = Sys.OpenOther(path, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
#elif defined(O_SEARCH)
  // The same with the search-only open of macOS and the BSDs.
  if (fd < 0 && errno == EACCES) fd = Sys.OpenOther(path, O_SEARCH | O_DIRECTORY | O_CLOEXEC, 0);
#endif
  if (fd < 0) error = LastHostError();
  TakeDescriptor(folder, fd);
  return fd >= 0;
}

void SysCloseFolder(SystemHandle& folder) {
  SysError ignored;
  SysClose(folder, ignored);
}

#if MUSTERLY_HAVE_O_TMPFILE
// Whether an unnamed file can be given a name at the commit: from its
// descriptor alone (AT_EMPTY_PATH: since Linux 6.10 for the user who opened
// it, before only with the right to read any folder), else through
// /proc/self/fd. The first is asked by naming the file ".", a name that is
// always taken: a kernel that lets it be named fails with EEXIST and makes
// nothing, one that does not with ENOENT. /proc is asked only then, as the
// first look at it costs a process far more than the question.
bool CanNameUnnamed(int fd, int folder) {
#if MUSTERLY_HAVE_AT_EMPTY_PATH
  if (Sys.AskLink(fd, "", folder, ".", AT_EMPTY_PATH) != 0 && errno == EEXIST) return true;
#else
  (void)fd;
  (void)folder;
#endif
#if MUSTERLY_HAVE_PROC_FD
  return Sys.Access("/proc/self/fd", X_OK) == 0;
#else
  return false;
#endif
}
#endif

bool SysCreateUnnamed(const SystemHandle& folder, const char*, SystemHandle& file, SysError& error) {
#if MUSTERLY_HAVE_O_TMPFILE
  const int fd = Sys.Create(DescriptorOf(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (CanNameUnnamed(fd, DescriptorOf(folder))) {
      MarkLive(fd);
      TakeDescriptor(file, fd);
      return true;
    }
    // Never named, it is gone with its descriptor.
    Sys.Close(fd);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
    // File systems and kernels without unnamed files say so in several ways.
    return Fail(error);
  }
#else
  (void)folder;
  (void)file;
#endif
  error = SysErrorFrom(EOPNOTSUPP);
  return false;
}

bool SysCreateNamed(const SystemHandle& folder, const char*, const char* name, SystemHandle& file, SysError& error) {
  // No permission bits until it is locked: a sweep leaves a file without
  // them alone (and no other user may open it at all), so no run ever waits
  // on a lock another user can hold.
  const int fd = Sys.Create(DescriptorOf(folder), name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0);
  if (fd < 0) return Fail(error);
  MarkLive(fd);
  // A file system that keeps no permission bits (FAT) shows its own at once.
  Sys.ChmodCreated(fd, 0600);
  TakeDescriptor(file, fd);
  return true;
}

bool SysCreateInPlace(const SystemHandle& folder, const char*, const char* name, SystemHandle& file,
                      SysError& error) {
  const int fd = Sys.Create(DescriptorOf(folder), name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(error);
  TakeDescriptor(file, fd);
  return true;
}

bool SysNameUnnamed(const SystemHandle& folder, const SystemHandle& file, const char* name, SysError& error) {
#if MUSTERLY_HAVE_AT_EMPTY_PATH
  if (Sys.Link(DescriptorOf(file), "", DescriptorOf(folder), name, AT_EMPTY_PATH) == 0) return true;
  // ENOENT: this kernel names it through /proc only.
  if (errno != ENOENT) return Fail(error);
#endif
#if MUSTERLY_HAVE_PROC_FD
  char procPath[64];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", DescriptorOf(file));
  if (Sys.Link(AT_FDCWD, procPath, DescriptorOf(folder), name, AT_SYMLINK_FOLLOW) == 0) return true;
#endif
  return Fail(error);
}

bool SysHoldNew(const SystemHandle&, const char*, const char*, const SystemHandle& file, SystemHandle& hold) {
  TakeDescriptor(hold, Sys.Duplicate(DescriptorOf(file)));
  return hold.Open;
}

bool SysPublish(const SystemHandle& folder, const char*, const char* temp, const char* name, SysError& error) {
  if (Sys.Link(DescriptorOf(folder), temp, DescriptorOf(folder), name, 0) == 0) return true;
  return Fail(error);
}

bool SysRenameOver(const SystemHandle& folder, const char*, const char* from, const char* to, SysError& error) {
  if (Sys.Rename(DescriptorOf(folder), from, DescriptorOf(folder), to) == 0) return true;
  return Fail(error);
}

// A POSIX system replaces a file whoever holds it open.
// A file is renamed over whoever holds it open.
TargetHold SysLookForHold(const char*) { return TargetHold::Free; }

void SysRemoveOwn(const SystemHandle& folder, const char*, const char* name) {
  Sys.RemoveOwn(DescriptorOf(folder), name, 0);
}

void SysRemoveIfDead(const SystemHandle& folder, const char*, const char* name) {
  const int fd = Sys.OpenAt(DescriptorOf(folder), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    // The caller's own temporary still without permission bits, long past
    // any creation: its run was killed before giving them, and holds nothing.
    struct stat info;
    if (errno == EACCES && Sys.LookAtEntry(DescriptorOf(folder), name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 07777) == 0 && !BeingMade(info)) {
      Sys.RemoveDead(DescriptorOf(folder), name, 0);
    }
    return;
  }
  struct stat info;
  // Only the caller's own: a file of that name someone else made is theirs;
  // and one being made (no permission bits yet) is its run's.
  if (Sys.LookAtOpen(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
      !BeingMade(info) && Sys.WholeLock(fd, LOCK_EX | LOCK_NB) == 0) {
    Sys.RemoveDead(DescriptorOf(folder), name, 0);
  }
  Sys.Close(fd);
}

void SysListFolder(const SystemHandle& folder, const char*, void (*visit)(const char* name, void* context),
                   void* context) {
  FolderList* list = Sys.ListHeldFolder(DescriptorOf(folder));
  if (list == nullptr) return;
  while (const char* entry = Sys.ReadSweptEntry(list)) visit(entry, context);
  Sys.EndList(list);
}

bool SysFlushFolder(const SystemHandle& folder, const char*, SysError& error) {
  if (Sys.FlushFolder(DescriptorOf(folder)) == 0) return true;
  // A folder opened for its path alone (EBADF), or one the file system does not sync (EINVAL).
  if (errno == EBADF || errno == EINVAL) return true;
  return Fail(error);
}

void SysKeepMarks(const EntryFacts* old, unsigned char (&marks)[16]) {
  NewMarks kept = {0, -1, -1};
  if (old == nullptr) {
    const mode_t mask = Sys.Umask(0);
    Sys.Umask(mask);
    kept.Mode = 0666 & ~mask;
  } else {
    // The permission bits, never set-id or sticky; the owner only for root,
    // the group where the caller belongs to it.
    const OldMarks was = LoadSlot<OldMarks>(old->Marks);
    kept.Mode = was.Mode & 0777;
    const bool root = geteuid() == 0;
    if (root) kept.Owner = static_cast<int32_t>(was.Owner);
    if (root || InGroup(static_cast<gid_t>(was.Group))) kept.Group = static_cast<int32_t>(was.Group);
  }
  StoreSlot(marks, kept);
}

bool SysGiveOwner(const SystemHandle& file, const unsigned char (&marks)[16], bool& lookedAt, SysError& error) {
  const NewMarks kept = LoadSlot<NewMarks>(marks);
  const int fd = DescriptorOf(file);
  struct stat created;
  lookedAt = Sys.LookAtOpen(fd, &created) == 0;
  if (!lookedAt) return Fail(error);
  const bool owner = kept.Owner >= 0 && static_cast<uid_t>(kept.Owner) != created.st_uid;
  const bool group = kept.Group >= 0 && static_cast<gid_t>(kept.Group) != created.st_gid;
  if ((owner || group) && Sys.Chown(fd, owner ? static_cast<uid_t>(kept.Owner) : static_cast<uid_t>(-1),
                                    group ? static_cast<gid_t>(kept.Group) : static_cast<gid_t>(-1)) != 0) {
    return Fail(error);
  }
  return true;
}

bool SysGivePermissions(const SystemHandle& file, const unsigned char (&marks)[16], SysError& error) {
  if (Sys.Chmod(DescriptorOf(file), LoadSlot<NewMarks>(marks).Mode) == 0) return true;
  return Fail(error);
}

bool SysGiveNewMarks(const SystemHandle& file, SysError& error) {
  const mode_t mask = Sys.Umask(0);
  Sys.Umask(mask);
  if (Sys.Chmod(DescriptorOf(file), 0666 & ~mask) == 0) return true;
  return Fail(error);
}

void SysHoldSignals() {
  sigset_t held;
  sigfillset(&held);
  for (int crash : CrashSignals) sigdelset(&held, crash);
  sigprocmask(SIG_BLOCK, &held, &HeldMask());
}

void SysReleaseSignals() { sigprocmask(SIG_SETMASK, &HeldMask(), nullptr); }
