// A DOS name mapped with what its lookup saw of the entry it found, so the
// caller need not look at the same path again. Inside the host only.
#pragma once

#include "host.h"
#include "platform.h"

struct SeenEntry {
  EntryFacts Facts;   // what the entry is, when Told
  bool Told = false;  // the lookup looked at the entry itself, and it is no link
};

// MapDosName, telling what the lookup saw of the last component.
IoResult MapDosNameSeen(const char* dosName, size_t dosLength, bool forCreate, char (&hostPath)[HostPathCapacity],
                        SeenEntry& seen);

// What stands at the path a lookup found (symbolic links followed): what the
// lookup saw, where it told it, else a look now. False when that look fails
// (error says why).
inline bool LookAtSeenPath(const char* path, const SeenEntry& seen, EntryFacts& facts, SysError& error) {
  facts = seen.Facts;
  return seen.Told || SysLookAtPath(path, true, facts, error);
}
