// The names a list can never have: those DOS and Windows keep for their
// devices, and names with a colon. A board shows its list through DOS (in
// DOSBox, dosemu2 or Wine) on every system, so the rule is the same on each.
#include <cstdio>
#include <cstring>

#include "host.h"

namespace {

// The devices' names: a file name is one of them when its part before the
// first dot is, in any case and with blanks after it. Held as bytes, so a
// start-up has no addresses to fix in them.
constexpr char DeviceNames[][8] = {
    "CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "CONIN$", "CONOUT$", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
    "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3",   "LPT4",    "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

}  // namespace

const char* UnfitFileName(const char* name, size_t length, DosError& error) {
  static char reason[96];
  if (std::memchr(name, ':', length) != nullptr) {
    error = DosPathNotFound;
    return "a file's name has no colon (on Windows it would name a hidden stream)";
  }
  size_t stem = 0;
  while (stem < length && name[stem] != '.') ++stem;
  while (stem > 0 && name[stem - 1] == ' ') --stem;
  for (const char* device : DeviceNames) {
    if (std::strlen(device) == stem && SameIgnoringCase(device, name, stem)) {
      error = DosAccessDenied;
      std::snprintf(reason, sizeof reason, "%s is the name of a device in DOS and Windows, never of a file", device);
      return reason;
    }
  }
  error = DosOk;
  return nullptr;
}
