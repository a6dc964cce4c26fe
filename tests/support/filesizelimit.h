// A file size limit on the process for as long as the record lives (POSIX):
// the signal the limit raises is ignored, so a write past it fails instead,
// and both are put back at the record's end.
#pragma once

#include <signal.h>
#include <sys/resource.h>

struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &Saved) != 0) return;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &Previous);
    struct rlimit small = Saved;
    small.rlim_cur = bytes;
    InForce = setrlimit(RLIMIT_FSIZE, &small) == 0;
    Taken = true;
  }
  ~FileSizeLimit() {
    if (!Taken) return;
    setrlimit(RLIMIT_FSIZE, &Saved);
    sigaction(SIGXFSZ, &Previous, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool InForce = false;  // the limit holds now
  bool Taken = false;    // the old limit and signal action are kept, to be put back
  struct rlimit Saved = {};
  struct sigaction Previous = {};
};
