// The POSIX primitives of an open file: open, look at, read, write, flush,
// size, close and one try at a lock, each one call through the table.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "calls.h"
#include "host.h"
#include "platform.h"
#include "posixfiles.h"

// Gives -1 for a handle that is not open, so a call made through it fails with EBADF instead of
// reaching a descriptor number left in Bytes.
int DescriptorOf(const SystemHandle& handle) { return handle.Open ? LoadSlot<int>(handle.Bytes) : -1; }

// Takes a failed open's -1 too, which leaves the handle marked not open. A descriptor the handle
// held before is not closed here.
void TakeDescriptor(SystemHandle& handle, int fd) {
  StoreSlot(handle.Bytes, fd);
  handle.Open = fd >= 0;
}

void TakeFacts(const struct stat& info, EntryFacts& facts) {
  facts.Kind = S_ISREG(info.st_mode)                          ? EntryKind::Regular
               : S_ISDIR(info.st_mode)                        ? EntryKind::Folder
               : S_ISFIFO(info.st_mode)                       ? EntryKind::Fifo
               : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? EntryKind::Device
               : S_ISSOCK(info.st_mode)                       ? EntryKind::Socket
                                                              : EntryKind::Other;
  // True only when nobody has a write bit: 0444 gives true, 0644 false. It does not tell whether
  // this caller may write.
  facts.ReadOnly = (info.st_mode & 0222) == 0;
  facts.Identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  facts.Identified = true;
  facts.Size = static_cast<int64_t>(info.st_size);
  StoreSlot(facts.Marks, OldMarks{static_cast<uint32_t>(info.st_mode), static_cast<uint32_t>(info.st_uid),
                                  static_cast<uint32_t>(info.st_gid)});
}

bool SysOpen(const char* path, SysAccess access, SystemHandle& handle, SysError& error) {
  // The last case creates the file, and O_EXCL makes it fail with EEXIST when the name is already
  // there.
  const int flags = access == SysAccess::Read        ? O_RDONLY
                    : access == SysAccess::ReadWrite ? O_RDWR
                                                     : O_RDWR | O_CREAT | O_EXCL;
  // O_NONBLOCK keeps the open of a FIFO for reading from waiting for a writer. The umask takes its
  // bits off 0666.
  const int fd = Sys.Open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) error = LastHostError();
  TakeDescriptor(handle, fd);
  return fd >= 0;
}

bool SysLookAtOpen(const SystemHandle& handle, EntryFacts& facts, SysError& error) {
  struct stat info;
  if (Sys.LookAtOpen(DescriptorOf(handle), &info) != 0) {
    error = LastHostError();
    return false;
  }
  TakeFacts(info, facts);
  return true;
}

// A missing entry is an answer, not a failure: true, with Kind None and error still set to ENOENT.
// Followed, a link whose target is missing gives the same. On any other error the result is false.
bool SysLookAtPath(const char* path, bool follow, EntryFacts& facts, SysError& error) {
  struct stat info;
  if ((follow ? Sys.Identify(path, &info) : Sys.IdentifyName(path, &info)) == 0) {
    TakeFacts(info, facts);
    return true;
  }
  error = LastHostError();
  facts.Kind = EntryKind::None;
  return errno == ENOENT;
}

// One try, which may read less than count; done is 0 both at the file's end and on failure, so
// only the result tells them apart.
bool SysReadAt(const SystemHandle& handle, int64_t offset, void* data, size_t count, size_t& done, SysError& error) {
  const ssize_t got = Sys.ReadAt(DescriptorOf(handle), data, count, static_cast<off_t>(offset));
  if (got < 0) error = LastHostError();
  done = got < 0 ? 0 : static_cast<size_t>(got);
  return got >= 0;
}

// A true result may still mean a short write: the caller has to go on from offset + done.
bool SysWriteAt(const SystemHandle& handle, int64_t offset, const void* data, size_t count, size_t& done,
                SysError& error) {
  const ssize_t put = Sys.WriteAt(DescriptorOf(handle), data, count, static_cast<off_t>(offset));
  if (put < 0) error = LastHostError();
  done = put < 0 ? 0 : static_cast<size_t>(put);
  return put >= 0;
}

bool SysFlush(const SystemHandle& handle, SysError& error) {
  if (Sys.Flush(DescriptorOf(handle)) == 0) return true;
  // A file that cannot be synced (a pipe, a special file system) is as flushed as it gets.
  if (errno == EINVAL) return true;
  error = LastHostError();
  return false;
}

bool SysSize(const SystemHandle& handle, int64_t& size, SysError& error) {
  struct stat info;
  if (Sys.LookAtOpen(DescriptorOf(handle), &info) != 0) {
    error = LastHostError();
    return false;
  }
  size = static_cast<int64_t>(info.st_size);
  return true;
}

bool SysClose(SystemHandle& handle, SysError& error) {
  // Read before Open is cleared, since DescriptorOf gives -1 from then on.
  const int fd = DescriptorOf(handle);
  handle.Open = false;
  if (fd < 0) return true;
  // The descriptor is gone after an interrupted close too.
  if (Sys.Close(fd) == 0 || errno == EINTR) return true;
  error = LastHostError();
  return false;
}

bool SysCloseNew(SystemHandle& handle, SysError& error) {
  const int fd = DescriptorOf(handle);
  handle.Open = false;
  if (Sys.CloseNew(fd) == 0 || errno == EINTR) return true;
  // Taken before the second close, which may overwrite errno.
  error = LastHostError();
  // A close that reported a failure is made again, so nothing stays open
  // (the descriptor is gone already after most: that close says EBADF).
  Sys.Close(fd);
  return false;
}

bool SysTryLock(const SystemHandle& handle, LockKind kind, SysError& error) {
  struct flock lock;
  // The zeroed l_start and l_len cover the whole file, since a length of 0 reaches to its end
  // however far it grows.
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = kind == LockKind::Shared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  // F_SETLK never waits: a lock held elsewhere comes back as EAGAIN or EACCES, which IsKind takes
  // as LockHeld and LockFile tries again.
  if (Sys.RecordLock(DescriptorOf(handle), &lock) == 0) return true;
  error = LastHostError();
  return false;
}

void SysPause() {
  // 10 ms, so LockFile's limit of 5000 ms allows about 500 tries. A signal cuts the sleep short,
  // and LockFile looks for one right after.
  struct timespec step = {0, 10 * 1000 * 1000};
  nanosleep(&step, nullptr);
}
