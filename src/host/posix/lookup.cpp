// Looking names up in the host's folders: the POSIX side of mapping a DOS name.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "calls.h"
#include "host.h"
#include "platform.h"
#include "posixfiles.h"

namespace {

// The lookup itself: errno set for a result other than 0 and 2. The names
// looked at are built behind the folder in dir, which is put back.
DosError FindEntry(char (&dir)[HostPathCapacity], size_t dirLength, const char* name, size_t nameLength,
                   char (&found)[256], bool& nameFailed, EntryFacts& facts, bool& told) {
  told = false;
  if (dirLength + 1 + nameLength + 1 > sizeof dir || nameLength >= sizeof found) {
    errno = ENAMETOOLONG;
    return DosPathNotFound;
  }
  size_t at = dirLength;
  if (at > 0 && dir[at - 1] != '/') dir[at++] = '/';
  char* const exact = dir;
  std::memcpy(exact + at, name, nameLength);
  exact[at + nameLength] = '\0';
  // The exact name first. Then, as upper case sorts before lower case, the
  // name in capitals, where it is there, is the smallest match in byte order,
  // the one a scan would choose: a board's own files are named so, and are
  // found without reading the folder.
  DosError result = DosFileNotFound;
  for (int look = 0; look < 2 && result == DosFileNotFound; ++look) {
    if (look == 1) {
      bool differs = false;
      for (size_t i = at; i < at + nameLength; ++i) {
        const char upper = UpperAscii(exact[i]);
        differs = differs || upper != exact[i];
        exact[i] = upper;
      }
      if (!differs) break;
    }
    struct stat info;
    if (Sys.LookAtName(exact, &info) == 0) {
      told = !S_ISLNK(info.st_mode);
      if (told) TakeFacts(info, facts);
      std::memcpy(found, exact + at, nameLength);
      found[nameLength] = '\0';
      result = DosOk;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      // Only a name that is not there is looked for in other cases; any other
      // failure (a folder that may not be searched, a device error, a size the
      // host cannot hold) is the lookup's answer, errno kept for the reason.
      nameFailed = true;
      result = DosErrorFromErrno(errno, true);
    }
  }
  dir[dirLength] = '\0';
  if (result != DosFileNotFound) return result;
  FolderList* folder = Sys.ListFolder(dirLength == 0 ? "." : dir);
  if (folder == nullptr) return DosErrorFromErrno(errno, true);
  bool any = false;
  for (;;) {
    errno = 0;
    const char* entry = Sys.ReadEntry(folder);
    if (entry == nullptr) break;
    if (!SameIgnoringCase(entry, name, nameLength)) continue;
    if (!any || std::strcmp(entry, found) < 0) {
      std::memcpy(found, entry, nameLength + 1);
      any = true;
    }
  }
  // A folder that cannot be read to its end does not show that the name is missing.
  const int readError = errno;
  Sys.EndList(folder);
  if (readError != 0) {
    errno = readError;
    return DosErrorFromErrno(readError, true);
  }
  return any ? DosOk : DosFileNotFound;
}

}  // namespace

bool IsLink(const char* path) {
  struct stat info;
  return Sys.LookAtLink(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsFolder(const char* path) {
  struct stat info;
  return Sys.LookAt(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Finds the entry of folder `dir` that matches the component without regard to
// case: the exact name when it exists, else the smallest match in byte order,
// so the same one is chosen every run. Returns a DosError (2 when none; the
// reason given for the others).
DosError FindComponent(char (&dir)[HostPathCapacity], size_t dirLength, const char* name, size_t nameLength,
                       char (&found)[256], bool& nameFailed, const char*& reason, EntryFacts& facts, bool& told) {
  nameFailed = false;
  const DosError result = FindEntry(dir, dirLength, name, nameLength, found, nameFailed, facts, told);
  reason = result == DosOk || result == DosFileNotFound ? "" : errno == ENOTDIR ? "not a folder" : HostReason(errno);
  return result;
}

bool IsAbsolutePath(const char* path) { return path[0] == '/'; }

void ReadLinkText(const char* path, char (&target)[HostPathCapacity]) {
  const ssize_t length = Sys.ReadLink(path, target, sizeof target - 1);
  target[length > 0 ? length : 0] = '\0';
}

void CurrentFolder(char (&folder)[HostPathCapacity]) {
  if (Sys.WorkingFolder(folder, sizeof folder) == nullptr) std::memcpy(folder, ".", 2);
}

// A POSIX name is its bytes: no code page stands between a file and a name.
bool SysAnsiToUtf8(const char*, size_t, char*, size_t, size_t&) { return false; }

bool SysDosNameToHost(const char* name, size_t length, char* out, size_t capacity, size_t& outLength) {
  if (length >= capacity) return false;
  std::memcpy(out, name, length);
  out[length] = '\0';
  outLength = length;
  return true;
}
