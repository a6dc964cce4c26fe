// A replacement of a file held open and locked, on Windows: it renames over
// no file that is open, so the new file is written and flushed while the lock
// is held, and the held file is closed just before the rename.
#include "host.h"
#include "internal/replacing.h"

IoResult CommitReplaceHeld(ReplaceFile& file, HostFile& held) {
  IoResult result = WriteOutReplace(file);
  if (!Failed(result)) result = FlushFile(file.File);
  CloseFile(held);
  if (Failed(result)) return result;
  return CommitReplace(file);
}
