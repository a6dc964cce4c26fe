// Temporary files beside a target: their marked names, their creation, the
// sweep of those a killed run left, and a path split into its folder and
// name: the same on every system.
#include <cstdint>
#include <cstring>

#include "host.h"
#include "platform.h"
#include "temps.h"

namespace {

// 26 + 26 + 10 = 62 characters, the divisor in MakeTempName; change both together. IsTempLetter
// reads the same table, so names made here are recognized by the sweep.
constexpr char TempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t TempMarkLength = sizeof TempMark - 1;
// Tries at a fresh name: with 62^6 names, a hundred taken ones in a row
// means something other than chance is taking them.
constexpr int TempNameTries = 100;

// strchr also finds the terminating zero, so it is ruled out first; IsTempNameOf relies on this to
// stop at the end of a short name.
bool IsTempLetter(char c) { return c != '\0' && std::strchr(TempAlphabet, c) != nullptr; }

// What SweepEntry needs, passed through the listing's void pointer. The pointers are borrowed from
// RemoveStaleTemps's caller.
struct Sweep {
  const SystemHandle* Folder;
  const char* FolderPath;
  const char* Base;
};

void SweepEntry(const char* name, void* context) {
  const Sweep& sweep = *static_cast<const Sweep*>(context);
  if (IsTempNameOf(name, sweep.Base)) SysRemoveIfDead(*sweep.Folder, sweep.FolderPath, name);
}

}  // namespace

bool MakeTempName(const char* base, char (&name)[TempNameCapacity]) {
  const size_t baseLength = std::strlen(base);
  // The >= keeps one byte for the terminating zero.
  if (1 + baseLength + TempMarkLength + TempSuffixLength >= sizeof name) return false;
  uint8_t random[TempSuffixLength];
  FillRandom(random, sizeof random);
  size_t at = 0;
  name[at++] = '.';
  std::memcpy(name + at, base, baseLength);
  at += baseLength;
  std::memcpy(name + at, TempMark, TempMarkLength);
  at += TempMarkLength;
  // Byte 61 gives '9' and 62 wraps to 'A'. As 256 = 4 * 62 + 8, the first eight letters come up
  // slightly more often; that does no harm, since CreateTempFile tries again when a name is taken.
  for (uint8_t byte : random) name[at++] = TempAlphabet[byte % 62];
  name[at] = '\0';
  return true;
}

// Mirrors MakeTempName's layout: dot, base, mark, suffix. The mark must follow the base directly,
// so temporaries of a longer name that begins with base do not match.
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

// Fails when the path ends in a separator or its last part does not fit name. A bare name gets "."
// as its folder.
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
    // "/LIST" has length 0, raised to 1, giving "/"; "/a/LIST" keeps 2, giving "/a".
    if (dirLength == 0 || (SystemDrives && dirLength == 2 && path[1] == ':')) ++dirLength;
    std::memcpy(dir, path, dirLength);
    dir[dirLength] = '\0';
  }
  return true;
}

// Only a taken name uses up a try; an interrupted call is repeated under a fresh name without
// counting. After the last try error still says Exists.
bool CreateTempFile(const SystemHandle& folder, const char* folderPath, const char* base,
                    char (&name)[TempNameCapacity], SystemHandle& file, SysError& error) {
  for (int attempt = 0; attempt < TempNameTries;) {
    if (!MakeTempName(base, name)) {
      error = NameTooLongError();
      return false;
    }
    if (SysCreateNamed(folder, folderPath, name, file, error)) return true;
    if (IsKind(error, SysErrorKind::Interrupted)) {
      EndIfSignalNoted();
      continue;
    }
    if (!IsKind(error, SysErrorKind::Exists)) return false;
    ++attempt;
  }
  return false;
}

void RemoveStaleTemps(const SystemHandle& folder, const char* folderPath, const char* base) {
  Sweep sweep = {&folder, folderPath, base};
  SysListFolder(folder, folderPath, SweepEntry, &sweep);
}

// Repeats an interrupted flush unless a noted signal ends the run; other errors go back to the
// caller.
bool FlushFolder(const SystemHandle& folder, const char* folderPath, SysError& error) {
  while (!SysFlushFolder(folder, folderPath, error)) {
    if (!IsKind(error, SysErrorKind::Interrupted)) return false;
    EndIfSignalNoted();
  }
  return true;
}
