// The one-step calls boardfiles.cpp builds the board's files from. One file
// per platform (posix/, windows/) answers them; every rule (names, attempts,
// what is removed when) is boardfiles.cpp's. Private to musterly-sample.
#pragma once

#include <cstddef>

// Creates the file name in folder for writing, only where no entry of that
// name exists and never through a symbolic link; its descriptor, or -1 with
// errno (EEXIST when the name is taken).
int CreateBoardName(int folder, const char* name);
// Writes some of the count bytes; how many, or -1 with errno.
long WriteBoardBytes(int fd, const void* data, size_t count);
// Puts the written bytes on the disk; false with errno.
bool FlushBoardBytes(int fd);
// Closes the descriptor; false with errno. Safe inside an ending handler.
bool CloseBoardBytes(int fd);
// Renames from over to inside folder; false with errno.
bool RenameBoardName(int folder, const char* from, const char* to);
// Removes the name inside folder. Safe inside an ending handler.
void RemoveBoardName(int folder, const char* name);
// Calls each for every name the folder lists, "." and ".." included; false
// with errno when the folder cannot be listed.
bool ListBoardNames(int folder, void (*each)(const char* name, void* context), void* context);
// This run's process id.
unsigned long BoardProcessId();

// Holds back a hang-up, Ctrl-C or termination until released (where the
// platform can). Not nested: boardfiles.cpp counts.
void HoldEndingSignals();
void ReleaseEndingSignals();
// Calls ending on a hang-up, Ctrl-C or termination, then ends the run with
// that signal's exit status. Installs once; later calls do nothing.
void CatchEndingSignals(void (*ending)());
