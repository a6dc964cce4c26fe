// The terminal itself on a POSIX system: whether standard output is one, its
// modes for raw keys, and a descriptor of its own for the console's output.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "posixstate.h"

void FillStandardStreams() {
  // One look at all three: poll marks a descriptor that is not open.
  struct pollfd streams[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const bool looked = poll(streams, 3, 0) >= 0;
  for (int fd = 0; fd <= 2; ++fd) {
    const bool closed = looked ? (streams[fd].revents & POLLNVAL) != 0 : fcntl(fd, F_GETFD) == -1 && errno == EBADF;
    if (!closed) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

bool UsableTerminal() {
  const char* term = getenv("TERM");
  return isatty(STDOUT_FILENO) && term != nullptr && term[0] != 0 && std::strcmp(term, "dumb") != 0;
}

bool KeyTerminal() {
  struct termios modes;
  return isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &modes) == 0;
}

void EnterRawMode() {
  if (tcgetattr(STDIN_FILENO, &Posix.KeptModes) != 0) return;
  // Like cfmakeraw, but ISIG stays so Ctrl-C, Ctrl-Z and Ctrl-\ still send
  // their signals, and output processing stays as it was.
  struct termios raw = Posix.KeptModes;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Both modes are in place before the undo list shows the step to a crash handler.
  Posix.RawModes = raw;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  PushUndoKeyModes();
}

void ApplyKeyModes(bool raw) { tcsetattr(STDIN_FILENO, TCSANOW, raw ? &Posix.RawModes : &Posix.KeptModes); }

void WriteAtCrash(const char* bytes, size_t count) {
  ssize_t ignored = write(STDOUT_FILENO, bytes, count);
  (void)ignored;
}

namespace {

constexpr int OwnOutputFlags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// The descriptor opened, when it is the terminal of fd (the same device);
// otherwise it is closed and -1.
int KeepSameTerminal(int opened, int fd) {
  if (opened < 0) return -1;
  struct stat mine;
  struct stat theirs;
  if (isatty(opened) && fstat(opened, &mine) == 0 && fstat(fd, &theirs) == 0 && S_ISCHR(mine.st_mode) &&
      mine.st_rdev == theirs.st_rdev) {
    return opened;
  }
  close(opened);
  return -1;
}

}  // namespace

int ReopenThroughProc(int fd) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return KeepSameTerminal(open(path, OwnOutputFlags), fd);
}

int ReopenByName(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) return -1;
  return KeepSameTerminal(open(name, OwnOutputFlags), fd);
}

// Without a descriptor of its own, output would share the blocking one of
// standard output, and a signal would wait until the terminal takes bytes
// again (Ctrl-Q); /proc may be missing at run time even where it is built for.
void OpenTerminalOutput() {
  int fd = -1;
#if MUSTERLY_HAVE_PROC_FD
  fd = ReopenThroughProc(STDOUT_FILENO);
#endif
  if (fd < 0) fd = ReopenByName(STDOUT_FILENO);
  Posix.OutputFd = fd >= 0 ? fd : STDOUT_FILENO;
}

void CloseTerminalOutput() {
  if (Posix.OutputFd != STDOUT_FILENO) close(Posix.OutputFd);
  Posix.OutputFd = STDOUT_FILENO;
}

const char ConsoleRequirement[] = "standard input and output must be a terminal, TERM set and not dumb";
