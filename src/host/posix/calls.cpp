// The POSIX host's table of system calls, the fault seam's routes into it,
// and the system's failures as the shared host files see them.
#include "calls.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <type_traits>

#include "host.h"
#include "faults.h"
#include "platform.h"

namespace {

// Fixed forms of the calls whose C form takes a variable argument list.
int OpenPath(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
int OpenInFolder(int dir, const char* name, int flags, mode_t mode) { return openat(dir, name, flags, mode); }
int SetRecordLock(int fd, struct flock* lock) { return fcntl(fd, F_SETLK, lock); }
int DuplicateDescriptor(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// Folders are read into fixed buffers: a lookup's scan and the sweep of a
// folder, never more than two at once, take no memory from the heap. On
// Linux the entries come straight from getdents64, which needs no look at
// the folder nor any change of its descriptor's flags first.
// The slots point at their buffers, so they are data the program starts
// with, on a page the start-up writes anyway; a run touches only the pages
// of a buffer the system fills.
#if defined(SYS_getdents64)
constexpr size_t FolderListBytes = 32768;
alignas(8) char FolderListBuffers[2][FolderListBytes];
#endif
struct FolderListSlot {
  bool InUse;
  bool Owned;  // the descriptor is the list's, closed at its end
  int Fd;
#if defined(SYS_getdents64)
  size_t At;
  size_t Count;
  char* Bytes;  // FolderListBytes of them
#else
  DIR* Folder;
#endif
};
#if defined(SYS_getdents64)
FolderListSlot FolderLists[2] = {{false, false, -1, 0, 0, FolderListBuffers[0]}, {false, false, -1, 0, 0, FolderListBuffers[1]}};
#else
FolderListSlot FolderLists[2];
#endif

FolderListSlot* FreeFolderList() {
  for (FolderListSlot& slot : FolderLists) {
    if (!slot.InUse) return &slot;
  }
  errno = EMFILE;
  return nullptr;
}

FolderList* ListFromDescriptor(int fd, bool owned) {
  FolderListSlot* slot = FreeFolderList();
  if (slot == nullptr) return nullptr;
#if defined(SYS_getdents64)
  slot->At = 0;
  slot->Count = 0;
#else
  slot->Folder = fdopendir(fd);
  if (slot->Folder == nullptr) return nullptr;
#endif
  slot->Fd = fd;
  slot->Owned = owned;
  slot->InUse = true;
  return reinterpret_cast<FolderList*>(slot);
}

FolderList* ListOwnDescriptor(int fd) {
  if (fd < 0) return nullptr;
  FolderList* list = ListFromDescriptor(fd, true);
  if (list == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return list;
}

FolderList* ListFolderAt(const char* path) {
  return ListOwnDescriptor(open(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
}

// The held folder read from its start through its own descriptor (whose
// position no other call of the host's minds); a directory stream takes a
// descriptor over, so without getdents64 it gets one of its own.
FolderList* ListHeldFolderAt(int fd) {
#if defined(SYS_getdents64)
  if (lseek(fd, 0, SEEK_SET) < 0) return nullptr;
  return ListFromDescriptor(fd, false);
#else
  return ListOwnDescriptor(openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
#endif
}

const char* NextEntryName(FolderList* list) {
  FolderListSlot& slot = *reinterpret_cast<FolderListSlot*>(list);
#if defined(SYS_getdents64)
  // Each record: inode (8 bytes), offset (8), record length (2), type (1), the name.
  for (;;) {
    if (slot.At >= slot.Count) {
      const long got = syscall(SYS_getdents64, slot.Fd, slot.Bytes, FolderListBytes);
      if (got <= 0) return nullptr;
      slot.At = 0;
      slot.Count = static_cast<size_t>(got);
    }
    const char* record = slot.Bytes + slot.At;
    uint64_t inode;
    uint16_t length;
    std::memcpy(&inode, record, sizeof inode);
    std::memcpy(&length, record + 16, sizeof length);
    if (length <= 19 || length > slot.Count - slot.At) {
      errno = EIO;
      return nullptr;
    }
    slot.At += length;
    // An entry without an inode is a removed one.
    if (inode != 0) return record + 19;
  }
#else
  const dirent* entry = readdir(slot.Folder);
  return entry != nullptr ? entry->d_name : nullptr;
#endif
}

int EndFolderList(FolderList* list) {
  FolderListSlot& slot = *reinterpret_cast<FolderListSlot*>(list);
  slot.InUse = false;
#if defined(SYS_getdents64)
  return slot.Owned ? close(slot.Fd) : 0;
#else
  return closedir(slot.Folder);
#endif
}

const PosixCalls SystemCalls = {
    .Open = OpenPath,
    .Create = OpenInFolder,
    .OpenAt = OpenInFolder,
    .OpenOther = OpenPath,
    .ReadAt = pread,
    .WriteAt = pwrite,
    .Flush = fsync,
    .FlushFolder = fsync,
    .LookAtOpen = fstat,
    .LookAt = stat,
    .Identify = stat,
    .IdentifyName = lstat,
    .LookAtName = lstat,
    .LookAtLink = lstat,
    .LookAtEntry = fstatat,
    .ReadLink = readlink,
    .ListFolder = ListFolderAt,
    .ListHeldFolder = ListHeldFolderAt,
    .ReadEntry = NextEntryName,
    .ReadSweptEntry = NextEntryName,
    .EndList = EndFolderList,
    .Chown = fchown,
    .Chmod = fchmod,
    .ChmodCreated = fchmod,
    .CloseNew = close,
    .Close = close,
    .Link = linkat,
    .AskLink = linkat,
    .Rename = renameat,
    .RemoveOwn = unlinkat,
    .RemoveDead = unlinkat,
    .RecordLock = SetRecordLock,
    .WholeLock = flock,
    .Duplicate = DuplicateDescriptor,
    .Access = access,
    .Umask = umask,
    .WorkingFolder = getcwd,
    .WriteStream = write,
    .Map = mmap,
    .Unmap = munmap,
    .Protect = mprotect,
};

template <HostCall Call, auto Member>
constexpr CallRoute Route = {Call, FaultRoute<PosixCalls, Sys, SystemCalls, Call, Member>::Route};

const CallRoute Routes[] = {
    Route<CallOpen, &PosixCalls::Open>,
    Route<CallCreate, &PosixCalls::Create>,
    Route<CallWrite, &PosixCalls::WriteAt>,
    Route<CallFlush, &PosixCalls::Flush>,
    Route<CallFlushFolder, &PosixCalls::FlushFolder>,
    Route<CallLookup, &PosixCalls::LookAtName>,
    Route<CallLookup, &PosixCalls::ReadEntry>,
    Route<CallChown, &PosixCalls::Chown>,
    Route<CallSetPermissions, &PosixCalls::Chmod>,
    Route<CallClose, &PosixCalls::CloseNew>,
    Route<CallName, &PosixCalls::Link>,
    Route<CallRename, &PosixCalls::Rename>,
    Route<CallRemoveOwn, &PosixCalls::RemoveOwn>,
    Route<CallRemoveDead, &PosixCalls::RemoveDead>,
    Route<CallLock, &PosixCalls::RecordLock>,
    Route<CallIdentify, &PosixCalls::Identify>,
    Route<CallIdentify, &PosixCalls::IdentifyName>,
    Route<CallAskName, &PosixCalls::AskLink>,
    Route<CallAskName, &PosixCalls::Access>,
};

}  // namespace

PosixCalls Sys = SystemCalls;

// A failed call returns -1, or no pointer, with errno set.
template <typename R>
R FailedResult() {
  if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else {
    return static_cast<R>(-1);
  }
}

void RouteThroughFaults(HostCall call, bool throughFaults) {
  for (const CallRoute& route : Routes) {
    if (route.Call == call) route.Route(throughFaults);
  }
}

void SetFaultError(int error) { errno = error; }

void DeliverFaultSignal(int signal) { raise(signal); }

const char* FaultReason(int error) { return HostReason(error); }

SysError SysErrorFrom(int err) { return SysError{static_cast<uint32_t>(err)}; }

SysError LastHostError() { return SysErrorFrom(errno); }

HostError HostErrorOfKind(HostErrorKind kind) {
  switch (kind) {
    case HostErrorKind::Missing: return SysErrorFrom(ENOENT);
    case HostErrorKind::Exists: return SysErrorFrom(EEXIST);
    case HostErrorKind::Interrupted: return SysErrorFrom(EINTR);
    case HostErrorKind::NoLinks: return SysErrorFrom(EOPNOTSUPP);
    case HostErrorKind::Denied: return SysErrorFrom(EACCES);
    case HostErrorKind::LocksNotKept: return SysErrorFrom(ENOLCK);
    case HostErrorKind::LockHeld: return SysErrorFrom(EAGAIN);
    case HostErrorKind::TooLarge: return SysErrorFrom(EFBIG);
    case HostErrorKind::ReaderGone: return SysErrorFrom(EPIPE);
    case HostErrorKind::NotOpen: return SysErrorFrom(EBADF);
    case HostErrorKind::NoMemory: return SysErrorFrom(ENOMEM);
    case HostErrorKind::ReadOnlyDisk: return SysErrorFrom(EROFS);
    case HostErrorKind::DeviceFailed: break;
  }
  return SysErrorFrom(EIO);
}

SysError NameTooLongError() { return SysErrorFrom(ENAMETOOLONG); }

bool IsKind(SysError error, SysErrorKind kind) {
  const int err = static_cast<int>(error.Code);
  switch (kind) {
    case SysErrorKind::Missing: return err == ENOENT;
    case SysErrorKind::Exists: return err == EEXIST;
    case SysErrorKind::Interrupted: return err == EINTR;
    case SysErrorKind::NoLinks: return err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS;
    case SysErrorKind::Denied: return err == EACCES || err == EPERM || err == EROFS;
    case SysErrorKind::LocksNotKept: return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS;
    case SysErrorKind::LockHeld: return err == EAGAIN || err == EACCES;
    case SysErrorKind::TooLarge: return err == EFBIG;
    case SysErrorKind::ReaderGone: return err == EPIPE;
    case SysErrorKind::NotOpen: return err == EBADF;
    case SysErrorKind::NoMemory: return err == ENOMEM;
    case SysErrorKind::DeviceFailed: return err == EIO;
    case SysErrorKind::ReadOnlyDisk: return err == EROFS;
  }
  return false;
}

bool MarksNotKept(SysError error) {
  const int err = static_cast<int>(error.Code);
  return err == ENOSYS || err == EPERM || err == EOPNOTSUPP;
}

DosError DosErrorOf(SysError error, bool missingIsPath) {
  return DosErrorFromErrno(static_cast<int>(error.Code), missingIsPath);
}

const char* ReasonOf(SysError error) { return HostReason(static_cast<int>(error.Code)); }
