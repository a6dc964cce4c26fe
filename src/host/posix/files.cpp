// Opening, reading and writing host files with DOS error numbers.
#include "host.h"
#include "internal/faults.h"
#include "internal/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The DOS read-only attribute: a file nobody may write to.
bool IsReadOnly(const struct stat& info) { return (info.st_mode & 0222) == 0; }

// What stands in a file's place when it is not a regular file.
const char* KindOf(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "not a regular file";
}

// Opens without blocking (a FIFO would wait for a writer) and keeps the file
// only when it is a regular one.
IoResult OpenMapped(HostFile& file, int flags) {
  int fd;
  for (;;) {
    fd = FaultDue(CallOpen) ? -1 : open(file.Path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) break;
    EndIfSignalNoted();
  }
  if (fd < 0) return RecordFileFailure(file, DosErrorFromErrno(errno, false), "%s", HostReason(errno));
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return RecordFileFailure(file, DosAccessDenied, "%s is in the file's place", KindOf(info));
  }
  file.Fd = fd;
  file.Identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return IoOk;
}

// An existing file that may not be opened for writing: not a regular file, or read-only.
IoResult CheckWritable(const HostFile& file) {
  struct stat info;
  if (stat(file.Path, &info) != 0) return IoOk;
  if (!S_ISREG(info.st_mode)) return RecordFileFailure(file, DosAccessDenied, "%s is in the file's place", KindOf(info));
  if (IsReadOnly(info)) {
    const IoResult result = RecordFileFailure(file, DosAccessDenied, "read-only (no write permission bit is set)");
    HintFailure("give it write permission (chmod u+w), or let it be");
    return result;
  }
  return IoOk;
}


}  // namespace

IoResult OpenFile(const char* dosName, size_t dosLength, OpenMode mode, HostFile& file) {
  NameFile(file, dosName, dosLength);
  IoResult result = MapDosName(dosName, dosLength, mode == OpenMode::Create, file.Path);
  if (Failed(result)) return result;
  if (mode == OpenMode::Read) return OpenMapped(file, O_RDONLY);
  result = CheckWritable(file);
  if (Failed(result)) return result;
  // A file is never created over an existing one, nor ever truncated.
  return OpenMapped(file, mode == OpenMode::Create ? O_RDWR | O_CREAT | O_EXCL : O_RDWR);
}

IoResult ReadAt(HostFile& file, int64_t offset, void* data, size_t count) {
  auto* bytes = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t got = pread(file.Fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
    if (got < 0 && errno == EINTR) {
      EndIfSignalNoted();
      continue;
    }
    if (got < 0) return RecordFileFailure(file, DosReadFault, "reading: %s", HostReason(errno));
    if (got == 0) return RecordShortRead(file, offset, count, done);
    done += static_cast<size_t>(got);
  }
  return IoOk;
}

bool ReadAvailable(HostFile& file, int64_t offset, uint8_t* data, size_t count, size_t& got, const char*& reason) {
  got = 0;
  while (got < count) {
    const ssize_t read = pread(file.Fd, data + got, count - got, offset + static_cast<int64_t>(got));
    if (read < 0 && errno == EINTR) {
      EndIfSignalNoted();
      continue;
    }
    if (read < 0) {
      reason = HostReason(errno);
      return false;
    }
    if (read == 0) break;
    got += static_cast<size_t>(read);
  }
  return true;
}

IoResult WriteAt(HostFile& file, int64_t offset, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t put = FaultDue(CallWrite) ? -1
                                      : pwrite(file.Fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
    if (put < 0 && errno == EINTR) {
      EndIfSignalNoted();
      continue;
    }
    if (put < 0) return RecordFileFailure(file, DosWriteFault, "writing: %s", HostReason(errno));
    if (put == 0) return RecordFileFailure(file, DosWriteFault, "writing: nothing was written");
    done += static_cast<size_t>(put);
  }
  return IoOk;
}

IoResult FileSize(HostFile& file, int64_t& size) {
  struct stat info;
  if (fstat(file.Fd, &info) != 0) return RecordFileFailure(file, DosReadFault, "%s", HostReason(errno));
  size = static_cast<int64_t>(info.st_size);
  return IoOk;
}

IoResult FlushFile(HostFile& file) {
  for (;;) {
    if (!FaultDue(CallFlush) && fsync(file.Fd) == 0) return IoOk;
    if (errno == EINVAL) return IoOk;  // a file that cannot be synced (a pipe, a special file system)
    if (errno != EINTR) return RecordFileFailure(file, DosWriteFault, "flushing to disk: %s", HostReason(errno));
    EndIfSignalNoted();
  }
}

void CloseFile(HostFile& file) {
  if (file.Fd >= 0) close(file.Fd);
  file.Fd = -1;
}
