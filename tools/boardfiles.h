// What musterly-sample asks of the system to write a board: a new file and
// a folder. One file per platform (posix/, windows/) answers it.
#pragma once

// Creates the file for writing its bytes as they are: never over a file that
// is there already unless replace is set (--force: the one truncation of the
// programs outside the host, in docs/destructive-calls.md), and then a
// symbolic link in its place is not followed where the system can tell. The descriptor, or -1 with errno.
int CreateBoardFile(const char* path, bool replace);
// Makes the folder; true when it is there afterwards (made now or before),
// else false with errno.
bool MakeBoardFolder(const char* path);
