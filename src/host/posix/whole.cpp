// Files that are only ever seen whole: a new file created complete and linked
// to its name (never over an existing one), and the locks that keep a reader
// of MUSTERLY.CFG from reading a save in progress.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host.h"
#include "internal/faults.h"
#include "internal/platform.h"
#include "tempfiles.h"

namespace {

// A temporary of the file being created, removed when the run ends early.
struct PendingCreation {
  // A negative descriptor means nothing is pending, and RemovePendingTemp then does nothing.
  int DirFd = -1;
  char TempName[TempNameCapacity] = {};
};
// At file scope because the exit step takes no arguments; it holds one creation at a time.
PendingCreation Pending;

// Exit step of CreateWholeFile. The name goes first because its removal needs the folder's
// descriptor, and resetting DirFd makes a second call harmless.
void RemovePendingTemp() {
  if (Pending.DirFd < 0) return;
  RemoveOwnTemp(Pending.DirFd, Pending.TempName);
  close(Pending.DirFd);
  Pending.DirFd = -1;
}

// Writes the bytes from offset 0 and flushes them.
IoResult WriteWhole(HostFile& file, const void* data, size_t count) {
  IoResult result = WriteAt(file, 0, data, count);
  if (!Failed(result)) result = FlushFile(file);
  return result;
}

// Where the file system keeps no links: created exclusively at its name and
// written under its lock, so a reader that waits for the lock reads it whole.
IoResult CreateInPlace(HostFile& file, int dirFd, const char* name, const void* data, size_t count,
                       uint32_t createPlace, uint32_t writePlace) {
  // O_EXCL makes the test for an existing name and the creation one step, so a file that appears
  // just before is refused, not opened.
  file.Fd = OpenInFolder(dirFd, name, O_RDWR | O_CREAT | O_EXCL);
  if (file.Fd < 0) {
    const int err = errno;
    const char* reason = err == EEXIST ? "a file of this name exists already; it is left as it is" : HostReason(err);
    return AtPlace(RecordFileFailure(file, DosErrorFromErrno(err, false), "creating it: %s", reason), createPlace);
  }
  IoResult result = LockFile(file, LockKind::Exclusive);
  if (!Failed(result)) result = WriteWhole(file, data, count);
  // Closing gives up the lock, so it comes after the write and the flush.
  CloseFile(file);
  if (!Failed(result) && !FlushFolder(dirFd)) {
    result = RecordFileFailure(file, DosWriteFault, "flushing its folder to disk: %s", HostReason(errno));
  }
  return AtPlace(result, writePlace);
}

}  // namespace

// Writes a temporary in the target's folder, links it to the final name, then removes the
// temporary name. If the link fails in a way that points to the file system, CreateInPlace takes
// over. Failures to find or take the name carry createPlace, those of writing or flushing
// writePlace.
IoResult CreateWholeFile(const char* dosName, size_t dosLength, const void* data, size_t count, uint32_t createPlace,
                         uint32_t writePlace) {
  HostFile file;
  NameFile(file, dosName, dosLength);
  IoResult result = MapDosName(dosName, dosLength, true, file.Path);
  if (Failed(result)) return AtPlace(result, createPlace);
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link counts as an existing file too. If
  // lstat fails for whatever reason the run goes on, as linkat still refuses a taken name.
  if (lstat(file.Path, &info) == 0) {
    // Mode 0444 & 0222 is 0, read-only; 0644 & 0222 is 0200, so the file is merely reported as
    // existing.
    const char* reason = S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0
                             ? "read-only (no write permission bit is set)"
                             : "a file of this name exists already; it is left as it is";
    return AtPlace(RecordFileFailure(file, DosAccessDenied, "%s", reason), createPlace);
  }
  char dir[HostPathCapacity];
  char name[TempNameCapacity];
  if (!SplitPath(file.Path, dir, name)) {
    return AtPlace(RecordFileFailure(file, DosPathNotFound, "no file name"), createPlace);
  }
  const int dirFd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    const int err = errno;
    return AtPlace(RecordFileFailure(file, DosErrorFromErrno(err, true), "opening its folder: %s", HostReason(err)),
                   createPlace);
  }

  // Under the folder's lock no other run is between creating its temporary and locking it.
  const bool folderLocked = LockWaiting(dirFd);
  // Without the folder's lock a temporary that another run has just created but not yet locked
  // could pass for a dead one, so the sweep is left out.
  if (folderLocked) RemoveStaleTemps(dirFd, name);
  HostFile temp;
  NameFile(temp, dosName, dosLength);
  std::memcpy(temp.Path, file.Path, sizeof temp.Path);
  temp.Fd = CreateTempFile(dirFd, name, Pending.TempName);
  // Kept now, because flock and close may overwrite errno before the failure is reported.
  const int createError = errno;
  if (folderLocked) flock(dirFd, LOCK_UN);
  if (temp.Fd < 0) {
    close(dirFd);
    return AtPlace(RecordFileFailure(file, DosErrorFromErrno(createError, true), "creating it in its folder: %s",
                                     HostReason(createError)),
                   createPlace);
  }
  // Filled in before the step is added, so an early end finds both the folder and the name.
  Pending.DirFd = dirFd;
  AddExitStep(RemovePendingTemp);

  // The mask can be read only by setting it, so it is put back at once. fchmod does not apply it,
  // hence the explicit & ~mask below: a mask of 022 gives 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  result = WriteWhole(temp, data, count);
  if (!Failed(result) && fchmod(temp.Fd, 0666 & ~mask) != 0) {
    result = RecordFileFailure(temp, DosErrorFromErrno(errno, false), "giving it its permissions: %s", HostReason(errno));
  }
  bool linked = false;
  int linkError = 0;
  if (!Failed(result)) {
    // A link fails with EEXIST where a rename would replace the file that stands there.
    linked = !FaultDue(CallLink) && linkat(dirFd, Pending.TempName, dirFd, name, 0) == 0;
    linkError = errno;
  }
  CloseFile(temp);
  // From here this function closes dirFd itself; with the step withdrawn and DirFd reset, it is
  // not closed twice.
  RemoveExitStep(RemovePendingTemp);
  Pending.DirFd = -1;
  // After a successful link this drops the second name and the file stays under its own; after a
  // failure it drops the file.
  RemoveOwnTemp(dirFd, Pending.TempName);
  if (Failed(result)) {
    close(dirFd);
    return AtPlace(result, writePlace);
  }
  if (!linked) {
    if (linkError == EPERM || linkError == EOPNOTSUPP || linkError == EMLINK || linkError == ENOSYS) {
      result = CreateInPlace(file, dirFd, name, data, count, createPlace, writePlace);
    } else {
      const char* reason =
          linkError == EEXIST ? "a file of this name appeared meanwhile; it is left as it is" : HostReason(linkError);
      result = AtPlace(RecordFileFailure(file, DosErrorFromErrno(linkError, true), "naming it: %s", reason),
                       createPlace);
    }
    close(dirFd);
    return result;
  }
  // The file is complete under its name by now; a failure here says that the name may not outlast
  // a crash.
  if (!FlushFolder(dirFd)) {
    result = AtPlace(RecordFileFailure(file, DosWriteFault, "flushing its folder to disk: %s", HostReason(errno)),
                     writePlace);
  }
  close(dirFd);
  return result;
}

// Makes one try without waiting. error and reason are set for LockTry::Failed alone.
LockTry TryLock(HostFile& file, LockKind kind, DosError& error, const char*& reason) {
  struct flock lock;
  // Zero l_start and l_len, counted from SEEK_SET, cover the whole file however far it grows.
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = kind == LockKind::Shared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (!FaultDue(CallLock) && fcntl(file.Fd, F_SETLK, &lock) == 0) return LockTry::Taken;
  const int err = errno;
  if (err == EINTR) return LockTry::Interrupted;
  if (err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS) return LockTry::NotKept;
  // POSIX lets a system report a conflicting lock with either number.
  if (err == EAGAIN || err == EACCES) return LockTry::Held;
  error = DosErrorFromErrno(err, false);
  reason = HostReason(err);
  return LockTry::Failed;
}

void PauseBriefly() {
  // Ten million nanoseconds, 10 ms. A signal cuts the sleep short, and the rest is not slept.
  struct timespec step = {0, 10 * 1000 * 1000};
  if (nanosleep(&step, nullptr) != 0) EndIfSignalNoted();
}
