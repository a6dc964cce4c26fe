// The POSIX host's one table of system calls: every primitive of this folder
// calls the system through it, and the fault seam replaces its entries (each
// a role of a host call, internal/faults.h). Inside the host's POSIX files only.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

struct flock;
// A folder being read, its entries' names one at a time (calls.cpp).
struct FolderList;

struct PosixCalls {
  int (*Open)(const char* path, int flags, mode_t mode);             // CallOpen: a file by its DOS name
  int (*Create)(int dir, const char* name, int flags, mode_t mode);  // CallCreate: a new file in a folder
  int (*OpenAt)(int dir, const char* name, int flags, mode_t mode);  // any other open in a folder
  int (*OpenOther)(const char* path, int flags, mode_t mode);        // a folder, a file read whole
  ssize_t (*ReadAt)(int fd, void* data, size_t count, off_t offset);
  ssize_t (*WriteAt)(int fd, const void* data, size_t count, off_t offset);    // CallWrite
  int (*Flush)(int fd);                                              // CallFlush
  int (*FlushFolder)(int fd);                                        // CallFlushFolder
  int (*LookAtOpen)(int fd, struct stat* info);
  int (*LookAt)(const char* path, struct stat* info);
  int (*Identify)(const char* path, struct stat* info);              // CallIdentify: stat
  int (*IdentifyName)(const char* path, struct stat* info);          // CallIdentify: lstat
  int (*LookAtName)(const char* path, struct stat* info);            // CallLookup: a component's lstat
  int (*LookAtLink)(const char* path, struct stat* info);
  int (*LookAtEntry)(int dir, const char* name, struct stat* info, int flags);
  ssize_t (*ReadLink)(const char* path, char* text, size_t capacity);
  // A folder's entries: listed by path, or from the start of a folder held
  // open (its descriptor stays the caller's); each read gives the next
  // name, none at the end (errno untouched) or on failure (errno set).
  FolderList* (*ListFolder)(const char* path);
  FolderList* (*ListHeldFolder)(int fd);
  const char* (*ReadEntry)(FolderList* folder);                      // CallLookup: a component's readdir
  const char* (*ReadSweptEntry)(FolderList* folder);
  int (*EndList)(FolderList* folder);
  int (*Chown)(int fd, uid_t owner, gid_t group);                    // CallChown
  int (*Chmod)(int fd, mode_t mode);                                 // CallSetPermissions
  int (*ChmodCreated)(int fd, mode_t mode);                          // a new temporary's own bits
  int (*CloseNew)(int fd);                                           // CallClose: the new list's close
  int (*Close)(int fd);
  int (*Link)(int fromDir, const char* from, int toDir, const char* to, int flags);  // CallName
  int (*AskLink)(int fromDir, const char* from, int toDir, const char* to, int flags);  // CallAskName: a link that can only fail
  int (*Rename)(int fromDir, const char* from, int toDir, const char* to);           // CallRename
  int (*RemoveOwn)(int dir, const char* name, int flags);            // CallRemoveOwn
  int (*RemoveDead)(int dir, const char* name, int flags);           // CallRemoveDead
  int (*RecordLock)(int fd, struct flock* lock);                     // CallLock: fcntl F_SETLK
  int (*WholeLock)(int fd, int operation);                           // flock
  int (*Duplicate)(int fd);                                          // fcntl F_DUPFD_CLOEXEC
  int (*Access)(const char* path, int mode);                          // CallAskName: /proc/self/fd
  mode_t (*Umask)(mode_t mask);
  char* (*WorkingFolder)(char* path, size_t capacity);
  ssize_t (*WriteStream)(int fd, const void* data, size_t count);    // standard output and error
  void* (*Map)(void* at, size_t length, int protection, int flags, int fd, off_t offset);
  int (*Unmap)(void* at, size_t length);
  int (*Protect)(void* at, size_t length, int protection);
};
// The table the primitives call through.
extern PosixCalls Sys;

// An errno number as the seam's failure.
struct HostError;
HostError SysErrorFrom(int err);
