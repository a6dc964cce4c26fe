// Runs a program on a pseudo-terminal that stops taking output, sends it a
// termination signal, and checks that the signal ends it at once: the exit
// code, within a bound, and the terminal's modes back as they were before the
// start. Used by stalled_terminal.sh, which checks the files.
//
// usage: stalled_terminal STALL WHEN SIGNAL CODE SHOWN OPENED KEYS PROGRAM [ARGS...]
//   STALL   stopped: output stopped as by Ctrl-S (tcflow TCOOFF);
//           full: the terminal's output queue filled up and never read
//   WHEN    blocked: the signal comes while the program waits for the terminal
//           to take its output; idle: it comes while the program is not writing
//           (the program is held with SIGSTOP, stalled, signalled, continued),
//           so only its end has output it cannot send
//   SIGNAL  a signal number; CODE the exit code expected
//   SHOWN   text the program shows once it is at work (read from the terminal;
//           "" for none)
//   OPENED  a path prefix one of the program's open files must have before it
//           is stalled and while it blocks ("-": none); exit code 75 when the
//           file was closed already (stalled too late: the caller runs it again)
//   KEYS    typed once the terminal is stalled, so that the program writes ("-": none)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Longest time a signal may take to end the run: a second, three under an
// emulator (the cross runs set MUSTERLY_EMULATOR), where each step of the
// program's end takes several times as long, more so on a busy machine.
bool UnderEmulator() {
  const char* emulator = std::getenv("MUSTERLY_EMULATOR");
  return emulator != nullptr && emulator[0] != '\0';
}
const double EndBoundSeconds = UnderEmulator() ? 3.0 : 1.0;
// The exit code when the program was stalled too late (its file closed already).
constexpr int TryAgain = 75;
// Longest time to wait for the program to be at work or blocked.
constexpr double StartBoundSeconds = 20.0;

double Now() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Pause() {
  struct timespec step = {0, 2 * 1000 * 1000};
  nanosleep(&step, nullptr);
}

pid_t Child = -1;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "FAIL: %s\n", what);
  if (Child > 0) {
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
  }
  std::exit(1);
}

int StalledTooLate() {
  std::fprintf(stderr, "the program closed its file before it was stalled: try again\n");
  kill(Child, SIGKILL);
  waitpid(Child, nullptr, 0);
  return TryAgain;
}

// Reads what the terminal has for us without waiting; appends it to seen.
void Drain(int master, std::string& seen) {
  char bytes[4096];
  for (;;) {
    const ssize_t got = read(master, bytes, sizeof bytes);
    if (got <= 0) return;
    seen.append(bytes, static_cast<size_t>(got));
  }
}

bool HasOpenFile(const char* prefix) {
  if (std::strcmp(prefix, "-") == 0) return true;
  for (int fd = 0; fd < 64; ++fd) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%d", static_cast<int>(Child), fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = '\0';
    if (std::strncmp(target, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

// True once the program waits for the terminal to take its output: it sleeps
// in a write, or in a poll that asks for room to write (read from its memory).
bool WaitsForOutput() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(Child));
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  long call = -1;
  unsigned long fds = 0;
  unsigned long count = 0;
  const int got = std::fscanf(file, "%ld %lx %lx", &call, &fds, &count);
  std::fclose(file);
  if (got < 1) return false;  // running
  if (call == SYS_write) return true;
  bool polls = call == SYS_ppoll;
#ifdef SYS_poll
  polls = polls || call == SYS_poll;
#endif
  if (!polls || got < 3 || count == 0 || count > 8) return false;
  struct pollfd asked[8];
  std::snprintf(path, sizeof path, "/proc/%d/mem", static_cast<int>(Child));
  const int mem = open(path, O_RDONLY | O_CLOEXEC);
  if (mem < 0) return false;
  const ssize_t size = static_cast<ssize_t>(count * sizeof asked[0]);
  const bool read = pread(mem, asked, static_cast<size_t>(size), static_cast<off_t>(fds)) == size;
  close(mem);
  for (unsigned long i = 0; read && i < count; ++i) {
    if (asked[i].events & POLLOUT) return true;
  }
  return false;
}

bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr, "usage: stalled_terminal STALL WHEN SIGNAL CODE SHOWN OPENED KEYS PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string stall = argv[1];
  const bool blocked = std::strcmp(argv[2], "blocked") == 0;
  const int signal = std::atoi(argv[3]);
  const int code = std::atoi(argv[4]);
  const char* shown = argv[5];
  const char* opened = argv[6];
  const char* keys = argv[7];

  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) Fail("no pseudo-terminal");
  const char* slaveName = ptsname(master);
  // Our own descriptor of the terminal's slave side: its modes and its flow.
  const int slave = open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) Fail("cannot open the slave side");
  struct winsize size = {25, 80, 0, 0};
  ioctl(slave, TIOCSWINSZ, &size);
  struct termios before;
  if (tcgetattr(slave, &before) != 0) Fail("tcgetattr");

  Child = fork();
  if (Child < 0) Fail("fork");
  if (Child == 0) {
    setsid();
    const int tty = open(slaveName, O_RDWR);  // the session's controlling terminal
    if (tty < 0) _exit(126);
    ioctl(tty, TIOCSCTTY, 0);
    dup2(tty, 0);
    dup2(tty, 1);
    if (tty > 1) close(tty);
    for (int s : {SIGINT, SIGHUP, SIGQUIT, SIGTERM}) ::signal(s, SIG_DFL);
    setenv("TERM", "xterm-256color", 1);
    execv(argv[8], argv + 8);
    _exit(127);
  }
  fcntl(master, F_SETFL, O_NONBLOCK);

  // At work: the text is shown and the file is open.
  std::string seen;
  const double startBy = Now() + StartBoundSeconds;
  while (seen.find(shown) == std::string::npos || !HasOpenFile(opened)) {
    if (Now() > startBy) Fail(("the program never showed its work: " + seen).c_str());
    if (waitpid(Child, nullptr, WNOHANG) == Child) Fail("the program ended before it was stalled");
    Drain(master, seen);
    Pause();
  }

  // Held while the terminal stalls.
  kill(Child, SIGSTOP);
  int status;
  if (waitpid(Child, &status, WUNTRACED) != Child || !WIFSTOPPED(status)) Fail("the program did not stop");
  if (!HasOpenFile(opened)) return StalledTooLate();
  Drain(master, seen);
  if (stall == "stopped") {
    if (tcflow(slave, TCOOFF) != 0) Fail("tcflow");
  } else {
    // Another writer fills the output queue up to the last byte. The kernel
    // moves bytes on to the reading side's own buffer a moment later, making
    // room again: the queue is full once no room has come for a while.
    const int filler = open(slaveName, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (filler < 0) Fail("cannot open the filler");
    char block[512];
    std::memset(block, 'x', sizeof block);
    struct pollfd room = {filler, POLLOUT, 0};
    do {
      while (write(filler, block, sizeof block) > 0) {
      }
      while (write(filler, block, 1) > 0) {
      }
    } while (poll(&room, 1, 100) > 0);
    close(filler);
  }

  double signalledAt;
  if (blocked) {
    // Held longer than the 40 ms between two screen updates, so an update is
    // due as soon as the program runs again.
    struct timespec hold = {0, 60 * 1000 * 1000};
    nanosleep(&hold, nullptr);
    kill(Child, SIGCONT);
    if (std::strcmp(keys, "-") != 0) {
      if (write(master, keys, std::strlen(keys)) < 0) Fail("cannot type");
    }
    const double blockedBy = Now() + StartBoundSeconds;
    while (!WaitsForOutput()) {
      if (Now() > blockedBy) Fail("the program never waited for the terminal to take its output");
      if (waitpid(Child, nullptr, WNOHANG) == Child) Fail("the program ended before it blocked");
      Pause();
    }
    if (!HasOpenFile(opened)) return StalledTooLate();
    signalledAt = Now();
    kill(Child, signal);
  } else {
    kill(Child, signal);
    signalledAt = Now();
    kill(Child, SIGCONT);
  }

  for (;;) {
    const pid_t done = waitpid(Child, &status, WNOHANG);
    if (done == Child) break;
    if (Now() - signalledAt > EndBoundSeconds * 3) {
      char what[128];
      std::snprintf(what, sizeof what, "still running %.0f s after signal %d%s", EndBoundSeconds * 3, signal,
                    WaitsForOutput() ? ", waiting for the terminal to take its output" : "");
      Fail(what);
    }
    Pause();
  }
  Child = -1;
  const double took = Now() - signalledAt;
  int failures = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != code) {
    std::fprintf(stderr, "FAIL: exit status %d (%s), expected exit code %d\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status),
                 WIFEXITED(status) ? "exit code" : "killed by signal", code);
    ++failures;
  }
  if (took > EndBoundSeconds) {
    std::fprintf(stderr, "FAIL: the signal took %.2f s to end the run\n", took);
    ++failures;
  }
  struct termios after;
  if (tcgetattr(slave, &after) != 0 || !SameModes(before, after)) {
    std::fprintf(stderr, "FAIL: the terminal's modes were not restored\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
