// The settings file: loading, creating and saving the one record (its defaults: defaults.cpp).
#include "settings.h"

#include <cstring>

#include "host.h"

// How the readers and the saver of MUSTERLY.CFG keep out of each other's way:
// - A save writes a whole new file (the new record, then the old file's bytes
//   past it) beside the old one and renames it over the name, so the name
//   always names one complete file, old or new.
// - Readers take a shared lock on the file they opened, the saver an
//   exclusive one; the saver holds it from before it reads the old bytes
//   until its new file has the name (on Windows, which renames over no open
//   file, until the new file is written and flushed).
// - A lock may be granted on a file that a save renamed away meanwhile: once
//   locked, the name must still name the file held, else it is opened and
//   locked anew. So a reader that waited for a save reads what it saved, and
//   two saves follow each other: the second starts from the first one's
//   file, never from the file the first replaced. (On Windows a reader woken
//   between the lock's end and the rename reads the old file, whole, and a
//   save that meets a reader holding the old file open is made again.)
namespace {

// How often a file is opened anew because a save replaced it while its lock
// was waited for; past that the run gives up (each turn needs another save).
constexpr int ReopenLimit = 8;

bool SameFile(const FileIdentity& a, const FileIdentity& b) { return a.Device == b.Device && a.Inode == b.Inode; }

IoResult OpenLocked(const char* path, OpenMode mode, LockKind kind, HostFile& file, uint32_t openPlace,
                    uint32_t lockPlace) {
  const size_t length = std::strlen(path);
  for (int turn = 0;; ++turn) {
    const IoResult opened = OpenFile(path, length, mode, file);
    if (Failed(opened)) return AtPlace(opened, openPlace);
    const IoResult locked = LockFile(file, kind);
    if (Failed(locked)) {
      CloseFile(file);
      return AtPlace(locked, lockPlace);
    }
    // The name must still name the file held; a name that names nothing now
    // is opened anew (and fails there), a name that cannot be told refuses.
    FileIdentity named;
    bool found = false;
    const IoResult identified = IdentifyFile(path, length, named, found);
    if (found && SameFile(named, file.Identity)) return IoOk;
    if (!found && identified != DosFileNotFound && identified != DosPathNotFound) {
      CloseFile(file);
      return AtPlace(identified, lockPlace);
    }
    if (turn == ReopenLimit) {
      const IoResult failure = RecordFileFailure(file, DosLockViolation, "replaced again and again while it was opened");
      CloseFile(file);
      return AtPlace(failure, lockPlace);
    }
    CloseFile(file);
  }
}

IoResult ReadLocked(const char* path, OpenMode mode, SettingsRecord& settings, FileIdentity* identity) {
  HostFile file;
  IoResult result = OpenLocked(path, mode, LockKind::Shared, file, PlaceSettingsOpen, PlaceSettingsRead);
  if (Failed(result)) return result;
  if (identity != nullptr) *identity = file.Identity;
  result = ReadAt(file, 0, &settings, sizeof settings);
  CloseFile(file);
  return AtPlace(result, PlaceSettingsRead);
}

// The new file of a save (its buffer is too large for the stack).
constinit ReplaceFile Replacement{};

}  // namespace

IoResult LoadSettings(const char* path, SettingsRecord& settings, FileIdentity* identity) {
  return ReadLocked(path, OpenMode::ReadWrite, settings, identity);
}

IoResult ReadSettingsOnly(const char* path, SettingsRecord& settings) {
  return ReadLocked(path, OpenMode::Read, settings, nullptr);
}

IoResult CreateSettings(const char* path, const SettingsRecord& settings) {
  return CreateWholeFile(path, std::strlen(path), &settings, sizeof settings, PlaceSettingsCreate,
                         PlaceSettingsCreateWrite);
}

// The file locked, the new one written beside it and renamed over it.
// Windows renames over no file another program holds open, and a reader
// that waited for the lock holds the old file open until it has read it: the
// host's commit tries the rename again within the wait for a lock.
IoResult SaveSettings(const char* path, const SettingsRecord& settings) {
  HostFile held;
  IoResult result = OpenLocked(path, OpenMode::ReadWrite, LockKind::Exclusive, held, PlaceSettingsSaveOpen,
                               PlaceSettingsSaveWrite);
  if (Failed(result)) return result;
  ReplaceFile& file = Replacement;
  int64_t size = 0;
  result = FileSize(held, size);
  if (!Failed(result)) result = BeginReplace(path, std::strlen(path), file);
  if (!Failed(result)) result = AppendReplace(file, &settings, sizeof settings);
  // The bytes past the record, read straight into the new file's buffer.
  for (int64_t offset = sizeof settings; !Failed(result) && offset < size;) {
    const int64_t left = size - offset;
    const size_t count = left < static_cast<int64_t>(sizeof file.Data) ? static_cast<size_t>(left) : sizeof file.Data;
    uint8_t* room = nullptr;
    result = ReserveReplace(file, count, room);
    if (!Failed(result)) result = ReadAt(held, offset, room, count);
    if (Failed(result)) break;
    ConfirmReplace(file, count);
    offset += static_cast<int64_t>(count);
  }
  if (!Failed(result)) result = CommitReplaceHeld(file, held);
  // A save that failed leaves the old file as it was and no new one beside it.
  if (Failed(result)) AbandonReplace(file);
  CloseFile(held);
  return AtPlace(result, PlaceSettingsSaveWrite);
}
