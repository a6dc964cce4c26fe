// The list file written beside its target and renamed over it only when
// complete: what may be replaced, the new file in the target's own folder,
// the commit with its one moment that settles the outcome, and the abandon.
// The same steps and words on every system, over the platform's primitives.
#include <cstdio>
#include <cstring>

#include "host.h"
#include "platform.h"
#include "drives.h"
#include "replacing.h"
#include "runstate.h"
#include "seen.h"
#include "temps.h"

namespace {

// The one replacement under way (HostRun.ActiveReplace): its temporary file
// goes when the program ends early.
void AbandonActiveReplace() {
  if (HostRun.ActiveReplace != nullptr) AbandonReplace(*HostRun.ActiveReplace);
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

bool SameFile(const FileIdentity& a, const FileIdentity& b) { return a.Device == b.Device && a.Inode == b.Inode; }

// An existing target that may not be replaced: not a regular file, read-only,
// or an input (the lookup may have seen it already).
IoResult CheckTarget(ReplaceFile& file, const SeenEntry& seen, const FileIdentity* inputs, size_t inputCount) {
  EntryFacts facts;
  SysError error;
  // A target that cannot be looked at may be anything, an input too: refused.
  if (!LookAtSeenPath(file.File.Path, seen, facts, error)) {
    return RecordFileFailure(file.File, DosErrorOf(error, true), "telling whether it exists: %s", ReasonOf(error));
  }
  file.OldKnown = facts.Kind != EntryKind::None && facts.Identified;
  file.OldIdentity = facts.Identity;
  if (facts.Kind == EntryKind::None) {
    SysKeepMarks(nullptr, file.Marks);
    return IoOk;
  }
  if (facts.Kind != EntryKind::Regular) {
    const IoResult failure = RecordFileFailure(file.File, DosAccessDenied, "not a regular file");
    HintFailure("give the list another name (B in musterly-config), or move what stands there away");
    return failure;
  }
  if (facts.ReadOnly) {
    const IoResult failure = RecordFileFailure(file.File, DosAccessDenied, "%s", ReadOnlyReason);
    HintFailure("%s so musterly may replace it", MakeWritableHint);
    return failure;
  }
  if (!facts.Identified) {
    return RecordFileFailure(file.File, DosGeneralFailure,
                             "telling it apart from the files the list is made from: it cannot be identified");
  }
  // The run's inputs, and the mapping file any of its lookups may have read.
  bool input = false;
  for (size_t i = 0; i < inputCount; ++i) input = input || SameFile(inputs[i], facts.Identity);
  FileIdentity driveMap;
  bool mapped = false;
  const IoResult map = IdentifyDriveMap(mapped, driveMap);
  if (Failed(map)) return map;
  if (input || (mapped && SameFile(driveMap, facts.Identity))) {
    const IoResult failure =
        RecordFileFailure(file.File, DosAccessDenied, "the list would replace one of the files it is made from");
    HintFailure("give the list a name of its own (B in musterly-config), or correct the board's paths");
    return failure;
  }
  SysKeepMarks(&facts, file.Marks);
  return IoOk;
}

// A list's name must be one a board can show: never a device's, never with a colon.
IoResult CheckName(const HostFile& file, const char* dosName, size_t dosLength) {
  const size_t end = CutDosName(dosName, dosLength);
  size_t start = end;
  while (start > 0 && dosName[start - 1] != '\\' && dosName[start - 1] != '/') --start;
  DosError error = DosOk;
  const char* reason = UnfitFileName(dosName + start, end - start, error);
  if (reason == nullptr) return IoOk;
  const IoResult failure = RecordFileFailure(file, error, "%s", reason);
  HintFailure("give the list another name (B in musterly-config)");
  return failure;
}

// True when the target is no longer the file it was as the replacement
// began: another run has just put its own list there.
bool TargetReplaced(const ReplaceFile& file) {
  EntryFacts facts;
  SysError error;
  if (!SysLookAtPath(file.File.Path, true, facts, error) || facts.Kind == EntryKind::None || !facts.Identified) {
    return false;
  }
  return !file.OldKnown || !SameFile(facts.Identity, file.OldIdentity);
}

// The rename over the old file. Where an open file cannot be replaced, a
// rename refused while nothing but a holder keeps it (another run renaming
// its own list over it or looking at it, a reader) is tried again within
// the host's wait; held tells whether a hold, or another run's new list, was
// seen, so that the refusal is never blamed on permissions then.
bool RenameOver(ReplaceFile& file, SysError& error, bool& held) {
  held = false;
  // The wait is timed from the first refusal, as the lock's: a rename that
  // goes through at once, as nearly every one does, never reads the clock.
  int64_t start = -1;
  for (;;) {
    if (SysRenameOver(file.Folder, file.FolderPath, file.TempName, file.TargetName, error)) return true;
    if (!OpenFilesBlockReplacing) return false;
    // A refusal (not a rename the file system lacks) or the system's sharing violation.
    const bool refused = DosErrorOf(error, true) == DosSharingViolation ||
                         (IsKind(error, SysErrorKind::Denied) && !IsKind(error, SysErrorKind::NoLinks));
    if (!refused) return false;
    if (start < 0) start = MonotonicNanoseconds() / 1000000;
    const TargetHold hold = SysLookForHold(file.File.Path);
    if (hold == TargetHold::Refused) return false;
    held = held || hold == TargetHold::Held || TargetReplaced(file);
    if (MonotonicNanoseconds() / 1000000 - start >= LockWaitLimit) return false;
    SysReleaseSignals();
    SysPause();
    EndIfSignalNoted();
    SysHoldSignals();
  }
}

// Creates the new file, marked live from its first moment: unnamed where the
// file system allows, else under a fresh temporary name. Dead runs'
// temporaries go first.
bool CreateNewFile(ReplaceFile& file, SysError& error) {
  RemoveStaleTemps(file.Folder, file.FolderPath, file.TargetName);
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
// kept, then its permission bits (or attributes). A file system that keeps
// none (FAT) has the file written with what it has.
IoResult GiveMarks(ReplaceFile& file) {
  bool lookedAt = true;
  SysError error;
  if (!SysGiveOwner(file.File.Handle, file.Marks, lookedAt, error) && !MarksNotKept(error)) {
    if (!lookedAt) return RecordFileFailure(file.File, DosWriteFault, "%s", ReasonOf(error));
    return RecordFileFailure(file.File, DosErrorOf(error, false), "giving the old file's owner: %s", ReasonOf(error));
  }
  if (!SysGivePermissions(file.File.Handle, file.Marks, error) && !MarksNotKept(error)) {
    return RecordFileFailure(file.File, DosErrorOf(error, false), "giving the old file's %s: %s", PermissionsWords,
                             ReasonOf(error));
  }
  return IoOk;
}

}  // namespace

IoResult BeginReplace(const char* dosName, size_t dosLength, ReplaceFile& file, const FileIdentity* inputs,
                      size_t inputCount) {
  AbandonReplace(file);
  SetOutcomeSettled(false);
  file.Count = 0;
  file.Written = 0;
  NameFile(file.File, dosName, dosLength);
  SeenEntry seen;
  IoResult result = MapDosNameSeen(dosName, dosLength, true, file.File.Path, seen);
  if (!Failed(result)) result = CheckName(file.File, dosName, dosLength);
  // A target the lookup saw is no link is the final one; links followed
  // lead elsewhere, which is looked at anew.
  if (!Failed(result) && !seen.Told) result = FollowTarget(file.File);
  if (!Failed(result)) result = CheckTarget(file, seen, inputs, inputCount);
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
  HostRun.ActiveReplace = &file;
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
  bool held = false;
  const bool renamed = RenameOver(file, error, held);
  if (renamed) {
    file.Named = false;
    SetOutcomeSettled(true);
    if (HostRun.ActiveReplace == &file) HostRun.ActiveReplace = nullptr;
    RemoveExitStep(AbandonActiveReplace);
    // The new list is in place: the second handle goes at once, so no other
    // run's rename finds it held.
    SysError ignored;
    if (file.Hold.Open) SysClose(file.Hold, ignored);
  }
  SysReleaseSignals();
  if (!renamed) {
    // Windows replaces no file another program holds open: that program's
    // hold, not a permission.
    if (held) {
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
  if (HostRun.ActiveReplace == &file) HostRun.ActiveReplace = nullptr;
}

IoResult CommitReplaceHeld(ReplaceFile& file, HostFile& held) {
  if (!OpenFilesBlockReplacing) {
    const IoResult result = CommitReplace(file);
    CloseFile(held);
    return result;
  }
  // The new file is written and flushed while the lock is held; the held
  // file is closed just before the rename, which an open file would refuse.
  IoResult result = WriteOutReplace(file);
  if (!Failed(result)) result = FlushFile(file.File);
  CloseFile(held);
  if (Failed(result)) return result;
  return CommitReplace(file);
}
