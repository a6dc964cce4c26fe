// Symbolic links on the way to a file the programs replace, the caller's
// groups, and signals held back around the moment a file is replaced.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hostposix.h"
#include "links.h"

// Follows symbolic links from path to the final target, which need not exist
// yet. Each link must belong to the caller or to root.
IoResult FollowLinks(HostFile& file) {
  char (&path)[HostPathCapacity] = file.Path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) return IoOk;
    if (info.st_uid != geteuid() && info.st_uid != 0) {
      return RecordFileFailure(file, DosAccessDenied, "a symbolic link owned by another user (uid %u)",
                               static_cast<unsigned>(info.st_uid));
    }
    char link[HostPathCapacity];
    const ssize_t length = readlink(path, link, sizeof link - 1);
    if (length <= 0) {
      const int err = length < 0 ? errno : ENOENT;
      return RecordFileFailure(file, DosErrorFromErrno(err, true), "reading the link: %s", HostReason(err));
    }
    link[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    size_t keep = link[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    if (keep + static_cast<size_t>(length) + 1 > sizeof path) {
      return RecordFileFailure(file, DosPathNotFound, "the link's target path is too long");
    }
    std::memcpy(path + keep, link, static_cast<size_t>(length) + 1);
  }
  return RecordFileFailure(file, DosPathNotFound, "too many symbolic links");
}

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

// Holds back every signal but a crash's.
void HoldSignals(sigset_t& previous) {
  sigset_t held;
  sigfillset(&held);
  for (int crash : CrashSignals) sigdelset(&held, crash);
  sigprocmask(SIG_BLOCK, &held, &previous);
}

void ReleaseSignals(const sigset_t& previous) { sigprocmask(SIG_SETMASK, &previous, nullptr); }
