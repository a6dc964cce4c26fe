// The list file written beside its target and renamed over it only when
// complete, on Windows: the new file under its temporary name from the
// start, held open while the run lives, its attributes, the commit
// (MoveFileExW, written through) and the abandon.
#include <cerrno>
#include <cstring>
#include <cwchar>

#include "internal/platform.h"
#include "internal/replacing.h"
#include "windowsfiles.h"

namespace {

// The one replacement under way; its temporary file goes when the program ends early.
::ReplaceFile* ActiveReplace = nullptr;
// The folder of the replacement under way (the record has no room for it on Windows).
char ActiveDir[HostPathCapacity];

void AbandonActiveReplace() {
  if (ActiveReplace != nullptr) AbandonReplace(*ActiveReplace);
}

// The attributes a finished file may carry over from the old one.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Follows a symbolic link to its final target as the system resolves it; a
// target that is not there yet keeps the path as mapped.
IoResult FollowLinks(HostFile& file) {
  const DWORD attributes = AttributesOf(file.Path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return IoOk;
  const HANDLE handle = OpenPath(file.Path, 0, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) {
    const WindowsFailure failure = LastFailureOf(false, true);
    return RecordFileFailure(file, failure.Error, "following the link: %s", failure.Reason);
  }
  wchar_t wide[WidePathCapacity];
  const DWORD length = GetFinalPathNameByHandleW(handle, wide, WidePathCapacity, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(handle);
  if (length == 0 || length >= WidePathCapacity) {
    return RecordFileFailure(file, DosPathNotFound, "the link's target path is too long");
  }
  // "\\?\C:\..." is the plain "C:\...", "\\?\UNC\server\..." the share "\\server\...".
  const wchar_t* path = wide;
  if (std::wcsncmp(path, L"\\\\?\\UNC\\", 8) == 0) {
    path += 6;
    wide[6] = L'\\';
  } else if (std::wcsncmp(path, L"\\\\?\\", 4) == 0) {
    path += 4;
  }
  if (!FromWide(path, file.Path, sizeof file.Path)) {
    return RecordFileFailure(file, DosPathNotFound, "the link's target path is too long");
  }
  return IoOk;
}

// The old file's attributes on the new one, through the fault seam (CallChmod).
IoResult SetAttributes(::ReplaceFile& file) {
  FILE_BASIC_INFO info;
  std::memset(&info, 0, sizeof info);
  info.FileAttributes = file.Mode == 0 ? FILE_ATTRIBUTE_NORMAL : file.Mode;
  const bool faulted = FaultDue(CallChmod);
  if (faulted || !SetFileInformationByHandle(HostHandle(file.File.Fd), FileBasicInfo, &info, sizeof info)) {
    const WindowsFailure failure = LastFailureOf(faulted, false);
    return RecordFileFailure(file.File, failure.Error, "giving the old file's attributes: %s", failure.Reason);
  }
  return IoOk;
}

void CloseHandleNumber(int& number) {
  if (number != -1) CloseHandle(HostHandle(number));
  number = -1;
}

// True when another program holds the file open: it will not open with no
// sharing at all.
bool HeldOpen(const char* path) {
  const HANDLE handle = OpenPath(path, DELETE, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

IoResult BeginReplace(const char* dosName, size_t dosLength, ::ReplaceFile& file, const FileIdentity* inputs,
                      size_t inputCount) {
  AbandonReplace(file);
  SetOutcomeSettled(false);
  file.Count = 0;
  file.Written = 0;
  file.Owner = -1;
  file.Group = -1;
  file.Mode = 0;
  NameFile(file.File, dosName, dosLength);
  IoResult result = MapDosName(dosName, dosLength, true, file.File.Path);
  if (!Failed(result)) result = FollowLinks(file.File);
  if (Failed(result)) return result;

  const DWORD attributes = AttributesOf(file.File.Path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return RecordFileFailure(file.File, DosAccessDenied, "not a regular file");
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      const IoResult failure = RecordFileFailure(file.File, DosAccessDenied, "read-only (the read-only attribute is set)");
      HintFailure("clear its read-only attribute (attrib -r) so musterly may replace it");
      return failure;
    }
    FileIdentity identity;
    if (IdentifyPath(file.File.Path, identity)) {
      for (size_t i = 0; i < inputCount; ++i) {
        if (inputs[i].Device == identity.Device && inputs[i].Inode == identity.Inode) {
          return RecordFileFailure(file.File, DosAccessDenied, "the list would replace one of the files it is made from");
        }
      }
    }
    file.Mode = attributes & KeptAttributes;
  }

  // The new file lies in the target's own folder, so the final rename stays on one volume.
  if (!SplitPath(file.File.Path, ActiveDir, file.TargetName)) {
    return RecordFileFailure(file.File, DosPathNotFound, "no file name");
  }
  if (!IsFolder(ActiveDir)) {
    const WindowsFailure failure = LastFailureOf(false, true);
    return RecordFileFailure(file.File, failure.Error == DosOk ? DosPathNotFound : failure.Error,
                             "opening its folder: %s", failure.Error == DosOk ? "not a folder" : failure.Reason);
  }

  RemoveStaleTemps(ActiveDir, file.TargetName);
  WindowsFailure failure = {DosOk, ""};
  const HANDLE handle = CreateTempFile(ActiveDir, file.TargetName, file.TempName, failure);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    file.Named = false;
    const IoResult recorded =
        RecordFileFailure(file.File, failure.Error, "creating the new file in its folder: %s", failure.Reason);
    if (failure.Error == DosAccessDenied || error == ERROR_ACCESS_DENIED) {
      char folder[HostPathCapacity];
      StoreAbsolute(folder, ActiveDir);
      HintFailure("the folder %s needs write permission for %s", folder, UserName());
    }
    return recorded;
  }
  file.Named = true;
  file.File.Fd = HostHandleNumber(handle);
  ActiveReplace = &file;
  AddExitStep(AbandonActiveReplace);
  return IoOk;
}

IoResult CommitReplace(::ReplaceFile& file) {
  IoResult result = WriteOutReplace(file);
  if (!Failed(result)) result = FlushFile(file.File);
  if (!Failed(result)) result = SetAttributes(file);
  if (Failed(result)) return result;

  char tempPath[HostPathCapacity];
  if (!JoinPath(ActiveDir, file.TempName, tempPath)) {
    return RecordFileFailure(file.File, DosPathNotFound, "the temporary name is too long");
  }
  // A second handle keeps the new file from another run's sweep while the
  // first is closed, whose result counts (a network share reports late
  // write errors there); it shares everything, so the rename may move it.
  file.HoldFd = HostHandleNumber(OpenPath(tempPath, GENERIC_READ, ShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  const HANDLE handle = HostHandle(file.File.Fd);
  file.File.Fd = -1;
  const bool closeFaulted = FaultDue(CallClose);
  const int closeErrno = errno;
  const bool closed = CloseHandle(handle) != 0;
  if (closeFaulted || !closed) {
    errno = closeErrno;
    const WindowsFailure failure = LastFailureOf(closeFaulted, false);
    return RecordFileFailure(file.File, DosWriteFault, "closing the new file: %s", failure.Reason);
  }

  // The rename has exactly two outcomes: a console event noted before it
  // leaves the old file and ends the run; once it is done, the outcome is
  // settled.
  EndIfSignalNoted();
  wchar_t wideTemp[WidePathCapacity];
  wchar_t wideTarget[WidePathCapacity];
  const bool faulted = FaultDue(CallRename);
  const bool renamed = !faulted && ToWide(tempPath, wideTemp) && ToWide(file.File.Path, wideTarget) &&
                       MoveFileExW(wideTemp, wideTarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (renamed) {
    file.Named = false;
    SetOutcomeSettled(true);
    if (ActiveReplace == &file) ActiveReplace = nullptr;
    RemoveExitStep(AbandonActiveReplace);
  } else {
    const WindowsFailure failure = LastFailureOf(faulted, true);
    // Windows refuses to replace a file another program holds open (without
    // sharing its deletion, and with it too unless the volume renames the
    // POSIX way): that program's hold, not a permission.
    if (!faulted && HeldOpen(file.File.Path)) {
      const IoResult held = RecordFileFailure(file.File, DosSharingViolation,
                                              "another program holds the old file open; it is kept whole");
      return held;
    }
    return RecordFileFailure(file.File, failure.Error, "renaming the new file over the old one: %s", failure.Reason);
  }

  // The rename itself must last: a folder that cannot be flushed is a write
  // failure, though the new list is in place by now.
  WindowsFailure failure = {DosOk, ""};
  if (!FlushFolder(ActiveDir, failure)) {
    AbandonReplace(file);
    return RecordFileFailure(file.File, DosWriteFault, "flushing its folder to disk: %s", failure.Reason);
  }
  AbandonReplace(file);
  return IoOk;
}

void AbandonReplace(::ReplaceFile& file) {
  CloseFile(file.File);
  CloseHandleNumber(file.HoldFd);
  if (file.Named) RemoveOwnTemp(ActiveDir, file.TempName);
  file.Named = false;
  if (ActiveReplace == &file) ActiveReplace = nullptr;
}
