// DOS names onto Linux paths: separators, drive letters and case-insensitive
// lookup of every component.
#include "host.h"
#include "internal/platform.h"

#include <cerrno>
#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Append(char (&path)[HostPathCapacity], size_t& length, const char* text, size_t count) {
  if (length + count + 1 > HostPathCapacity) return false;
  std::memcpy(path + length, text, count);
  length += count;
  path[length] = '\0';
  return true;
}

bool IsDriveLink(char lowerDrive) {
  const char drive[3] = {lowerDrive, ':', '\0'};
  return IsLink(drive);
}

// A failed lookup: recorded when the caller asks, with the path as far as it
// got and, when the drive letter had no link, where the link was looked for.
struct Lookup {
  const char* DosName;
  size_t DosLength;
  bool Record;
  char Drive;  // the drive letter that had no link, else 0
};

IoResult Fail(const Lookup& lookup, DosError error, const char* hostPath, const char* reason) {
  if (!lookup.Record) return {error, 0};
  if (lookup.Drive == 0) return RecordFailure(error, lookup.DosName, lookup.DosLength, hostPath, "%s", reason);
  char folder[HostPathCapacity];
  CurrentFolder(folder);
  const IoResult result = RecordFailure(error, lookup.DosName, lookup.DosLength, hostPath,
                                        "%s (no link named %c: in %s)", reason, lookup.Drive, folder);
  HintFailure("make the link %c: in %s to the folder that holds drive %c (ln -s FOLDER %c:)", lookup.Drive, folder,
              lookup.Drive - 'a' + 'A', lookup.Drive);
  return result;
}

// A drive link that leads nowhere: named as the link it is, with its target.
IoResult FailDanglingDrive(const Lookup& lookup, const char* link) {
  if (!lookup.Record) return {DosPathNotFound, 0};
  char folder[HostPathCapacity];
  CurrentFolder(folder);
  char target[HostPathCapacity];
  ReadLinkText(link, target);
  const IoResult result =
      RecordFailure(DosPathNotFound, lookup.DosName, lookup.DosLength, link,
                    "the drive link %s in %s points to %s, which is not a folder", link, folder, target);
  HintFailure("make the folder %s, or point the link %s at the folder that holds the drive (ln -sfn FOLDER %s)",
              target, link, link);
  return result;
}

// The path so far with a component appended as written, for the failure record.
IoResult FailAt(const Lookup& lookup, DosError error, char (&hostPath)[HostPathCapacity], size_t length,
                const char* name, size_t nameLength, const char* reason) {
  if (length > 0 && hostPath[length - 1] != '/') Append(hostPath, length, "/", 1);
  Append(hostPath, length, name, nameLength);
  return Fail(lookup, error, hostPath, reason);
}

IoResult MapName(const char* dosName, size_t dosLength, bool forCreate, char (&hostPath)[HostPathCapacity],
                 bool record) {
  if (dosLength > DosNameLimit) dosLength = DosNameLimit;
  // A DOS name ends at its first zero byte, as the DOS file services see it.
  const void* zero = std::memchr(dosName, '\0', dosLength);
  if (zero != nullptr) dosLength = static_cast<size_t>(static_cast<const char*>(zero) - dosName);
  Lookup lookup = {dosName, dosLength, record, 0};

  size_t length = 0;
  hostPath[0] = '\0';
  size_t at = 0;
  bool rooted = false;
  if (dosLength >= 2 && dosName[1] == ':' &&
      ((dosName[0] >= 'a' && dosName[0] <= 'z') || (dosName[0] >= 'A' && dosName[0] <= 'Z'))) {
    // Drive letters come through a link or folder "x:" / "X:" in the working
    // directory, the way Wine's dosdevices do; without one, the root.
    char drive[3] = {LowerAscii(dosName[0]), ':', '\0'};
    if (!IsFolder(drive)) drive[0] = static_cast<char>(drive[0] - 'a' + 'A');
    if (IsFolder(drive)) {
      Append(hostPath, length, drive, 2);
    } else if (IsLink(drive) || IsDriveLink(LowerAscii(dosName[0]))) {
      // A link the sysop made that leads nowhere never falls back to the root.
      if (!IsLink(drive)) drive[0] = LowerAscii(dosName[0]);
      return FailDanglingDrive(lookup, drive);
    } else {
      rooted = true;
      lookup.Drive = LowerAscii(dosName[0]);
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
    if (length > 0 && hostPath[length - 1] != '/' && !Append(hostPath, length, "/", 1)) {
      return Fail(lookup, DosPathNotFound, hostPath, "the path is too long");
    }
    if ((nameLength == 1 && name[0] == '.') || (nameLength == 2 && name[0] == '.' && name[1] == '.')) {
      if (!Append(hostPath, length, name, nameLength)) return Fail(lookup, DosPathNotFound, hostPath, "the path is too long");
    } else {
      char found[256];
      // The folder looked in is the path so far, without its trailing slash.
      size_t dirLength = length;
      if (dirLength > 1 && hostPath[dirLength - 1] == '/') hostPath[--dirLength] = '\0';
      bool nameFailed = false;
      const DosError result = FindComponent(hostPath, dirLength, name, nameLength, found, nameFailed);
      const int err = errno;
      if (dirLength != length) hostPath[dirLength] = '/';
      if (result == DosFileNotFound) {
        if (!last) return FailAt(lookup, DosPathNotFound, hostPath, length, name, nameLength, "no such folder");
        if (!forCreate) return FailAt(lookup, DosFileNotFound, hostPath, length, name, nameLength, "no such file");
        if (nameLength >= sizeof found) {
          return FailAt(lookup, DosPathNotFound, hostPath, length, name, nameLength, "the name is too long");
        }
        std::memcpy(found, name, nameLength);
        found[nameLength] = '\0';
      } else if (result != DosOk && nameFailed) {
        return FailAt(lookup, result, hostPath, length, name, nameLength, HostReason(err));
      } else if (result != DosOk) {
        // The folder looked in could not be read: often a file on the way, not a folder.
        if (dirLength != length) hostPath[dirLength] = '\0';
        return Fail(lookup, result, dirLength == 0 ? "." : hostPath,
                    err == ENOTDIR ? "not a folder" : HostReason(err));
      }
      if (!Append(hostPath, length, found, std::strlen(found))) {
        return Fail(lookup, DosPathNotFound, hostPath, "the path is too long");
      }
    }
    anyComponent = true;
    at = end;
  }
  if (!anyComponent && length == 0) return Fail(lookup, DosFileNotFound, hostPath, "no file name");
  return IoOk;
}

}  // namespace

IoResult MapDosName(const char* dosName, size_t dosLength, bool forCreate, char (&hostPath)[HostPathCapacity]) {
  return MapName(dosName, dosLength, forCreate, hostPath, true);
}

bool IdentifyFile(const char* dosName, size_t dosLength, FileIdentity& identity) {
  char path[HostPathCapacity];
  return !Failed(MapName(dosName, dosLength, false, path, false)) && IdentifyPath(path, identity);
}
