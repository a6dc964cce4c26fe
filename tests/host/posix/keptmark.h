// A mark of a file that replacing it keeps: its permission bits (0640).
#pragma once

#include <filesystem>

inline void GiveKeptMark(const char* path) { std::filesystem::permissions(path, std::filesystem::perms(0640)); }
inline bool HasKeptMark(const char* path) {
  return std::filesystem::status(path).permissions() == std::filesystem::perms(0640);
}
