// Test support: the emulator the suite runs under. The cross runs (.ci/cross)
// set MUSTERLY_EMULATOR to its name (qemu-aarch64, qemu-arm, qemu-s390x);
// the few tests that cannot run there skip, saying why.
#pragma once

#include <cstdlib>
#include <cstring>

// The emulator's name, or "" when the tests run natively.
inline const char* Emulator() {
  const char* name = std::getenv("MUSTERLY_EMULATOR");
  return name != nullptr ? name : "";
}

// True under that emulator.
inline bool UnderEmulator(const char* name) { return std::strcmp(Emulator(), name) == 0; }
