// The host's platform seam: every primitive the shared host files ask of the
// system they run on. One platform folder answers it (posix/, windows/),
// picked once in CMake; its pathrules.h says how that system spells a path
// and words what differs. The rules (what is refused, in what order things
// happen, what each failure says) are the shared files' alone: a primitive
// makes one step and says how it went. Each platform calls its system only
// through its table of system calls, whose entries the fault seam replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host.h"
#include "hostfaults.h"
#include "pathrules.h"

// A failed call of the platform's, and the kinds the rules tell apart.
using SysError = HostError;
using SysErrorKind = HostErrorKind;
// The failure the system gives a name too long to be made.
SysError NameTooLongError();

// The platform's own bytes in a host record, read and written whole.
template <typename T, size_t N>
T LoadSlot(const unsigned char (&bytes)[N]) {
  static_assert(sizeof(T) <= N, "the record's room is too small for the platform's state");
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
template <typename T, size_t N>
void StoreSlot(unsigned char (&bytes)[N], const T& value) {
  static_assert(sizeof(T) <= N, "the record's room is too small for the platform's state");
  std::memcpy(bytes, &value, sizeof value);
}

// What stands at a name, or behind an open file.
enum class EntryKind { None, Regular, Folder, Fifo, Device, Socket, Other };
struct EntryFacts {
  EntryKind Kind = EntryKind::None;
  bool ReadOnly = false;      // the DOS read-only attribute: no write permission bit, the read-only attribute
  FileIdentity Identity = {};
  bool Identified = false;    // Identity could be told
  int64_t Size = -1;          // its bytes, where the look told them
  alignas(8) unsigned char Marks[16] = {};  // what a replacement takes over (the platform's own)
};

// Files.
enum class SysAccess { Read, ReadWrite, CreateNew };
// Opens the file at path without waiting on it (a FIFO is not waited on), every
// file shared for reading, writing and deleting; CreateNew never opens an existing one.
bool SysOpen(const char* path, SysAccess access, SystemHandle& handle, SysError& error);
// What the open file is.
bool SysLookAtOpen(const SystemHandle& handle, EntryFacts& facts, SysError& error);
// What the name leads to (links followed; with follow false the name itself).
// A missing name is Kind None and true; false with the error when it cannot be told.
bool SysLookAtPath(const char* path, bool follow, EntryFacts& facts, SysError& error);
// One read or write at offset: done is how many bytes it moved (0 at the end of a read).
bool SysReadAt(const SystemHandle& handle, int64_t offset, void* data, size_t count, size_t& done, SysError& error);
bool SysWriteAt(const SystemHandle& handle, int64_t offset, const void* data, size_t count, size_t& done,
                SysError& error);
bool SysFlush(const SystemHandle& handle, SysError& error);
bool SysSize(const SystemHandle& handle, int64_t& size, SysError& error);
// Closes the handle (false with the error the close reported); it is closed either way.
bool SysClose(SystemHandle& handle, SysError& error);
// Closes the new list's file, whose result counts (a network file system
// reports late write errors there); it is closed either way.
bool SysCloseNew(SystemHandle& handle, SysError& error);
// One try at a lock on the whole open file, never waiting.
bool SysTryLock(const SystemHandle& handle, LockKind kind, SysError& error);
// Sleeps about ten milliseconds between two tries.
void SysPause();

// Names.
// True when path names a folder (links followed).
bool IsFolder(const char* path);
// True when path is itself a symbolic link.
bool IsLink(const char* path);
// The text of a symbolic link ("" when it cannot be read).
void ReadLinkText(const char* path, char (&target)[HostPathCapacity]);
// True when path names its place without the working folder's help.
bool IsAbsolutePath(const char* path);
// Finds the entry of folder dir (its first dirLength bytes, a zero behind
// them; "" for the working folder) that matches the name without regard to
// case, building the names it looks at behind the folder in dir itself
// (dir is as it was when it returns): the exact name when
// it exists, else the smallest match in byte order, so the same one is chosen
// every run. Returns a DosError (2 when none); for the others reason says why,
// and nameFailed tells that the name itself could not be looked at (rather
// than the folder it was looked for in). Where the entry found was looked at
// itself and is no link, facts tell what it is (told), as a look at the
// path would: the callers need not look again.
DosError FindComponent(char (&dir)[HostPathCapacity], size_t dirLength, const char* name, size_t nameLength,
                       char (&found)[256], bool& nameFailed, const char*& reason, EntryFacts& facts, bool& told);
// Follows symbolic links from path to the final target, which need not exist yet.
enum class LinkWalk {
  Done,          // path is the final target
  ForeignOwner,  // a link on the way belongs to neither the caller nor root (owner: its number)
  Unreadable,    // a link could not be read (error)
  TooLong,       // the target's path does not fit
  TooMany,       // too many links in a row
};
LinkWalk SysFollowLinks(char (&path)[HostPathCapacity], uint32_t& owner, SysError& error);

// Folders and the files made in them.
// Opens the folder to make files in (error 0: it is not a folder).
bool SysOpenFolder(const char* path, SystemHandle& folder, SysError& error);
void SysCloseFolder(SystemHandle& folder);
// Creates a new file without a name in the folder, marked live (false, with
// NoLinks or another error, where the file system has no such files).
bool SysCreateUnnamed(const SystemHandle& folder, const char* folderPath, SystemHandle& file, SysError& error);
// Creates the named new file (never over an existing name), marked live
// while this run holds it: locked, or shared for nothing but reading and
// deleting. Nothing any other user can do makes it wait: a file is created
// with no permission bits, locked, and only then given its own, so a sweep
// never finds it unlocked and open to it.
bool SysCreateNamed(const SystemHandle& folder, const char* folderPath, const char* name, SystemHandle& file,
                    SysError& error);
// Creates the named file in place (never over an existing name), shared as every file.
bool SysCreateInPlace(const SystemHandle& folder, const char* folderPath, const char* name, SystemHandle& file,
                      SysError& error);
// Gives the unnamed file the name in its folder (Exists when it is taken).
bool SysNameUnnamed(const SystemHandle& folder, const SystemHandle& file, const char* name, SysError& error);
// Gives the named file a second handle that keeps it marked live while the first closes.
bool SysHoldNew(const SystemHandle& folder, const char* folderPath, const char* name, const SystemHandle& file,
                SystemHandle& hold);
// Gives the new file under temp the name, never over an existing one (Exists
// when it is taken; NoLinks where the file system cannot). PublishKeepsTemp:
// the temporary name stays beside it (a link) and is removed after.
bool SysPublish(const SystemHandle& folder, const char* folderPath, const char* temp, const char* name,
                SysError& error);
// Renames from over to in the folder, written through; on Windows with the
// new file's handle closed.
bool SysRenameOver(const SystemHandle& folder, const char* folderPath, const char* from, const char* to,
                   SysError& error);
// Whether the file could be replaced now: another program holds it open so
// that it cannot be (Held), nothing keeps it (Free), or the caller may not
// remove it (Refused: its permissions or its folder's).
enum class TargetHold { Free, Held, Refused };
TargetHold SysLookForHold(const char* path);
// Removes this run's own file of that name in the folder.
void SysRemoveOwn(const SystemHandle& folder, const char* folderPath, const char* name);
// Removes the file of that name when it is the caller's and dead: a regular
// file owned by the caller that no live run marks (its lock free, nobody
// holding it open; one still without permission bits is being made, unless
// it has been so for longer than any creation takes). Anything else is left
// as it is.
void SysRemoveIfDead(const SystemHandle& folder, const char* folderPath, const char* name);
// Calls visit with each name in the folder.
void SysListFolder(const SystemHandle& folder, const char* folderPath, void (*visit)(const char* name, void* context),
                   void* context);
// Flushes the folder so that a name made or renamed in it lasts.
bool SysFlushFolder(const SystemHandle& folder, const char* folderPath, SysError& error);

// What a replacement takes over from the old file (facts: nullptr when there
// is none), and gives the new one.
void SysKeepMarks(const EntryFacts* old, unsigned char (&marks)[16]);
// Gives the new file the old one's owner and group where they are kept
// (lookedAt false: the new file could not be looked at).
bool SysGiveOwner(const SystemHandle& file, const unsigned char (&marks)[16], bool& lookedAt, SysError& error);
// Gives the new file the old one's permission bits (or attributes).
bool SysGivePermissions(const SystemHandle& file, const unsigned char (&marks)[16], SysError& error);
// Gives a file created whole the permissions of any new file (the umask's).
bool SysGiveNewMarks(const SystemHandle& file, SysError& error);
// True when a failure to give a file its owner or permission bits says the
// file system keeps none (a FAT file system: ENOSYS, EPERM, EOPNOTSUPP):
// the file is written with what it has.
bool MarksNotKept(SysError error);
// Holds back every signal but a crash's around the moment a file is
// replaced, and lets them go again (nothing to hold where events are only noted).
void SysHoldSignals();
void SysReleaseSignals();

// The process.
// Text in the system's ANSI code page (what Windows' editors save as
// "ANSI") as UTF-8 into out (capacity bytes); false where the system's names
// are bytes and no code page stands between (the text stays as it is), or
// the text does not fit.
bool SysAnsiToUtf8(const char* text, size_t length, char* out, size_t capacity, size_t& outLength);
// A component of a DOS name (code page 437 bytes, as DOS wrote them) as the
// host spells names: on Windows each byte beyond ASCII is the letter it
// shows, in UTF-8; where names are bytes, the bytes as they stand. False
// when it does not fit capacity bytes (a zero byte ends it).
bool SysDosNameToHost(const char* name, size_t length, char* out, size_t capacity, size_t& outLength);
// Fills bytes with random ones (for temporary names: unpredictable, not secret).
void FillRandom(uint8_t* bytes, size_t count);
// Delivers the signal an injected fault was armed with, as the system
// delivers one (the fault seam of internal/faults.h).
void DeliverFaultSignal(int signal);
// Sets the error an injected fault fails its call with (an errno number,
// turned into the system's own).
void SetFaultError(int error);
// Routes the table's entries of one host call through the fault seam, or back to the system.
void RouteThroughFaults(HostCall call, bool throughFaults);
