// Opening, reading and writing host files with DOS error numbers: the
// Windows side, by handle, every file shared for reading, writing and
// deleting.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "internal/platform.h"
#include "windowsfiles.h"

DosError DosErrorFromWindows(DWORD error, bool missingIsPath) {
  switch (error) {
    case ERROR_SUCCESS:
      return DosOk;
    case ERROR_FILE_NOT_FOUND:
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
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return DosWriteFault;
    default:  // ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT and the rest: refused
      return DosAccessDenied;
  }
}

const char* WindowsReason(DWORD error) {
  static char text[256];
  wchar_t wide[200];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), wide, 200, nullptr);
  if (length == 0) {
    length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, wide, 200,
                            nullptr);
  }
  char words[200] = "";
  if (length > 0) FromWide(wide, words, sizeof words);
  size_t end = std::strlen(words);
  while (end > 0 && (words[end - 1] == '\r' || words[end - 1] == '\n' || words[end - 1] == ' ' || words[end - 1] == '.')) {
    --end;
  }
  words[end] = '\0';
  if (words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
  if (end == 0) {
    std::snprintf(text, sizeof text, "Windows error %lu", static_cast<unsigned long>(error));
  } else {
    std::snprintf(text, sizeof text, "%s (Windows error %lu)", words, static_cast<unsigned long>(error));
  }
  return text;
}

WindowsFailure LastFailureOf(bool faulted, bool missingIsPath) {
  if (faulted) return {DosErrorFromErrno(errno, missingIsPath), HostReason(errno)};
  const DWORD error = GetLastError();
  return {DosErrorFromWindows(error, missingIsPath), WindowsReason(error)};
}

HANDLE OpenPath(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  wchar_t wide[WidePathCapacity];
  if (!ToWide(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(wide, access, share, nullptr, disposition, flags, nullptr);
}

DWORD AttributesOf(const char* path) {
  wchar_t wide[WidePathCapacity];
  if (!ToWide(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(wide);
}

bool IdentifyHandle(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  identity = {info.dwVolumeSerialNumber,
              static_cast<uint64_t>(info.nFileIndexHigh) << 32 | static_cast<uint64_t>(info.nFileIndexLow)};
  return true;
}

namespace {

// The DOS read-only attribute.
bool IsReadOnly(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }

// Opens the mapped path and keeps the file only when it is a file on a disk:
// a folder, a device (CON, NUL, a port) or a pipe is denied.
IoResult OpenMapped(HostFile& file, DWORD access, DWORD disposition) {
  const bool faulted = FaultDue(CallOpen);
  const HANDLE handle =
      faulted ? INVALID_HANDLE_VALUE : OpenPath(file.Path, access, ShareAll, disposition, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) {
    const WindowsFailure failure = LastFailureOf(faulted, false);
    const DWORD attributes = faulted ? INVALID_FILE_ATTRIBUTES : AttributesOf(file.Path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return RecordFileFailure(file, DosAccessDenied, "a folder is in the file's place");
    }
    if (disposition == CREATE_NEW && attributes != INVALID_FILE_ATTRIBUTES) {
      return RecordFileFailure(file, DosAccessDenied, "a file of this name exists already; it is left as it is");
    }
    return RecordFileFailure(file, failure.Error, "%s", failure.Reason);
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return RecordFileFailure(file, DosAccessDenied, "a device is in the file's place");
  }
  file.Fd = HostHandleNumber(handle);
  if (!IdentifyHandle(handle, file.Identity)) file.Identity = {};
  return IoOk;
}

// An existing file that may not be opened for writing: a folder, or read-only.
IoResult CheckWritable(const HostFile& file) {
  const DWORD attributes = AttributesOf(file.Path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return IoOk;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return RecordFileFailure(file, DosAccessDenied, "a folder is in the file's place");
  }
  if (IsReadOnly(attributes)) {
    const IoResult result = RecordFileFailure(file, DosAccessDenied, "read-only (the read-only attribute is set)");
    HintFailure("clear its read-only attribute (attrib -r), or let it be");
    return result;
  }
  return IoOk;
}

// An OVERLAPPED that places a synchronous read or write at offset.
OVERLAPPED At(int64_t offset) {
  OVERLAPPED at;
  std::memset(&at, 0, sizeof at);
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

// One call moves at most this many bytes.
constexpr size_t PieceLimit = 1u << 30;

DWORD PieceOf(size_t count) { return static_cast<DWORD>(count < PieceLimit ? count : PieceLimit); }

}  // namespace

IoResult OpenFile(const char* dosName, size_t dosLength, OpenMode mode, HostFile& file) {
  NameFile(file, dosName, dosLength);
  IoResult result = MapDosName(dosName, dosLength, mode == OpenMode::Create, file.Path);
  if (Failed(result)) return result;
  if (mode == OpenMode::Read) return OpenMapped(file, GENERIC_READ, OPEN_EXISTING);
  result = CheckWritable(file);
  if (Failed(result)) return result;
  // A file is never created over an existing one, nor ever truncated.
  return OpenMapped(file, GENERIC_READ | GENERIC_WRITE, mode == OpenMode::Create ? CREATE_NEW : OPEN_EXISTING);
}

bool ReadAvailable(HostFile& file, int64_t offset, uint8_t* data, size_t count, size_t& got, const char*& reason) {
  got = 0;
  while (got < count) {
    OVERLAPPED at = At(offset + static_cast<int64_t>(got));
    DWORD read = 0;
    if (!ReadFile(HostHandle(file.Fd), data + got, PieceOf(count - got), &read, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      reason = WindowsReason(error);
      return false;
    }
    if (read == 0) break;
    got += read;
  }
  EndIfSignalNoted();
  return true;
}

IoResult ReadAt(HostFile& file, int64_t offset, void* data, size_t count) {
  size_t got = 0;
  const char* reason = "";
  if (!ReadAvailable(file, offset, static_cast<uint8_t*>(data), count, got, reason)) {
    return RecordFileFailure(file, DosReadFault, "reading: %s", reason);
  }
  if (got < count) return RecordShortRead(file, offset, count, got);
  return IoOk;
}

IoResult WriteAt(HostFile& file, int64_t offset, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    OVERLAPPED at = At(offset + static_cast<int64_t>(done));
    DWORD put = 0;
    const bool faulted = FaultDue(CallWrite);
    if (faulted || !WriteFile(HostHandle(file.Fd), bytes + done, PieceOf(count - done), &put, &at)) {
      // An interrupted write (the fault seam's) goes on unless a signal ends the run.
      if (faulted && errno == EINTR) {
        EndIfSignalNoted();
        continue;
      }
      const WindowsFailure failure = LastFailureOf(faulted, false);
      return RecordFileFailure(file, DosWriteFault, "writing: %s", failure.Reason);
    }
    if (put == 0) return RecordFileFailure(file, DosWriteFault, "writing: nothing was written");
    done += put;
  }
  EndIfSignalNoted();
  return IoOk;
}

IoResult FileSize(HostFile& file, int64_t& size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(HostHandle(file.Fd), &value)) {
    return RecordFileFailure(file, DosReadFault, "%s", WindowsReason(GetLastError()));
  }
  size = value.QuadPart;
  return IoOk;
}

IoResult FlushFile(HostFile& file) {
  for (;;) {
    const bool faulted = FaultDue(CallFlush);
    if (!faulted && FlushFileBuffers(HostHandle(file.Fd))) return IoOk;
    if (faulted && errno == EINTR) {
      EndIfSignalNoted();
      continue;
    }
    const WindowsFailure failure = LastFailureOf(faulted, false);
    return RecordFileFailure(file, DosWriteFault, "flushing to disk: %s", failure.Reason);
  }
}

void CloseFile(HostFile& file) {
  if (file.Fd != -1) CloseHandle(HostHandle(file.Fd));
  file.Fd = -1;
}
