// Command-line answers: nothing here opens a file or changes the terminal.
#include "commandline.h"

#include <cstdio>
#include <cstring>

#include "settings.h"

namespace {

// Where bugs are reported: the package's contact, which the build passes in.
const char BugReportAddress[] = MUSTERLY_CONTACT;

// The lines --version gives after the name and version.
const char CopyrightText[] =
    "Copyright (C) 2026 the Musterly team.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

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
const char PathSeparator = '\\';
#else
const char PathSeparator = '/';
#endif

void QuotePath(const char* path, char* text, size_t capacity) {
  text[0] = '\0';
  const char* escaped = PathSeparator == '/' ? "\\" : "";
  const size_t room = capacity - 3;
  const size_t length = std::strlen(path);
  size_t taken = 0;
  while (taken < length) {
    // The bytes up to the next separator, then the separator as the system writes it.
    size_t run = 0;
    while (taken + run < length && path[taken + run] != '/' && path[taken + run] != PathSeparator) ++run;
    const size_t put = AppendPrintable(text, room, path + taken, run, escaped);
    taken += put;
    if (put < run) break;
    if (taken == length) break;
    if (AppendPrintable(text, room, &PathSeparator, 1, "") < 1) break;
    ++taken;
  }
  if (taken < length) std::strcat(text, "...");
}

int AnswerArgument(const ProgramText& program, ArgumentKind kind, const char* argument) {
  if (kind == ArgumentKind::Help) {
    std::fputs(program.Usage, stdout);
    std::printf("\nThe manual: man %s\nReport bugs to: %s\n", program.Name, BugReportAddress);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (kind == ArgumentKind::Version) {
    std::printf("%s %s\n%s\n", program.Name, VersionText, CopyrightText);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // A standard error that cannot take the line never changes the exit code.
  TakeWriteSignalsAsFailures();
  char shown[80];
  QuoteArgument(argument, shown, sizeof shown);
  std::fprintf(stderr, "%s: %s '%s' (see '%s --help')\n", program.Name,
               kind == ArgumentKind::Unknown ? "unknown option" : "unexpected argument", shown, program.Name);
  return 2;
}

int CheckNoArguments(const ProgramText& program, int argc, char** argv) {
  if (argc < 2) return -1;
  return AnswerArgument(program, ClassifyArgument(argv[1]), argv[1]);
}
