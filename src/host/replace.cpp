// The list file written beside its target and renamed over it only when
// complete: what may be replaced, the new file in the target's own folder,
// the commit with its one moment that settles the outcome, and the abandon.
// The same steps and words on every system, over the platform's primitives.
#include <cstdio>
#include <cstring>

#include "host.h"
#include "platform.h"
#include "replacing.h"
#include "temps.h"

namespace {

// The one replacement under way; its temporary file goes when the program ends early.
ReplaceFile* ActiveReplace = nullptr;

void AbandonActiveReplace() {
  if (ActiveReplace != nullptr) AbandonReplace(*ActiveReplace);
}

IoResult FollowTarget(HostFile& file) {
  uint32_t owner = 0;
  SysError error;
  switch (SysFollowLinks(file.Path, owner, error)) {
    case LinkWalk::Done:
      return IoOk;
    case LinkWalk::ForeignOwner:
      return RecordFileFailure(file, DosAccessDenied, "a symbolic link owned by another user (uid %u)", owner);
    case LinkWalk::Unreadable:
      return RecordFileFailure(file, DosErrorOf(error, true), "%s: %s", FollowLinkWords, ReasonOf(error));
    case LinkWalk::TooLong:
      return RecordFileFailure(file, DosPathNotFound, "the link's target path is too long");
    case LinkWalk::TooMany:
      break;
  }
  return RecordFileFailure(file, DosPathNotFound, "too many symbolic links");
}

// An existing target that may not be replaced: not a regular file, read-only, or an input.
IoResult CheckTarget(ReplaceFile& file, const FileIdentity* inputs, size_t inputCount) {
  EntryFacts facts;
  SysError error;
  const bool exists = SysLookAtPath(file.File.Path, true, facts, error) && facts.Kind != EntryKind::None;
  if (!exists) {
    SysKeepMarks(nullptr, file.Marks);
    return IoOk;
  }
  if (facts.Kind != EntryKind::Regular) return RecordFileFailure(file.File, DosAccessDenied, "not a regular file");
  if (facts.ReadOnly) {
    const IoResult failure = RecordFileFailure(file.File, DosAccessDenied, "%s", ReadOnlyReason);
    HintFailure("%s so musterly may replace it", MakeWritableHint);
    return failure;
  }
  for (size_t i = 0; facts.Identified && i < inputCount; ++i) {
    if (inputs[i].Device == facts.Identity.Device && inputs[i].Inode == facts.Identity.Inode) {
      return RecordFileFailure(file.File, DosAccessDenied, "the list would replace one of the files it is made from");
    }
  }
  SysKeepMarks(&facts, file.Marks);
  return IoOk;
}

// Creates the new file, marked live: unnamed where the file system allows,
// else under a fresh temporary name. Under the folder's hold no other run is
// between creating its file and marking it.
bool CreateNewFile(ReplaceFile& file, SysError& error) {
  const bool held = SysHoldFolder(file.Folder);
  if (held) RemoveStaleTemps(file.Folder, file.FolderPath, file.TargetName);
  bool created = false;
  for (;;) {
    created = SysCreateUnnamed(file.Folder, file.FolderPath, file.File.Handle, error);
    if (created || !IsKind(error, SysErrorKind::Interrupted)) break;
    EndIfSignalNoted();
  }
  if (!created && IsKind(error, SysErrorKind::NoLinks)) {
    created = CreateTempFile(file.Folder, file.FolderPath, file.TargetName, file.TempName, file.File.Handle, error);
    file.Named = created;
  }
  if (held) SysReleaseFolder(file.Folder);
  return created;
}

// Gives the unnamed new file a temporary name in its folder.
IoResult NameTemp(ReplaceFile& file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!MakeTempName(file.TargetName, file.TempName)) {
      return RecordFileFailure(file.File, DosPathNotFound, "the file's name is too long for a temporary name");
    }
    SysError error;
    if (SysNameUnnamed(file.Folder, file.File.Handle, file.TempName, error)) {
      file.Named = true;
      return IoOk;
    }
    if (!IsKind(error, SysErrorKind::Exists)) {
      return RecordFileFailure(file.File, DosErrorOf(error, true), "naming the new file: %s", ReasonOf(error));
    }
  }
  return RecordFileFailure(file.File, DosAccessDenied, "naming the new file: every temporary name tried is taken");
}

// The old file's marks on the new one: its owner and group where they can be
// kept, then its permission bits; or its attributes.
IoResult GiveMarks(ReplaceFile& file) {
  MarkStep step = MarkStep::LookAt;
  SysError error;
  if (SysGiveMarks(file.File.Handle, file.Marks, step, error)) return IoOk;
  switch (step) {
    case MarkStep::LookAt:
      return RecordFileFailure(file.File, DosWriteFault, "%s", ReasonOf(error));
    case MarkStep::Owner:
      return RecordFileFailure(file.File, DosErrorOf(error, false), "giving the old file's owner: %s", ReasonOf(error));
    case MarkStep::Permissions:
      return RecordFileFailure(file.File, DosErrorOf(error, false), "giving the old file's permissions: %s",
                               ReasonOf(error));
    case MarkStep::Attributes:
      break;
  }
  return RecordFileFailure(file.File, DosErrorOf(error, false), "giving the old file's attributes: %s",
                           ReasonOf(error));
}

}  // namespace

IoResult BeginReplace(const char* dosName, size_t dosLength, ReplaceFile& file, const FileIdentity* inputs,
                      size_t inputCount) {
  AbandonReplace(file);
  SetOutcomeSettled(false);
  file.Count = 0;
  file.Written = 0;
  NameFile(file.File, dosName, dosLength);
  IoResult result = MapDosName(dosName, dosLength, true, file.File.Path);
  if (!Failed(result)) result = FollowTarget(file.File);
  if (!Failed(result)) result = CheckTarget(file, inputs, inputCount);
  if (Failed(result)) return result;

  // The new file lies in the target's own folder, so the final rename stays on one file system.
  if (!SplitPath(file.File.Path, file.FolderPath, file.TargetName)) {
    return RecordFileFailure(file.File, DosPathNotFound, "no file name");
  }
  SysError error;
  if (!SysOpenFolder(file.FolderPath, file.Folder, error)) {
    if (error.Code == 0) return RecordFileFailure(file.File, DosPathNotFound, "opening its folder: not a folder");
    return RecordFileFailure(file.File, DosErrorOf(error, true), "opening its folder: %s", ReasonOf(error));
  }
  if (!CreateNewFile(file, error)) {
    file.Named = false;
    SysCloseFolder(file.Folder);
    const IoResult failure = RecordFileFailure(file.File, DosErrorOf(error, true),
                                               "creating the new file in its folder: %s", ReasonOf(error));
    if (IsKind(error, SysErrorKind::Denied)) {
      char folder[HostPathCapacity];
      StoreAbsolute(folder, file.FolderPath);
      HintFailure("the folder %s needs write permission for %s", folder, UserName());
    }
    return failure;
  }
  ActiveReplace = &file;
  AddExitStep(AbandonActiveReplace);
  return IoOk;
}

IoResult CommitReplace(ReplaceFile& file) {
  IoResult result = WriteOutReplace(file);
  if (!Failed(result)) result = FlushFile(file.File);
  if (!Failed(result)) result = GiveMarks(file);
  if (!Failed(result) && !file.Named) result = NameTemp(file);
  if (Failed(result)) return result;

  // A second handle keeps the new file marked live while the first is
  // closed, whose result counts: a network file system reports late write
  // errors there.
  SysHoldNew(file.Folder, file.FolderPath, file.TempName, file.File.Handle, file.Hold);
  SysError error;
  if (!SysCloseNew(file.File.Handle, error)) {
    return RecordFileFailure(file.File, DosWriteFault, "closing the new file: %s", ReasonOf(error));
  }

  // The rename has exactly two outcomes: a signal noted before it leaves the
  // old file and ends the run; once it is done, the outcome is settled.
  SysHoldSignals();
  if (NotedSignal != 0) {
    SysReleaseSignals();
    EndIfSignalNoted();
    SysHoldSignals();
  }
  const bool renamed = SysRenameOver(file.Folder, file.FolderPath, file.TempName, file.TargetName, error);
  if (renamed) {
    file.Named = false;
    SetOutcomeSettled(true);
    if (ActiveReplace == &file) ActiveReplace = nullptr;
    RemoveExitStep(AbandonActiveReplace);
  }
  SysReleaseSignals();
  if (!renamed) {
    // Windows replaces no file another program holds open: that program's
    // hold, not a permission.
    if (SysHeldOpen(file.File.Path)) {
      return RecordFileFailure(file.File, DosSharingViolation,
                               "another program holds the old file open; it is kept whole");
    }
    return RecordFileFailure(file.File, DosErrorOf(error, true), "renaming the new file over the old one: %s",
                             ReasonOf(error));
  }

  // The rename itself must last: a folder that cannot be flushed is a write
  // failure, though the new list is in place by now.
  if (!FlushFolder(file.Folder, file.FolderPath, error)) {
    AbandonReplace(file);
    return RecordFileFailure(file.File, DosWriteFault, "flushing its folder to disk: %s", ReasonOf(error));
  }
  AbandonReplace(file);
  return IoOk;
}

void AbandonReplace(ReplaceFile& file) {
  // The name goes before the file's handles, so no other run finds it unmarked.
  if (file.Named && file.Folder.Open) SysRemoveOwn(file.Folder, file.FolderPath, file.TempName);
  file.Named = false;
  CloseFile(file.File);
  SysError ignored;
  if (file.Hold.Open) SysClose(file.Hold, ignored);
  SysCloseFolder(file.Folder);
  if (ActiveReplace == &file) ActiveReplace = nullptr;
}
