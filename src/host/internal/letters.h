// Letter case as DOS names have it: ASCII only, whatever the host's locale.
// Inside the host only.
#pragma once

#include <cstddef>

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the text a is the first bLength bytes of b, without regard to case.
inline bool SameIgnoringCase(const char* a, const char* b, size_t bLength) {
  for (size_t i = 0; i < bLength; ++i) {
    if (a[i] == '\0' || LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return a[bLength] == '\0';
}
