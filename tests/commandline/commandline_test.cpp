// The shared command line: which words are options, and how a refused
// argument is shown on standard error without a raw byte reaching the terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commandline.h"
#include "scratch.h"

namespace {

// An option is recognised only as a whole word in its exact case: "-V" asks for the version but
// "-v" is unknown, and neither "--help=1" nor the bundled "-hV" is taken apart. A lone "-" and the
// empty word are operands. "--" counts as unknown here, since its meaning depends on where it
// stands, which ReadArguments decides.
TEST(CommandLine, ClassifiesEveryKindOfWord) {
  struct Case {
    const char* Argument;
    ArgumentKind Kind;
  };
  const Case cases[] = {
      {"--help", ArgumentKind::Help},      {"-h", ArgumentKind::Help},
      {"--version", ArgumentKind::Version}, {"-V", ArgumentKind::Version},
      {"-v", ArgumentKind::Unknown},       {"--HELP", ArgumentKind::Unknown},
      {"--help=1", ArgumentKind::Unknown}, {"-hV", ArgumentKind::Unknown},
      {"--", ArgumentKind::Unknown},       {"-", ArgumentKind::Operand},
      {"", ArgumentKind::Operand},         {"board", ArgumentKind::Operand},
      {"help", ArgumentKind::Operand},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyArgument(c.Argument), c.Kind) << "argument [" << c.Argument << "]";
}

TEST(CommandLine, QuotesEveryByteOutsidePrintableAscii) {
  struct Case {
    const char* Argument;
    const char* Shown;
  };
  // The backslash is printable yet quoted too, so a "\x1B" typed as plain text cannot be mistaken
  // for a quoted Escape byte. Quoting goes byte by byte: the two bytes of a UTF-8 é become two
  // escapes of four characters each.
  const Case cases[] = {
      {"--bogus", "--bogus"},
      {"\x1b[2J", "\\x1B[2J"},
      {"a\\b", "a\\x5Cb"},
      {"\xc3\xa9t\xff\x7f", "\\xC3\\xA9t\\xFF\\x7F"},
      {"tab\there", "tab\\x09here"},
  };
  for (const Case& c : cases) {
    char shown[80];
    QuoteArgument(c.Argument, shown, sizeof shown);
    EXPECT_STREQ(shown, c.Shown) << "argument [" << c.Argument << "]";
  }
}

TEST(CommandLine, ShowsAPathAsTheSystemWritesIt) {
  // The separator of the system the test runs on picks the expected column. POSIX keeps
  // well-formed UTF-8 and quotes a backslash; Windows turns each "/" into "\" and quotes the bytes
  // above ASCII.
  const bool windows = PathSeparator == '\\';
  struct Case {
    const char* Path;
    const char* Posix;
    const char* Windows;
  };
  // Well-formed is not enough to be kept: C2 85 is valid UTF-8 but encodes a control. ED A0 80
  // would be the surrogate U+D800, and F4 90 80 80 would be U+110000, past the last code point.
  const Case cases[] = {
      {"C:\\bbs\\sample/MUSTERLY.CFG", "C:\\x5Cbbs\\x5Csample/MUSTERLY.CFG", "C:\\bbs\\sample\\MUSTERLY.CFG"},
      {"/home/sysop/dosbox", "/home/sysop/dosbox", "\\home\\sysop\\dosbox"},
      {"Zo\xC3\xAB M\xC3\xBCller/\xE2\x94\x80\xF0\x9F\x98\x80", "Zo\xC3\xAB M\xC3\xBCller/\xE2\x94\x80\xF0\x9F\x98\x80",
       "Zo\\xC3\\xAB M\\xC3\\xBCller\\\\xE2\\x94\\x80\\xF0\\x9F\\x98\\x80"},
      // Controls, C1 controls, cut, overlong and surrogate sequences, bytes of no character.
      {"a\x1b[2J\x7f", "a\\x1B[2J\\x7F", "a\\x1B[2J\\x7F"},
      {"\xC2\x85\xC2\x9B", "\\xC2\\x85\\xC2\\x9B", "\\xC2\\x85\\xC2\\x9B"},
      {"\xC3", "\\xC3", "\\xC3"},
      {"\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF"},
      {"\xED\xA0\x80\xF4\x90\x80\x80\xFF", "\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80\\xFF",
       "\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80\\xFF"},
  };
  for (const Case& c : cases) {
    char shown[120];
    QuotePath(c.Path, shown, sizeof shown);
    EXPECT_STREQ(shown, windows ? c.Windows : c.Posix) << "path [" << c.Path << "]";
  }
  // A long path is cut before a whole character, never inside one.
  std::string path;
  for (int i = 0; i < 100; ++i) path += "\xC3\xA9";
  // Of 16 bytes, one is the terminator and three are the dots, which leaves 12: six two-byte
  // characters on POSIX, or three four-character escapes on Windows, where the unit kept whole is
  // the escape.
  char shown[16];
  QuotePath(path.c_str(), shown, sizeof shown);
  EXPECT_STREQ(shown, windows ? "\\xC3\\xA9\\xC3..." : "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9...");
}

TEST(CommandLine, CutsALongArgumentToFitItsBuffer) {
  for (size_t capacity : {8u, 16u, 80u}) {
    // "\x01" grows to four characters when quoted, so the cut has to count what is shown, not the
    // bytes of the argument.
    for (const char* fill : {"x", "\x01"}) {
      std::string argument;
      for (int i = 0; i < 200; ++i) argument += fill;
      char shown[80];
      // With no zero byte in the buffer beforehand, the terminator strlen finds must be one
      // QuoteArgument wrote.
      std::memset(shown, '#', sizeof shown);
      QuoteArgument(argument.c_str(), shown, capacity);
      const size_t length = std::strlen(shown);
      EXPECT_LT(length, capacity) << "capacity " << capacity;
      EXPECT_EQ(std::string(shown + length - 3), "...") << "capacity " << capacity;
    }
  }
}

TEST(CommandLine, AnswersHelpAndVersionInTheUsualForm) {
  ScratchFolder scratch;
  const ProgramText program = {"musterly-test", "Usage: musterly-test [OPTION]\nDoes nothing.\n"};
  struct Case {
    ArgumentKind Kind;
    const char* FirstLine;
    const char* Lines[2];  // further lines the answer must hold, by their start
  };
  const Case cases[] = {
      {ArgumentKind::Help, "Usage: musterly-test [OPTION]", {"The manual: man musterly-test", "Report bugs to: "}},
      {ArgumentKind::Version, "musterly-test " MUSTERLY_VERSION, {"Copyright (C) ", "License "}},
  };
  for (const Case& c : cases) {
    const std::string path = scratch.Path + "/out";
    int code = -1;
    {
      StdoutToFile out(path.c_str());
      code = AnswerArgument(program, c.Kind, "");
      // Flushed while the redirection still stands, or text left in the stdio buffer could miss
      // the file read below.
      std::fflush(stdout);
    }
    const std::string text = ReadFileBytes(path);
    EXPECT_EQ(code, 0) << c.FirstLine;
    EXPECT_EQ(text.substr(0, text.find('\n')), c.FirstLine);
    // The newline in front makes each text match only at the start of a line after the first.
    for (const char* line : c.Lines) EXPECT_NE(text.find(std::string("\n") + line), std::string::npos) << "[" << line << "] in\n" << text;
    EXPECT_EQ(text.back(), '\n') << text;
  }
}

// A program that takes --force and at most two operands, as musterly-sample does.
struct Taken {
  std::vector<std::string> Words;  // each taken argument, an operand marked "=" in front
};

// Returning false refuses the word and ends the reading with ArgumentExitCode. An operand's "="
// mark tells "--force" the option from a "--force" given after "--".
bool TakeForceAndTwo(void* context, const char* argument, ArgumentKind kind) {
  Taken& taken = *static_cast<Taken*>(context);
  if (kind == ArgumentKind::Unknown) {
    if (std::strcmp(argument, "--force") != 0) return false;
    taken.Words.push_back(argument);
    return true;
  }
  size_t operands = 0;
  // Each comparison adds 0 or 1. No stored word is empty, because even an empty operand is kept as
  // "=".
  for (const std::string& word : taken.Words) operands += word[0] == '=';
  if (operands == 2) return false;
  taken.Words.push_back(std::string("=") + argument);
  return true;
}

TEST(CommandLine, ReadsOptionsAndOperandsUntilOneIsRefused) {
  ScratchFolder scratch;
  const ProgramText program = {"musterly-test", "Usage: musterly-test [--force] A [B]\n"};
  struct Case {
    std::vector<const char*> Arguments;
    // -1 means every word was taken and the program goes on; any other value is the exit code to
    // end with.
    int Code;
    std::vector<std::string> Taken;
  };
  const Case cases[] = {
      {{}, -1, {}},
      {{"a", "--force", "b"}, -1, {"=a", "--force", "=b"}},
      {{"--", "--force", "-"}, -1, {"=--force", "=-"}},   // "--" ends the options
      {{"--bogus", "a"}, ArgumentExitCode, {}},
      {{"a", "b", "c", "--bogus"}, ArgumentExitCode, {"=a", "=b"}},  // a third operand is refused
      {{"--", "--"}, -1, {"=--"}},
      {{"a", "--version", "--bogus"}, 0, {"=a"}},  // answered where it stands
  };
  for (const Case& c : cases) {
    // The program's name takes the first place, as in main, and must not turn up among the taken
    // words.
    std::vector<char*> argv = {const_cast<char*>("musterly-test")};
    for (const char* argument : c.Arguments) argv.push_back(const_cast<char*>(argument));
    Taken taken;
    int code = 0;
    {
      StdoutToFile out((scratch.Path + "/out").c_str());
      code = ReadArguments(program, static_cast<int>(argv.size()), argv.data(), TakeForceAndTwo, &taken);
      std::fflush(stdout);
    }
    // The case without arguments has no first element to name.
    const std::string shown = c.Arguments.empty() ? "(none)" : std::string(c.Arguments[0]) + "...";
    EXPECT_EQ(code, c.Code) << shown;
    // Words taken before a refusal or an answer stay taken: "a b c" leaves "=a" and "=b".
    EXPECT_EQ(taken.Words, c.Taken) << shown;
  }
}

}  // namespace
