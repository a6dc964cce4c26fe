// What the viewer's Windows files share: the seam's int handles as Windows
// handles, host paths as Windows' UTF-16 names, and Windows' error numbers as
// the errno numbers the seam speaks.
#pragma once

#include <cerrno>
#include <cstdint>

#include "host.h"
#include "viewerplatform.h"

// windows.h after the host's face, whose ReplaceFile macro would rename the
// host's record of that name.
#include "host.h"
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef ReplaceFile

// Room for a path in UTF-16, terminating zero included.
constexpr size_t WidePathCapacity = HostPathCapacity;
// The UTF-8 text as UTF-16; false when it does not fit or is no UTF-8.
inline bool ToWide(const char* text, wchar_t (&wide)[WidePathCapacity]) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, WidePathCapacity) > 0;
}

// A kernel handle fits in 32 bits on 64-bit Windows too (Windows keeps them
// so for 32-bit programs to share them), so the seam's int carries it;
// INVALID_HANDLE_VALUE is -1, the seam's "none".
inline int HandleNumber(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }
// The seam's StandardOutputHandle is standard output; any other number is
// the handle it carries (a kernel handle is a multiple of four, never 1).
inline HANDLE HandleOf(int handle) {
  if (handle == StandardOutputHandle) return GetStdHandle(STD_OUTPUT_HANDLE);
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
}

// The errno number of a Windows error, as the host words and maps it.
inline int ErrnoFromWindows(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_INVALID_HANDLE: return EBADF;
    default: return EIO;
  }
}
