// The terminal itself on a POSIX system: whether standard output is one, its
// modes for raw keys, and a descriptor of its own for the console's output.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "posixstate.h"

void FillStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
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

// A second open file description of the terminal, so that not blocking
// changes nothing for the shell or anyone else who shares standard output.
void OpenTerminalOutput() {
  Posix.OutputFd = STDOUT_FILENO;
  const int fd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  if (isatty(fd)) {
    Posix.OutputFd = fd;
  } else {
    close(fd);
  }
}

void CloseTerminalOutput() {
  if (Posix.OutputFd != STDOUT_FILENO) close(Posix.OutputFd);
  Posix.OutputFd = STDOUT_FILENO;
}
