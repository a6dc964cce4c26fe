// The console on a POSIX system: each road tested on every Linux build
// whichever one the build takes (the wake pipe with pipe2 and in steps, the
// terminal output's descriptor of its own through /proc and by the
// terminal's name), the signals that end a run, the code page beside the
// C library's own IBM437 converter, and the terminal's character set from the
// setting or the locale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "consoletesting.h"
#include "cp437.h"
#include "posixstate.h"

namespace {

bool Blocks(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0; }
bool ClosesOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(PosixConsole, EveryRoadToTheWakePipeMakesOneThatNeverBlocks) {
  struct Road {
    const char* Name;
    bool (*Open)(int (&fds)[2]);
  };
  const Road roads[] = {{"as the build takes it", OpenWakePipe}, {"in steps", OpenPipeInSteps}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.Name);
    int fds[2] = {-1, -1};
    ASSERT_TRUE(road.Open(fds));
    for (int fd : fds) {
      EXPECT_FALSE(Blocks(fd));
      EXPECT_TRUE(ClosesOnExec(fd));
    }
    char byte = 0;
    EXPECT_EQ(read(fds[0], &byte, 1), -1) << "an empty pipe must not block its reader";
    EXPECT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(read(fds[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    close(fds[0]);
    close(fds[1]);
  }
}

// A pseudo-terminal whose slave side stands for the terminal on standard output.
struct PseudoTerminal {
  int Master = -1;
  int Slave = -1;
  PseudoTerminal() {
    Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return;
    Slave = open(ptsname(Master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PseudoTerminal() {
    if (Slave >= 0) close(Slave);
    if (Master >= 0) close(Master);
  }
};

// The bytes the terminal has been sent, waited for up to a second.
std::string Shown(int master) {
  struct pollfd ready = {master, POLLIN, 0};
  if (poll(&ready, 1, 1000) != 1) return "";
  char bytes[256];
  const ssize_t got = read(master, bytes, sizeof bytes);
  return got > 0 ? std::string(bytes, static_cast<size_t>(got)) : std::string();
}

// Whichever road it came by, the console's output descriptor is the same
// terminal in a file description of its own: it never blocks, while the
// shared one keeps blocking, and what is written to it is shown.
void ExpectOwnDescriptor(int own, int shared, int master) {
  ASSERT_GE(own, 0);
  EXPECT_NE(own, shared);
  EXPECT_TRUE(isatty(own));
  EXPECT_FALSE(Blocks(own));
  EXPECT_TRUE(ClosesOnExec(own));
  EXPECT_TRUE(Blocks(shared));
  ASSERT_EQ(write(own, "own", 3), 3);
  EXPECT_EQ(Shown(master), "own");
}

TEST(PosixConsole, EveryRoadGivesTheTerminalOutputADescriptorOfItsOwn) {
  struct Road {
    const char* Name;
    int (*Reopen)(int fd);
  };
  const Road roads[] = {{"through /proc", ReopenThroughProc}, {"by its name", ReopenByName}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.Name);
    PseudoTerminal terminal;
    ASSERT_GE(terminal.Slave, 0);
    const int own = road.Reopen(terminal.Slave);
    ExpectOwnDescriptor(own, terminal.Slave, terminal.Master);
    if (own >= 0) close(own);
  }
}

TEST(PosixConsole, TheRoadTheBuildTakesGivesStandardOutputADescriptorOfItsOwn) {
  PseudoTerminal terminal;
  ASSERT_GE(terminal.Slave, 0);
  std::fflush(stdout);
  const int kept = dup(STDOUT_FILENO);
  dup2(terminal.Slave, STDOUT_FILENO);
  OpenTerminalOutput();
  const int own = Posix.OutputFd;
  ExpectOwnDescriptor(own, STDOUT_FILENO, terminal.Master);
  CloseTerminalOutput();
  EXPECT_EQ(Posix.OutputFd, STDOUT_FILENO);
  EXPECT_EQ(fcntl(own, F_GETFD), -1) << "closing the console's output closes its own descriptor";
  dup2(kept, STDOUT_FILENO);
  close(kept);
}

TEST(PosixConsole, NoRoadTakesWhatIsNoTerminal) {
  char path[] = "/tmp/musterly-posix-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  unlink(path);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  for (int fd : {file, fds[1]}) {
    EXPECT_EQ(ReopenThroughProc(fd), -1);
    EXPECT_EQ(ReopenByName(fd), -1);
  }
  close(file);
  close(fds[0]);
  close(fds[1]);
}

// A terminal that refuses raw mode ends the run with a line and 1, its modes
// as they were; an interrupted setting is made again; modes that cannot be
// put back at the end are told, and the run ends with 1 instead of 0.
TEST_F(ConsoleTest, RawModeRefusedOrNotPutBackIsToldAndFails) {
  PseudoTerminal terminal;
  ASSERT_GE(terminal.Slave, 0);
  struct termios before;
  ASSERT_EQ(tcgetattr(terminal.Slave, &before), 0);
  ScratchFolder folder;
  const std::string errors = folder.Path + "/err.txt";
  const int kept[3] = {dup(0), dup(1), dup(2)};
  const char* term = getenv("TERM");
  const std::string keptTerm = term == nullptr ? "" : term;
  setenv("TERM", "xterm", 1);
  ConsoleOptions options = FullScreen;
  options.Program = "prog";
  const struct {
    const char* Name;
    int Nth;
    int Error;
    int Code;
    const char* Line;
    bool LeftRaw;
  } cases[] = {
      {"refused", 1, EIO, 1, "prog: the terminal refused raw mode, which reading single keys needs: input/output error\n",
       false},
      {"interrupted, then taken", 1, EINTR, 0, "", false},
      {"not put back", 2, EIO, 1,
       "prog: the terminal's modes could not be put back; type stty sane and press Ctrl-J to put them right\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::fflush(stdout);
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(terminal.Slave, 0);
    dup2(terminal.Slave, 1);
    dup2(file, 2);
    close(file);
    InjectKeyModesFault(c.Nth, c.Error);
    const int code = EndCode([&] {
      if (OpenConsole(options)) EndProgram(0);
    });
    for (int fd = 0; fd < 3; ++fd) dup2(kept[fd], fd);
    InjectKeyModesFault(0, 0);
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(ReadFileBytes(errors), c.Line);
    struct termios after;
    ASSERT_EQ(tcgetattr(terminal.Slave, &after), 0);
    EXPECT_EQ((after.c_lflag & ICANON) == 0, c.LeftRaw);
    tcsetattr(terminal.Slave, TCSANOW, &before);
  }
  for (int fd : kept) close(fd);
  if (term == nullptr) {
    unsetenv("TERM");
  } else {
    setenv("TERM", keptTerm.c_str(), 1);
  }
}

// Each signal that ends a run ends it through the one exit path, with the
// interrupt's code or 128 + n, and the transcript still written.
TEST_F(ConsoleTest, SignalsEndThroughTheCleanPath) {
  struct Case {
    int Signal;
    int Code;
    const char* Transcript;
  };
  const Case cases[] = {
      {SIGINT, 255, "work^C\n"},
      {SIGTERM, 128 + SIGTERM, "work\n"},
      {SIGHUP, 128 + SIGHUP, "work\n"},
      {SIGQUIT, 128 + SIGQUIT, "work\n"},
      {SIGUSR1, 128 + SIGUSR1, "work\n"},
      {SIGALRM, 128 + SIGALRM, "work\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.Signal));
    signal(c.Signal, SIG_DFL);
    StdoutInScratch out;
    ASSERT_TRUE(OpenConsole(Flowing));
    PutText("work");
    raise(c.Signal);
    EXPECT_EQ(EndCode([] { PutText("more"); }), c.Code);
    EXPECT_EQ(out.Text(), c.Transcript);
  }
}

// The wake pipe comes with the first wait; a signal noted before it (between
// the flow's last look and the wait) still ends that wait at once.
TEST_F(ConsoleTest, ASignalBeforeTheFirstWaitEndsIt) {
  signal(SIGUSR1, SIG_DFL);
  StdoutInScratch out;
  ASSERT_TRUE(OpenConsole(Flowing));
  EXPECT_LT(Posix.WakePipe[1], 0);
  raise(SIGUSR1);
  EXPECT_FALSE(Console.Device.Wait(20000));
  EXPECT_EQ(EndCode([] { PutText("more"); }), 128 + SIGUSR1);
}


// The upper half (accented letters, box drawing, Greek and mathematics) as
// the C library's own IBM437 converter has it, every byte: a table made apart
// from ours, so two glyphs swapped or one mistyped shows.
TEST(Cp437, UpperHalfAgreesWithTheCLibrarysConverter) {
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    GTEST_SKIP() << "the C library has no IBM437 converter here (iconv_open: " << std::strerror(errno) << ")";
  }
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* from = in;
    char* to = out;
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out - 1;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(iconv(converter, &from, &inLeft, &to, &outLeft), static_cast<size_t>(-1))
        << "byte 0x" << std::hex << byte << ": " << std::strerror(errno);
    EXPECT_STREQ(Cp437Utf8[byte], out) << "byte 0x" << std::hex << byte;
  }
  iconv_close(converter);
}

// The setting wins over the locale; the locale's codeset is read without
// changing the program's own locale; an 8-bit set's bytes come from iconv.
TEST(PosixConsole, TheCharacterSetComesFromTheSettingElseTheLocale) {
  const char* keptSetting = getenv("MUSTERLY_CHARSET");
  const std::string kept = keptSetting != nullptr ? keptSetting : "";
  char name[CharsetNameCapacity];
  bool fromSetting = false;
  setenv("MUSTERLY_CHARSET", "ISO-8859-15", 1);
  FindTerminalCharset(name, fromSetting);
  EXPECT_STREQ(name, "ISO-8859-15");
  EXPECT_TRUE(fromSetting);
  unsetenv("MUSTERLY_CHARSET");
  setenv("LC_ALL", "C", 1);
  FindTerminalCharset(name, fromSetting);
  EXPECT_STREQ(name, "ANSI_X3.4-1968");
  EXPECT_FALSE(fromSetting);
  EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
  unsetenv("LC_ALL");
  if (keptSetting != nullptr) setenv("MUSTERLY_CHARSET", kept.c_str(), 1);

  uint32_t codePoints[128] = {};
  if (!ReadEightBitSet("ISO-8859-15", codePoints)) GTEST_SKIP() << "the C library has no ISO-8859-15 converter here";
  EXPECT_EQ(codePoints[0xA4 - 0x80], 0x20ACu);  // the euro sign
  EXPECT_EQ(codePoints[0xFC - 0x80], 0xFCu);
  EXPECT_EQ(ChooseCharset("ISO-8859-15", false, codePoints), CharsetEightBit);
  // Sets of more than one byte a character, or without ASCII, are no 8-bit sets.
  EXPECT_FALSE(ReadEightBitSet("UTF-16", codePoints));
  EXPECT_FALSE(ReadEightBitSet("EBCDIC-US", codePoints));
  EXPECT_FALSE(ReadEightBitSet("NO-SUCH-SET", codePoints));
}

}  // namespace
