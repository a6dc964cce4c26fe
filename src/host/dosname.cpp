// DOS names onto Linux paths: separators, drive letters and case-insensitive
// lookup of every component.
#include "host.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const char* a, const char* b, size_t bLength) {
  for (size_t i = 0; i < bLength; ++i) {
    if (a[i] == '\0' || LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return a[bLength] == '\0';
}

bool Append(char (&path)[HostPathCapacity], size_t& length, const char* text, size_t count) {
  if (length + count + 1 > HostPathCapacity) return false;
  std::memcpy(path + length, text, count);
  length += count;
  path[length] = '\0';
  return true;
}

bool IsDirectory(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Finds the entry of folder `dir` that matches the component without regard to
// case: the exact name when it exists, else the smallest match in byte order,
// so the same one is chosen every run. Returns a DosError (2 when none).
int FindComponent(const char (&dir)[HostPathCapacity], size_t dirLength, const char* name, size_t nameLength,
                  char (&found)[256]) {
  char exact[HostPathCapacity];
  if (dirLength + 1 + nameLength + 1 > sizeof exact || nameLength >= sizeof found) return DosPathNotFound;
  std::memcpy(exact, dir, dirLength);
  size_t at = dirLength;
  if (at > 0 && exact[at - 1] != '/') exact[at++] = '/';
  std::memcpy(exact + at, name, nameLength);
  exact[at + nameLength] = '\0';
  struct stat info;
  if (lstat(exact, &info) == 0) {
    std::memcpy(found, name, nameLength);
    found[nameLength] = '\0';
    return DosOk;
  }
  DIR* folder = opendir(dirLength == 0 ? "." : dir);
  if (folder == nullptr) return DosErrorFromErrno(errno, true);
  bool any = false;
  while (dirent* entry = readdir(folder)) {
    if (!SameIgnoringCase(entry->d_name, name, nameLength)) continue;
    if (!any || std::strcmp(entry->d_name, found) < 0) {
      std::memcpy(found, entry->d_name, nameLength + 1);
      any = true;
    }
  }
  closedir(folder);
  return any ? DosOk : DosFileNotFound;
}

}  // namespace

int MapDosName(const char* dosName, size_t dosLength, bool forCreate, char (&hostPath)[HostPathCapacity]) {
  if (dosLength > DosNameLimit) dosLength = DosNameLimit;
  // A DOS name ends at its first zero byte, as the DOS file services see it.
  const void* zero = std::memchr(dosName, '\0', dosLength);
  if (zero != nullptr) dosLength = static_cast<size_t>(static_cast<const char*>(zero) - dosName);

  size_t length = 0;
  hostPath[0] = '\0';
  size_t at = 0;
  bool rooted = false;
  if (dosLength >= 2 && dosName[1] == ':' &&
      ((dosName[0] >= 'a' && dosName[0] <= 'z') || (dosName[0] >= 'A' && dosName[0] <= 'Z'))) {
    // Drive letters come through a link or folder "x:" / "X:" in the working
    // directory, the way Wine's dosdevices do; without one, the root.
    char drive[3] = {LowerAscii(dosName[0]), ':', '\0'};
    if (!IsDirectory(drive)) drive[0] = static_cast<char>(drive[0] - 'a' + 'A');
    if (IsDirectory(drive)) {
      Append(hostPath, length, drive, 2);
    } else {
      rooted = true;
    }
    at = 2;
  } else if (dosLength > 0 && IsSeparator(dosName[0])) {
    rooted = true;
  }
  if (rooted) Append(hostPath, length, "/", 1);

  bool anyComponent = false;
  while (at < dosLength) {
    if (IsSeparator(dosName[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < dosLength && !IsSeparator(dosName[end])) ++end;
    const char* name = dosName + at;
    size_t nameLength = end - at;
    bool last = true;
    for (size_t k = end; k < dosLength; ++k) {
      if (!IsSeparator(dosName[k])) {
        last = false;
        break;
      }
    }
    if (length > 0 && hostPath[length - 1] != '/' && !Append(hostPath, length, "/", 1)) return DosPathNotFound;
    if ((nameLength == 1 && name[0] == '.') || (nameLength == 2 && name[0] == '.' && name[1] == '.')) {
      if (!Append(hostPath, length, name, nameLength)) return DosPathNotFound;
    } else {
      char found[256];
      // The folder looked in is the path so far, without its trailing slash.
      size_t dirLength = length;
      if (dirLength > 1 && hostPath[dirLength - 1] == '/') hostPath[--dirLength] = '\0';
      int result = FindComponent(hostPath, dirLength, name, nameLength, found);
      if (dirLength != length) hostPath[dirLength] = '/';
      if (result == DosFileNotFound) {
        if (!last) return DosPathNotFound;
        if (!forCreate) return DosFileNotFound;
        if (nameLength >= sizeof found) return DosPathNotFound;
        std::memcpy(found, name, nameLength);
        found[nameLength] = '\0';
      } else if (result != DosOk) {
        return result;
      }
      if (!Append(hostPath, length, found, std::strlen(found))) return DosPathNotFound;
    }
    anyComponent = true;
    at = end;
  }
  if (!anyComponent && length == 0) return DosFileNotFound;
  return DosOk;
}
