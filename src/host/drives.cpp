// The drive mapping file MUSTERLY.DRV: one line per drive, the letter and its
// colon, blanks, then the host folder to the end of the line ("C: C:\dosbox\c",
// "C: /home/bbs/dosbox"); blank lines and lines that begin with ';' are
// comments. Read through the host's own file calls on every system.
#include <cstdio>
#include <cstring>

#include "host.h"
#include "drives.h"
#include "platform.h"

namespace {

// The file's bytes, read whole for each lookup of a drive letter: the file is
// small, and a sysop who edits it between two runs is seen at once.
char DriveMapText[DriveMapCapacity];
// The last failure as it was before the mapping file was read.
HostFailure SavedFailure;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

DriveMapping FailLine(MappedDrive& mapped, int line, const char* reason) {
  mapped.Line = line;
  mapped.Error = DosPathNotFound;
  std::snprintf(mapped.Reason, sizeof mapped.Reason, "line %d of %s %s", line, DriveMapName, reason);
  return DriveMapping::Failed;
}

// Copies the folder of a line, separators in the host's spelling and any
// trailing ones dropped (a root keeps its own).
bool StoreFolder(MappedDrive& mapped, const char* folder, size_t length) {
  if (length >= sizeof mapped.Folder) return false;
  for (size_t i = 0; i < length; ++i) {
    // Where the host's separator is a backslash, a slash separates too.
    const char c = folder[i];
    const bool separator = c == HostSeparator || (HostSeparator == '\\' && c == '/');
    mapped.Folder[i] = separator ? HostSeparator : c;
  }
  while (length > 1 && mapped.Folder[length - 1] == HostSeparator && !(length == 3 && mapped.Folder[1] == ':')) {
    --length;
  }
  mapped.Folder[length] = '\0';
  return true;
}

}  // namespace

DriveMapping ParseDriveMapping(const char* text, size_t length, char drive, MappedDrive& mapped) {
  mapped.Line = 0;
  mapped.Folder[0] = '\0';
  // A byte order mark an editor put in front of the first line.
  size_t at = length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  int line = 0;
  while (at < length) {
    ++line;
    // A line ends at LF, CR LF or a CR alone (an editor of the old Macs).
    size_t end = at;
    while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
    size_t first = at;
    size_t last = end;
    at = end + (end + 1 < length && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    if (first == last || text[first] == ';') continue;
    const char* entry = text + first;
    const size_t entryLength = last - first;
    const char letter = LowerAscii(entry[0]);
    if (entryLength < 4 || letter < 'a' || letter > 'z' || entry[1] != ':' || !IsBlank(entry[2])) {
      return FailLine(mapped, line, "is not a drive mapping (a drive letter and its colon, blanks, then a folder)");
    }
    size_t folder = 3;
    while (folder < entryLength && IsBlank(entry[folder])) ++folder;
    if (std::memchr(entry, '\0', entryLength) != nullptr) return FailLine(mapped, line, "holds a zero byte");
    if (letter != drive) continue;
    if (mapped.Line != 0) {
      char reason[64];
      std::snprintf(reason, sizeof reason, "maps drive %c: a second time (line %d did)", UpperAscii(letter),
                    mapped.Line);
      return FailLine(mapped, line, reason);
    }
    if (!StoreFolder(mapped, entry + folder, entryLength - folder)) return FailLine(mapped, line, "is too long");
    mapped.Line = line;
  }
  return mapped.Line != 0 ? DriveMapping::Mapped : DriveMapping::None;
}

DriveMapping FindDriveMapping(char drive, MappedDrive& mapped) {
  mapped.Hint[0] = '\0';
  mapped.Line = 0;
  mapped.Folder[0] = '\0';
  const char empty[HostPathCapacity] = "";
  char found[256];
  bool nameFailed = false;
  const char* reason = "";
  const DosError lookup = FindComponent(empty, 0, DriveMapName, sizeof DriveMapName - 1, found, nameFailed, reason);
  if (lookup == DosFileNotFound) return DriveMapping::None;
  StoreAbsolute(mapped.Where, lookup == DosOk ? found : DriveMapName);
  if (lookup != DosOk) {
    mapped.Error = lookup;
    std::snprintf(mapped.Reason, sizeof mapped.Reason, "looking for %s: %s", DriveMapName, reason);
    return DriveMapping::Failed;
  }

  SavedFailure = LastFailure;
  // What stands at the name, for a hint that fits.
  EntryFacts facts;
  SysError error;
  if (SysLookAtPath(found, true, facts, error) && facts.Kind == EntryKind::None) {
    std::snprintf(mapped.Hint, sizeof mapped.Hint, "point the link %s at the mapping file, or remove it",
                  mapped.Where);
  } else if (facts.Kind != EntryKind::None && facts.Kind != EntryKind::Regular) {
    std::snprintf(mapped.Hint, sizeof mapped.Hint,
                  "%s must be a text file of drive lines: put one in its place, or move what stands there",
                  mapped.Where);
  }
  HostFile file;
  IoResult result = OpenForReading(found, std::strlen(found), file);
  int64_t size = 0;
  if (!Failed(result)) result = FileSize(file, size);
  if (!Failed(result) && size > static_cast<int64_t>(sizeof DriveMapText)) {
    result = RecordFileFailure(file, DosPathNotFound, "longer than %zu bytes: not a drive mapping",
                               sizeof DriveMapText);
    std::snprintf(mapped.Hint, sizeof mapped.Hint,
                  "%s holds one short line per drive (\"C: FOLDER\"): write it so, or move this file away",
                  mapped.Where);
  }
  if (!Failed(result)) result = ReadAt(file, 0, DriveMapText, static_cast<size_t>(size));
  CloseFile(file);
  if (Failed(result)) {
    mapped.Error = result.Error;
    std::snprintf(mapped.Reason, sizeof mapped.Reason, "reading %s: %.200s", DriveMapName, LastFailure.Reason);
  }
  LastFailure = SavedFailure;
  if (Failed(result)) return DriveMapping::Failed;
  return ParseDriveMapping(DriveMapText, static_cast<size_t>(size), LowerAscii(drive), mapped);
}

IoResult IdentifyDriveMap(bool& found, FileIdentity& identity) {
  found = false;
  const char empty[HostPathCapacity] = "";
  char name[256];
  bool nameFailed = false;
  const char* reason = "";
  const DosError lookup = FindComponent(empty, 0, DriveMapName, sizeof DriveMapName - 1, name, nameFailed, reason);
  // A working folder that cannot be searched for it: no lookup of this run
  // read a mapping file there either (it would have failed the same way).
  if (lookup != DosOk) return IoOk;
  EntryFacts facts;
  SysError error;
  if (!SysLookAtPath(name, true, facts, error)) {
    return RecordFailure(DosErrorOf(error, false), DriveMapName, sizeof DriveMapName - 1, name,
                         "telling what it is: %s", ReasonOf(error));
  }
  // A link that leads nowhere is no file the list could replace.
  if (facts.Kind == EntryKind::None) return IoOk;
  if (!facts.Identified) {
    return RecordFailure(DosGeneralFailure, DriveMapName, sizeof DriveMapName - 1, name, "it cannot be identified");
  }
  found = true;
  identity = facts.Identity;
  return IoOk;
}
