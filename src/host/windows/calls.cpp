// The Windows host's table of system calls, the fault seam's routes into it,
// and the system's failures as the shared host files see them: Windows'
// error numbers mapped once, here.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "faults.h"
#include "windowsfiles.h"

namespace {

// Binds each role of the host's system calls to a Win32 function and translates the error numbers
// those functions leave behind. The primitives call through Sys, a writable copy of this constant
// table, and RouteThroughFaults hands a switch to the route of one call at a time. A made-up
// failure goes through SetFaultError into the thread's last error, where LastHostError picks it up
// just like a real one. From there the number is sorted by IsKind, turned into a DOS error by
// DosErrorFromWindows or put into words by WindowsReason.
const WindowsCalls SystemCalls = {
    .Open = CreateFileW,
    .Create = CreateFileW,
    .OpenOther = CreateFileW,
    .Read = ReadFile,
    .Write = WriteFile,
    .Rewrite = WriteFile,
    .Flush = FlushFileBuffers,
    .FlushFolder = FlushFileBuffers,
    .Size = GetFileSizeEx,
    .Type = GetFileType,
    .Information = GetFileInformationByHandle,
    .Attributes = GetFileAttributesW,
    .LookupAttributes = GetFileAttributesW,
    .IdentifyAttributes = GetFileAttributesW,
    .SetAttributes = SetFileInformationByHandle,
    .Dispose = SetFileInformationByHandle,
    .CloseNew = CloseHandle,
    .Close = CloseHandle,
    .Name = MoveFileExW,
    .Rename = MoveFileExW,
    .RemoveOwn = DeleteFileW,
    .Lock = LockFileEx,
    .FindFirst = FindFirstFileW,
    .FindNext = FindNextFileW,
    .FindEnd = FindClose,
    .FinalPath = GetFinalPathNameByHandleW,
    .Security = GetKernelObjectSecurity,
    .WorkingFolder = GetCurrentDirectoryW,
    .WriteStream = WriteFile,
    .Reserve = VirtualAlloc,
    .Release = VirtualFree,
    .Seal = VirtualProtect,
};

// Member is a template argument, so each row gets a route function of its own, typed for that
// entry's signature. The route is given both Sys and the constant SystemCalls.
template <HostCall Call, auto Member>
constexpr CallRoute Route = {Call, FaultRoute<WindowsCalls, Sys, SystemCalls, Call, Member>::Route};

// Roles without a row, such as Read, OpenOther and Close, cannot be switched from here. That is
// why one Win32 function may fill several entries: with CloseNew routed, the second close in
// SysCloseNew still goes through Sys.Close.
const CallRoute Routes[] = {
    Route<CallOpen, &WindowsCalls::Open>,
    Route<CallCreate, &WindowsCalls::Create>,
    Route<CallWrite, &WindowsCalls::Write>,
    Route<CallRewrite, &WindowsCalls::Rewrite>,
    Route<CallFlush, &WindowsCalls::Flush>,
    Route<CallFlushFolder, &WindowsCalls::FlushFolder>,
    Route<CallLookup, &WindowsCalls::LookupAttributes>,
    Route<CallSetPermissions, &WindowsCalls::SetAttributes>,
    Route<CallClose, &WindowsCalls::CloseNew>,
    Route<CallName, &WindowsCalls::Name>,
    Route<CallRename, &WindowsCalls::Rename>,
    Route<CallRemoveOwn, &WindowsCalls::RemoveOwn>,
    Route<CallRemoveDead, &WindowsCalls::Dispose>,
    Route<CallLock, &WindowsCalls::Lock>,
    Route<CallIdentify, &WindowsCalls::IdentifyAttributes>,
};

// The Windows error an injected errno number stands for: the one whose DOS
// number and kind are the errno number's, so one fault table means the same
// on every system.
DWORD WindowsErrorOf(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_DIRECTORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EIO: return ERROR_IO_DEVICE;
    case EOVERFLOW: return ERROR_GEN_FAILURE;
    case EAGAIN:
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ENOSPC: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINTR: return ERROR_OPERATION_ABORTED;
    // In DosErrorFromWindows this number falls to the default, access denied, but IsKind also
    // takes it for NoLinks and LocksNotKept, and MarksNotKept accepts it.
    case EPERM:
    case EOPNOTSUPP:
    case ENOSYS:
    case ENOLCK: return ERROR_NOT_SUPPORTED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EMLINK: return ERROR_TOO_MANY_LINKS;
    default: return ERROR_ACCESS_DENIED;  // EACCES and the rest: refused
  }
}

}  // namespace

WindowsCalls Sys = SystemCalls;

// A failed call returns INVALID_HANDLE_VALUE, FALSE or INVALID_FILE_ATTRIBUTES,
// with the error kept for GetLastError().
template <>
HANDLE FailedResult<HANDLE>() {
  return INVALID_HANDLE_VALUE;
}
template <>
BOOL FailedResult<BOOL>() {
  return FALSE;
}
template <>
DWORD FailedResult<DWORD>() {
  // The routed entries that return a DWORD are both GetFileAttributesW, which fails with this
  // value. WorkingFolder and FinalPath report failure as 0, so a route for them could not use this
  // result.
  return INVALID_FILE_ATTRIBUTES;
}

// A call that has no row in Routes changes nothing, and the caller is not told.
void RouteThroughFaults(HostCall call, bool throughFaults) {
  for (const CallRoute& route : Routes) {
    if (route.Call == call) route.Route(throughFaults);
  }
}

// The last error belongs to the thread and later calls may overwrite it, so this has to come after
// any other system call of the simulated failure. ENOSPC, for example, is stored as
// ERROR_DISK_FULL and ends as DosWriteFault.
void SetFaultError(int error) { SetLastError(WindowsErrorOf(error)); }

// A console event is only noted (by the console's control handler, on a
// thread of its own); the fault seam notes it the same way.
void DeliverFaultSignal(int signal) { NotedSignal = signal; }

const char* FaultReason(int error) { return WindowsReason(WindowsErrorOf(error)); }

// Call this straight after the failure, before any cleanup: SysCloseNew saves the error first and
// only then closes again.
SysError LastHostError() { return SysError{static_cast<uint32_t>(GetLastError())}; }

// The reverse of IsKind: of the several numbers a kind may cover, it picks one that IsKind accepts
// for the kind of the same name. Keep the two in step.
HostError HostErrorOfKind(HostErrorKind kind) {
  switch (kind) {
    case HostErrorKind::Missing: return SysError{ERROR_FILE_NOT_FOUND};
    case HostErrorKind::Exists: return SysError{ERROR_FILE_EXISTS};
    case HostErrorKind::Interrupted: return SysError{ERROR_OPERATION_ABORTED};
    case HostErrorKind::NoLinks:
    case HostErrorKind::LocksNotKept: return SysError{ERROR_NOT_SUPPORTED};
    case HostErrorKind::Denied: return SysError{ERROR_ACCESS_DENIED};
    case HostErrorKind::LockHeld: return SysError{ERROR_LOCK_VIOLATION};
    case HostErrorKind::TooLarge: return SysError{ERROR_FILE_TOO_LARGE};
    case HostErrorKind::ReaderGone: return SysError{ERROR_BROKEN_PIPE};
    case HostErrorKind::NotOpen: return SysError{ERROR_INVALID_HANDLE};
    case HostErrorKind::NoMemory: return SysError{ERROR_NOT_ENOUGH_MEMORY};
    case HostErrorKind::ReadOnlyDisk: return SysError{ERROR_WRITE_PROTECT};
    // Leaves the switch for the return below, which also answers for a value outside the
    // enumeration.
    case HostErrorKind::DeviceFailed: break;
  }
  return SysError{ERROR_IO_DEVICE};
}

SysError NameTooLongError() { return SysError{ERROR_FILENAME_EXCED_RANGE}; }

DosError DosErrorFromWindows(DWORD error, bool missingIsPath) {
  switch (error) {
    case ERROR_SUCCESS:
      return DosOk;
    case ERROR_FILE_NOT_FOUND:
      // The flag matters for this number alone. FindEntry passes true, because there a missing
      // file means the folder being searched.
      return missingIsPath ? DosPathNotFound : DosFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_CANT_RESOLVE_FILENAME:
      return DosPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return DosTooManyOpenFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return DosNotEnoughMemory;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_NETNAME_DELETED:
      return DosGeneralFailure;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return DosSharingViolation;
    case ERROR_LOCK_VIOLATION:
      return DosLockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    // A pipe whose reader has gone counts as a failed write, like a full disk.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return DosWriteFault;
    default:  // ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT and the rest: refused
      return DosAccessDenied;
  }
}

// Every call fills the same static buffer, so a returned pointer, also one from ReasonOf or
// FaultReason, must be used or copied before the next call.
const char* WindowsReason(DWORD error) {
  // Large enough for the longest result: 199 bytes of words, 27 for the suffix with a ten-digit
  // number, and the terminating zero.
  static char text[256];
  wchar_t wide[200];
  // Some system messages hold placeholders such as %1. No arguments are passed, so the inserts
  // must be ignored.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), wide, 200, nullptr);
  // The English text may not be installed; language 0 lets the system choose one it has.
  if (length == 0) {
    length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, wide, 200,
                            nullptr);
  }
  char words[200] = "";
  if (length > 0) FromWide(wide, words, sizeof words);
  size_t end = std::strlen(words);
  // System messages usually end in a full stop and a line break, which would spoil the text in
  // brackets that follows: "Access is denied.\r\n" becomes "access is denied (Windows error 5)".
  while (end > 0 && (words[end - 1] == '\r' || words[end - 1] == '\n' || words[end - 1] == ' ' || words[end - 1] == '.')) {
    --end;
  }
  words[end] = '\0';
  words[0] = LowerAscii(words[0]);
  // Reached when there is no message, when its UTF-8 form does not fit in words, or when nothing
  // was left after trimming.
  if (end == 0) {
    std::snprintf(text, sizeof text, "Windows error %lu", static_cast<unsigned long>(error));
  } else {
    std::snprintf(text, sizeof text, "%s (Windows error %lu)", words, static_cast<unsigned long>(error));
  }
  return text;
}

// Kinds overlap, so the order in which a caller asks matters. ERROR_WRITE_PROTECT is both
// ReadOnlyDisk and Denied, and ERROR_FILE_EXISTS is both Exists and Denied, because Denied takes
// in whatever DosErrorFromWindows leaves to its default.
bool IsKind(SysError error, SysErrorKind kind) {
  const DWORD code = error.Code;
  switch (kind) {
    case SysErrorKind::Missing: return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    case SysErrorKind::Exists: return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    case SysErrorKind::Interrupted: return code == ERROR_OPERATION_ABORTED;
    case SysErrorKind::NoLinks:
      return code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION || code == ERROR_CALL_NOT_IMPLEMENTED;
    case SysErrorKind::Denied: return DosErrorFromWindows(code, false) == DosAccessDenied;
    case SysErrorKind::LocksNotKept: return code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION;
    case SysErrorKind::LockHeld: return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING;
    case SysErrorKind::TooLarge: return code == ERROR_FILE_TOO_LARGE;
    case SysErrorKind::ReaderGone: return code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA;
    case SysErrorKind::NotOpen: return code == ERROR_INVALID_HANDLE;
    case SysErrorKind::NoMemory: return code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY;
    // Follows the DOS table, so a number moved into or out of its general failure group changes
    // this answer too.
    case SysErrorKind::DeviceFailed: return DosErrorFromWindows(code, false) == DosGeneralFailure;
    case SysErrorKind::ReadOnlyDisk: return code == ERROR_WRITE_PROTECT;
  }
  return false;
}

// Narrower than NoLinks: ERROR_CALL_NOT_IMPLEMENTED does not count here.
bool MarksNotKept(SysError error) {
  return error.Code == ERROR_NOT_SUPPORTED || error.Code == ERROR_INVALID_FUNCTION;
}

DosError DosErrorOf(SysError error, bool missingIsPath) { return DosErrorFromWindows(error.Code, missingIsPath); }

const char* ReasonOf(SysError error) { return WindowsReason(error.Code); }
