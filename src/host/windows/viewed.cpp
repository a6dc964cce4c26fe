// Files read whole by a host path (the viewer's list), as Windows has them: opened with every sharing allowed, looked
// at through its file information (the volume's serial number and the file
// index are its identity), and taken into memory of the viewer's own. No
// view of the file is mapped, and once its bytes are read the file is not
// held open either: Windows replaces, removes or cuts short no file that is
// mapped, nor (unless its volume renames the POSIX way) one another program
// holds open, and musterly replaces the list (renaming its new file over
// it) while a sysop may be paging through it. The memory taken is read-only
// once read, so the viewer reads it as it reads a mapping.
//
// The seam's handle is a slot of the viewed files: the file's path and
// identity, its facts when it was opened, and its Windows handle until its
// bytes are read. A look at a slot whose handle is gone opens the path
// again; when the name now leads elsewhere or nowhere, the file as it was
// opened is all there is to see.
#include <cstring>

#include "windowsfiles.h"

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

FileKind FileKindOf(HANDLE file, DWORD attributes) {
  switch (Sys.Type(file)) {
    case FILE_TYPE_DISK: return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    case FILE_TYPE_CHAR: return FileKind::Device;
    case FILE_TYPE_PIPE: return FileKind::Fifo;
    default: return FileKind::Other;
  }
}

bool TakeFacts(HANDLE file, FileFacts& facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!Sys.Information(file, &info)) {
    // A device or a pipe has no file information: only its kind is known.
    const FileKind kind = FileKindOf(file, 0);
    if (kind == FileKind::Regular || kind == FileKind::Folder) return false;
    facts = {kind, 0, 0, 0, 0};
    return true;
  }
  facts.Kind = FileKindOf(file, info.dwFileAttributes);
  facts.Size = static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
  facts.Device = info.dwVolumeSerialNumber;
  facts.Inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  facts.ModifiedNs = Nanoseconds(info.ftLastWriteTime);
  return true;
}

// Opens the path for reading (0: only to look at it), folders too, with
// every sharing allowed so the viewer never stands in another program's way.
HANDLE OpenViewed(const char* path, DWORD access) {
  wchar_t wide[WidePathCapacity];
  if (!ToWide(path, wide)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  return Sys.OpenOther(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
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
    if (!Sys.Read(file, area + done, asked, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

uint8_t* Reserve(int64_t room) {
  return static_cast<uint8_t*>(Sys.Reserve(nullptr, static_cast<SIZE_T>(room), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

void Free(const void* area) {
  if (area != nullptr) Sys.Release(const_cast<void*>(area), 0, MEM_RELEASE);
}

// The memory becomes read-only, as a mapping of the file would be.
void Seal(uint8_t* area, int64_t room) {
  DWORD previous = 0;
  Sys.Seal(area, static_cast<SIZE_T>(room), PAGE_READONLY, &previous);
}

}  // namespace

namespace {

// A file the viewer opened.
struct ViewedFile {
  bool Used;
  HANDLE Open;  // INVALID_HANDLE_VALUE once its bytes are read
  char Path[HostPathCapacity];
  FileFacts Opened;  // what it was when opened
};
// The list, and the one a look takes in its place meanwhile, with room to spare.
ViewedFile Viewed[8];

ViewedFile* SlotOf(int handle) {
  if (handle < 0 || handle >= static_cast<int>(sizeof Viewed / sizeof Viewed[0]) || !Viewed[handle].Used) return nullptr;
  return &Viewed[handle];
}

// A free slot for the file open at path; -1 with error set when none is
// free or the path does not fit.
int Keep(const char* path, HANDLE file, HostError& error) {
  const size_t length = std::strlen(path);
  const bool fits = length < HostPathCapacity;
  error = HostError{fits ? static_cast<uint32_t>(ERROR_TOO_MANY_OPEN_FILES) : static_cast<uint32_t>(ERROR_FILENAME_EXCED_RANGE)};
  for (int slot = 0; fits && slot < static_cast<int>(sizeof Viewed / sizeof Viewed[0]); ++slot) {
    if (Viewed[slot].Used) continue;
    ViewedFile& viewed = Viewed[slot];
    if (!TakeFacts(file, viewed.Opened)) viewed.Opened = {FileKind::Other, 0, 0, 0, 0};
    viewed.Used = true;
    viewed.Open = file;
    std::memcpy(viewed.Path, path, length + 1);
    error = HostError{};
    return slot;
  }
  Sys.Close(file);
  return -1;
}

// The file's bytes are read: it is held open no longer.
void LetGo(ViewedFile& viewed) {
  if (viewed.Open != INVALID_HANDLE_VALUE) Sys.Close(viewed.Open);
  viewed.Open = INVALID_HANDLE_VALUE;
}

}  // namespace

int OpenViewedFile(const char* path, HostError& error) {
  const HANDLE file = OpenViewed(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastHostError();
    return -1;
  }
  return Keep(path, file, error);
}

// The file at the slot's path, opened again (whatever now has the name:
// the caller looked at it just before).
int DuplicateViewedFile(int handle, HostError& error) {
  const ViewedFile* viewed = SlotOf(handle);
  if (viewed == nullptr) {
    error = HostErrorOfKind(HostErrorKind::NotOpen);
    return -1;
  }
  return OpenViewedFile(viewed->Path, error);
}

void CloseViewedFile(int handle) {
  ViewedFile* viewed = SlotOf(handle);
  if (viewed == nullptr) return;
  LetGo(*viewed);
  viewed->Used = false;
}

bool LookAtViewedFile(int handle, FileFacts& facts, HostError& error) {
  const ViewedFile* viewed = SlotOf(handle);
  if (viewed == nullptr) {
    error = HostErrorOfKind(HostErrorKind::NotOpen);
    return false;
  }
  if (viewed->Open != INVALID_HANDLE_VALUE) {
    if (TakeFacts(viewed->Open, facts)) return true;
    error = LastHostError();
    return false;
  }
  // Held open no longer: the file is seen through its name while the name
  // leads to it, else as it was opened.
  FileFacts now;
  if (LookAtViewedPath(viewed->Path, now) && now.Device == viewed->Opened.Device && now.Inode == viewed->Opened.Inode) {
    facts = now;
  } else {
    facts = viewed->Opened;
  }
  return true;
}

bool LookAtViewedPath(const char* path, FileFacts& facts) {
  const HANDLE file = OpenViewed(path, 0);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool found = TakeFacts(file, facts);
  Sys.Close(file);
  return found;
}

// The first length bytes, read at once into memory of the viewer's own: a
// private picture of the file as it was, which nothing done to the file
// later can cut short. nullptr when they cannot all be read (the file was
// cut meanwhile: it is read to its end instead).
const uint8_t* MapViewedFile(int handle, int64_t length) {
  ViewedFile* viewed = SlotOf(handle);
  if (viewed == nullptr || viewed->Open == INVALID_HANDLE_VALUE) return nullptr;
  uint8_t* area = Reserve(length);
  if (area == nullptr) return nullptr;
  if (ReadSpan(viewed->Open, area, 0, length) != length) {
    Free(area);
    return nullptr;
  }
  Seal(area, length);
  LetGo(*viewed);
  return area;
}

HostError ReadViewedFileToEnd(int handle, int64_t limit, const uint8_t*& bytes, int64_t& size, int64_t& room) {
  bytes = nullptr;
  size = room = 0;
  ViewedFile* viewed = SlotOf(handle);
  if (viewed == nullptr || viewed->Open == INVALID_HANDLE_VALUE) return HostErrorOfKind(HostErrorKind::NotOpen);
  const HANDLE file = viewed->Open;
  int64_t have = limit < FirstReadRoom ? limit : FirstReadRoom;
  if (have < 1) have = 1;
  uint8_t* area = Reserve(have);
  if (area == nullptr) return HostErrorOfKind(HostErrorKind::NoMemory);
  int64_t used = 0;
  for (;;) {
    if (used == have) {
      if (have >= limit) {
        // Full at the limit: one byte more would be more than it holds.
        uint8_t probe;
        const int64_t got = ReadSpan(file, &probe, used, 1);
        const HostError error = got > 0 ? HostErrorOfKind(HostErrorKind::TooLarge) : got < 0 ? LastHostError() : HostError{};
        if (error.Code != 0) {
          Free(area);
          return error;
        }
        break;
      }
      const int64_t grown = have > limit / 2 ? limit : have * 2;
      uint8_t* larger = Reserve(grown);
      if (larger == nullptr) {
        Free(area);
        return HostErrorOfKind(HostErrorKind::NoMemory);
      }
      CopyMemory(larger, area, static_cast<SIZE_T>(used));
      Free(area);
      area = larger;
      have = grown;
    }
    const int64_t got = ReadSpan(file, area + used, used, have - used);
    if (got < 0) {
      const HostError error = LastHostError();
      Free(area);
      return error;
    }
    if (got == 0) break;
    used += got;
  }
  LetGo(*viewed);
  if (used == 0) {
    Free(area);
    return HostError{};
  }
  Seal(area, have);
  bytes = area;
  size = used;
  room = have;
  return HostError{};
}

void ReleaseViewedBytes(const uint8_t* bytes, int64_t room) {
  if (room > 0) Free(bytes);
}
