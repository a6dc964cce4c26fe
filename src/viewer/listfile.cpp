// Finding the list as musterly would write it, mapping it, and the texts a
// message or a title takes from it. The viewer only reads: MUSTERLY.CFG and
// CONFIG.TG are opened read-only, and a file cut short is a message, not the
// run-time error report.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool MapListFile(const ListSource& source, MappedList& list, char (&message)[1024]) {
  message[0] = 0;
  list = MappedList{};
  // Without blocking: a FIFO or a device named as the list is refused below,
  // never waited on.
  const int fd = open(source.Path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info;
  const char* reason = nullptr;
  if (fd < 0) {
    reason = std::strerror(errno);
  } else if (fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    reason = "is a folder";
  } else if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
  }
  if (reason == nullptr && info.st_size > 0) {
    void* bytes = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) {
      reason = std::strerror(errno);
    } else {
      list.Bytes = static_cast<const uint8_t*>(bytes);
      list.Size = info.st_size;
    }
  }
  if (reason != nullptr) {
    if (fd >= 0) close(fd);
    AppendPrintable(message, sizeof message, source.Path, std::strlen(source.Path));
    AppendText(message, ": ");
    AppendText(message, reason);
    return false;
  }
  list.Fd = fd;
  return true;
}

void UnmapListFile(MappedList& list) {
  if (list.Bytes != nullptr) munmap(const_cast<uint8_t*>(list.Bytes), static_cast<size_t>(list.Size));
  if (list.Fd >= 0) close(list.Fd);
  list = MappedList{};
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
