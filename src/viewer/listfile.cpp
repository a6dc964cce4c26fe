// Finding the list as musterly would write it, mapping it, following it when
// it changes, guarding the reads of its mapping, and the texts a line or a
// title takes from it. The viewer only reads: MUSTERLY.CFG and CONFIG.TG are
// opened read-only, and a file cut short is a line, not the run-time error
// report. Every failure goes through the host's failure record, so its line
// has the shape of the other programs' lines: the file, where it was looked
// for (an absolute path), why it failed and what to do about it.
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "list.h"
#include "settings.h"
#include "viewer.h"
#include "viewerplatform.h"

namespace {

constexpr const char* Program = "musterly-view";

// The viewer's own hints, where the host's usual one for the error would not help.
constexpr const char* SettingsMissingHint = "run musterly-view in the board's folder, or name the list file";
constexpr const char* ListMissingHint = "run musterly first";
constexpr const char* FoundNotAFileHint = "move it away, then run musterly first";
constexpr const char* NamedNotAFileHint = "name the list file itself";
constexpr const char* ChangedHint = "run musterly-view again once nothing changes the file";
constexpr const char* TooLargeHint = "view it on a 64-bit system";

// The line of the failure just recorded. A list found through MUSTERLY.CFG
// has a DOS name: the host's line names it. A FILE from the command line is a
// host path, which may be longer than a DOS name and keeps its case: it is
// named whole, after its last part as the status line shows it.
void WriteListLine(const ListSource& source, FailureText& line) {
  if (source.DosName[0] != '\0') {
    FormatFailureLine(Program, line);
  } else {
    FormatFailureLine(Program, line, source.Shown, source.Path);
  }
}

// Records a failure of the list file and writes its line; hint nullptr keeps
// the host's usual hint for the error.
__attribute__((format(MUSTERLY_PRINTF_FORMAT, 5, 6))) void FailList(const ListSource& source, DosError error, const char* hint,
                                                    FailureText& line, const char* reason, ...) {
  char text[sizeof LastFailure.Reason];
  va_list arguments;
  va_start(arguments, reason);
  std::vsnprintf(text, sizeof text, reason, arguments);
  va_end(arguments);
  const char* name = source.DosName[0] != '\0' ? source.DosName : source.Path;
  (void)RecordFailure(error, name, std::strlen(name), source.Path, "%s", text);
  if (hint != nullptr) HintFailure("%s", hint);
  WriteListLine(source, line);
}

// The line of a failed step on the way to the list, as the host recorded it.
bool FailLookup(IoResult result, const char* name, size_t length, FailureText& line) {
  // Every lookup and open of the host records its failure; should one not,
  // the line still names the file.
  if (!LastFailure.Recorded) (void)RecordFailure(result.Error, name, length, name, "DOS error %d", result.Error);
  FormatFailureLine(Program, line);
  return false;
}

// Reads the first count bytes of a DOS-named file.
IoResult ReadDosFile(const char* name, size_t length, void* data, size_t count) {
  HostFile file;
  IoResult result = OpenForReading(name, length, file);
  if (Failed(result)) return result;
  result = ReadAt(file, 0, data, count);
  CloseFile(file);
  return result;
}

// The last component of a path: what follows its last slash, or its last
// separator where the system spells paths with another.
const char* BaseName(const char* path) {
  const char* slash = nullptr;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '/' || *at == HostSeparator) slash = at;
  }
  return slash != nullptr && slash[1] != 0 ? slash + 1 : path;
}

// What stands in the list's place when it is not a file.
const char* KindText(FileKind kind) {
  switch (kind) {
    case FileKind::Folder: return "a folder";
    case FileKind::Fifo: return "a FIFO";
    case FileKind::Device: return "a device";
    case FileKind::Socket: return "a socket";
    default: return "something other than a file";
  }
}

}  // namespace

bool FindListFile(ListSource& source, FailureText& line) {
  source.BoardNameLength = 0;
  source.DosName[0] = '\0';
  static SettingsRecord settings;
  static BbsConfigRecord config;
  ClearFailure();
  // Read under the lock a save holds, so a save in progress is never read half.
  IoResult result = ReadSettingsOnly(SettingsFileName, settings);
  if (Failed(result)) {
    if (result == DosFileNotFound) HintFailure("%s", SettingsMissingHint);
    return FailLookup(result, SettingsFileName, std::strlen(SettingsFileName), line);
  }
  char name[JoinedNameCapacity];
  size_t length = ConfigFileDosName(settings, name);
  result = ReadDosFile(name, length, config.Bytes, sizeof config.Bytes);
  if (Failed(result)) {
    if (result == DosFileNotFound) HintFailure("%s", ConfigFolderHint);
    return FailLookup(result, name, length, line);
  }
  length = ListFileDosName(config, settings, name);
  result = MapDosName(name, length, false, source.Path);
  if (Failed(result)) {
    if (result == DosFileNotFound) HintFailure("%s", ListMissingHint);
    return FailLookup(result, name, length, line);
  }
  // The name as the host took it: cut to a DOS name's length, ended at a zero byte.
  const size_t kept = CutDosName(name, length);
  std::memcpy(source.DosName, name, kept);
  source.DosName[kept] = '\0';
  std::snprintf(source.Shown, sizeof source.Shown, "%s", BaseName(source.Path));
  const ShortString<255> board = StripColorCodes(BbsText(config, BbsConfigOffsets::BbsName));
  source.BoardNameLength = TextLength(board);
  std::memcpy(source.BoardName, board.Chars, source.BoardNameLength);
  return true;
}

bool NameListFile(ListSource& source, const char* file) {
  if (std::strlen(file) >= sizeof source.Path) return false;
  source.DosName[0] = '\0';
  std::snprintf(source.Path, sizeof source.Path, "%s", file);
  std::snprintf(source.Shown, sizeof source.Shown, "%s", BaseName(file));
  source.BoardNameLength = 0;
  return true;
}

namespace {

// The line of a list larger than the viewer takes (size < 0: not known, more than the limit).
void FailTooLarge(const ListSource& source, int64_t size, FailureText& line) {
  const long long limit = static_cast<long long>(Viewer.MappingLimit);
  if (size >= 0) {
    FailList(source, DosNotEnoughMemory, TooLargeHint, line,
             "too large to be shown here: %lld bytes, and this system holds at most %lld at once",
             static_cast<long long>(size), limit);
  } else {
    FailList(source, DosNotEnoughMemory, TooLargeHint, line,
             "too large to be shown here: over the %lld bytes this system holds at once", limit);
  }
}

// Makes list of the open file (whose handle it then owns, closed on failure);
// false with the line when it cannot be the list.
bool TakeOpenFile(const ListSource& source, int handle, MappedList& list, FailureText& line) {
  list = MappedList{};
  FileFacts facts;
  HostError error;
  bool taken = false;
  if (!LookAtViewedFile(handle, facts, error)) {
    FailList(source, DosErrorOf(error, false), nullptr, line, "%s", ReasonOf(error));
  } else if (facts.Kind != FileKind::Regular) {
    FailList(source, DosAccessDenied, source.DosName[0] != '\0' ? FoundNotAFileHint : NamedNotAFileHint, line,
             "%s is in the file's place", KindText(facts.Kind));
  } else if (facts.Size > Viewer.MappingLimit) {
    // Never a part of it: the list is all of its bytes or none.
    FailTooLarge(source, facts.Size, line);
  } else {
    list.Device = facts.Device;
    list.Inode = facts.Inode;
    list.ModifiedNs = facts.ModifiedNs;
    const uint8_t* bytes = facts.Size > 0 ? MapViewedFile(handle, facts.Size) : nullptr;
    if (bytes != nullptr) {
      list.Bytes = bytes;
      list.Size = list.Length = facts.Size;
      taken = true;
    } else {
      // A size of 0 may hide content (the files under /proc), and a file
      // that cannot be mapped may still be read: either is read to its end.
      error = ReadViewedFileToEnd(handle, Viewer.MappingLimit, list.Bytes, list.Size, list.Length);
      if (IsKind(error, HostErrorKind::TooLarge)) {
        FailTooLarge(source, -1, line);
      } else if (error.Code != 0) {
        FailList(source, DosErrorOf(error, false), nullptr, line, "reading: %s", ReasonOf(error));
      } else {
        list.Copied = list.Size > 0 || facts.Size > 0;
        taken = true;
      }
    }
  }
  if (!taken) {
    CloseViewedFile(handle);
    list = MappedList{};
    return false;
  }
  list.Handle = handle;
  return true;
}

}  // namespace

bool MapListFile(const ListSource& source, MappedList& list, FailureText& line) {
  list = MappedList{};
  HostError error;
  const int handle = OpenViewedFile(source.Path, error);
  if (handle < 0) {
    const DosError dos = DosErrorOf(error, false);
    const bool missing = dos == DosFileNotFound && source.DosName[0] != '\0';
    FailList(source, dos, missing ? ListMissingHint : nullptr, line, "%s", ReasonOf(error));
    return false;
  }
  return TakeOpenFile(source, handle, list, line);
}

void UnmapListFile(MappedList& list) {
  ReleaseViewedBytes(list.Bytes, list.Length);
  CloseViewedFile(list.Handle);
  list = MappedList{};
}

ListLook LookAtListFile(const ListSource& source, MappedList& list, FailureText& line) {
  FileFacts named;
  const bool another =
      LookAtViewedPath(source.Path, named) && (named.Device != list.Device || named.Inode != list.Inode);
  MappedList fresh;
  if (another) {
    if (!MapListFile(source, fresh, line)) return ListLost;
  } else {
    FileFacts open;
    HostError error;
    if (list.Copied || list.Handle < 0 || !LookAtViewedFile(list.Handle, open, error)) return ListAsBefore;
    if (open.Size == list.Size && open.ModifiedNs == list.ModifiedNs) return ListAsBefore;
    // The same file, changed in place: mapped again through a handle of its own.
    const int handle = DuplicateViewedFile(list.Handle, error);
    if (handle < 0) {
      FailList(source, DosErrorOf(error, false), nullptr, line, "%s", ReasonOf(error));
      return ListLost;
    }
    if (!TakeOpenFile(source, handle, fresh, line)) return ListLost;
  }
  UnmapListFile(list);
  list = fresh;
  return ListTakenAgain;
}

bool ListUnchanged(const ListSource& source, const MappedList& list, FailureText& line) {
  FileFacts open;
  HostError error;
  if (list.Copied || list.Handle < 0 || !LookAtViewedFile(list.Handle, open, error)) return true;
  if (open.Size == list.Size && open.ModifiedNs == list.ModifiedNs) return true;
  if (open.Size == list.Size) {
    FailList(source, DosReadFault, ChangedHint, line, "changed while it was read");
  } else {
    FailList(source, DosReadFault, ChangedHint, line, "%s %" PRId64 " bytes while it was read (%" PRId64 " when it was opened)",
             open.Size < list.Size ? "cut short to" : "grew to", open.Size, list.Size);
  }
  return false;
}

void DescribeReadFault(const ListSource& source, const MappedList& list, FailureText& line) {
  if (ListUnchanged(source, list, line)) {
    FailList(source, DosGeneralFailure, nullptr, line, "a read of it failed (input/output error)");
  }
}

bool ReadMapping(const MappedList& list, void (*work)(void* context), void* context) {
  if (list.Length == 0 || list.Copied) {
    work(context);
    return true;
  }
  return RunGuarded(list.Bytes, list.Bytes + list.Length, work, context);
}

size_t ChooseTitle(const ListSource& source, const uint8_t* bytes, int64_t size, uint8_t (&title)[256]) {
  if (source.BoardNameLength > 0) {
    std::memcpy(title, source.BoardName, source.BoardNameLength);
    return source.BoardNameLength;
  }
  // The heading is one of the first lines; look no further than a few of them.
  const int64_t headingLength = static_cast<int64_t>(ConstantLength(HeadingText));
  const int64_t window = size < 4096 ? size : 4096;
  for (int64_t i = 0; bytes != nullptr && i + headingLength <= window; ++i) {
    if (std::memcmp(bytes + i, HeadingText, static_cast<size_t>(headingLength)) != 0) continue;
    const int64_t from = i + headingLength;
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
