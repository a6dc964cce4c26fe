// Shared by the fuzz targets: a failed check that names itself and aborts
// (libFuzzer keeps the input), and a scratch folder on tmpfs that is the
// working directory for the whole fuzzing process.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch.h"

#define REQUIRE(condition)                                                          \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// A folder under $MUSTERLY_FUZZ_TMP (fuzz/run.sh makes one per run and
// removes it) or /dev/shm, made the working directory and removed at exit.
struct FuzzFolder {
  std::string Path;
  explicit FuzzFolder(const char* target) {
    const char* parent = std::getenv("MUSTERLY_FUZZ_TMP");
    std::string name = std::string(parent != nullptr ? parent : "/dev/shm") + "/musterly-fuzz-" + target + "-XXXXXX";
    REQUIRE(mkdtemp(name.data()) != nullptr);
    Path = name;
    std::filesystem::current_path(Path);
    SetEndHook(ThrowProgramEnded);
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(Path, ignored);
  }
};

// The descriptors open on files inside folder, each named on standard error.
inline int FilesOpenIn(const std::string& folder) {
  DIR* fds = opendir("/proc/self/fd");
  REQUIRE(fds != nullptr);
  int count = 0;
  char link[4096];
  while (dirent* entry = readdir(fds)) {
    if (entry->d_name[0] == '.') continue;
    const std::string fdPath = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = readlink(fdPath.c_str(), link, sizeof link - 1);
    if (length <= 0) continue;
    link[length] = '\0';
    if (std::string(link).compare(0, folder.size() + 1, folder + "/") != 0) continue;
    std::fprintf(stderr, "open in the board: %s -> %s\n", entry->d_name, link);
    ++count;
  }
  closedir(fds);
  return count;
}
