// Temporary files beside a target on Windows: random names, creation held
// open, and the sweep of those a killed run left.
#include <cerrno>
#include <cstring>

#include "internal/platform.h"
#include "windowsfiles.h"

#include <bcrypt.h>

void FillRandom(uint8_t* random, size_t count) {
  if (BCryptGenRandom(nullptr, random, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0) return;
  // No source of randomness: the clock, the process and a count mixed.
  static uint64_t counter = 0;
  uint64_t mix = static_cast<uint64_t>(MonotonicNanoseconds()) ^ static_cast<uint64_t>(GetCurrentProcessId()) << 40 ^
                 ++counter * 0x9E3779B97F4A7C15u;
  for (size_t i = 0; i < count; ++i) {
    random[i] = static_cast<uint8_t>(mix);
    mix = mix >> 8 | mix << 56;
  }
}

bool JoinPath(const char* dir, const char* name, char (&path)[HostPathCapacity]) {
  const size_t dirLength = std::strlen(dir);
  const size_t nameLength = std::strlen(name);
  const bool separator = dirLength > 0 && dir[dirLength - 1] != '\\';
  if (dirLength + 1 + nameLength + 1 > sizeof path) return false;
  std::memcpy(path, dir, dirLength);
  size_t at = dirLength;
  if (separator) path[at++] = '\\';
  std::memcpy(path + at, name, nameLength + 1);
  return true;
}

HANDLE CreateTempFile(const char* dir, const char* base, char (&name)[TempNameCapacity], WindowsFailure& failure) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char path[HostPathCapacity];
    if (!MakeTempName(base, name) || !JoinPath(dir, name, path)) {
      failure = {DosPathNotFound, "the file's name is too long for a temporary name"};
      return INVALID_HANDLE_VALUE;
    }
    const bool faulted = FaultDue(CallCreate);
    const HANDLE handle = faulted ? INVALID_HANDLE_VALUE
                                  : OpenPath(path, GENERIC_READ | GENERIC_WRITE | DELETE,
                                             FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    if (faulted && errno == EINTR) {
      EndIfSignalNoted();
      continue;
    }
    const DWORD error = faulted ? ERROR_SUCCESS : GetLastError();
    if (!faulted && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)) continue;
    failure = LastFailureOf(faulted, true);
    if (!faulted) SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  failure = {DosAccessDenied, "every temporary name tried is taken"};
  return INVALID_HANDLE_VALUE;
}

namespace {

// The user the program runs as, and the owner its new files get (an
// administrator's go to the Administrators group).
struct Caller {
  bool Known;
  uint8_t User[SECURITY_MAX_SID_SIZE];
  uint8_t Owner[SECURITY_MAX_SID_SIZE];
};

const Caller& ThisCaller() {
  static Caller caller = {};
  static bool asked = false;
  if (asked) return caller;
  asked = true;
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return caller;
  alignas(8) uint8_t buffer[512];
  DWORD length = 0;
  bool user = false;
  bool owner = false;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length)) {
    const auto* info = reinterpret_cast<const TOKEN_USER*>(buffer);
    user = CopySid(sizeof caller.User, caller.User, info->User.Sid) != 0;
  }
  if (GetTokenInformation(token, TokenOwner, buffer, sizeof buffer, &length)) {
    const auto* info = reinterpret_cast<const TOKEN_OWNER*>(buffer);
    owner = CopySid(sizeof caller.Owner, caller.Owner, info->Owner) != 0;
  }
  CloseHandle(token);
  if (user && !owner) CopySid(sizeof caller.Owner, caller.Owner, caller.User);
  caller.Known = user;
  return caller;
}

// True when the open file belongs to the caller. A file system that keeps
// no owners (FAT, a share that does not say) has only the caller's files.
bool OwnedByCaller(HANDLE handle) {
  const Caller& caller = ThisCaller();
  if (!caller.Known) return true;
  alignas(8) uint8_t buffer[1024];
  DWORD needed = 0;
  if (!GetKernelObjectSecurity(handle, OWNER_SECURITY_INFORMATION, buffer, sizeof buffer, &needed)) {
    return GetLastError() != ERROR_INSUFFICIENT_BUFFER;
  }
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(buffer, &owner, &defaulted) || owner == nullptr) return true;
  return EqualSid(owner, const_cast<uint8_t*>(caller.User)) ||
         EqualSid(owner, const_cast<uint8_t*>(caller.Owner));
}

}  // namespace

void RemoveStaleTemps(const char* dir, const char* base) {
  char pattern[HostPathCapacity];
  if (!JoinPath(dir, "*", pattern)) return;
  wchar_t widePattern[WidePathCapacity];
  if (!ToWide(pattern, widePattern)) return;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(widePattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    char name[TempNameCapacity];
    if (!FromWide(entry.cFileName, name, sizeof name) || !IsTempNameOf(name, base)) continue;
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    char path[HostPathCapacity];
    if (!JoinPath(dir, name, path)) continue;
    // Sharing nothing: a file a live run (or anyone) holds open will not
    // open, so only a dead run's is taken. It goes when this handle closes.
    const HANDLE handle = OpenPath(path, DELETE | READ_CONTROL, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) continue;
    // Only the caller's own: a file of that name someone else made is theirs.
    if (OwnedByCaller(handle) && !FaultDue(CallRemoveDead)) {
      FILE_DISPOSITION_INFO disposition = {TRUE};
      SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(handle);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

void RemoveOwnTemp(const char* dir, const char* name) {
  char path[HostPathCapacity];
  if (!JoinPath(dir, name, path)) return;
  wchar_t wide[WidePathCapacity];
  if (!FaultDue(CallRemoveOwn) && ToWide(path, wide)) DeleteFileW(wide);
}

bool FlushFolder(const char* dir, WindowsFailure& failure) {
  const bool faulted = FaultDue(CallFlushFolder);
  if (!faulted) {
    const HANDLE handle = OpenPath(dir, GENERIC_READ | GENERIC_WRITE, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    // A folder the caller may not open for writing, or one the file system
    // does not flush, counts as done: the rename was written through.
    if (handle == INVALID_HANDLE_VALUE) return true;
    FlushFileBuffers(handle);
    CloseHandle(handle);
    return true;
  }
  failure = LastFailureOf(true, false);
  return false;
}
