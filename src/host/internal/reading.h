// What the read buffer and the file calls share. Inside the host only.
#pragma once

#include "host.h"

// Reads up to count bytes of the file at offset into data, as many as are
// there: fewer only at the file's end. got is the number read; false when a
// read failed, with the reason (a noted signal ends an interrupted read).
bool ReadAvailable(HostFile& file, int64_t offset, uint8_t* data, size_t count, size_t& got, const char*& reason);
