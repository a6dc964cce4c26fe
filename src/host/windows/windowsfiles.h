// What the host's Windows files share: windows.h after the host's face, the
// handle a SystemHandle carries, host paths (UTF-8) as the UTF-16 names the
// W calls take, and the table of system calls. Inside the host's Windows
// files (and the host's own Windows tests) only.
#pragma once

#include <cstddef>
#include <cstdint>

// The host's face comes before windows.h, whose ReplaceFile macro would
// rename the host's record of that name.
#include "host.h"
#include "platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef ReplaceFile

#include "calls.h"

// Room for a host path in UTF-16, terminating zero included.
constexpr size_t WidePathCapacity = HostPathCapacity;

// A host path (UTF-8) as the UTF-16 name the W calls take; false when it
// does not fit or is no UTF-8. A path whose full form reaches the old limit
// (260 characters, 248 for a folder) is given in the system's long form,
// \\?\C:\... or \\?\UNC\server\share\..., which Windows takes whether or not
// long paths are switched on.
bool ToWide(const char* path, wchar_t (&wide)[WidePathCapacity]);
// The UTF-16 text as UTF-8 into capacity bytes; false when it does not fit.
inline bool FromWide(const wchar_t* wide, char* text, size_t capacity) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, static_cast<int>(capacity), nullptr, nullptr);
  if (length > 0) return true;
  if (capacity > 0) text[0] = '\0';
  return false;
}

// Every file is opened sharing reading, writing and deleting, so the board
// and the programs never keep each other out.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The Windows handle an open SystemHandle carries, and a handle taken into one.
HANDLE HandleOf(const SystemHandle& handle);
void TakeHandle(SystemHandle& handle, HANDLE value);
// Opens the file at the host path through the entry given (CreateFileW);
// INVALID_HANDLE_VALUE with GetLastError() set when it cannot.
HANDLE OpenPath(decltype(WindowsCalls::Open) open, const char* path, DWORD access, DWORD share, DWORD disposition,
                DWORD flags);
// The attributes of the file at path (INVALID_FILE_ATTRIBUTES when none).
DWORD AttributesOf(const char* path);
// The host path of name in the folder; false when it does not fit.
bool JoinPath(const char* dir, const char* name, char (&path)[HostPathCapacity]);
// The failure GetLastError() holds, as the seam's.
SysError LastHostError();
// Maps a Windows error onto the DOS error number of an open (missingIsPath:
// a missing file is "path not found"). The DOS numbers of the file services
// are Windows' own (2, 3, 4, 5, 32, 33); a full disk is a write fault.
DosError DosErrorFromWindows(DWORD error, bool missingIsPath);
// The reason for a Windows error, as the system words it (lower-case, no
// full stop), with its number.
const char* WindowsReason(DWORD error);
