// Temporary files beside a target on a POSIX system: their creation under a
// lock, and the sweep that removes those a killed run left. Inside the host only.
#pragma once

#include "internal/temps.h"

// Opens a file in the folder, through the fault seam (CallCreate); a noted
// signal ends an interrupted open. Returns the descriptor, or -1 with errno.
int OpenInFolder(int dirFd, const char* name, int flags);
// Creates a new file under a fresh temporary name of base in the folder
// (never over an existing name) and locks it (flock) for as long as it is
// open. Returns the descriptor, or -1 with errno.
int CreateTempFile(int dirFd, const char* base, char (&name)[TempNameCapacity]);
// Waits for an flock; a noted signal ends the wait and the run. False when
// the file cannot be locked at all.
bool LockWaiting(int fd);
// Removes the base's temporaries in the folder that are ours and dead: the
// mark in the name, a regular file owned by the caller, its lock free (the
// run that made it has ended without removing it). A live run holds its lock.
// Call it under the folder's flock.
void RemoveStaleTemps(int dirFd, const char* base);
// Removes this run's own temporary (name first, then the lock goes with the descriptor).
void RemoveOwnTemp(int dirFd, const char* name);
// Flushes a folder so that a name made or renamed in it lasts; a folder that
// cannot be synced (opened for its path alone, or a file system that does not
// sync folders) counts as done. False with errno on a failure.
bool FlushFolder(int dirFd);
