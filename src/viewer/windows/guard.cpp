// The read guard on Windows: the viewer reads the list from memory of its
// own (files.cpp), which no change to the file can take away, so a read of
// it never faults and the work simply runs.
#include "viewerplatform.h"

bool RunGuarded(const uint8_t*, const uint8_t*, void (*work)(void* context), void* context) {
  work(context);
  return true;
}
