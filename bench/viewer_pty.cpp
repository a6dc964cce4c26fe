// Drives musterly-view on a pseudo-terminal of 80x25 and measures what a sysop
// feels: the time from start to the first complete screen (its status line),
// the bytes the terminal receives for a line down and a line up (at 9600
// baud a byte is a millisecond), and, after End and q, the peak resident
// memory, for each list given.
//   viewer_pty PATH-TO-musterly-view LIST... [RUNS=5 in the environment]
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reads until the received bytes hold text (or 10 s pass); false on timeout or end.
bool ReadUntil(int master, std::string& received, const std::string& text) {
  char chunk[65536];
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (received.find(text) == std::string::npos) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int left = static_cast<int>(wait.count());
    struct pollfd poller = {master, POLLIN, 0};
    if (left <= 0 || poll(&poller, 1, left) <= 0) return false;
    const ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) return false;
    received.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

// Sends keys and returns the bytes that arrive until the terminal is quiet for 150 ms.
size_t BytesFor(int master, const char* keys, size_t length) {
  if (write(master, keys, length) != static_cast<ssize_t>(length)) return 0;
  size_t total = 0;
  char chunk[65536];
  for (;;) {
    struct pollfd poller = {master, POLLIN, 0};
    if (poll(&poller, 1, 150) <= 0) return total;
    const ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) return total;
    total += static_cast<size_t>(got);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: viewer_pty PATH-TO-musterly-view LIST...\n");
    return 2;
  }
  const int runs = std::getenv("RUNS") != nullptr ? std::atoi(std::getenv("RUNS")) : 5;
  std::printf("%-40s %14s %10s %10s %14s\n", "list", "first screen", "Down", "Up", "peak memory");
  for (int f = 2; f < argc; ++f) {
    double best = 1e9;
    long peakKb = 0;
    size_t down = 0;
    size_t up = 0;
    for (int run = 0; run < runs; ++run) {
      struct winsize size = {};
      size.ws_col = 80;
      size.ws_row = 25;
      int master = -1;
      const auto start = Clock::now();
      const pid_t child = forkpty(&master, nullptr, nullptr, &size);
      if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl(argv[1], argv[1], argv[f], static_cast<char*>(nullptr));
        _exit(127);
      }
      std::string received;
      // The status line is drawn last: its closing "uit" (of "quit") completes the first screen.
      if (!ReadUntil(master, received, "uit")) {
        std::fprintf(stderr, "%s: no first screen\n", argv[f]);
        return 1;
      }
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      best = std::min(best, ms);
      // The rest of the first screen, then a line down and back up (the most of any run).
      BytesFor(master, "", 0);
      down = std::max(down, BytesFor(master, "\x1b[B", 3));
      up = std::max(up, BytesFor(master, "\x1b[A", 3));
      // End lays the whole list out; then leave.
      ssize_t ignored = write(master, "\x1b[F", 3);
      usleep(200000);
      ignored = write(master, "q", 1);
      (void)ignored;
      std::string rest;
      ReadUntil(master, rest, "\x1b[?1049l");
      int status = 0;
      struct rusage usage = {};
      wait4(child, &status, 0, &usage);
      close(master);
      peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    std::printf("%-40s %11.2f ms %10zu %10zu %11ld KB\n", argv[f], best, down, up, peakKb);
  }
  std::printf("targets: first screen within 10 ms; a line down or up at most 400 bytes\n");
  return 0;
}
