// The drive mapping file MUSTERLY.DRV: one line per drive, the letter and its
// colon, blanks, then the host folder to the end of the line ("C: C:\dosbox\c",
// "C: /home/bbs/dosbox"); blank lines and lines that begin with ';' are
// comments. Read through the host's own file calls on every system.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host.h"
#include "drives.h"
#include "platform.h"
#include "seen.h"

namespace {

// The file's bytes, read whole for each lookup of a drive letter: the file is
// small, and a sysop who edits it between two runs is seen at once.
char DriveMapText[DriveMapCapacity];
// The last failure as it was before the mapping file was read.
HostFailure SavedFailure;
// The file's text as host paths spell text (UTF-8 where the host's names are
// text): each byte of the file at most three bytes here.
char DecodedText[3 * DriveMapCapacity];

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

// Appends the code point as UTF-8.
void PutUtf8(char* out, size_t& at, uint32_t point) {
  if (point < 0x80) {
    out[at++] = static_cast<char>(point);
    return;
  }
  const int tail = point < 0x800 ? 1 : point < 0x10000 ? 2 : 3;
  static constexpr uint8_t Leads[] = {0, 0xC0, 0xE0, 0xF0};
  out[at++] = static_cast<char>(Leads[tail] | (point >> (6 * tail)));
  for (int i = tail - 1; i >= 0; --i) out[at++] = static_cast<char>(0x80 | ((point >> (6 * i)) & 0x3F));
}

// UTF-16 after its byte order mark (bigEndian: FE FF) as UTF-8 into
// DecodedText; false with the line of the first unit that is no text.
bool DecodeUtf16(const char* text, size_t length, bool bigEndian, size_t& decoded, int& line) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const auto unit = [&](size_t at) {
    return static_cast<uint32_t>(bigEndian ? bytes[at] << 8 | bytes[at + 1] : bytes[at + 1] << 8 | bytes[at]);
  };
  decoded = 0;
  line = 1;
  for (size_t at = 2; at < length; at += 2) {
    if (at + 1 >= length) return false;
    uint32_t point = unit(at);
    if (point >= 0xDC00 && point < 0xE000) return false;
    if (point >= 0xD800 && point < 0xDC00) {
      if (at + 3 >= length) return false;
      const uint32_t low = unit(at + 2);
      if (low < 0xDC00 || low >= 0xE000) return false;
      point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    if (point == '\n') ++line;
    PutUtf8(DecodedText, decoded, point);
  }
  return true;
}

// True when the bytes are UTF-8 text: no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(const char* text, size_t length) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t at = 0;
  while (at < length) {
    const uint8_t lead = bytes[at];
    size_t tail = 0;
    uint8_t low = 0x80;  // the range of the byte after the lead
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      tail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      tail = 2;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      tail = 3;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else if (lead >= 0x80) {
      return false;
    }
    if (length - at <= tail) return false;
    for (size_t i = 1; i <= tail; ++i) {
      const uint8_t next = bytes[at + i];
      if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return false;
    }
    at += tail + 1;
  }
  return true;
}

// Looks the mapping file up in the working folder, the names looked at built
// in scratch, with what the lookup saw of it.
DosError FindDriveMapFile(char (&scratch)[HostPathCapacity], char (&found)[256], const char*& reason,
                          SeenEntry& seen) {
  scratch[0] = '\0';
  bool nameFailed = false;
  reason = "";
  return FindComponent(scratch, 0, DriveMapName, sizeof DriveMapName - 1, found, nameFailed, reason, seen.Facts,
                       seen.Told);
}

}  // namespace

DriveMapping ParseDriveMapping(const char* text, size_t length, char drive, MappedDrive& mapped) {
  mapped.Line = 0;
  mapped.Folder[0] = '\0';
  // Notepad's encodings: "Unicode" (UTF-16 with its byte order mark, either
  // order) read as the text it is; "ANSI" (text that is no UTF-8) in the
  // system's ANSI code page where the system's names are text.
  const bool little = length >= 2 && std::memcmp(text, "\xFF\xFE", 2) == 0;
  if (little || (length >= 2 && std::memcmp(text, "\xFE\xFF", 2) == 0)) {
    int line = 0;
    size_t decoded = 0;
    if (!DecodeUtf16(text, length, !little, decoded, line)) {
      return FailLine(mapped, line, "is not UTF-16 text, though the file begins as UTF-16 does");
    }
    text = DecodedText;
    length = decoded;
  } else if (!IsUtf8(text, length)) {
    size_t decoded = 0;
    if (SysAnsiToUtf8(text, length, DecodedText, sizeof DecodedText, decoded)) {
      text = DecodedText;
      length = decoded;
    }
  }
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
  char found[256];
  const char* reason = "";
  SeenEntry seen;
  // Where takes the file's path next.
  const DosError lookup = FindDriveMapFile(mapped.Where, found, reason, seen);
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
  if (LookAtSeenPath(found, seen, facts, error) && facts.Kind == EntryKind::None) {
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
  char name[256];
  const char* reason = "";
  SeenEntry seen;
  char scratch[HostPathCapacity];
  const DosError lookup = FindDriveMapFile(scratch, name, reason, seen);
  // A working folder that cannot be searched for it: no lookup of this run
  // read a mapping file there either (it would have failed the same way).
  if (lookup != DosOk) return IoOk;
  EntryFacts facts;
  SysError error;
  if (!LookAtSeenPath(name, seen, facts, error)) {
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
