// Command-line answers: nothing here opens a file or changes the terminal.
#include "commandline.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host.h"
#include "settingsrecord.h"

namespace {

// Where bugs are reported: the package's contact, which the build passes in.
const char BugReportAddress[] = MUSTERLY_CONTACT;

// The lines --version gives after the name and version.
const char CopyrightText[] =
    "Copyright (C) 2026 the Musterly team.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

ArgumentKind ClassifyArgument(const char* argument) {
  if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) return ArgumentKind::Help;
  if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0) return ArgumentKind::Version;
  if (argument[0] == '-' && argument[1] != '\0') return ArgumentKind::Unknown;
  return ArgumentKind::Operand;
}

void QuoteArgument(const char* argument, char* text, size_t capacity) {
  // Room for "..." when the argument does not fit; a backslash is escaped so
  // that every \xNN shown stands for one byte.
  text[0] = '\0';
  const size_t length = std::strlen(argument);
  if (AppendPrintable(text, capacity - 3, argument, length, "\\") < length) std::strcat(text, "...");
}

#if MUSTERLY_WINDOWS_PATHS
// A Windows console shows the bytes of a program's output in its own code
// page, so a path's letters beyond ASCII are shown as \xNN there.
const char PathSeparator = '\\';
constexpr bool ShowsUtf8 = false;
#else
const char PathSeparator = '/';
constexpr bool ShowsUtf8 = true;
#endif

namespace {

// The length of the UTF-8 sequence at bytes when it is one character a
// terminal shows as a letter or sign (U+00A0 on, no surrogate, none beyond
// U+10FFFF, never spelt longer than it needs); 0 otherwise.
size_t ShownCharacterLength(const unsigned char* bytes, size_t count) {
  const unsigned char lead = bytes[0];
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (count < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (bytes[i] & 0x3Fu);
  }
  constexpr uint32_t Least[] = {0, 0, 0xA0, 0x800, 0x10000};
  if (code < Least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

void QuotePath(const char* path, char* text, size_t capacity) {
  text[0] = '\0';
  const char* escaped = PathSeparator == '/' ? "\\" : "";
  const size_t room = capacity - 3;
  const size_t length = std::strlen(path);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(path);
  size_t used = 0;
  size_t taken = 0;
  while (taken < length) {
    const char* piece = path + taken;
    size_t count = 1;
    if (path[taken] == '/' || path[taken] == PathSeparator) {
      piece = &PathSeparator;
    } else if (size_t letter = ShowsUtf8 ? ShownCharacterLength(bytes + taken, length - taken) : 0; letter > 0) {
      count = letter;
    } else {
      const size_t put = AppendPrintable(text, room, path + taken, 1, escaped);
      if (put == 0) break;
      used = std::strlen(text);
      taken += put;
      continue;
    }
    if (used + count >= room) break;
    std::memcpy(text + used, piece, count);
    used += count;
    text[used] = '\0';
    taken += count;
  }
  if (taken < length) std::strcat(text, "...");
}

namespace {

// Writes the answer's texts to standard output in turn: 0 when it took them
// all, UnwrittenAnswerExitCode when it did not.
int WriteAnswer(const char* first, const char* second) {
  const bool written = WriteStream(StandardOutputStream, first, std::strlen(first)).Code == 0 &&
                       WriteStream(StandardOutputStream, second, std::strlen(second)).Code == 0;
  return written ? 0 : UnwrittenAnswerExitCode;
}

}  // namespace

int AnswerArgument(const ProgramText& program, ArgumentKind kind, const char* argument) {
  char text[512];
  if (kind == ArgumentKind::Help) {
    std::snprintf(text, sizeof text, "\nThe manual: man %s\nReport bugs to: %s\n", program.Name, BugReportAddress);
    return WriteAnswer(program.Usage, text);
  }
  if (kind == ArgumentKind::Version) {
    std::snprintf(text, sizeof text, "%s %s\n", program.Name, VersionText);
    return WriteAnswer(text, CopyrightText);
  }
  // A standard error that cannot take the line never changes the exit code.
  TakeWriteSignalsAsFailures();
  char shown[80];
  QuoteArgument(argument, shown, sizeof shown);
  std::snprintf(text, sizeof text, "%s: %s '%s' (see '%s --help')\n", program.Name,
                kind == ArgumentKind::Unknown ? "unknown option" : "unexpected argument", shown, program.Name);
  (void)WriteStream(StandardErrorStream, text, std::strlen(text));
  return ArgumentExitCode;
}

int ReadArguments(const ProgramText& program, int argc, char** argv, TakeArgument take, void* context) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    const ArgumentKind kind = options ? ClassifyArgument(argument) : ArgumentKind::Operand;
    if (kind == ArgumentKind::Help || kind == ArgumentKind::Version) return AnswerArgument(program, kind, argument);
    if (kind == ArgumentKind::Unknown && std::strcmp(argument, "--") == 0) {
      options = false;
    } else if (!take(context, argument, kind)) {
      return AnswerArgument(program, kind, argument);
    }
  }
  return -1;
}

int CheckNoArguments(const ProgramText& program, int argc, char** argv) {
  if (argc < 2) return -1;
  return AnswerArgument(program, ClassifyArgument(argv[1]), argv[1]);
}
