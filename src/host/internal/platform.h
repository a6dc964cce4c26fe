// The host's platform seam: what the shared host files ask of the system
// they run on. One platform folder answers it (posix/, windows/), picked once
// in CMake; its pathrules.h says how that system spells a path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host.h"
#include "pathrules.h"

// True when path names a folder (links followed).
bool IsFolder(const char* path);
// True when path is itself a symbolic link.
bool IsLink(const char* path);
// The text of a symbolic link ("" when it cannot be read).
void ReadLinkText(const char* path, char (&target)[HostPathCapacity]);
// The identity of the file at path (links followed); false when there is none.
bool IdentifyPath(const char* path, FileIdentity& identity);
// True when path names its place without the working folder's help.
bool IsAbsolutePath(const char* path);
// Finds the entry of folder dir (its first dirLength bytes; "" for the working
// folder) that matches the name without regard to case: the exact name when
// it exists, else the smallest match in byte order, so the same one is chosen
// every run. Returns a DosError (2 when none); for the others reason says why,
// and nameFailed tells that the name itself could not be looked at (rather
// than the folder it was looked for in).
DosError FindComponent(const char (&dir)[HostPathCapacity], size_t dirLength, const char* name, size_t nameLength,
                       char (&found)[256], bool& nameFailed, const char*& reason);
// Reads up to count bytes of the file at offset into data, as many as are
// there: fewer only at the file's end. got is the number read; false when a
// read failed, with the reason (a noted signal ends an interrupted read).
bool ReadAvailable(HostFile& file, int64_t offset, uint8_t* data, size_t count, size_t& got, const char*& reason);
// Writes all of text to standard output (stream 1) or standard error (2),
// going on after an interrupted write unless a signal is noted and
// giveUpOnSignal is set. A stream that takes nothing more ends the write.
void WriteStandard(int stream, const char* text, size_t length, bool giveUpOnSignal);
// One try at a lock on the whole open file, never waiting.
enum class LockTry {
  Taken,        // the lock is the caller's
  Held,         // another program holds a lock that keeps this one out
  NotKept,      // the file system keeps no locks: there is nothing to wait for
  Interrupted,  // a signal came during the try
  Failed,       // error and reason say why
};
LockTry TryLock(HostFile& file, LockKind kind, DosError& error, const char*& reason);
// Sleeps about ten milliseconds between two tries; a noted signal ends the run.
void PauseBriefly();
// Text in the system's ANSI code page (what Windows' editors save as
// "ANSI") as UTF-8 into out (capacity bytes); false where the system's names
// are bytes and no code page stands between (the text stays as it is), or
// the text does not fit.
bool AnsiToUtf8(const char* text, size_t length, char* out, size_t capacity, size_t& outLength);
// Fills bytes with random ones (for temporary names: unpredictable, not secret).
void FillRandom(uint8_t* bytes, size_t count);
// Delivers the signal an injected fault was armed with, as the system
// delivers one (the fault seam of internal/faults.h).
void DeliverFaultSignal(int signal);
