// The handle the viewer's writers take for an open file: the Windows
// handle behind its descriptor.
#pragma once

#include <io.h>

#include <cstdint>
#include <cstdio>

inline int OutputHandleOf(FILE* file) { return static_cast<int>(_get_osfhandle(_fileno(file))); }
