// Files read whole by a host path, as POSIX has them: opened without
// blocking, looked at with fstat and stat, mapped with mmap, or read with
// pread into anonymous memory when they cannot be mapped; each call through
// the table.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "calls.h"
#include "host.h"

namespace {

// Memory a read to the end starts with; it doubles as it fills.
constexpr int64_t FirstReadRoom = 1 << 16;

// Seconds are widened to 64 bits before the multiplication, so a 32-bit time_t cannot overflow it:
// 2 s and 5 ns give 2000000005.
int64_t ModifiedNs(const struct stat& info) {
#if defined(__APPLE__)
  const struct timespec& at = info.st_mtimespec;
#else
  const struct timespec& at = info.st_mtim;
#endif
  return static_cast<int64_t>(at.tv_sec) * 1000000000 + at.tv_nsec;
}

FileKind FileKindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return FileKind::Regular;
  if (S_ISDIR(info.st_mode)) return FileKind::Folder;
  if (S_ISFIFO(info.st_mode)) return FileKind::Fifo;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return FileKind::Device;
  if (S_ISSOCK(info.st_mode)) return FileKind::Socket;
  return FileKind::Other;
}

// Shared by the look at an open handle and the look at a path, so facts from either can be
// compared field by field.
void TakeFacts(const struct stat& info, FileFacts& facts) {
  facts.Kind = FileKindOf(info);
  facts.Size = static_cast<int64_t>(info.st_size);
  facts.Device = static_cast<uint64_t>(info.st_dev);
  facts.Inode = static_cast<uint64_t>(info.st_ino);
  facts.ModifiedNs = ModifiedNs(info);
}

// Turns MAP_FAILED, which is not null, into null, so callers test for one value; errno still holds
// the reason. The room must be above 0, as mmap refuses an empty mapping.
void* MapAnonymous(int64_t room) {
  void* area = Sys.Map(nullptr, static_cast<size_t>(room), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANON, -1, 0);
  return area == MAP_FAILED ? nullptr : area;
}

}  // namespace

// O_NONBLOCK keeps the open of a FIFO without a writer from waiting; what was opened is then
// learned from LookAtViewedFile.
int OpenViewedFile(const char* path, HostError& error) {
  const int fd = Sys.OpenOther(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  error = fd < 0 ? LastHostError() : HostError{};
  return fd;
}

int DuplicateViewedFile(int handle, HostError& error) {
  const int fd = Sys.Duplicate(handle);
  error = fd < 0 ? LastHostError() : HostError{};
  return fd;
}

void CloseViewedFile(int handle) {
  if (handle >= 0) Sys.Close(handle);
}

// On failure the facts stay as they were and only the error is set.
bool LookAtViewedFile(int handle, FileFacts& facts, HostError& error) {
  struct stat info;
  if (Sys.LookAtOpen(handle, &info) != 0) {
    error = LastHostError();
    return false;
  }
  TakeFacts(info, facts);
  return true;
}

bool LookAtViewedPath(const char* path, FileFacts& facts) {
  struct stat info;
  if (Sys.LookAt(path, &info) != 0) return false;
  TakeFacts(info, facts);
  return true;
}

// The length must be above 0, or mmap fails and the result is null. The mapping stays valid after
// the handle is closed.
const uint8_t* MapViewedFile(int handle, int64_t length) {
  void* bytes = Sys.Map(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, handle, 0);
  return bytes == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(bytes);
}

// Reads from offset 0 into an area that grows up to the limit. On success size counts the bytes
// read and room the memory mapped for them; on failure the outputs stay null and 0.
HostError ReadViewedFileToEnd(int handle, int64_t limit, const uint8_t*& bytes, int64_t& size, int64_t& room) {
  bytes = nullptr;
  size = room = 0;
  int64_t have = limit < FirstReadRoom ? limit : FirstReadRoom;
  if (have < 1) have = 1;
  uint8_t* area = static_cast<uint8_t*>(MapAnonymous(have));
  if (area == nullptr) return LastHostError();
  int64_t used = 0;
  for (;;) {
    // A full area is dealt with before reading: a read of 0 bytes would return 0 and pass for the
    // end of the file.
    if (used == have) {
      if (have >= limit) {
        // Full at the limit: one byte more would be more than it holds.
        uint8_t probe;
        ssize_t got;
        do got = Sys.ReadAt(handle, &probe, 1, static_cast<off_t>(used));
        while (got < 0 && errno == EINTR);
        const HostError error = got > 0 ? HostErrorOfKind(HostErrorKind::TooLarge) : got < 0 ? LastHostError() : HostError{};
        if (error.Code != 0) {
          Sys.Unmap(area, static_cast<size_t>(have));
          return error;
        }
        break;
      }
      // Grown by a new area and a copy: portable, and only for the few
      // files that cannot be mapped.
      const int64_t grown = have > limit / 2 ? limit : have * 2;
      uint8_t* larger = static_cast<uint8_t*>(MapAnonymous(grown));
      if (larger == nullptr) {
        // The error is taken before the unmapping, which could change errno.
        const HostError error = LastHostError();
        Sys.Unmap(area, static_cast<size_t>(have));
        return error;
      }
      std::memcpy(larger, area, static_cast<size_t>(used));
      Sys.Unmap(area, static_cast<size_t>(have));
      area = larger;
      have = grown;
    }
    // A short read is no end: the loop goes on from the new offset until a read gives 0.
    const ssize_t got = Sys.ReadAt(handle, area + used, static_cast<size_t>(have - used), static_cast<off_t>(used));
    if (got > 0) {
      used += got;
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      const HostError error = LastHostError();
      Sys.Unmap(area, static_cast<size_t>(have));
      return error;
    }
  }
  // An empty file succeeds with null bytes and room 0, which ReleaseViewedBytes ignores.
  if (used == 0) {
    Sys.Unmap(area, static_cast<size_t>(have));
    return HostError{};
  }
  Sys.Protect(area, static_cast<size_t>(have), PROT_READ);
  bytes = area;
  size = used;
  room = have;
  return HostError{};
}

// Takes the room, not the size: a file of 70000 bytes read to its end may occupy 131072, and all
// of it must be unmapped.
void ReleaseViewedBytes(const uint8_t* bytes, int64_t room) {
  if (bytes != nullptr && room > 0) Sys.Unmap(const_cast<uint8_t*>(bytes), static_cast<size_t>(room));
}
