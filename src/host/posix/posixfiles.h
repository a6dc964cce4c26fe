// What the host's POSIX files share: the descriptor a SystemHandle carries,
// a stat as the seam's facts, and the marks a replacement keeps. Inside the
// host's POSIX files only.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "host.h"
#include "platform.h"

// The descriptor of an open handle (-1 when closed), and a descriptor taken into one.
int DescriptorOf(const SystemHandle& handle);
void TakeDescriptor(SystemHandle& handle, int fd);
// What a stat found, as the seam's facts.
void TakeFacts(const struct stat& info, EntryFacts& facts);

// The old file's mode, owner and group, as a stat gave them.
struct OldMarks {
  uint32_t Mode;
  uint32_t Owner;
  uint32_t Group;
};
// What a replacement gives the new file: permission bits, and the owner and
// group (-1: as created).
struct NewMarks {
  uint32_t Mode;
  int32_t Owner;
  int32_t Group;
};
