// The Windows primitives of an open file, by handle, every file shared for
// reading, writing and deleting: open, look at, read, write, flush, size,
// close and one try at a lock, each one call through the table.
#include <cstring>
#include <cwchar>

#include "windowsfiles.h"

namespace {

// An OVERLAPPED that places a synchronous read or write at offset.
OVERLAPPED At(int64_t offset) {
  OVERLAPPED at;
  std::memset(&at, 0, sizeof at);
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

// One call moves at most this many bytes (a DWORD's count, kept well inside it).
constexpr size_t PieceLimit = 1u << 30;

DWORD PieceOf(size_t count) { return static_cast<DWORD>(count < PieceLimit ? count : PieceLimit); }

bool Fail(SysError& error) {
  error = LastHostError();
  return false;
}

bool TakeAttributes(DWORD attributes, EntryFacts& facts) {
  facts.Kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::Regular;
  facts.ReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  StoreSlot(facts.Marks, attributes);
  return true;
}

bool Identify(HANDLE handle, EntryFacts& facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!Sys.Information(handle, &info)) return false;
  facts.Identity = {info.dwVolumeSerialNumber,
                    static_cast<uint64_t>(info.nFileIndexHigh) << 32 | static_cast<uint64_t>(info.nFileIndexLow)};
  facts.Identified = true;
  facts.Size = static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
  return true;
}

}  // namespace

HANDLE HandleOf(const SystemHandle& handle) {
  return handle.Open ? LoadSlot<HANDLE>(handle.Bytes) : INVALID_HANDLE_VALUE;
}

void TakeHandle(SystemHandle& handle, HANDLE value) {
  StoreSlot(handle.Bytes, value);
  handle.Open = value != INVALID_HANDLE_VALUE;
}

bool ToWide(const char* path, wchar_t (&wide)[WidePathCapacity]) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, WidePathCapacity) <= 0) return false;
  // The old limit: a folder's path may have 248 characters, a file's 259.
  constexpr size_t OldLimit = MAX_PATH - 12;
  const bool absolute = wide[0] != L'\0' && wide[1] == L':' && wide[2] == L'\\';
  const bool share = wide[0] == L'\\' && wide[1] == L'\\';
  if (share && (wide[2] == L'?' || wide[2] == L'.')) return true;  // a long form already, or a device
  if ((absolute || share) && std::wcslen(wide) < OldLimit) return true;
  // The long form is taken as it stands: made absolute and plain first
  // (separators, "." and ".." as the system resolves them).
  static wchar_t full[WidePathCapacity];
  const DWORD length = GetFullPathNameW(wide, WidePathCapacity, full, nullptr);
  if (length == 0 || length >= WidePathCapacity) return false;
  if (length < OldLimit) return true;
  const bool fullShare = full[0] == L'\\' && full[1] == L'\\';
  if (fullShare && (full[2] == L'?' || full[2] == L'.')) return true;
  if (!fullShare && !(full[1] == L':' && full[2] == L'\\')) return true;
  const wchar_t* prefix = fullShare ? L"\\\\?\\UNC" : L"\\\\?\\";
  const wchar_t* rest = fullShare ? full + 1 : full;
  const size_t prefixLength = std::wcslen(prefix);
  if (prefixLength + length + 1 > WidePathCapacity) return false;
  std::wmemcpy(wide, prefix, prefixLength);
  std::wmemcpy(wide + prefixLength, rest, std::wcslen(rest) + 1);
  return true;
}

HANDLE OpenPath(decltype(WindowsCalls::Open) open, const char* path, DWORD access, DWORD share, DWORD disposition,
                DWORD flags) {
  wchar_t wide[WidePathCapacity];
  if (!ToWide(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return open(wide, access, share, nullptr, disposition, flags, nullptr);
}

DWORD AttributesOf(const char* path) {
  wchar_t wide[WidePathCapacity];
  if (!ToWide(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  return Sys.Attributes(wide);
}

bool JoinPath(const char* dir, const char* name, char (&path)[HostPathCapacity]) {
  const size_t dirLength = std::strlen(dir);
  const size_t nameLength = std::strlen(name);
  const bool separator = dirLength > 0 && dir[dirLength - 1] != '\\';
  if (dirLength + 1 + nameLength + 1 > sizeof path) return false;
  std::memcpy(path, dir, dirLength);
  size_t at = dirLength;
  if (separator) path[at++] = '\\';
  std::memcpy(path + at, name, nameLength + 1);
  return true;
}

bool SysOpen(const char* path, SysAccess access, SystemHandle& handle, SysError& error) {
  const DWORD rights = access == SysAccess::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = access == SysAccess::CreateNew ? CREATE_NEW : OPEN_EXISTING;
  const HANDLE opened = OpenPath(Sys.Open, path, rights, ShareAll, disposition, FILE_ATTRIBUTE_NORMAL);
  if (opened == INVALID_HANDLE_VALUE) return Fail(error);
  TakeHandle(handle, opened);
  return true;
}

bool SysLookAtOpen(const SystemHandle& handle, EntryFacts& facts, SysError& error) {
  const HANDLE file = HandleOf(handle);
  // Only a file on a disk is a file: a device (CON, NUL, a port) or a pipe is not.
  if (Sys.Type(file) != FILE_TYPE_DISK) {
    facts.Kind = EntryKind::Device;
    return true;
  }
  facts.Kind = EntryKind::Regular;
  if (Identify(file, facts)) return true;
  error = LastHostError();
  return false;
}

bool SysLookAtPath(const char* path, bool follow, EntryFacts& facts, SysError& error) {
  wchar_t wide[WidePathCapacity];
  const bool spelt = ToWide(path, wide);
  if (!spelt) SetLastError(ERROR_INVALID_NAME);
  const DWORD attributes = spelt ? Sys.IdentifyAttributes(wide) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = LastHostError();
    facts.Kind = EntryKind::None;
    return IsKind(error, SysErrorKind::Missing);
  }
  TakeAttributes(attributes, facts);
  // The identity needs the file opened, with no access asked: it is only
  // looked at, whoever holds it open.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle = OpenPath(Sys.OpenOther, path, 0, ShareAll, OPEN_EXISTING, flags);
  if (handle != INVALID_HANDLE_VALUE) {
    Identify(handle, facts);
    Sys.Close(handle);
  }
  return true;
}

bool SysReadAt(const SystemHandle& handle, int64_t offset, void* data, size_t count, size_t& done, SysError& error) {
  OVERLAPPED at = At(offset);
  DWORD read = 0;
  done = 0;
  if (!Sys.Read(HandleOf(handle), data, PieceOf(count), &read, &at)) {
    // The end of the file is a read of nothing.
    if (GetLastError() == ERROR_HANDLE_EOF) return true;
    return Fail(error);
  }
  done = read;
  return true;
}

bool SysWriteAt(const SystemHandle& handle, int64_t offset, const void* data, size_t count, size_t& done,
                SysError& error) {
  OVERLAPPED at = At(offset);
  DWORD put = 0;
  done = 0;
  if (!Sys.Write(HandleOf(handle), data, PieceOf(count), &put, &at)) return Fail(error);
  done = put;
  return true;
}

bool SysFlush(const SystemHandle& handle, SysError& error) {
  if (Sys.Flush(HandleOf(handle))) return true;
  return Fail(error);
}

bool SysSize(const SystemHandle& handle, int64_t& size, SysError& error) {
  LARGE_INTEGER value;
  if (!Sys.Size(HandleOf(handle), &value)) return Fail(error);
  size = value.QuadPart;
  return true;
}

bool SysClose(SystemHandle& handle, SysError& error) {
  const HANDLE file = HandleOf(handle);
  handle.Open = false;
  if (file == INVALID_HANDLE_VALUE || Sys.Close(file)) return true;
  return Fail(error);
}

bool SysCloseNew(SystemHandle& handle, SysError& error) {
  const HANDLE file = HandleOf(handle);
  handle.Open = false;
  if (Sys.CloseNew(file)) return true;
  Fail(error);
  // A close that reported a failure is made again, so nothing stays open.
  Sys.Close(file);
  return false;
}

bool SysTryLock(const SystemHandle& handle, LockKind kind, SysError& error) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  OVERLAPPED whole;
  std::memset(&whole, 0, sizeof whole);
  if (Sys.Lock(HandleOf(handle), flags, 0, MAXDWORD, MAXDWORD, &whole)) return true;
  return Fail(error);
}

void SysPause() { Sleep(10); }
