// The Windows primitives of files made in a folder: links followed as the
// system resolves them, new files under their temporary names held open
// (shared for nothing but reading and deleting) while their run lives,
// renamed with MoveFileExW written through, removed and swept, and the old
// file's attributes kept.
#include <cstring>
#include <cwchar>

#include "windowsfiles.h"

namespace {

// The attributes a finished file may carry over from the old one.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool Fail(SysError& error) {
  error = LastHostError();
  return false;
}

// Renames from to to in the folder through the entry given (MoveFileExW).
bool Move(decltype(WindowsCalls::Name) move, const char* folderPath, const char* from, const char* to, DWORD flags) {
  char fromPath[HostPathCapacity];
  char toPath[HostPathCapacity];
  wchar_t wideFrom[WidePathCapacity];
  wchar_t wideTo[WidePathCapacity];
  if (!JoinPath(folderPath, from, fromPath) || !JoinPath(folderPath, to, toPath) || !ToWide(fromPath, wideFrom) ||
      !ToWide(toPath, wideTo)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return move(wideFrom, wideTo, flags) != 0;
}

HANDLE CreateIn(const char* folderPath, const char* name, DWORD access, DWORD share) {
  char path[HostPathCapacity];
  if (!JoinPath(folderPath, name, path)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  return OpenPath(Sys.Create, path, access, share, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
}

// The user the program runs as, and the owner its new files get (an
// administrator's go to the Administrators group).
struct Caller {
  bool Known;
  uint8_t User[SECURITY_MAX_SID_SIZE];
  uint8_t Owner[SECURITY_MAX_SID_SIZE];
};

const Caller& ThisCaller() {
  static Caller caller = {};
  static bool asked = false;
  if (asked) return caller;
  asked = true;
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return caller;
  alignas(8) uint8_t buffer[512];
  DWORD length = 0;
  bool user = false;
  bool owner = false;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length)) {
    const auto* info = reinterpret_cast<const TOKEN_USER*>(buffer);
    user = CopySid(sizeof caller.User, caller.User, info->User.Sid) != 0;
  }
  if (GetTokenInformation(token, TokenOwner, buffer, sizeof buffer, &length)) {
    const auto* info = reinterpret_cast<const TOKEN_OWNER*>(buffer);
    owner = CopySid(sizeof caller.Owner, caller.Owner, info->Owner) != 0;
  }
  CloseHandle(token);
  if (user && !owner) CopySid(sizeof caller.Owner, caller.Owner, caller.User);
  caller.Known = user;
  return caller;
}

// True when the open file belongs to the caller. A file system that keeps
// no owners (FAT, a share that does not say) has only the caller's files.
bool OwnedByCaller(HANDLE handle) {
  const Caller& caller = ThisCaller();
  if (!caller.Known) return true;
  alignas(8) uint8_t buffer[1024];
  DWORD needed = 0;
  if (!Sys.Security(handle, OWNER_SECURITY_INFORMATION, buffer, sizeof buffer, &needed)) {
    return GetLastError() != ERROR_INSUFFICIENT_BUFFER;
  }
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(buffer, &owner, &defaulted) || owner == nullptr) return true;
  return EqualSid(owner, const_cast<uint8_t*>(caller.User)) ||
         EqualSid(owner, const_cast<uint8_t*>(caller.Owner));
}

}  // namespace

LinkWalk SysFollowLinks(char (&path)[HostPathCapacity], uint32_t&, SysError& error) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return LinkWalk::Done;
  const HANDLE handle = OpenPath(Sys.OpenOther, path, 0, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastHostError();
    return LinkWalk::Unreadable;
  }
  wchar_t wide[WidePathCapacity];
  const DWORD length = Sys.FinalPath(handle, wide, WidePathCapacity, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  Sys.Close(handle);
  if (length == 0 || length >= WidePathCapacity) return LinkWalk::TooLong;
  // "\\?\C:\..." is the plain "C:\...", "\\?\UNC\server\..." the share "\\server\...".
  const wchar_t* target = wide;
  if (std::wcsncmp(target, L"\\\\?\\UNC\\", 8) == 0) {
    target += 6;
    wide[6] = L'\\';
  } else if (std::wcsncmp(target, L"\\\\?\\", 4) == 0) {
    target += 4;
  }
  if (!FromWide(target, path, sizeof path)) return LinkWalk::TooLong;
  return LinkWalk::Done;
}

// A folder is used by its path: there is nothing to hold open.
bool SysOpenFolder(const char* path, SystemHandle& folder, SysError& error) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = attributes == INVALID_FILE_ATTRIBUTES ? LastHostError() : SysError{};
    return false;
  }
  TakeHandle(folder, nullptr);
  folder.Open = true;
  return true;
}

void SysCloseFolder(SystemHandle& folder) { folder.Open = false; }

bool SysCreateUnnamed(const SystemHandle&, const char*, SystemHandle&, SysError& error) {
  error = SysError{ERROR_NOT_SUPPORTED};
  return false;
}

bool SysCreateNamed(const SystemHandle&, const char* folderPath, const char* name, SystemHandle& file,
                    SysError& error) {
  const HANDLE handle =
      CreateIn(folderPath, name, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) return Fail(error);
  TakeHandle(file, handle);
  return true;
}

bool SysCreateInPlace(const SystemHandle&, const char* folderPath, const char* name, SystemHandle& file,
                      SysError& error) {
  const HANDLE handle = CreateIn(folderPath, name, GENERIC_READ | GENERIC_WRITE, ShareAll);
  if (handle == INVALID_HANDLE_VALUE) return Fail(error);
  TakeHandle(file, handle);
  return true;
}

// Every new file has its name from the start here.
bool SysNameUnnamed(const SystemHandle&, const SystemHandle&, const char*, SysError& error) {
  error = SysError{ERROR_NOT_SUPPORTED};
  return false;
}

// The second handle shares everything, so the rename may move the file.
bool SysHoldNew(const SystemHandle&, const char* folderPath, const char* name, const SystemHandle&,
                SystemHandle& hold) {
  char path[HostPathCapacity];
  if (!JoinPath(folderPath, name, path)) return false;
  TakeHandle(hold, OpenPath(Sys.OpenOther, path, GENERIC_READ, ShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  return hold.Open;
}

bool SysPublish(const SystemHandle&, const char* folderPath, const char* temp, const char* name, SysError& error) {
  if (Move(Sys.Name, folderPath, temp, name, MOVEFILE_WRITE_THROUGH)) return true;
  return Fail(error);
}

bool SysRenameOver(const SystemHandle&, const char* folderPath, const char* from, const char* to, SysError& error) {
  // A console event noted before the rename ends the run with the old file in place.
  EndIfSignalNoted();
  if (Move(Sys.Rename, folderPath, from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  return Fail(error);
}

// Windows refuses to replace a file another program holds open (without
// sharing its deletion, and with it too unless the volume renames the POSIX
// way): it will not open with no sharing at all.
TargetHold SysLookForHold(const char* path) {
  const HANDLE handle = OpenPath(Sys.OpenOther, path, DELETE, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle != INVALID_HANDLE_VALUE) {
    Sys.Close(handle);
    return TargetHold::Free;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION) return TargetHold::Held;
  return error == ERROR_FILE_NOT_FOUND ? TargetHold::Free : TargetHold::Refused;
}

void SysRemoveOwn(const SystemHandle&, const char* folderPath, const char* name) {
  char path[HostPathCapacity];
  wchar_t wide[WidePathCapacity];
  if (JoinPath(folderPath, name, path) && ToWide(path, wide)) Sys.RemoveOwn(wide);
}

void SysRemoveIfDead(const SystemHandle&, const char* folderPath, const char* name) {
  char path[HostPathCapacity];
  if (!JoinPath(folderPath, name, path)) return;
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return;
  }
  // Sharing nothing: a file a live run (or anyone) holds open will not
  // open, so only a dead run's is taken. It goes when this handle closes.
  const HANDLE handle =
      OpenPath(Sys.OpenOther, path, DELETE | READ_CONTROL, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return;
  // Only the caller's own: a file of that name someone else made is theirs.
  if (OwnedByCaller(handle)) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    Sys.Dispose(handle, FileDispositionInfo, &disposition, sizeof disposition);
  }
  Sys.Close(handle);
}

void SysListFolder(const SystemHandle&, const char* folderPath, void (*visit)(const char* name, void* context),
                   void* context) {
  char pattern[HostPathCapacity];
  wchar_t widePattern[WidePathCapacity];
  if (!JoinPath(folderPath, "*", pattern) || !ToWide(pattern, widePattern)) return;
  WIN32_FIND_DATAW entry;
  const HANDLE search = Sys.FindFirst(widePattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    char name[256];
    if (FromWide(entry.cFileName, name, sizeof name)) visit(name, context);
  } while (Sys.FindNext(search, &entry));
  Sys.FindEnd(search);
}

bool SysFlushFolder(const SystemHandle&, const char* folderPath, SysError& error) {
  const HANDLE handle =
      OpenPath(Sys.OpenOther, folderPath, GENERIC_READ | GENERIC_WRITE, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  // A folder the caller may not open for writing counts as done: the rename was written through.
  if (handle == INVALID_HANDLE_VALUE) return true;
  const bool flushed = Sys.FlushFolder(handle) != 0;
  const DWORD code = GetLastError();
  Sys.Close(handle);
  // Nor is a folder the file system does not flush a failure.
  if (flushed || code == ERROR_INVALID_FUNCTION || code == ERROR_ACCESS_DENIED || code == ERROR_NOT_SUPPORTED ||
      code == ERROR_INVALID_PARAMETER || code == ERROR_INVALID_HANDLE) {
    return true;
  }
  error = SysError{code};
  return false;
}

void SysKeepMarks(const EntryFacts* old, unsigned char (&marks)[16]) {
  const DWORD attributes = old == nullptr ? 0 : LoadSlot<DWORD>(old->Marks) & KeptAttributes;
  StoreSlot(marks, attributes);
}

// Files have no owner of their own to give here: a new one has its folder's.
bool SysGiveOwner(const SystemHandle&, const unsigned char (&)[16], bool& lookedAt, SysError&) {
  lookedAt = true;
  return true;
}

bool SysGivePermissions(const SystemHandle& file, const unsigned char (&marks)[16], SysError& error) {
  const DWORD attributes = LoadSlot<DWORD>(marks);
  FILE_BASIC_INFO info;
  std::memset(&info, 0, sizeof info);
  info.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  if (Sys.SetAttributes(HandleOf(file), FileBasicInfo, &info, sizeof info)) return true;
  return Fail(error);
}

// A new file has its folder's permissions, as any new file.
bool SysGiveNewMarks(const SystemHandle&, SysError&) { return true; }

void SysHoldSignals() {}

void SysReleaseSignals() {}
