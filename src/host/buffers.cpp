// Buffered record reading and the list file that replaces its target only
// when it is complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"

// Reads go through one window of file bytes held in memory; rewrites go to a temporary file that
// is renamed over its target. A read that lies wholly inside the window is served from it, and any
// other read reloads the window from its own offset. A rewrite starts with BeginReplace, takes
// data through AppendReplace or ReserveReplace, and ends in CommitReplace or AbandonReplace.
// Written counts the bytes already in the temporary file and Count those still waiting in Data, so
// buffered bytes belong at offset Written.
int OpenReadBuffer(const char* dosName, size_t dosLength, ReadBuffer& buffer) {
  buffer.Position = 0;
  buffer.Start = 0;
  buffer.Count = 0;
  int result = OpenForReading(dosName, dosLength, buffer.File);
  if (result != DosOk) return result;
  buffer.Size = FileSize(buffer.File);
  return DosOk;
}

bool ReadBufferAtEnd(ReadBuffer& buffer) {
  if (buffer.Position < buffer.Size) return false;
  // The file may have grown since it was opened: ask once more at the end.
  buffer.Size = FileSize(buffer.File);
  return buffer.Position >= buffer.Size;
}

// The pointer leads into buffer.Data, so it holds only until a later call reloads the window.
const uint8_t* ReadBufferView(ReadBuffer& buffer, int64_t offset, size_t count, int& result) {
  // Position moves even when the view then fails.
  buffer.Position = offset + static_cast<int64_t>(count);
  result = DosReadFault;
  if (count > sizeof buffer.Data) return nullptr;
  // With Start 1000 and Count 500, 300 bytes at 1200 end at 1500 and are inside; 301 bytes reload
  // the window from 1200.
  bool inside = offset >= buffer.Start &&
                offset + static_cast<int64_t>(count) <= buffer.Start + static_cast<int64_t>(buffer.Count);
  if (!inside) {
    buffer.Start = offset;
    buffer.Count = 0;
    // pread may return less than asked, so it repeats until the window is full, the file ends or
    // an error stops it. A short window fails only if it cannot cover count.
    while (buffer.Count < sizeof buffer.Data) {
      ssize_t got = pread(buffer.File.Fd, buffer.Data + buffer.Count, sizeof buffer.Data - buffer.Count,
                          offset + static_cast<int64_t>(buffer.Count));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      buffer.Count += static_cast<size_t>(got);
    }
    if (buffer.Count < count) return nullptr;
  }
  result = DosOk;
  return buffer.Data + (offset - buffer.Start);
}

// recordSize must be above zero, since it divides below.
const uint8_t* ReadBufferRecords(ReadBuffer& buffer, int64_t offset, size_t recordSize, size_t& count,
                                 int& result) {
  count = 0;
  const uint8_t* first = ReadBufferView(buffer, offset, recordSize, result);
  if (first == nullptr) return nullptr;
  const int64_t size = static_cast<int64_t>(recordSize);
  const int64_t inBuffer = (buffer.Start + static_cast<int64_t>(buffer.Count) - offset) / size;
  // Rounded up, so a partial last record counts: 50 bytes left in records of 20 give 3, but a
  // window holding just those 50 yields 2. If the view succeeded at or past the remembered Size,
  // one record is allowed.
  const int64_t beforeEnd = buffer.Size > offset ? (buffer.Size - offset + size - 1) / size : 1;
  count = static_cast<size_t>(inBuffer < beforeEnd ? inBuffer : beforeEnd);
  buffer.Position = offset + static_cast<int64_t>(count) * size;
  return first;
}

void CloseReadBuffer(ReadBuffer& buffer) { CloseFile(buffer.File); }

namespace {

// The one replacement under way; its temporary file goes when the program ends early.
ReplaceFile* ActiveReplace = nullptr;

void AbandonActiveReplace() {
  if (ActiveReplace != nullptr) AbandonReplace(*ActiveReplace);
}

int WriteOutReplace(ReplaceFile& file) {
  int result = WriteAt(file.File, file.Written, file.Data, file.Count);
  if (result != DosOk) return result;
  file.Written += static_cast<int64_t>(file.Count);
  file.Count = 0;
  return DosOk;
}

}  // namespace

int BeginReplace(const char* dosName, size_t dosLength, ReplaceFile& file) {
  file.Count = 0;
  file.Written = 0;
  // An empty TempPath tells AbandonReplace that there is nothing to unlink.
  file.TempPath[0] = '\0';
  int result = MapDosName(dosName, dosLength, true, file.TargetPath);
  if (result != DosOk) return result;

  struct stat info;
  bool exists = stat(file.TargetPath, &info) == 0;
  if (exists) {
    // A rename needs no write permission on the target itself, so a read-only file has to be
    // refused here.
    if (S_ISDIR(info.st_mode) || (info.st_mode & 0222) == 0) return DosAccessDenied;
    file.Mode = info.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, hence the second call; 022 gives mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    file.Mode = 0666 & ~mask;
  }

  // The temporary file lies beside the target, so the final rename stays on one file system.
  const char* slash = std::strrchr(file.TargetPath, '/');
  // The length includes the slash: "/a/b.lst" gives 3 and the template "/a/.b.lst.XXXXXX".
  size_t dirLength = slash == nullptr ? 0 : static_cast<size_t>(slash - file.TargetPath) + 1;
  const char* base = file.TargetPath + dirLength;
  int written = std::snprintf(file.TempPath, sizeof file.TempPath, "%.*s.%s.XXXXXX", static_cast<int>(dirLength),
                              file.TargetPath, base);
  if (written < 0 || static_cast<size_t>(written) >= sizeof file.TempPath) {
    file.TempPath[0] = '\0';
    return DosPathNotFound;
  }
  int fd = mkostemp(file.TempPath, O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    file.TempPath[0] = '\0';
    return DosErrorFromErrno(err, true);
  }
  file.File.Fd = fd;
  if (exists && geteuid() == 0) {
    // Keep the list's owner when the root account rewrites it.
    int ignored = fchown(fd, info.st_uid, info.st_gid);
    (void)ignored;
  }
  // The pointer is kept, so file must outlive the replacement.
  ActiveReplace = &file;
  AddExitStep(AbandonActiveReplace);
  return DosOk;
}

int AppendReplace(ReplaceFile& file, const void* data, size_t count) {
  if (file.Count + count > sizeof file.Data) {
    int result = WriteOutReplace(file);
    if (result != DosOk) return result;
    // Oversized data bypasses the buffer, after the flush above so that the order holds.
    if (count > sizeof file.Data) {
      result = WriteAt(file.File, file.Written, data, count);
      if (result == DosOk) file.Written += static_cast<int64_t>(count);
      return result;
    }
  }
  std::memcpy(file.Data + file.Count, data, count);
  file.Count += count;
  return DosOk;
}

// Count is not advanced here; the caller adds what it fills in.
uint8_t* ReserveReplace(ReplaceFile& file, size_t count, int& result) {
  result = DosOk;
  if (count > sizeof file.Data) {
    result = DosWriteFault;
    return nullptr;
  }
  if (file.Count + count > sizeof file.Data) {
    result = WriteOutReplace(file);
    if (result != DosOk) return nullptr;
  }
  return file.Data + file.Count;
}

int CommitReplace(ReplaceFile& file) {
  int result = WriteOutReplace(file);
  // Contents reach the disk before the rename, so the target name never leads to unfinished data.
  if (result == DosOk) result = FlushFile(file.File);
  if (result == DosOk && fchmod(file.File.Fd, file.Mode) != 0) result = DosAccessDenied;
  if (result != DosOk) return result;
  int fd = file.File.Fd;
  // Cleared first, so a later AbandonReplace cannot close the same descriptor number again.
  file.File.Fd = -1;
  if (close(fd) != 0) return DosWriteFault;
  if (rename(file.TempPath, file.TargetPath) != 0) return DosErrorFromErrno(errno, true);
  file.TempPath[0] = '\0';
  if (ActiveReplace == &file) ActiveReplace = nullptr;
  RemoveExitStep(AbandonActiveReplace);

  // Make the rename itself durable.
  const char* slash = std::strrchr(file.TargetPath, '/');
  char dir[HostPathCapacity] = ".";
  if (slash != nullptr) {
    // For a target directly under the root, the slash itself is the folder.
    size_t dirLength = slash == file.TargetPath ? 1 : static_cast<size_t>(slash - file.TargetPath);
    std::memcpy(dir, file.TargetPath, dirLength);
    dir[dirLength] = '\0';
  }
  int dirFd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return DosOk;
}

void AbandonReplace(ReplaceFile& file) {
  CloseFile(file.File);
  if (file.TempPath[0] != '\0') unlink(file.TempPath);
  file.TempPath[0] = '\0';
  if (ActiveReplace == &file) ActiveReplace = nullptr;
}
