// Temporary files' marked names beside a target, and a path split into its
// folder and name: the same on every system.
#include <cstdint>
#include <cstring>

#include "host.h"
#include "internal/platform.h"
#include "internal/temps.h"

namespace {

constexpr char TempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t TempMarkLength = sizeof TempMark - 1;

bool IsTempLetter(char c) { return c != '\0' && std::strchr(TempAlphabet, c) != nullptr; }

}  // namespace

bool MakeTempName(const char* base, char (&name)[TempNameCapacity]) {
  const size_t baseLength = std::strlen(base);
  if (1 + baseLength + TempMarkLength + TempSuffixLength >= sizeof name) return false;
  uint8_t random[TempSuffixLength];
  FillRandom(random, sizeof random);
  size_t at = 0;
  name[at++] = '.';
  std::memcpy(name + at, base, baseLength);
  at += baseLength;
  std::memcpy(name + at, TempMark, TempMarkLength);
  at += TempMarkLength;
  for (uint8_t byte : random) name[at++] = TempAlphabet[byte % 62];
  name[at] = '\0';
  return true;
}

bool IsTempNameOf(const char* name, const char* base) {
  const size_t baseLength = std::strlen(base);
  if (name[0] != '.' || std::strncmp(name + 1, base, baseLength) != 0) return false;
  const char* mark = name + 1 + baseLength;
  if (std::strncmp(mark, TempMark, TempMarkLength) != 0) return false;
  const char* suffix = mark + TempMarkLength;
  for (size_t i = 0; i < TempSuffixLength; ++i) {
    if (!IsTempLetter(suffix[i])) return false;
  }
  return suffix[TempSuffixLength] == '\0';
}


// Splits a path into its folder and its last name. False when there is no name.
bool SplitPath(const char* path, char (&dir)[HostPathCapacity], char (&name)[TempNameCapacity]) {
  const char* slash = std::strrchr(path, HostSeparator);
  const char* base = slash == nullptr ? path : slash + 1;
  const size_t baseLength = std::strlen(base);
  if (baseLength == 0 || baseLength >= sizeof name) return false;
  std::memcpy(name, base, baseLength + 1);
  if (slash == nullptr) {
    std::memcpy(dir, ".", 2);
  } else {
    // A root keeps its separator: "/", or a drive's "C:\".
    size_t dirLength = static_cast<size_t>(slash - path);
    if (dirLength == 0 || (SystemDrives && dirLength == 2 && path[1] == ':')) ++dirLength;
    std::memcpy(dir, path, dirLength);
    dir[dirLength] = '\0';
  }
  return true;
}
