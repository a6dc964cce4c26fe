// The sample board's files on a POSIX system.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "boardfiles.h"

int CreateBoardFile(const char* path, bool replace) {
  const int how = replace ? O_TRUNC | O_NOFOLLOW : O_EXCL;
  return open(path, O_WRONLY | O_CREAT | how | O_CLOEXEC, 0644);
}

bool MakeBoardFolder(const char* path) { return mkdir(path, 0755) == 0 || errno == EEXIST; }
