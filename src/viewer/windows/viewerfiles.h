// What the viewer's Windows files share: the seam's int handles as Windows
// handles. A failure is the system's own number, as the host's HostError:
// the host maps and words it.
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

// A kernel handle fits in 32 bits on 64-bit Windows too (Windows keeps them
// so for 32-bit programs to share them), so the seam's int carries it;
// INVALID_HANDLE_VALUE is -1, the seam's "none".
// The host's StandardOutputStream is standard output; any other number is
// the handle it carries (a kernel handle is a multiple of four, never 1).
inline HANDLE HandleOf(int handle) {
  if (handle == StandardOutputStream) return GetStdHandle(STD_OUTPUT_HANDLE);
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
}

