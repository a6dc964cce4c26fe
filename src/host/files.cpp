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
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and the rest: refused
      return DosAccessDenied;
  }
}

namespace {

// The DOS read-only attribute: a file nobody may write to.
bool IsReadOnly(const struct stat& info) { return (info.st_mode & 0222) == 0; }

int OpenMapped(const char (&path)[HostPathCapacity], int flags, HostFile& file) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno, false);
  file.Fd = fd;
  return DosOk;
}

}  // namespace

int OpenForReading(const char* dosName, size_t dosLength, HostFile& file) {
  char path[HostPathCapacity];
  int result = MapDosName(dosName, dosLength, false, path);
  if (result != DosOk) return result;
  struct stat info;
  if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return DosAccessDenied;
  return OpenMapped(path, O_RDONLY, file);
}

int OpenForReadWrite(const char* dosName, size_t dosLength, HostFile& file) {
  char path[HostPathCapacity];
  int result = MapDosName(dosName, dosLength, false, path);
  if (result != DosOk) return result;
  struct stat info;
  if (stat(path, &info) == 0 && (S_ISDIR(info.st_mode) || IsReadOnly(info))) return DosAccessDenied;
  return OpenMapped(path, O_RDWR, file);
}

int CreateForWriting(const char* dosName, size_t dosLength, HostFile& file) {
  char path[HostPathCapacity];
  int result = MapDosName(dosName, dosLength, true, path);
  if (result != DosOk) return result;
  struct stat info;
  if (stat(path, &info) == 0 && (S_ISDIR(info.st_mode) || IsReadOnly(info))) return DosAccessDenied;
  return OpenMapped(path, O_RDWR | O_CREAT | O_TRUNC, file);
}

int ReadAt(HostFile& file, int64_t offset, void* data, size_t count) {
  auto* bytes = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t got = pread(file.Fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return DosReadFault;
    done += static_cast<size_t>(got);
  }
  return DosOk;
}

int WriteAt(HostFile& file, int64_t offset, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t put = pwrite(file.Fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
    if (put < 0 && errno == EINTR) continue;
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

int FlushFile(HostFile& file) { return fsync(file.Fd) == 0 || errno == EINVAL ? DosOk : DosWriteFault; }

void CloseFile(HostFile& file) {
  if (file.Fd >= 0) close(file.Fd);
  file.Fd = -1;
}
