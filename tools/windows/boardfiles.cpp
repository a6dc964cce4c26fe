// The sample board's files on Windows: opened in binary mode, so every byte
// is written as it is (no CR put before a line feed).
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "boardfiles.h"

int CreateBoardFile(const char* path, bool replace) {
  const int how = replace ? _O_TRUNC : _O_EXCL;
  return _open(path, _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | how, _S_IREAD | _S_IWRITE);
}

bool MakeBoardFolder(const char* path) { return _mkdir(path) == 0 || errno == EEXIST; }
