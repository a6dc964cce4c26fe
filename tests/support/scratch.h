// Test support: a scratch folder per test, files written and read whole, and
// an end hook that turns the program's end into an exception.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "host.h"

// Thrown by the test end hook in place of leaving the process.
struct ProgramEnded {
  int Code;
};

[[noreturn]] inline void ThrowProgramEnded(int code) { throw ProgramEnded{code}; }

// A fresh temporary folder that is the working directory while it lives.
struct ScratchFolder {
  std::string Path;
  std::string OldDir;
  ScratchFolder() {
    // A fresh name in the system's temporary folder (/tmp, or the user's Temp on Windows).
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
      const std::filesystem::path candidate = base / ("musterly-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        Path = candidate.string();
        break;
      }
    }
    OldDir = std::filesystem::current_path().string();
    std::filesystem::current_path(Path);
    SetEndHook(ThrowProgramEnded);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(OldDir);
    std::error_code ignored;
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, ignored);
    RemoveTree(Path);
    SetEndHook(nullptr);
  }
  // Removes the folder and all in it, going on past what cannot go: a file
  // a run left open stays on Windows until the process ends.
  static void RemoveTree(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (std::filesystem::directory_iterator entry(folder, ignored), end; !ignored && entry != end;
         entry.increment(ignored)) {
      if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
        RemoveTree(entry->path());
      } else {
        std::filesystem::remove(entry->path(), ignored);
      }
    }
    std::filesystem::remove(folder, ignored);
  }
};

// Writes bytes to a file, creating folders on the way.
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole content of a file ("" when missing).
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files opened by descriptor take every byte as it is (Windows would
// otherwise turn line feeds into CR LF).
#ifdef O_BINARY
constexpr int BinaryMode = O_BINARY;
#else
constexpr int BinaryMode = 0;
#endif

// Standard output goes to the file at path (created or emptied) while this lives.
struct StdoutToFile {
  int Saved;
  explicit StdoutToFile(const char* path) {
    std::fflush(stdout);
    Saved = dup(STDOUT_FILENO);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | BinaryMode, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~StdoutToFile() {
    dup2(Saved, STDOUT_FILENO);
    close(Saved);
  }
};

inline bool FileExists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }
