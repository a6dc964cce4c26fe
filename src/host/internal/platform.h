// The host's platform seam: what the shared host files ask of the system
// they run on. src/host/posix/ answers it; a second platform adds a folder.
#pragma once

#include <cstddef>

#include "host.h"

// True when path names a folder (links followed).
bool IsFolder(const char* path);
// True when path is itself a symbolic link.
bool IsLink(const char* path);
// The text of a symbolic link ("" when it cannot be read).
void ReadLinkText(const char* path, char (&target)[HostPathCapacity]);
// The identity of the file at path (links followed); false when there is none.
bool IdentifyPath(const char* path, FileIdentity& identity);
// Finds the entry of folder dir (its first dirLength bytes; "" for the working
// folder) that matches the name without regard to case: the exact name when
// it exists, else the smallest match in byte order, so the same one is chosen
// every run. Returns a DosError (2 when none; errno set for the others, and
// nameFailed when the exact name itself could not be looked at).
DosError FindComponent(const char (&dir)[HostPathCapacity], size_t dirLength, const char* name, size_t nameLength,
                       char (&found)[256], bool& nameFailed);
// Writes all of text to standard output (stream 1) or standard error (2),
// going on after an interrupted write unless a signal is noted and
// giveUpOnSignal is set. A stream that takes nothing more ends the write.
void WriteStandard(int stream, const char* text, size_t length, bool giveUpOnSignal);
