// A mark of a file that replacing it keeps: its hidden and system
// attributes (which Wine keeps too, unlike some others).
#pragma once

#include "windowsfiles.h"

constexpr DWORD KeptMark = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

inline void GiveKeptMark(const char* path) { SetFileAttributesA(path, KeptMark); }
inline bool HasKeptMark(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & KeptMark) == KeptMark;
}
