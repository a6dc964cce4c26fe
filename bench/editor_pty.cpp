// Drives musterly-config on a pseudo-terminal of 80x25 and measures what a
// sysop feels: the time from start to the first complete screen (with an
// existing MUSTERLY.CFG), and the bytes the terminal receives for a typed
// character, a colour change and P.
//   editor_pty PATH-TO-musterly-config [RUNS]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both fields stay at -1 until Start fills them. Finish needs the pair: Master to send the last
// key and drain the output, Child to reap the process.
struct Session {
  int Master = -1;
  pid_t Child = -1;
};

Session Start(const char* program) {
  Session session;
  struct winsize size = {};
  size.ws_col = 80;
  size.ws_row = 25;
  // The size goes in with the fork, so the child finds 80x25 the first time it asks its terminal.
  session.Child = forkpty(&session.Master, nullptr, nullptr, &size);
  if (session.Child == 0) {
    setenv("TERM", "xterm-256color", 1);
    execl(program, program, static_cast<char*>(nullptr));
    // _exit skips the stdio buffers copied from the parent. A failed exec leaves no screen text,
    // so a timed run ends at the completeness check in main.
    _exit(127);
  }
  return session;
}

// Reads until the terminal has been quiet for quietMs; returns the bytes and
// the time the last of them arrived.
std::string ReadUntilQuiet(Session& session, int quietMs, Clock::time_point& lastByte) {
  std::string received;
  char chunk[65536];
  for (;;) {
    struct pollfd poller = {session.Master, POLLIN, 0};
    if (poll(&poller, 1, quietMs) <= 0) break;
    ssize_t got = read(session.Master, chunk, sizeof chunk);
    // On Linux, reading the master fails with EIO once the child's side is closed, so an exited
    // program ends the loop here.
    if (got <= 0) break;
    // Stamped after each read, so the closing quiet wait never enters a measured time. With no
    // bytes at all, the caller's value stays.
    lastByte = Clock::now();
    received.append(chunk, static_cast<size_t>(got));
  }
  return received;
}

size_t SendAndCount(Session& session, const char* keys, int quietMs = 150) {
  if (write(session.Master, keys, std::strlen(keys)) < 0) return 0;
  Clock::time_point last;
  return ReadUntilQuiet(session, quietMs, last).size();
}

void Finish(Session& session) {
  // The goodbye output is drained before waitpid, because a child blocked on a full terminal
  // buffer would never exit.
  SendAndCount(session, "q");
  int status = 0;
  waitpid(session.Child, &status, 0);
  close(session.Master);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH-TO-musterly-config [RUNS]\n", argv[0]);
    return 2;
  }
  char program[4096];
  // Resolved before the chdir below, after which a relative path would no longer lead to the
  // program.
  if (realpath(argv[1], program) == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  char folder[] = "/tmp/musterly-editor-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return 2;
  SettingsRecord settings = {};
  ResetToDefaults(settings);
  if (Failed(CreateSettings(SettingsFileName, settings))) return 2;

  std::vector<double> firstScreen;
  for (int i = 0; i < runs; ++i) {
    Clock::time_point started = Clock::now();
    Session session = Start(program);
    Clock::time_point last = started;
    std::string screen = ReadUntilQuiet(session, 200, last);
    // Both texts are searched in the raw bytes, escape sequences included, so each must arrive
    // unbroken.
    if (screen.find("Command (A-Q):") == std::string::npos || screen.find(CreditText) == std::string::npos) {
      std::fprintf(stderr, "run %d: the first screen was not complete:\n", i);
      std::fwrite(screen.data(), 1, screen.size(), stderr);
      return 1;
    }
    firstScreen.push_back(std::chrono::duration<double, std::milli>(last - started).count());
    Finish(session);
  }
  // Sorted, the front is the best time and the back the worst. For 20 runs the median printed is
  // element 10, the upper of the two middle ones.
  std::sort(firstScreen.begin(), firstScreen.end());

  Session session = Start(program);
  Clock::time_point last;
  // The first screen must be drained before any key is sent, or its bytes would count towards B.
  size_t fullScreen = ReadUntilQuiet(session, 200, last).size();
  size_t prompt = SendAndCount(session, "b");
  size_t typed = SendAndCount(session, "x");
  size_t typedMore = SendAndCount(session, "y");
  size_t backspace = SendAndCount(session, "\x7f");
  // A lone Escape acts once the editor's wait for the rest of a sequence (300 ms) has passed.
  size_t enter = SendAndCount(session, "\x1b", 600);
  size_t colorPrompt = SendAndCount(session, "g");
  size_t colorDigit = SendAndCount(session, "1");
  // The second digit's echo is read and dropped, which keeps it out of the count for Enter.
  SendAndCount(session, "2");
  size_t colorChange = SendAndCount(session, "\r");
  size_t reset = SendAndCount(session, "p");
  Finish(session);

  std::printf("musterly-config on an 80x25 pseudo-terminal, %d starts\n", runs);
  std::printf("  start to first complete screen: median %.2f ms, best %.2f ms, worst %.2f ms (target < 10 ms)\n",
              firstScreen[firstScreen.size() / 2], firstScreen.front(), firstScreen.back());
  std::printf("  first full screen:              %zu bytes\n", fullScreen);
  std::printf("  bytes sent per key:\n");
  std::printf("    B (prompt for the file name)  %zu\n", prompt);
  std::printf("    typed character (echo)        %zu, then %zu (target <= 64)\n", typed, typedMore);
  std::printf("    backspace                     %zu (target <= 8)\n", backspace);
  std::printf("    Escape (clear row, redraw)    %zu\n", enter);
  std::printf("    G (palette and prompt)        %zu\n", colorPrompt);
  std::printf("    colour digit (echo)           %zu\n", colorDigit);
  std::printf("    Enter: colour change redraw   %zu (target <= 180)\n", colorChange);
  std::printf("    P (whole screen)              %zu\n", reset);
  std::string cleanup = std::string("rm -rf ") + folder;
  // Only the cleanup decides the exit code here; a missed target is visible only in the printed
  // figures.
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
