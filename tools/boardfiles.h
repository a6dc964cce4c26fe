// What musterly-sample asks of the system to write a board: folders made and
// opened, their names listed, and files written whole. The folders are one
// file per platform (posix/, windows/); how a file is written, finished and
// abandoned is boardfiles.cpp's, over the one-step calls of
// internal/boardplatform.h; the rules (which names, what is refused) are
// sample.cpp's.
//
// A folder is a handle (-1 for none). Everything below the board folder is
// reached name by name from its folder's handle, so no symbolic link inside
// the board is ever followed by a write.
#pragma once

#include <cstddef>

// Makes the folder and every missing folder above it; true when it is there
// afterwards (made now or before), else false with errno.
bool MakeBoardRoot(const char* path);
// Opens the folder the sample is written into; -1 with errno.
int OpenBoardRoot(const char* path);

// How a folder inside a board folder is opened.
enum class SubfolderWay {
  Look,      // an existing folder, links followed: only to look at its names
  Existing,  // an existing folder, never through a symbolic link (ELOOP)
  Make,      // as Existing, made first when missing
};
// Opens the folder name inside folder; -1 with errno (ENOENT when missing,
// ELOOP for a symbolic link or other redirection where the way forbids one,
// ENOTDIR for a file).
int OpenBoardSubfolder(int folder, const char* name, SubfolderWay way);
void CloseBoardFolder(int folder);

// Calls each for every name the folder holds but "." and ".."; false with
// errno when the folder cannot be listed.
bool ListBoardFolder(int folder, void (*each)(const char* name, void* context), void* context);

// A file being written into a board folder.
struct BoardFile {
  int Folder = -1;
  int Fd = -1;
  bool Replacing = false;  // the bytes go to Temporary, moved over Name when finished
  bool Made = false;       // the name being written exists now and is this run's
  char Name[64] = {};
  char Temporary[96] = {};
};
// Starts the file name in folder. Without replace it is created where no
// entry of that name exists (EEXIST otherwise). With replace (--force) the
// bytes go to a new file beside it, which FinishBoardFile renames over the
// name: the entry of that name is replaced, and a file it led to (through a
// symbolic link, or as another name of the same file) keeps every byte.
// false with errno.
bool BeginBoardFile(int folder, const char* name, bool replace, BoardFile& file);
// Writes all count bytes; false with errno.
bool WriteBoardFile(BoardFile& file, const void* data, size_t count);
// Flushes and closes the file and, when replacing, renames it over its name;
// false with errno (the file being written is then removed).
bool FinishBoardFile(BoardFile& file);
// Removes the file being written (what BeginBoardFile made) and closes it.
void AbandonBoardFile(BoardFile& file);
// From now on a hang-up, Ctrl-C or termination removes the file being
// written (the one named here, nullptr for none) and ends the run with the
// signal's exit status.
void RemoveOnSignal(BoardFile* file);
