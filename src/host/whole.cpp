// Files that are only ever seen whole: a new file created complete under a
// marked temporary name and then given its name, never over an existing
// file; where the file system cannot name it so, created in place under its
// lock. The same steps and words on every system.
#include <cstring>

#include "host.h"
#include "platform.h"
#include "temps.h"

namespace {

// A temporary of the file being created, removed when the run ends early.
struct PendingCreation {
  SystemHandle Folder;
  char FolderPath[HostPathCapacity] = {};
  char TempName[TempNameCapacity] = {};
};
PendingCreation Pending;

void RemovePendingTemp() {
  if (!Pending.Folder.Open) return;
  SysRemoveOwn(Pending.Folder, Pending.FolderPath, Pending.TempName);
  SysCloseFolder(Pending.Folder);
}

// Writes the bytes from offset 0 and flushes them.
IoResult WriteWhole(HostFile& file, const void* data, size_t count) {
  IoResult result = WriteAt(file, 0, data, count);
  if (!Failed(result)) result = FlushFile(file);
  return result;
}

IoResult FailFlushingFolder(const HostFile& file, SysError error, uint32_t writePlace) {
  return AtPlace(RecordFileFailure(file, DosWriteFault, "flushing its folder to disk: %s", ReasonOf(error)), writePlace);
}

// Where the file system cannot give a file a second name: created at its
// name (never over a file) and written under its lock, so a reader that
// waits for the lock reads it whole.
IoResult CreateInPlace(HostFile& file, const char* name, const void* data, size_t count, uint32_t createPlace,
                       uint32_t writePlace) {
  SysError error;
  while (!SysCreateInPlace(Pending.Folder, Pending.FolderPath, name, file.Handle, error)) {
    if (IsKind(error, SysErrorKind::Interrupted)) {
      EndIfSignalNoted();
      continue;
    }
    const bool exists = IsKind(error, SysErrorKind::Exists);
    return AtPlace(RecordFileFailure(file, DosErrorOf(error, false), "creating it: %s",
                                     exists ? "a file of this name exists already; it is left as it is"
                                            : ReasonOf(error)),
                   createPlace);
  }
  IoResult result = LockFile(file, LockKind::Exclusive);
  if (!Failed(result)) result = WriteWhole(file, data, count);
  CloseFile(file);
  if (!Failed(result) && !FlushFolder(Pending.Folder, Pending.FolderPath, error)) {
    return FailFlushingFolder(file, error, writePlace);
  }
  return AtPlace(result, writePlace);
}

IoResult CreateWhole(HostFile& file, const char* name, const void* data, size_t count, uint32_t createPlace,
                     uint32_t writePlace) {
  SysError error;
  if (!SysOpenFolder(Pending.FolderPath, Pending.Folder, error)) {
    if (error.Code == 0) return AtPlace(RecordFileFailure(file, DosPathNotFound, "its folder is not there"), createPlace);
    return AtPlace(RecordFileFailure(file, DosErrorOf(error, true), "opening its folder: %s", ReasonOf(error)),
                   createPlace);
  }
  RemoveStaleTemps(Pending.Folder, Pending.FolderPath, name);
  HostFile temp;
  NameFile(temp, file.DosName, sizeof file.DosName);
  std::memcpy(temp.Path, file.Path, sizeof temp.Path);
  const bool created = CreateTempFile(Pending.Folder, Pending.FolderPath, name, Pending.TempName, temp.Handle, error);
  if (!created) {
    return AtPlace(RecordFileFailure(file, DosErrorOf(error, true), "creating it in its folder: %s", ReasonOf(error)),
                   createPlace);
  }
  AddExitStep(RemovePendingTemp);

  IoResult result = WriteWhole(temp, data, count);
  if (!Failed(result) && !SysGiveNewMarks(temp.Handle, error) && !MarksNotKept(error)) {
    result = RecordFileFailure(temp, DosErrorOf(error, false), "giving it its permissions: %s", ReasonOf(error));
  }
  // Named while still held, so no sweep of another run takes it between
  // the close and the naming; never over a file.
  bool published = false;
  if (!Failed(result)) published = SysPublish(Pending.Folder, Pending.FolderPath, Pending.TempName, name, error);
  CloseFile(temp);
  RemoveExitStep(RemovePendingTemp);
  if (!published || PublishKeepsTemp) SysRemoveOwn(Pending.Folder, Pending.FolderPath, Pending.TempName);
  if (Failed(result)) return AtPlace(result, writePlace);
  if (!published && IsKind(error, SysErrorKind::NoLinks)) {
    return CreateInPlace(file, name, data, count, createPlace, writePlace);
  }
  if (!published) {
    const bool exists = IsKind(error, SysErrorKind::Exists);
    return AtPlace(RecordFileFailure(file, exists ? DosAccessDenied : DosErrorOf(error, true), "naming it: %s",
                                     exists ? "a file of this name appeared meanwhile; it is left as it is"
                                            : ReasonOf(error)),
                   createPlace);
  }
  if (!FlushFolder(Pending.Folder, Pending.FolderPath, error)) return FailFlushingFolder(file, error, writePlace);
  return IoOk;
}

}  // namespace

IoResult CreateWholeFile(const char* dosName, size_t dosLength, const void* data, size_t count, uint32_t createPlace,
                         uint32_t writePlace) {
  HostFile file;
  NameFile(file, dosName, dosLength);
  IoResult result = MapDosName(dosName, dosLength, true, file.Path);
  if (Failed(result)) return AtPlace(result, createPlace);
  EntryFacts facts;
  SysError error;
  if (SysLookAtPath(file.Path, false, facts, error) && facts.Kind != EntryKind::None) {
    // None is a matter of permissions: each hint says what would lift it.
    if (facts.Kind == EntryKind::Regular && facts.ReadOnly) {
      const IoResult failure = RecordFileFailure(file, DosAccessDenied, "%s", ReadOnlyReason);
      HintFailure("%s, or let it be", MakeWritableHint);
      return AtPlace(failure, createPlace);
    }
    // A file its caller could not open for writing on a disk that takes no
    // writes says so: not that it exists, but where it lies.
    SystemHandle probe;
    if (facts.Kind == EntryKind::Regular && !SysOpen(file.Path, SysAccess::ReadWrite, probe, error) &&
        IsKind(error, SysErrorKind::ReadOnlyDisk)) {
      const IoResult failure = RecordFileFailure(file, DosAccessDenied, "%s", ReasonOf(error));
      HintFailure("its disk takes no writes: mount it for writing, or run where it can be written");
      return AtPlace(failure, createPlace);
    }
    if (probe.Open) SysClose(probe, error);
    const IoResult failure =
        RecordFileFailure(file, DosAccessDenied, "a file of this name exists already; it is left as it is");
    HintFailure("move it away to have it made anew, or let it be");
    return AtPlace(failure, createPlace);
  }
  char name[TempNameCapacity];
  if (!SplitPath(file.Path, Pending.FolderPath, name)) {
    return AtPlace(RecordFileFailure(file, DosPathNotFound, "no file name"), createPlace);
  }
  result = CreateWhole(file, name, data, count, createPlace, writePlace);
  SysCloseFolder(Pending.Folder);
  return result;
}
