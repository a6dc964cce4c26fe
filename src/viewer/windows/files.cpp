// The list file as Windows has it: opened with every sharing allowed, looked
// at through its file information (the volume's serial number and the file
// index are its identity), and taken into memory of the viewer's own. No
// view of the file is mapped: Windows keeps a mapped file from being
// replaced, removed or cut short, and musterly replaces the list (renaming
// its new file over it) while a sysop may be paging through it. The memory
// taken is read-only once read, so the viewer reads it as it reads a mapping.
#include "viewerfiles.h"

namespace {

// Memory a read to the end starts with; it doubles as it fills.
constexpr int64_t FirstReadRoom = 1 << 16;
// The most one ReadFile is asked for.
constexpr DWORD LargestRead = 1u << 30;
// 100-nanosecond units from 1601, when Windows' file times start, to 1970.
constexpr int64_t UnixEpochInFileTime = 116444736000000000LL;

int64_t Nanoseconds(const FILETIME& time) {
  const int64_t units = static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
  return (units - UnixEpochInFileTime) * 100;
}

FileKind KindOf(HANDLE file, DWORD attributes) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK: return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    case FILE_TYPE_CHAR: return FileKind::Device;
    case FILE_TYPE_PIPE: return FileKind::Fifo;
    default: return FileKind::Other;
  }
}

bool TakeFacts(HANDLE file, FileFacts& facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    // A device or a pipe has no file information: only its kind is known.
    const FileKind kind = KindOf(file, 0);
    if (kind == FileKind::Regular || kind == FileKind::Folder) return false;
    facts = {kind, 0, 0, 0, 0};
    return true;
  }
  facts.Kind = KindOf(file, info.dwFileAttributes);
  facts.Size = static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
  facts.Device = info.dwVolumeSerialNumber;
  facts.Inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  facts.ModifiedNs = Nanoseconds(info.ftLastWriteTime);
  return true;
}

// Opens the path for reading (0: only to look at it), folders too, with
// every sharing allowed so the viewer never stands in another program's way.
HANDLE OpenPath(const char* path, DWORD access) {
  wchar_t wide[ViewedPathCapacity];
  if (!WidePath(path, wide)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Reads count bytes at offset into area; the bytes read, or -1 with the
// error kept (GetLastError).
int64_t ReadSpan(HANDLE file, uint8_t* area, int64_t offset, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    OVERLAPPED at = {};
    const uint64_t position = static_cast<uint64_t>(offset + done);
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const int64_t left = count - done;
    const DWORD asked = left > LargestRead ? LargestRead : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(file, area + done, asked, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

uint8_t* Reserve(int64_t room) {
  return static_cast<uint8_t*>(VirtualAlloc(nullptr, static_cast<SIZE_T>(room), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

void Free(const void* area) {
  if (area != nullptr) VirtualFree(const_cast<void*>(area), 0, MEM_RELEASE);
}

// The memory becomes read-only, as a mapping of the file would be.
void Seal(uint8_t* area, int64_t room) {
  DWORD previous = 0;
  VirtualProtect(area, static_cast<SIZE_T>(room), PAGE_READONLY, &previous);
}

}  // namespace

int OpenViewedFile(const char* path, int& error) {
  const HANDLE file = OpenPath(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) {
    error = ErrnoFromWindows(GetLastError());
    return -1;
  }
  error = 0;
  return HandleNumber(file);
}

int DuplicateViewedFile(int handle, int& error) {
  HANDLE copy = nullptr;
  const HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, HandleOf(handle), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    error = ErrnoFromWindows(GetLastError());
    return -1;
  }
  error = 0;
  return HandleNumber(copy);
}

void CloseViewedFile(int handle) {
  if (handle >= 0) CloseHandle(HandleOf(handle));
}

bool LookAtViewedFile(int handle, FileFacts& facts, int& error) {
  if (TakeFacts(HandleOf(handle), facts)) return true;
  error = ErrnoFromWindows(GetLastError());
  return false;
}

bool LookAtViewedPath(const char* path, FileFacts& facts) {
  const HANDLE file = OpenPath(path, 0);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool found = TakeFacts(file, facts);
  CloseHandle(file);
  return found;
}

// The first length bytes, read at once into memory of the viewer's own: a
// private picture of the file as it was, which nothing done to the file
// later can cut short. nullptr when they cannot all be read (the file was
// cut meanwhile: it is read to its end instead).
const uint8_t* MapViewedFile(int handle, int64_t length) {
  uint8_t* area = Reserve(length);
  if (area == nullptr) return nullptr;
  if (ReadSpan(HandleOf(handle), area, 0, length) != length) {
    Free(area);
    return nullptr;
  }
  Seal(area, length);
  return area;
}

int ReadViewedFileToEnd(int handle, int64_t limit, const uint8_t*& bytes, int64_t& size, int64_t& room) {
  bytes = nullptr;
  size = room = 0;
  const HANDLE file = HandleOf(handle);
  int64_t have = limit < FirstReadRoom ? limit : FirstReadRoom;
  if (have < 1) have = 1;
  uint8_t* area = Reserve(have);
  if (area == nullptr) return ENOMEM;
  int64_t used = 0;
  for (;;) {
    if (used == have) {
      if (have >= limit) {
        // Full at the limit: one byte more would be more than it holds.
        uint8_t probe;
        const int64_t got = ReadSpan(file, &probe, used, 1);
        const int error = got > 0 ? EFBIG : got < 0 ? ErrnoFromWindows(GetLastError()) : 0;
        if (error != 0) {
          Free(area);
          return error;
        }
        break;
      }
      const int64_t grown = have > limit / 2 ? limit : have * 2;
      uint8_t* larger = Reserve(grown);
      if (larger == nullptr) {
        Free(area);
        return ENOMEM;
      }
      CopyMemory(larger, area, static_cast<SIZE_T>(used));
      Free(area);
      area = larger;
      have = grown;
    }
    const int64_t got = ReadSpan(file, area + used, used, have - used);
    if (got < 0) {
      const int error = ErrnoFromWindows(GetLastError());
      Free(area);
      return error;
    }
    if (got == 0) break;
    used += got;
  }
  if (used == 0) {
    Free(area);
    return 0;
  }
  Seal(area, have);
  bytes = area;
  size = used;
  room = have;
  return 0;
}

void ReleaseViewedBytes(const uint8_t* bytes, int64_t room) {
  if (room > 0) Free(bytes);
}
