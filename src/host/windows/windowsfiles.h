// What the host's Windows files share: a failure as a DOS error number with
// its reason (from the system's error, or from an injected fault's errno),
// files opened by host path, and the temporary files beside a target.
// Inside the host only.
#pragma once

#include <cstdint>

#include "hostwindows.h"
#include "internal/faults.h"
#include "internal/temps.h"

// Every file is opened sharing reading, writing and deleting, so the board
// and the programs never keep each other out.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A failed call: the DOS error number and the host's words for it.
struct WindowsFailure {
  DosError Error;
  const char* Reason;
};
// Maps a Windows error onto the DOS error number of an open (missingIsPath:
// a missing file is "path not found"). The DOS numbers of the file services
// are Windows' own (2, 3, 4, 5, 32, 33); a full disk is a write fault.
DosError DosErrorFromWindows(DWORD error, bool missingIsPath);
// The reason for a Windows error, as the system words it (lower-case, no
// full stop), with its number.
const char* WindowsReason(DWORD error);
// The failure of the call just made: the injected fault's errno when one was
// due (faulted), else GetLastError().
WindowsFailure LastFailureOf(bool faulted, bool missingIsPath);

// Opens the file at the host path (CreateFileW); INVALID_HANDLE_VALUE with
// GetLastError() set when it cannot.
HANDLE OpenPath(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
// The attributes of the file at path (INVALID_FILE_ATTRIBUTES when none).
DWORD AttributesOf(const char* path);
// The identity of an open file: its volume's serial number and its index.
bool IdentifyHandle(HANDLE handle, FileIdentity& identity);

// Creates a new file under a fresh temporary name of base in the folder
// (never over an existing name), open for reading and writing and shared
// for nothing but reading and deleting while the run lives: that is the
// mark of a live run. Through the fault seam (CallCreate). Returns the
// handle, or INVALID_HANDLE_VALUE with the failure.
HANDLE CreateTempFile(const char* dir, const char* base, char (&name)[TempNameCapacity], WindowsFailure& failure);
// The host path of name in the folder; false when it does not fit.
bool JoinPath(const char* dir, const char* name, char (&path)[HostPathCapacity]);
// Removes the base's temporaries in the folder that are ours and dead: the
// mark in the name, a regular file owned by the caller, and nobody holding
// it open (it opens with no sharing at all; a live run holds its own open).
void RemoveStaleTemps(const char* dir, const char* base);
// Removes this run's own temporary.
void RemoveOwnTemp(const char* dir, const char* name);
// Flushes the folder so that a name made or renamed in it lasts; a folder
// the system does not flush counts as done. False with the failure.
bool FlushFolder(const char* dir, WindowsFailure& failure);
