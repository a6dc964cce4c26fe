// The command line every program shares: --help and --version, and a firm
// refusal of anything else, all decided before a file or the terminal is touched.
#pragma once

#include <cstddef>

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
// licence, on standard output, 0) or an argument the program does not take
// (one line on standard error naming it, 2); returns the exit code.
int AnswerArgument(const ProgramText& program, ArgumentKind kind, const char* argument);

// For the programs that take no arguments for their work: -1 when there are
// none (the program runs), otherwise the exit code of AnswerArgument for the
// first argument (an operand counts as unknown).
int CheckNoArguments(const ProgramText& program, int argc, char** argv);
