// The handle the viewer's writers take for an open file: its descriptor.
#pragma once

#include <cstdio>

inline int OutputHandleOf(FILE* file) { return fileno(file); }
