// What the shared buffer of the replaced list and a back end's commit share.
// Inside the host only.
#pragma once

#include "host.h"

// Writes the bytes waiting in the buffer behind those already in the new file.
IoResult WriteOutReplace(ReplaceFile& file);
