// The last failure of a host operation and the one line that says, at the
// end of a failed run, where the program looked and why it failed.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host.h"
#include "platform.h"

HostFailure LastFailure;

namespace {

const char* FailureProgram = "";

// The usual hint for each error number.
const char* UsualHint(DosError error) {
  switch (error) {
    case DosFileNotFound: return "check the name, and the path that leads to it";
    case DosPathNotFound: return "make the folder, or correct the path that names it";
    case DosTooManyOpenFiles: return "raise the limit of open files (ulimit -n), then run again";
    case DosAccessDenied: return "check the permissions of the file and its folder for %s";
    case DosNotEnoughMemory: return "free some memory, then run again";
    case DosGeneralFailure: return "check the disk or the file server, then run again";
    case DosSharingViolation: return "run again once the other program lets the file go";
    case DosLockViolation: return "run again once the other program has finished with it";
    case DosReadFault: return "restore the file, or run again once it is written whole";
    case DosWriteFault: return "make room on the disk (or raise the quota or the file size limit), then run again";
    default: return "";
  }
}

}  // namespace

void StoreAbsolute(char (&to)[HostPathCapacity], const char* path) {
  if (IsAbsolutePath(path)) {
    std::snprintf(to, sizeof to, "%s", path);
    return;
  }
  char folder[HostPathCapacity];
  CurrentFolder(folder);
  if (path[0] == HostSeparator) {
    // The root of the working folder's drive (a system with drives of its own).
    const char* separator = std::strchr(folder, HostSeparator);
    const int drive = separator == nullptr ? 0 : static_cast<int>(separator - folder);
    std::snprintf(to, sizeof to, "%.*s%s", drive, folder, path);
    return;
  }
  while (path[0] == '.' && path[1] == HostSeparator) path += 2;
  if (path[0] == '.' && path[1] == '\0') path += 1;
  const size_t length = std::strlen(folder);
  const bool slash = length > 0 && folder[length - 1] == HostSeparator;
  const char separator[2] = {HostSeparator, '\0'};
  // A path longer than the room is cut; one that cannot be formatted is none.
  if (std::snprintf(to, sizeof to, "%s%s%s", folder, slash || path[0] == '\0' ? "" : separator, path) < 0) to[0] = '\0';
}

namespace {

// Appends text shown printable, room kept for the line end.
void AppendShown(char (&line)[FailureLineCapacity], const char* text) {
  AppendPrintable(line, sizeof line - 1, text, std::strlen(text));
}

// The length of the UTF-8 sequence of one printable letter at text (a code
// point from U+00A0 on, shortest form, no surrogate), 0 when there is none.
size_t LetterLength(const uint8_t* text) {
  const uint8_t lead = text[0];
  size_t length = 0;
  uint32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    point = point << 6 | (text[i] & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0xA0, 0x800, 0x10000};
  if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  // The line and paragraph separators and the byte order mark show nothing.
  if (point == 0x2028 || point == 0x2029 || point == 0xFEFF) return 0;
  return length;
}

// Appends a host path: on a system whose paths are letters, each letter as
// it is, everything else as AppendShown shows it.
void AppendPath(char (&line)[FailureLineCapacity], const char* path) {
  if (!ShowsPathLetters) return AppendShown(line, path);
  const auto* at = reinterpret_cast<const uint8_t*>(path);
  while (*at != '\0') {
    const size_t letter = LetterLength(at);
    if (letter == 0) {
      if (AppendPrintable(line, sizeof line - 1, at, 1) == 0) return;
      ++at;
      continue;
    }
    size_t length = std::strlen(line);
    if (length + letter + 1 > sizeof line - 1) return;
    std::memcpy(line + length, at, letter);
    line[length + letter] = '\0';
    at += letter;
  }
}

void WriteFailureStep() {
  if (!LastFailure.Explain) return;
  static char line[FailureLineCapacity];
  const size_t length = FormatFailureLine(FailureProgram, line);
  // A signal while a stopped terminal holds the line back gives the line up:
  // the run is ending, and it must not wait for the terminal to go on.
  (void)WriteStream(StandardErrorStream, line, length, true);
}

}  // namespace

void ClearFailure() { LastFailure.Recorded = LastFailure.Explain = false; }

void ExplainFailure() { LastFailure.Explain = true; }

IoResult RecordFailure(DosError error, const char* dosName, size_t dosLength, const char* hostPath,
                       const char* reason, ...) {
  dosLength = CutDosName(dosName, dosLength);
  // The name may be the record's own (a file's failure recorded again).
  std::memmove(LastFailure.DosName, dosName, dosLength);
  LastFailure.DosName[dosLength] = '\0';
  if (hostPath != LastFailure.HostPath) {
    StoreAbsolute(LastFailure.HostPath, hostPath);
  } else if (!IsAbsolutePath(hostPath)) {
    char copy[HostPathCapacity];
    std::memcpy(copy, hostPath, sizeof copy);
    StoreAbsolute(LastFailure.HostPath, copy);
  }
  va_list arguments;
  va_start(arguments, reason);
  std::vsnprintf(LastFailure.Reason, sizeof LastFailure.Reason, reason, arguments);
  va_end(arguments);
  LastFailure.Recorded = true;
  LastFailure.HintKept = false;
  const char* hint = UsualHint(error);
  std::snprintf(LastFailure.Hint, sizeof LastFailure.Hint, hint, std::strstr(hint, "%s") != nullptr ? UserName() : "");
  return {error, 0};
}

void HintFailure(const char* hint, ...) {
  if (LastFailure.HintKept) return;
  va_list arguments;
  va_start(arguments, hint);
  std::vsnprintf(LastFailure.Hint, sizeof LastFailure.Hint, hint, arguments);
  va_end(arguments);
}

IoResult RecordFileFailure(const HostFile& file, DosError error, const char* reason, ...) {
  char text[sizeof LastFailure.Reason];
  va_list arguments;
  va_start(arguments, reason);
  std::vsnprintf(text, sizeof text, reason, arguments);
  va_end(arguments);
  return RecordFailure(error, file.DosName, sizeof file.DosName, file.Path, "%s", text);
}

void NameFile(HostFile& file, const char* dosName, size_t dosLength) {
  dosLength = CutDosName(dosName, dosLength);
  std::memcpy(file.DosName, dosName, dosLength);
  file.DosName[dosLength] = '\0';
  file.Path[0] = '\0';
}

IoResult RecordShortRead(const HostFile& file, int64_t offset, size_t count, size_t found) {
  return RecordFileFailure(file, DosReadFault, "the file is cut short: %zu bytes needed at offset %lld, %zu there",
                           count, static_cast<long long>(offset), found);
}

const char* HostReason(int err) {
  static char text[128];
  std::snprintf(text, sizeof text, "%s", std::strerror(err));
  text[0] = LowerAscii(text[0]);
  return text;
}

size_t FormatFailureLine(const char* program, char (&text)[FailureLineCapacity], const char* shown,
                         const char* named) {
  if (!LastFailure.Recorded) return 0;
  text[0] = '\0';
  AppendShown(text, program);
  AppendShown(text, ": ");
  if (shown != nullptr) {
    AppendShown(text, shown);
    AppendShown(text, ": ");
  } else {
    // The file as the screen names it: the name's last part, upper-cased.
    const char* name = LastFailure.DosName;
    for (const char* at = name; *at != '\0'; ++at) {
      if (*at == '\\' || *at == '/' || (at == name + 1 && *at == ':')) name = at + 1;
    }
    if (*name != '\0') {
      char upper[sizeof LastFailure.DosName];
      size_t i = 0;
      for (; name[i] != '\0'; ++i) upper[i] = UpperAscii(name[i]);
      upper[i] = '\0';
      AppendShown(text, upper);
      AppendShown(text, ": ");
    }
  }
  AppendShown(text, named != nullptr ? named : LastFailure.DosName);
  AppendShown(text, " -> ");
  AppendPath(text, LastFailure.HostPath);
  AppendShown(text, ": ");
  AppendShown(text, LastFailure.Reason);
  if (LastFailure.Hint[0] != '\0') {
    AppendShown(text, "; ");
    AppendShown(text, LastFailure.Hint);
  }
  size_t length = std::strlen(text);
  text[length++] = '\n';
  text[length] = '\0';
  return length;
}

size_t AppendPrintable(char* text, size_t capacity, const void* bytes, size_t count, const char* alsoEscaped) {
  static const char Hex[] = "0123456789ABCDEF";
  const auto* from = static_cast<const uint8_t*>(bytes);
  size_t length = std::strlen(text);
  size_t taken = 0;
  for (; taken < count; ++taken) {
    const uint8_t byte = from[taken];
    const bool plain = byte >= 0x20 && byte < 0x7F && std::strchr(alsoEscaped, byte) == nullptr;
    if (length + (plain ? 1 : 4) + 1 > capacity) break;
    if (plain) {
      text[length++] = static_cast<char>(byte);
    } else {
      text[length++] = '\\';
      text[length++] = 'x';
      text[length++] = Hex[byte >> 4];
      text[length++] = Hex[byte & 0x0F];
    }
  }
  text[length] = '\0';
  return taken;
}

void WriteFailureAtEnd(const char* program) {
  FailureProgram = program;
  // The line is written after the console has closed: a standard error that
  // cannot take it (a closed pipe, a log file at the size limit) gets as much
  // of it as fits, and the run keeps the exit code it ends with.
  TakeWriteSignalsAsFailures();
  AddExitStep(WriteFailureStep);
}
