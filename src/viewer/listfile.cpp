// Finding the list as musterly would write it, mapping it, following it when
// it changes, guarding the reads of its mapping, and the texts a message or a
// title takes from it. The viewer only reads: MUSTERLY.CFG and CONFIG.TG are
// opened read-only, and a file cut short is a message, not the run-time error
// report.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>

#include <cstdio>
#include <cstring>

#include "list.h"
#include "settings.h"
#include "viewer.h"

namespace {

const char* DosErrorText(int error) {
  switch (error) {
    case DosFileNotFound: return "file not found";
    case DosPathNotFound: return "path not found";
    case DosTooManyOpenFiles: return "too many open files";
    case DosAccessDenied: return "access denied";
    case DosReadFault: return "file cut short";
    case DosLockViolation: return "kept locked by another program";
    case DosSharingViolation: return "held by another program";
    case DosGeneralFailure: return "device error";
    case DosNotEnoughMemory: return "not enough memory";
    default: return "cannot be read";
  }
}

void AppendText(char (&message)[1024], const char* text) {
  const size_t used = std::strlen(message);
  std::snprintf(message + used, sizeof message - used, "%s", text);
}

// Reads the first count bytes of a DOS-named file. Returns a DosError
// (DosReadFault for a shorter file).
int ReadDosFile(const char* name, size_t length, void* data, size_t count) {
  HostFile file;
  IoResult result = OpenForReading(name, length, file);
  if (result != DosOk) return result.Error;
  result = ReadAt(file, 0, data, count);
  CloseFile(file);
  return result.Error;
}

// "cannot read WHAT (as NAME): REASON" into message.
void DescribeFailure(char (&message)[1024], const char* what, const char* name, size_t length, int error) {
  message[0] = 0;
  AppendText(message, "cannot read ");
  AppendText(message, what);
  if (name != nullptr) {
    AppendText(message, " (as ");
    AppendPrintable(message, sizeof message, name, length);
    AppendText(message, ")");
  }
  AppendText(message, ": ");
  AppendText(message, DosErrorText(error));
}

// The last component of a path.
const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr && slash[1] != 0 ? slash + 1 : path;
}

}  // namespace

bool FindListFile(ListSource& source, char (&message)[1024]) {
  source.BoardNameLength = 0;
  static SettingsRecord settings;
  static BbsConfigRecord config;
  // Read under the lock a save holds, so a save in progress is never read half.
  int result = ReadSettingsOnly(SettingsFileName, settings).Error;
  if (result != DosOk) {
    DescribeFailure(message, "MUSTERLY.CFG in this folder", nullptr, 0, result);
    AppendText(message, " (run it in the folder of MUSTERLY.CFG, or name the list file)");
    return false;
  }
  char name[JoinedNameCapacity];
  size_t length = ConfigFileDosName(settings, name);
  result = ReadDosFile(name, length, config.Bytes, sizeof config.Bytes);
  if (result != DosOk) {
    DescribeFailure(message, "CONFIG.TG", name, length, result);
    AppendText(message, " (see ConfigPath in MUSTERLY.CFG)");
    return false;
  }
  length = ListFileDosName(config, settings, name);
  result = MapDosName(name, length, false, source.Path).Error;
  if (result != DosOk) {
    DescribeFailure(message, "the list", name, length, result);
    AppendText(message, " (has musterly written it yet?)");
    return false;
  }
  source.Shown[0] = 0;
  std::snprintf(source.Shown, sizeof source.Shown, "%s", BaseName(source.Path));
  const ShortString<255> board = StripColorCodes(BbsText(config, BbsConfigOffsets::BbsName));
  source.BoardNameLength = TextLength(board);
  std::memcpy(source.BoardName, board.Chars, source.BoardNameLength);
  return true;
}

namespace {

// Memory a list read into memory of its own starts with; it doubles as needed.
constexpr size_t FirstReadRoom = 1 << 16;

int64_t ModifiedNs(const struct stat& info) {
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Reads the open file from its first byte to its end into anonymous memory
// that grows as it fills. Nothing read: an empty list, no memory kept.
const char* ReadToEnd(int fd, MappedList& list) {
  size_t room = FirstReadRoom;
  void* area = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return std::strerror(errno);
  size_t used = 0;
  for (;;) {
    if (used == room) {
      void* grown = mremap(area, room, room * 2, MREMAP_MAYMOVE);
      if (grown == MAP_FAILED) {
        const int error = errno;
        munmap(area, room);
        return std::strerror(error);
      }
      area = grown;
      room *= 2;
    }
    const ssize_t got = pread(fd, static_cast<uint8_t*>(area) + used, room - used, static_cast<off_t>(used));
    if (got > 0) {
      used += static_cast<size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      munmap(area, room);
      return std::strerror(error);
    }
  }
  if (used == 0) {
    munmap(area, room);
    return nullptr;
  }
  mprotect(area, room, PROT_READ);
  list.Bytes = static_cast<const uint8_t*>(area);
  list.Size = static_cast<int64_t>(used);
  list.Length = room;
  list.Copied = true;
  return nullptr;
}

// Makes list of the open file fd (which it then owns); the reason when it cannot be the list.
const char* TakeOpenFile(int fd, MappedList& list) {
  list = MappedList{};
  struct stat info;
  if (fstat(fd, &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  list.Device = static_cast<uint64_t>(info.st_dev);
  list.Inode = static_cast<uint64_t>(info.st_ino);
  list.ModifiedNs = ModifiedNs(info);
  // A list that the address space cannot hold (over 4 GiB on a 32-bit
  // machine) can be neither mapped nor read whole: refused, never cut.
  if (static_cast<uint64_t>(info.st_size) != static_cast<size_t>(info.st_size)) {
    return "too big for the memory of this machine (over 4 GiB)";
  }
  if (info.st_size > 0) {
    void* bytes = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes != MAP_FAILED) {
      list.Bytes = static_cast<const uint8_t*>(bytes);
      list.Size = info.st_size;
      list.Length = static_cast<size_t>(info.st_size);
      list.Fd = fd;
      return nullptr;
    }
  }
  // A size of 0 may hide content (the files under /proc), and a file that
  // cannot be mapped may still be read: either is read to its end.
  const char* reason = ReadToEnd(fd, list);
  if (reason != nullptr) return reason;
  if (info.st_size > 0) list.Copied = true;
  list.Fd = fd;
  return nullptr;
}

void DescribeFile(char (&message)[1024], const ListSource& source, const char* reason) {
  message[0] = 0;
  AppendPrintable(message, sizeof message, source.Path, std::strlen(source.Path));
  AppendText(message, ": ");
  AppendText(message, reason);
}

void OnMappingFault(int signal, siginfo_t* info, void*) {
  MappingGuard& guard = Viewer.Guard;
  const uint8_t* at = static_cast<const uint8_t*>(info->si_addr);
  if (guard.Armed && info->si_code > 0 && at >= guard.Begin && at < guard.End) {
    guard.Armed = 0;
    siglongjmp(guard.Jump, 1);
  }
  // Not a read of the list: the disposition in force before takes it. A
  // fault happens again when the handler returns; a signal that was sent is
  // sent again, held until then.
  sigaction(signal, &guard.Previous, nullptr);
  if (info->si_code <= 0) raise(signal);
}

}  // namespace

bool MapListFile(const ListSource& source, MappedList& list, char (&message)[1024]) {
  message[0] = 0;
  list = MappedList{};
  // Without blocking: a FIFO or a device named as the list is refused, never waited on.
  const int fd = open(source.Path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const char* reason = fd < 0 ? std::strerror(errno) : TakeOpenFile(fd, list);
  if (reason != nullptr) {
    if (fd >= 0) close(fd);
    list = MappedList{};
    DescribeFile(message, source, reason);
    return false;
  }
  return true;
}

void UnmapListFile(MappedList& list) {
  if (list.Length > 0) munmap(const_cast<uint8_t*>(list.Bytes), list.Length);
  if (list.Fd >= 0) close(list.Fd);
  list = MappedList{};
}

ListLook LookAtListFile(const ListSource& source, MappedList& list, char (&message)[1024]) {
  struct stat named;
  const bool another = stat(source.Path, &named) == 0 && (static_cast<uint64_t>(named.st_dev) != list.Device ||
                                                          static_cast<uint64_t>(named.st_ino) != list.Inode);
  MappedList fresh;
  if (another) {
    if (!MapListFile(source, fresh, message)) return ListLost;
  } else {
    struct stat open;
    if (list.Copied || list.Fd < 0 || fstat(list.Fd, &open) != 0) return ListAsBefore;
    if (open.st_size == list.Size && ModifiedNs(open) == list.ModifiedNs) return ListAsBefore;
    // The same file, changed in place: mapped again through a descriptor of its own.
    const int fd = fcntl(list.Fd, F_DUPFD_CLOEXEC, 0);
    const char* reason = fd < 0 ? std::strerror(errno) : TakeOpenFile(fd, fresh);
    if (reason != nullptr) {
      if (fd >= 0) close(fd);
      DescribeFile(message, source, reason);
      return ListLost;
    }
  }
  UnmapListFile(list);
  list = fresh;
  return ListTakenAgain;
}

bool ListUnchanged(const ListSource& source, const MappedList& list, char (&message)[1024]) {
  struct stat open;
  if (list.Copied || list.Fd < 0 || fstat(list.Fd, &open) != 0) return true;
  if (open.st_size == list.Size && ModifiedNs(open) == list.ModifiedNs) return true;
  char reason[160] = "changed while it was read";
  if (open.st_size != list.Size) {
    std::snprintf(reason, sizeof reason, "%s %" PRId64 " bytes while it was read (%" PRId64 " when it was opened)",
                  open.st_size < list.Size ? "cut short to" : "grew to", static_cast<int64_t>(open.st_size), list.Size);
  }
  DescribeFile(message, source, reason);
  return false;
}

void DescribeReadFault(const ListSource& source, const MappedList& list, char (&message)[1024]) {
  if (ListUnchanged(source, list, message)) DescribeFile(message, source, "a read of it failed (input/output error)");
}

bool ReadMapping(const MappedList& list, void (*work)(void* context), void* context) {
  if (list.Length == 0 || list.Copied) {
    work(context);
    return true;
  }
  MappingGuard& guard = Viewer.Guard;
  guard.Begin = list.Bytes;
  guard.End = list.Bytes + list.Length;
  struct sigaction ours;
  std::memset(&ours, 0, sizeof ours);
  ours.sa_sigaction = OnMappingFault;
  ours.sa_flags = SA_SIGINFO;
  sigemptyset(&ours.sa_mask);
  sigaction(SIGBUS, &ours, &guard.Previous);
  bool read = true;
  if (sigsetjmp(guard.Jump, 1) == 0) {
    guard.Armed = 1;
    work(context);
  } else {
    read = false;
  }
  guard.Armed = 0;
  sigaction(SIGBUS, &guard.Previous, nullptr);
  return read;
}

size_t ChooseTitle(const ListSource& source, const uint8_t* bytes, int64_t size, uint8_t (&title)[256]) {
  if (source.BoardNameLength > 0) {
    std::memcpy(title, source.BoardName, source.BoardNameLength);
    return source.BoardNameLength;
  }
  // The heading is one of the first lines; look no further than a few of them.
  static constexpr char Heading[] = "Complete Listing of Users on ";
  const size_t headingLength = sizeof Heading - 1;
  const int64_t window = size < 4096 ? size : 4096;
  for (int64_t i = 0; bytes != nullptr && i + static_cast<int64_t>(headingLength) <= window; ++i) {
    if (std::memcmp(bytes + i, Heading, headingLength) != 0) continue;
    const int64_t from = i + static_cast<int64_t>(headingLength);
    int64_t end = from;
    while (end < size && end - from < 255 && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    const ShortString<255> name = StripColorCodes(TextView{bytes + from, static_cast<size_t>(end - from)});
    const size_t length = TextLength(name);
    if (length == 0) break;
    std::memcpy(title, name.Chars, length);
    return length;
  }
  const size_t length = std::strlen(source.Shown) < sizeof title ? std::strlen(source.Shown) : sizeof title;
  std::memcpy(title, source.Shown, length);
  return length;
}
