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

namespace {

// The bits raw mode changes, which a terminal must show as asked: tcsetattr
// succeeds when it made any one of the changes.
constexpr tcflag_t RawInputBits = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON;
constexpr tcflag_t RawLocalBits = ECHO | ECHONL | ICANON | IEXTEN;
constexpr tcflag_t RawControlBits = CSIZE | PARENB;

// Sets the modes, going on after a signal's interruption, and reads them back.
// Safe in a signal handler; errno says why when it fails.
bool SetModes(const struct termios& modes) {
  int set;
  for (;;) {
    OutputFault& fault = Posix.ModesFault;
    if (fault.Nth != 0 && ++fault.Count == fault.Nth) {
      fault.Nth = 0;
      errno = fault.Error;
      set = -1;
    } else {
      set = tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    if (set == 0 || errno != EINTR) break;
  }
  struct termios now;
  int got = set;
  if (set == 0) {
    while ((got = tcgetattr(STDIN_FILENO, &now)) != 0 && errno == EINTR) {
    }
  }
  if (got != 0) return false;
  if ((now.c_iflag & RawInputBits) != (modes.c_iflag & RawInputBits) ||
      (now.c_lflag & RawLocalBits) != (modes.c_lflag & RawLocalBits) ||
      (now.c_cflag & RawControlBits) != (modes.c_cflag & RawControlBits) ||
      ((modes.c_lflag & ICANON) == 0 &&
       (now.c_cc[VMIN] != modes.c_cc[VMIN] || now.c_cc[VTIME] != modes.c_cc[VTIME]))) {
    errno = EINVAL;
    return false;
  }
  return true;
}

// The system's reason for an errno value, lower-case as the programs' lines have it.
void StoreReason(char (&reason)[128], const char* before, int err) {
  std::snprintf(reason, sizeof reason, "%s%s", before, std::strerror(err));
  const size_t at = std::strlen(before);
  if (reason[at] >= 'A' && reason[at] <= 'Z') reason[at] = static_cast<char>(reason[at] - 'A' + 'a');
}

}  // namespace

void InjectKeyModesFault(int nth, int error) { Posix.ModesFault = {nth, error, 0}; }

const char KeyModesRepair[] = "type stty sane and press Ctrl-J to put them right";

bool EnterRawMode(char (&reason)[128]) {
  int got;
  while ((got = tcgetattr(STDIN_FILENO, &Posix.KeptModes)) != 0 && errno == EINTR) {
  }
  if (got != 0) {
    StoreReason(reason, "reading its modes: ", errno);
    return false;
  }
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
  if (!SetModes(raw)) {
    const int err = errno;
    StoreReason(reason, "", err);
    if (err == EINVAL) std::snprintf(reason, sizeof reason, "it kept some of its modes");
    SetModes(Posix.KeptModes);
    return false;
  }
  PushUndoKeyModes();
  return true;
}

bool ApplyKeyModes(bool raw) {
  const int saved = errno;
  const bool set = SetModes(raw ? Posix.RawModes : Posix.KeptModes);
  errno = saved;
  return set;
}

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
