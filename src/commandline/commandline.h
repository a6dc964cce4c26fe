// The command line every program shares: --help and --version, and a firm
// refusal of anything else, all decided before a file or the terminal is touched.
#pragma once

#include <cstddef>

// Exit codes every program shares: a command line it does not take, and
// --help or --version whose text standard output did not take.
constexpr int ArgumentExitCode = 2;
constexpr int UnwrittenAnswerExitCode = 1;

// What one command-line argument asks for.
enum class ArgumentKind { Help, Version, Unknown, Operand };

// The texts a program answers --help and --version with.
struct ProgramText {
  const char* Name;   // "musterly"
  const char* Usage;  // the --help text from its "Usage:" line on, ending in a line end
};

// Help for "--help" and "-h", Version for "--version" and "-V", Unknown for any
// other word that starts with "-" (but not "-" alone), Operand for the rest.
ArgumentKind ClassifyArgument(const char* argument);

// Writes the argument into text (capacity bytes, always terminated) so that it
// is safe to show: printable ASCII as it is, every other byte as \xNN, and a
// long argument cut with "...".
void QuoteArgument(const char* argument, char* text, size_t capacity);

// The folder separator as the system writes it in a path: '\\' on Windows,
// '/' elsewhere.
extern const char PathSeparator;
// Writes a path into text as the system shows it, safe to show: printable
// ASCII as it is, each folder separator as the system writes it (on Windows
// a '/' too is shown as '\\'), and elsewhere the letters of valid UTF-8 as
// they are; every other byte as \xNN (elsewhere a backslash as well, since
// there it is a byte of a name); a long path is cut with "...".
void QuotePath(const char* path, char* text, size_t capacity);

// Answers --help (the usage, then where the manual is and where to report bugs,
// on standard output, 0), --version ("NAME 1.02", then the copyright and the
// licence, on standard output, 0; UnwrittenAnswerExitCode when standard
// output took not all) or an argument the program does not take (one line on
// standard error naming it, ArgumentExitCode); returns the exit code.
int AnswerArgument(const ProgramText& program, ArgumentKind kind, const char* argument);

// A program's own handling of one argument its command line gives: an option
// (kind Unknown) or an operand (kind Operand). True when the program takes it.
using TakeArgument = bool (*)(void* context, const char* argument, ArgumentKind kind);

// Reads the command line for a program that takes options or operands of its
// own, from argv[1] on: --help and --version are answered at once; "--" ends
// the options, every later argument being an operand; each other argument
// goes to take, and one it does not take is refused as AnswerArgument refuses
// it. Returns -1 when the program runs, otherwise the exit code to end with.
int ReadArguments(const ProgramText& program, int argc, char** argv, TakeArgument take, void* context);

// For the programs that take no arguments for their work: -1 when there are
// none (the program runs), otherwise the exit code of AnswerArgument for the
// first argument (an operand counts as unknown).
int CheckNoArguments(const ProgramText& program, int argc, char** argv);
