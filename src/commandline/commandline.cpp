// Command-line answers: nothing here opens a file or changes the terminal.
#include "commandline.h"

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

int AnswerArgument(const ProgramText& program, ArgumentKind kind, const char* argument) {
  if (kind == ArgumentKind::Help) {
    std::fputs(program.Usage, stdout);
    std::printf("\nThe manual: man %s\nReport bugs to: %s\n", program.Name, BugReportAddress);
    return std::fflush(stdout) == 0 ? 0 : UnwrittenAnswerExitCode;
  }
  if (kind == ArgumentKind::Version) {
    std::printf("%s %s\n%s\n", program.Name, VersionText, CopyrightText);
    return std::fflush(stdout) == 0 ? 0 : UnwrittenAnswerExitCode;
  }
  // A standard error that cannot take the line never changes the exit code.
  TakeWriteSignalsAsFailures();
  char shown[80];
  QuoteArgument(argument, shown, sizeof shown);
  std::fprintf(stderr, "%s: %s '%s' (see '%s --help')\n", program.Name,
               kind == ArgumentKind::Unknown ? "unknown option" : "unexpected argument", shown, program.Name);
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
