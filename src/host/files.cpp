// Opening, reading and writing host files with DOS error numbers.
#include "host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int DosErrorFromErrno(int err, bool missingIsPath) {
  switch (err) {
    case 0:
      return DosOk;
    case ENOENT:
      return missingIsPath ? DosPathNotFound : DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosWriteFault;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and the rest: refused
      return DosAccessDenied;
  }
}

bool FaultArmed = false;

namespace {

struct ArmedFault {
  HostCall Call;
  int Nth;
  int Error;
  int Signal;
};
ArmedFault Fault;
int CallCounts[HostCallCount];

// The DOS read-only attribute: a file nobody may write to.
bool IsReadOnly(const struct stat& info) { return (info.st_mode & 0222) == 0; }

// Opens without blocking (a FIFO would wait for a writer) and keeps the file
// only when it is a regular one.
int OpenMapped(const char (&path)[HostPathCapacity], int flags, HostFile& file) {
  int fd;
  for (;;) {
    fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) break;
    EndIfSignalNoted();
  }
  if (fd < 0) return DosErrorFromErrno(errno, false);
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return DosAccessDenied;
  }
  file.Fd = fd;
  return DosOk;
}

// An existing file that may not be opened for writing: not a regular file, or read-only.
bool RefusesWriting(const char (&path)[HostPathCapacity]) {
  struct stat info;
  return stat(path, &info) == 0 && (!S_ISREG(info.st_mode) || IsReadOnly(info));
}

}  // namespace

void InjectFault(HostCall call, int nth, int error, int signal) {
  ClearFault();
  Fault = {call, nth, error, signal};
  FaultArmed = true;
}

void ClearFault() {
  FaultArmed = false;
  for (int& count : CallCounts) count = 0;
}

bool TakeFault(HostCall call) {
  if (call != Fault.Call || ++CallCounts[call] != Fault.Nth) return false;
  FaultArmed = false;
  if (Fault.Signal != 0) raise(Fault.Signal);
  if (Fault.Error == 0) return false;
  errno = Fault.Error;
  return true;
}

bool IdentifyFile(const char* dosName, size_t dosLength, FileIdentity& identity) {
  char path[HostPathCapacity];
  struct stat info;
  if (MapDosName(dosName, dosLength, false, path) != DosOk || stat(path, &info) != 0) return false;
  identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

int OpenForReading(const char* dosName, size_t dosLength, HostFile& file) {
  char path[HostPathCapacity];
  int result = MapDosName(dosName, dosLength, false, path);
  if (result != DosOk) return result;
  return OpenMapped(path, O_RDONLY, file);
}

int OpenForReadWrite(const char* dosName, size_t dosLength, HostFile& file) {
  char path[HostPathCapacity];
  int result = MapDosName(dosName, dosLength, false, path);
  if (result != DosOk) return result;
  if (RefusesWriting(path)) return DosAccessDenied;
  return OpenMapped(path, O_RDWR, file);
}

int CreateForWriting(const char* dosName, size_t dosLength, HostFile& file) {
  char path[HostPathCapacity];
  int result = MapDosName(dosName, dosLength, true, path);
  if (result != DosOk) return result;
  if (RefusesWriting(path)) return DosAccessDenied;
  return OpenMapped(path, O_RDWR | O_CREAT | O_TRUNC, file);
}

int ReadAt(HostFile& file, int64_t offset, void* data, size_t count) {
  auto* bytes = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t got = pread(file.Fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
    if (got < 0 && errno == EINTR) {
      EndIfSignalNoted();
      continue;
    }
    if (got <= 0) return DosReadFault;
    done += static_cast<size_t>(got);
  }
  return DosOk;
}

int WriteAt(HostFile& file, int64_t offset, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t put = FaultDue(CallWrite) ? -1
                                      : pwrite(file.Fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
    if (put < 0 && errno == EINTR) {
      EndIfSignalNoted();
      continue;
    }
    if (put <= 0) return DosWriteFault;
    done += static_cast<size_t>(put);
  }
  return DosOk;
}

int64_t FileSize(HostFile& file) {
  struct stat info;
  if (fstat(file.Fd, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

int FlushFile(HostFile& file) {
  for (;;) {
    if (!FaultDue(CallFlush) && fsync(file.Fd) == 0) return DosOk;
    if (errno == EINVAL) return DosOk;  // a file that cannot be synced (a pipe, a special file system)
    if (errno != EINTR) return DosWriteFault;
    EndIfSignalNoted();
  }
}

void CloseFile(HostFile& file) {
  if (file.Fd >= 0) close(file.Fd);
  file.Fd = -1;
}
