// What the viewer's Windows files share: the seam's int handles as Windows
// handles and host paths as Windows' UTF-16 names. A failure is the
// system's own number, as the host's HostError: the host maps and words it.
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

