// The sample board's files on Windows: a folder is its path, each name below
// it looked at (a reparse point, Windows' symbolic link or junction, is not
// gone through) before it is used; files are opened in binary mode, so every
// byte is written as it is, and a file written over another goes to a new
// file moved over the name.
#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "boardfiles.h"
#include "internal/boardplatform.h"

namespace {

// Counts the terminating null, so the longest path that fits has 1023 characters.
constexpr size_t PathCapacity = 1024;
// The folders opened, by handle.
char Folders[8][PathCapacity];
// A slot's index is the folder number callers hold; the text in Folders counts only while the flag
// here is true.
bool FolderUsed[8];

// What a console event calls before the run ends.
void (*volatile Ending)() = nullptr;

// Callers branch on errno, so Windows errors are folded into it. ENOENT matters most: EnterFolder
// in the sample tool takes it as a missing folder and goes on, while a code not listed here
// becomes EIO and ends the run.
int ErrnoFromWindows(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return EIO;
  }
}

// Turns a folder number and a name into a full path, so folder "C:\x" and name "DATA" give
// "C:\x\DATA". A closed or out-of-range number fails with EBADF. snprintf returns the length
// without the null, so a result of exactly 1024 is already too long.
bool Join(char (&path)[PathCapacity], int folder, const char* name) {
  if (folder < 0 || folder >= 8 || !FolderUsed[folder]) {
    errno = EBADF;
    return false;
  }
  const int length = std::snprintf(path, sizeof path, "%s\\%s", Folders[folder], name);
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// Copies the path into the lowest free slot and returns its index; 0 is a valid folder. With all
// eight slots taken it fails with EMFILE, so each folder opened needs its CloseBoardFolder.
int AddFolder(const char* path) {
  for (int i = 0; i < 8; ++i) {
    if (FolderUsed[i]) continue;
    if (std::snprintf(Folders[i], PathCapacity, "%s", path) >= static_cast<int>(PathCapacity)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    FolderUsed[i] = true;
    return i;
  }
  errno = EMFILE;
  return -1;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Windows runs this on a thread of its own while the main thread may still be working. Ending has
// to be called first because ExitProcess does not return; FALSE passes other events to the next
// handler.
BOOL WINAPI OnControl(DWORD event) {
  int code = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: code = 255; break;
    case CTRL_CLOSE_EVENT: code = 129; break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: code = 143; break;
    default: return FALSE;
  }
  if (Ending != nullptr) Ending();
  ExitProcess(code);
}

}  // namespace

// Creates each missing level from the top down by cutting the copy at every separator. For
// "C:\a\b" start is 3, and the cuts at 4 and 6 make "C:\a" and then "C:\a\b".
bool MakeBoardRoot(const char* path) {
  char partial[PathCapacity];
  const size_t length = std::strlen(path);
  if (length >= sizeof partial) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(partial, path, length + 1);
  // The root is not made: a drive (C:\), or a share (\\server\share\).
  size_t start = 0;
  if (length >= 2 && partial[1] == ':') {
    start = 2;
  } else if (length >= 2 && IsSeparator(partial[0]) && IsSeparator(partial[1])) {
    int parts = 0;
    for (start = 2; start < length && parts < 2; ++start) {
      if (IsSeparator(partial[start])) ++parts;
    }
  }
  while (start < length && IsSeparator(partial[start])) ++start;
  for (size_t end = start + 1; end <= length; ++end) {
    if (end < length && !IsSeparator(partial[end])) continue;
    // A doubled or trailing separator ends no new name, so it makes no folder.
    if (IsSeparator(partial[end - 1])) continue;
    const char kept = partial[end];
    partial[end] = '\0';
    const bool made = _mkdir(partial) == 0 || errno == EEXIST;
    partial[end] = kept;
    if (!made) return false;
  }
  // EEXIST is also what _mkdir reports for a plain file of that name, so the finished path must
  // still prove to be a folder.
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = ErrnoFromWindows(GetLastError());
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

int OpenBoardRoot(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = ErrnoFromWindows(GetLastError());
    return -1;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = ENOTDIR;
    return -1;
  }
  // A folder given with its separator at the end is joined without a second one.
  char folder[PathCapacity];
  std::snprintf(folder, sizeof folder, "%s", path);
  // "C:\" is stored as "C:" and Join puts the separator back. The attributes above are read from
  // the path as given, since "C:" alone means the drive's current folder.
  for (size_t end = std::strlen(folder); end > 0 && IsSeparator(folder[end - 1]); --end) folder[end - 1] = '\0';
  return AddFolder(folder);
}

// Make creates a missing folder, while Existing and Look report it as ENOENT. Look alone accepts a
// link; the other two fail with ELOOP, which EnterFolder turns into a refusal.
int OpenBoardSubfolder(int folder, const char* name, SubfolderWay way) {
  char path[PathCapacity];
  if (!Join(path, folder, name)) return -1;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES && way == SubfolderWay::Make) {
    // EEXIST is no failure here: whatever holds the name is read again and passes through the same
    // checks below.
    if (_mkdir(path) != 0 && errno != EEXIST) return -1;
    attributes = GetFileAttributesA(path);
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = ErrnoFromWindows(GetLastError());
    return -1;
  }
  // GetFileAttributesA describes the link itself, not its target. This test comes before the
  // folder test so that a link to a file is also reported as ELOOP.
  if (way != SubfolderWay::Look && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    errno = ELOOP;
    return -1;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = ENOTDIR;
    return -1;
  }
  return AddFolder(path);
}

// Accepts -1, so a failed open may be closed too. A freed number is handed out again by AddFolder,
// so closing it twice could release a folder opened since.
void CloseBoardFolder(int folder) {
  if (folder >= 0 && folder < 8) FolderUsed[folder] = false;
}

// Passes on files and folders alike, "." and ".." included. The name lies in a buffer the next
// find overwrites, so the callback must copy what it keeps.
bool ListBoardNames(int folder, void (*each)(const char* name, void* context), void* context) {
  char pattern[PathCapacity];
  if (!Join(pattern, folder, "*")) return false;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // No match at all means an empty folder, not an error.
    if (error == ERROR_FILE_NOT_FOUND) return true;
    errno = ErrnoFromWindows(error);
    return false;
  }
  do each(found.cFileName, context);
  while (FindNextFileA(search, &found));
  FindClose(search);
  return true;
}

int CreateBoardName(int folder, const char* name) {
  char path[PathCapacity];
  if (!Join(path, folder, name)) return -1;
  // _O_EXCL makes an existing name fail with EEXIST instead of being opened; without _O_BINARY
  // each 0x0A byte would be written as 0x0D 0x0A.
  return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

// Writes at most 1 GiB per call, because _write takes an unsigned count and returns an int. The
// result may be less than count, and the caller has to go on from there.
long WriteBoardBytes(int fd, const void* data, size_t count) {
  const unsigned piece = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
  return _write(fd, data, piece);
}

bool FlushBoardBytes(int fd) { return _commit(fd) == 0; }

bool CloseBoardBytes(int fd) { return _close(fd) == 0; }

bool RenameBoardName(int folder, const char* from, const char* to) {
  char source[PathCapacity];
  char target[PathCapacity];
  if (!Join(source, folder, from) || !Join(target, folder, to)) return false;
  // Both names lie in one folder, so this is a rename and not a copy. Write-through holds the
  // return until the move has reached the disk.
  if (!MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    errno = ErrnoFromWindows(GetLastError());
    return false;
  }
  return true;
}

void RemoveBoardName(int folder, const char* name) {
  char path[PathCapacity];
  if (Join(path, folder, name)) DeleteFileA(path);
}

unsigned long BoardProcessId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

// A console event cannot be held back; the handler removes what is made.
void HoldEndingSignals() {}
void ReleaseEndingSignals() {}

// The first callback stays for the whole run; later calls change nothing. It is stored before the
// handler is registered, so an event arriving at once already finds it.
void CatchEndingSignals(void (*ending)()) {
  if (Ending != nullptr) return;
  Ending = ending;
  SetConsoleCtrlHandler(OnControl, TRUE);
}
