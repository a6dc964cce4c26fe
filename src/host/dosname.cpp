// DOS names onto host paths: separators, drive letters (the mapping file,
// the drive links, the system's own) and case-insensitive lookup of every
// component.
#include "host.h"
#include "drives.h"
#include "platform.h"
#include "seen.h"

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// True when the path's first length bytes are a root: "/", or a drive's "C:\".
bool IsRoot(const char* path, size_t length) {
  return (length == 1 && path[0] == HostSeparator) || (SystemDrives && length == 3 && path[1] == ':');
}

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
// got and, when the drive letter was not mapped, where a mapping was looked
// for; when it was, the line that mapped it.
struct Lookup {
  const char* DosName;
  size_t DosLength;
  bool Record;
  char Drive;      // the drive letter that had no mapping, else 0
  char Mapped;     // the drive letter the mapping file mapped, else 0
  int MappedLine;  // and its line there
};

// What the mapping file says of the drives: read anew for each name with one.
MappedDrive Mapping;

[[gnu::cold, gnu::noinline]] IoResult Fail(const Lookup& lookup, DosError error, const char* hostPath,
                                           const char* reason) {
  if (!lookup.Record) return {error, 0};
  if (lookup.Mapped != 0) {
    return RecordFailure(error, lookup.DosName, lookup.DosLength, hostPath, "%s (drive %c: from line %d of %s)",
                         reason, UpperAscii(lookup.Mapped), lookup.MappedLine, DriveMapName);
  }
  if (lookup.Drive == 0) return RecordFailure(error, lookup.DosName, lookup.DosLength, hostPath, "%s", reason);
  char folder[HostPathCapacity];
  CurrentFolder(folder);
  if constexpr (SystemDrives) {
    const IoResult result = RecordFailure(error, lookup.DosName, lookup.DosLength, hostPath,
                                          "%s (drive %c: is the system's own: %s in %s maps it nowhere)", reason,
                                          UpperAscii(lookup.Drive), DriveMapName, folder);
    HintFailure("map drive %c: to the folder that holds it with a line \"%c: FOLDER\" in %s in %s",
                UpperAscii(lookup.Drive), UpperAscii(lookup.Drive), DriveMapName, folder);
    return result;
  }
  const IoResult result = RecordFailure(error, lookup.DosName, lookup.DosLength, hostPath,
                                        "%s (no link named %c: in %s)", reason, lookup.Drive, folder);
  HintFailure("make the link %c: in %s to the folder that holds drive %c (ln -s FOLDER %c:)", lookup.Drive, folder,
              UpperAscii(lookup.Drive), lookup.Drive);
  return result;
}

// The mapping file could not be read, or holds a line that is no mapping.
[[gnu::cold, gnu::noinline]] IoResult FailMapping(const Lookup& lookup) {
  if (!lookup.Record) return {Mapping.Error, 0};
  const IoResult result =
      RecordFailure(Mapping.Error, lookup.DosName, lookup.DosLength, Mapping.Where, "%s", Mapping.Reason);
  if (Mapping.Line != 0) {
    HintFailure("correct line %d of %s: one line per drive, its letter and colon, blanks, then the folder",
                Mapping.Line, Mapping.Where);
  } else if (Mapping.Hint[0] != '\0') {
    HintFailure("%s", Mapping.Hint);
  }
  // The file to fix is the mapping file, whatever the name looked up was for.
  LastFailure.HintKept = true;
  return result;
}

// The folder a line of the mapping file gives is not there. (The failures
// are out of line: their path buffers stay off the stack of every lookup.)
[[gnu::cold, gnu::noinline]] IoResult FailMappedFolder(const Lookup& lookup) {
  if (!lookup.Record) return {DosPathNotFound, 0};
  char where[HostPathCapacity];
  StoreAbsolute(where, Mapping.Folder);
  const IoResult result = RecordFailure(DosPathNotFound, lookup.DosName, lookup.DosLength, Mapping.Folder,
                                        "the folder of drive %c: (line %d of %s) is not there, or not a folder",
                                        UpperAscii(lookup.Mapped), Mapping.Line, DriveMapName);
  HintFailure("make the folder %s, or correct line %d of %s", where, Mapping.Line, Mapping.Where);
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
  if (length > 0 && hostPath[length - 1] != HostSeparator) Append(hostPath, length, &HostSeparator, 1);
  Append(hostPath, length, name, nameLength);
  return Fail(lookup, error, hostPath, reason);
}

IoResult MapName(const char* dosName, size_t dosLength, bool forCreate, char (&hostPath)[HostPathCapacity],
                 bool record, SeenEntry* seen = nullptr) {
  if (seen != nullptr) seen->Told = false;
  dosLength = CutDosName(dosName, dosLength);
  Lookup lookup = {dosName, dosLength, record, 0, 0, 0};

  size_t length = 0;
  hostPath[0] = '\0';
  size_t at = 0;
  bool rooted = false;
  if (dosLength >= 2 && dosName[1] == ':' &&
      IsAsciiLetter(dosName[0])) {
    const char letter = LowerAscii(dosName[0]);
    at = 2;
    // A drive letter is first what the mapping file makes of it, on every system.
    const DriveMapping mapping = FindDriveMapping(letter, Mapping);
    if (mapping == DriveMapping::Failed) return FailMapping(lookup);
    if (mapping == DriveMapping::Mapped) {
      lookup.Mapped = letter;
      lookup.MappedLine = Mapping.Line;
      if (!IsFolder(Mapping.Folder)) return FailMappedFolder(lookup);
      if (!Append(hostPath, length, Mapping.Folder, std::strlen(Mapping.Folder))) {
        return Fail(lookup, DosPathNotFound, Mapping.Folder, "the path is too long");
      }
    } else {
      // Then, where names may hold a colon, a link or folder "x:" / "X:" in
      // the working directory, the way Wine's dosdevices do.
      char drive[3] = {letter, ':', '\0'};
      if (DriveLinks && !IsFolder(drive)) drive[0] = UpperAscii(letter);
      if (DriveLinks && IsFolder(drive)) {
        Append(hostPath, length, drive, 2);
      } else if (DriveLinks && (IsLink(drive) || IsDriveLink(letter))) {
        // A link the sysop made that leads nowhere never falls back to the root.
        if (!IsLink(drive)) drive[0] = letter;
        return FailDanglingDrive(lookup, drive);
      } else {
        // Else the system's own: that drive itself, or the root where there are no drives.
        const char own[2] = {UpperAscii(letter), ':'};
        if (SystemDrives) Append(hostPath, length, own, 2);
        rooted = true;
        lookup.Drive = letter;
      }
    }
  } else if (dosLength > 0 && IsSeparator(dosName[0])) {
    rooted = true;
  }
  if (rooted) Append(hostPath, length, &HostSeparator, 1);

  bool anyComponent = false;
  while (at < dosLength) {
    if (IsSeparator(dosName[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < dosLength && !IsSeparator(dosName[end])) ++end;
    // The component as the host spells names (on Windows, its code page 437 letters in UTF-8).
    char spelled[256];
    size_t nameLength = 0;
    if (!SysDosNameToHost(dosName + at, end - at, spelled, sizeof spelled, nameLength)) {
      return FailAt(lookup, DosPathNotFound, hostPath, length, dosName + at, end - at, "the name is too long");
    }
    const char* name = spelled;
    bool last = true;
    for (size_t k = end; k < dosLength; ++k) {
      if (!IsSeparator(dosName[k])) {
        last = false;
        break;
      }
    }
    if (length > 0 && hostPath[length - 1] != HostSeparator && !Append(hostPath, length, &HostSeparator, 1)) {
      return Fail(lookup, DosPathNotFound, hostPath, "the path is too long");
    }
    if ((nameLength == 1 && name[0] == '.') || (nameLength == 2 && name[0] == '.' && name[1] == '.')) {
      if (!Append(hostPath, length, name, nameLength)) return Fail(lookup, DosPathNotFound, hostPath, "the path is too long");
    } else {
      char found[256];
      // The folder looked in is the path so far, without its trailing
      // separator unless that is the root's own.
      size_t dirLength = length;
      if (dirLength > 0 && hostPath[dirLength - 1] == HostSeparator && !IsRoot(hostPath, dirLength)) {
        hostPath[--dirLength] = '\0';
      }
      bool nameFailed = false;
      const char* reason = "";
      EntryFacts facts;
      bool told = false;
      const DosError result =
          FindComponent(hostPath, dirLength, name, nameLength, found, nameFailed, reason, facts, told);
      if (seen != nullptr && last) {
        seen->Told = result == DosOk && told;
        if (seen->Told) seen->Facts = facts;
      }
      if (dirLength != length) hostPath[dirLength] = HostSeparator;
      if (result == DosFileNotFound) {
        if (!last) return FailAt(lookup, DosPathNotFound, hostPath, length, name, nameLength, "no such folder");
        if (!forCreate) return FailAt(lookup, DosFileNotFound, hostPath, length, name, nameLength, "no such file");
        if (nameLength >= sizeof found) {
          return FailAt(lookup, DosPathNotFound, hostPath, length, name, nameLength, "the name is too long");
        }
        std::memcpy(found, name, nameLength);
        found[nameLength] = '\0';
      } else if (result != DosOk && nameFailed) {
        return FailAt(lookup, result, hostPath, length, name, nameLength, reason);
      } else if (result != DosOk) {
        // The folder looked in could not be read: often a file on the way, not a folder.
        if (dirLength != length) hostPath[dirLength] = '\0';
        return Fail(lookup, result, dirLength == 0 ? "." : hostPath, reason);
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

size_t CutDosName(const char* dosName, size_t dosLength) {
  if (dosLength > DosNameLimit) dosLength = DosNameLimit;
  const void* zero = std::memchr(dosName, '\0', dosLength);
  return zero == nullptr ? dosLength : static_cast<size_t>(static_cast<const char*>(zero) - dosName);
}

IoResult MapDosName(const char* dosName, size_t dosLength, bool forCreate, char (&hostPath)[HostPathCapacity]) {
  return MapName(dosName, dosLength, forCreate, hostPath, true);
}

IoResult MapDosNameSeen(const char* dosName, size_t dosLength, bool forCreate, char (&hostPath)[HostPathCapacity],
                        SeenEntry& seen) {
  return MapName(dosName, dosLength, forCreate, hostPath, true, &seen);
}

IoResult IdentifyFile(const char* dosName, size_t dosLength, FileIdentity& identity, bool& found) {
  found = false;
  char path[HostPathCapacity];
  SeenEntry seen;
  const IoResult result = MapName(dosName, dosLength, false, path, true, &seen);
  if (Failed(result)) return result;
  EntryFacts facts;
  SysError error;
  if (!LookAtSeenPath(path, seen, facts, error)) {
    return RecordFailure(DosErrorOf(error, false), dosName, dosLength, path, "telling what it is: %s",
                         ReasonOf(error));
  }
  if (facts.Kind == EntryKind::None) {
    return RecordFailure(DosFileNotFound, dosName, dosLength, path, "no such file");
  }
  if (!facts.Identified) {
    return RecordFailure(DosGeneralFailure, dosName, dosLength, path, "it cannot be identified");
  }
  identity = facts.Identity;
  found = true;
  return IoOk;
}
