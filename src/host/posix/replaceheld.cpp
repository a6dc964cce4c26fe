// A replacement of a file held open and locked: POSIX renames over an open
// file, so the rename is made while the lock is held.
#include "host.h"

IoResult CommitReplaceHeld(ReplaceFile& file, HostFile& held) {
  const IoResult result = CommitReplace(file);
  CloseFile(held);
  return result;
}
