// Files that are only ever seen whole: a new file created complete and
// renamed to its name (never over an existing one), and the locks
// (LockFileEx) that keep a reader of MUSTERLY.CFG from reading a save in
// progress.
#include <cerrno>
#include <cstring>

#include "internal/platform.h"
#include "windowsfiles.h"

namespace {

// A temporary of the file being created, removed when the run ends early.
struct PendingCreation {
  bool Active = false;
  char Dir[HostPathCapacity] = {};
  char TempName[TempNameCapacity] = {};
};
PendingCreation Pending;

void RemovePendingTemp() {
  if (!Pending.Active) return;
  RemoveOwnTemp(Pending.Dir, Pending.TempName);
  Pending.Active = false;
}

// Writes the bytes from offset 0 and flushes them.
IoResult WriteWhole(HostFile& file, const void* data, size_t count) {
  IoResult result = WriteAt(file, 0, data, count);
  if (!Failed(result)) result = FlushFile(file);
  return result;
}

// Where the file system cannot rename: created at its name (never over a
// file) and written under its lock, so a reader that waits for the lock
// reads it whole.
IoResult CreateInPlace(HostFile& file, const void* data, size_t count, uint32_t createPlace, uint32_t writePlace) {
  const bool faulted = FaultDue(CallCreate);
  const HANDLE handle = faulted ? INVALID_HANDLE_VALUE
                                : OpenPath(file.Path, GENERIC_READ | GENERIC_WRITE, ShareAll, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = faulted ? ERROR_SUCCESS : GetLastError();
    const WindowsFailure failure = LastFailureOf(faulted, false);
    const bool exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return AtPlace(RecordFileFailure(file, exists ? DosAccessDenied : failure.Error, "creating it: %s",
                                     exists ? "a file of this name exists already; it is left as it is" : failure.Reason),
                   createPlace);
  }
  file.Fd = HostHandleNumber(handle);
  IoResult result = LockFile(file, LockKind::Exclusive);
  if (!Failed(result)) result = WriteWhole(file, data, count);
  CloseFile(file);
  return AtPlace(result, writePlace);
}

// A rename the file system does not offer (a fault's errno, or the system's error).
bool RenameUnsupported(bool faulted, DWORD error) {
  if (faulted) return errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

IoResult CreateWholeFile(const char* dosName, size_t dosLength, const void* data, size_t count, uint32_t createPlace,
                         uint32_t writePlace) {
  HostFile file;
  NameFile(file, dosName, dosLength);
  IoResult result = MapDosName(dosName, dosLength, true, file.Path);
  if (Failed(result)) return AtPlace(result, createPlace);
  const DWORD attributes = AttributesOf(file.Path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    const char* reason = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && (attributes & FILE_ATTRIBUTE_READONLY) != 0
                             ? "read-only (the read-only attribute is set)"
                             : "a file of this name exists already; it is left as it is";
    return AtPlace(RecordFileFailure(file, DosAccessDenied, "%s", reason), createPlace);
  }
  char name[TempNameCapacity];
  if (!SplitPath(file.Path, Pending.Dir, name)) {
    return AtPlace(RecordFileFailure(file, DosPathNotFound, "no file name"), createPlace);
  }
  if (!IsFolder(Pending.Dir)) {
    return AtPlace(RecordFileFailure(file, DosPathNotFound, "its folder is not there"), createPlace);
  }

  RemoveStaleTemps(Pending.Dir, name);
  HostFile temp;
  NameFile(temp, dosName, dosLength);
  std::memcpy(temp.Path, file.Path, sizeof temp.Path);
  WindowsFailure failure = {DosOk, ""};
  const HANDLE handle = CreateTempFile(Pending.Dir, name, Pending.TempName, failure);
  if (handle == INVALID_HANDLE_VALUE) {
    return AtPlace(RecordFileFailure(file, failure.Error, "creating it in its folder: %s", failure.Reason), createPlace);
  }
  temp.Fd = HostHandleNumber(handle);
  Pending.Active = true;
  AddExitStep(RemovePendingTemp);

  result = WriteWhole(temp, data, count);
  // Renamed while still held open (shared for deleting), so no sweep of
  // another run takes it between the close and the rename; never over a file.
  bool renamed = false;
  bool faulted = false;
  DWORD renameError = ERROR_SUCCESS;
  WindowsFailure renameFailure = {DosOk, ""};
  if (!Failed(result)) {
    char tempPath[HostPathCapacity];
    wchar_t wideTemp[WidePathCapacity];
    wchar_t wideTarget[WidePathCapacity];
    faulted = FaultDue(CallLink);
    renamed = !faulted && JoinPath(Pending.Dir, Pending.TempName, tempPath) && ToWide(tempPath, wideTemp) &&
              ToWide(file.Path, wideTarget) && MoveFileExW(wideTemp, wideTarget, MOVEFILE_WRITE_THROUGH);
    if (!renamed) {
      const int faultError = errno;
      renameError = faulted ? ERROR_SUCCESS : GetLastError();
      renameFailure = LastFailureOf(faulted, true);
      errno = faultError;
    }
  }
  const int faultError = errno;
  CloseFile(temp);
  RemoveExitStep(RemovePendingTemp);
  Pending.Active = false;
  if (!renamed) RemoveOwnTemp(Pending.Dir, Pending.TempName);
  if (Failed(result)) return AtPlace(result, writePlace);
  if (!renamed) {
    errno = faultError;
    if (RenameUnsupported(faulted, renameError)) return CreateInPlace(file, data, count, createPlace, writePlace);
    const bool exists = faulted ? faultError == EEXIST
                                : renameError == ERROR_ALREADY_EXISTS || renameError == ERROR_FILE_EXISTS;
    return AtPlace(RecordFileFailure(file, exists ? DosAccessDenied : renameFailure.Error, "naming it: %s",
                                     exists ? "a file of this name appeared meanwhile; it is left as it is"
                                            : renameFailure.Reason),
                   createPlace);
  }
  if (!FlushFolder(Pending.Dir, failure)) {
    return AtPlace(RecordFileFailure(file, DosWriteFault, "flushing its folder to disk: %s", failure.Reason), writePlace);
  }
  return IoOk;
}

LockTry TryLock(HostFile& file, LockKind kind, DosError& error, const char*& reason) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  OVERLAPPED whole;
  std::memset(&whole, 0, sizeof whole);
  const bool faulted = FaultDue(CallLock);
  if (!faulted && LockFileEx(HostHandle(file.Fd), flags, 0, MAXDWORD, MAXDWORD, &whole)) return LockTry::Taken;
  const DWORD code = faulted ? ERROR_SUCCESS : GetLastError();
  if (faulted && errno == EINTR) return LockTry::Interrupted;
  if (faulted ? (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS)
              : (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION)) {
    return LockTry::NotKept;
  }
  if (faulted ? (errno == EAGAIN || errno == EACCES) : code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
    return LockTry::Held;
  }
  const WindowsFailure failure = LastFailureOf(faulted, false);
  error = failure.Error;
  reason = failure.Reason;
  return LockTry::Failed;
}

// A console event noted during the pause ends the run after it.
void PauseBriefly() {
  Sleep(10);
  EndIfSignalNoted();
}
