// What the host's Windows back end offers the other parts' Windows files:
// windows.h taken in after the host's face, and host paths (UTF-8) as the
// UTF-16 names the W calls take.
#pragma once

#include <cstddef>

// The host's face comes before windows.h, whose ReplaceFile macro would
// rename the host's record of that name.
#include "host.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef ReplaceFile

// Room for a host path in UTF-16, terminating zero included.
constexpr size_t WidePathCapacity = HostPathCapacity;

// The UTF-8 text as UTF-16; false when it does not fit or is no UTF-8.
inline bool ToWide(const char* text, wchar_t (&wide)[WidePathCapacity]) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, WidePathCapacity) > 0;
}
// The UTF-16 text as UTF-8 into capacity bytes; false when it does not fit.
inline bool FromWide(const wchar_t* wide, char* text, size_t capacity) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, static_cast<int>(capacity), nullptr, nullptr);
  if (length > 0) return true;
  if (capacity > 0) text[0] = '\0';
  return false;
}

// A host file's handle as the int a HostFile carries (a kernel handle fits
// in 32 bits on 64-bit Windows too), and back; INVALID_HANDLE_VALUE is -1.
inline int HostHandleNumber(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }
inline HANDLE HostHandle(int number) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(number)); }
