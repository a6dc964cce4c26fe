// Looking names up in the host's folders: the Windows side of mapping a DOS
// name. Windows finds names without regard to case itself; the DOS rules
// (the exact name first, else the smallest match in byte order, ASCII
// letters folded) and the error numbers are the same as on every system.
#include <cerrno>
#include <cstring>

#include "windowsfiles.h"

namespace {

// The lookup itself, with the reason of a result other than 0 and 2.
DosError FindEntry(const char (&dir)[HostPathCapacity], size_t dirLength, const char* name, size_t nameLength,
                   char (&found)[256], bool& nameFailed, const char*& reason) {
  char exact[HostPathCapacity];
  if (dirLength + 1 + nameLength + 3 > sizeof exact || nameLength >= sizeof found) {
    reason = "the path is too long";
    return DosPathNotFound;
  }
  std::memcpy(exact, dir, dirLength);
  size_t at = dirLength;
  if (at > 0 && exact[at - 1] != '\\') exact[at++] = '\\';
  const size_t folderLength = at;
  std::memcpy(exact + at, name, nameLength);
  exact[at + nameLength] = '\0';
  wchar_t wideExact[WidePathCapacity];
  const bool spelt = ToWide(exact, wideExact);
  const bool exists = spelt && Sys.LookupAttributes(wideExact) != INVALID_FILE_ATTRIBUTES;
  const DWORD error = exists ? ERROR_SUCCESS : spelt ? GetLastError() : ERROR_INVALID_NAME;
  // Only a name that is there in some case, or not there at all, is looked
  // for among the folder's entries; any other failure (a folder that may not
  // be searched, a device error, a name the system refuses) is the lookup's
  // answer.
  if (!exists && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    nameFailed = true;
    reason = WindowsReason(error);
    return DosErrorFromWindows(error, true);
  }
  // Every entry of the folder, compared by the DOS rules.
  exact[folderLength] = '*';
  exact[folderLength + 1] = '\0';
  wchar_t pattern[WidePathCapacity];
  if (!ToWide(exact, pattern)) {
    reason = "the path is no UTF-8 text";
    return DosPathNotFound;
  }
  WIN32_FIND_DATAW entry;
  const HANDLE search = Sys.FindFirst(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD searchError = GetLastError();
    if (searchError == ERROR_FILE_NOT_FOUND || searchError == ERROR_NO_MORE_FILES) return DosFileNotFound;
    reason = searchError == ERROR_DIRECTORY ? "not a folder" : WindowsReason(searchError);
    return DosErrorFromWindows(searchError, true);
  }
  // The entry as the folder spells it: the exact name when it is there,
  // else the smallest match in byte order.
  bool any = false;
  bool spelled = false;
  bool more = true;
  while (more && !spelled) {
    char entryName[256];
    if (FromWide(entry.cFileName, entryName, sizeof entryName) && SameIgnoringCase(entryName, name, nameLength)) {
      spelled = std::memcmp(entryName, name, nameLength) == 0;
      if (spelled || !any || std::strcmp(entryName, found) < 0) std::memcpy(found, entryName, nameLength + 1);
      any = true;
    }
    more = Sys.FindNext(search, &entry) != 0;
  }
  // A folder that cannot be read to its end does not show that the name is missing.
  const DWORD readError = spelled ? ERROR_NO_MORE_FILES : GetLastError();
  Sys.FindEnd(search);
  // A name the system finds that no entry spells (a device, a short 8.3 name) is kept as written.
  if (!any && exists) {
    std::memcpy(found, name, nameLength);
    found[nameLength] = '\0';
    return DosOk;
  }
  if (readError != ERROR_NO_MORE_FILES) {
    reason = WindowsReason(readError);
    return DosErrorFromWindows(readError, true);
  }
  return any ? DosOk : DosFileNotFound;
}

// The reparse point a symbolic link (or a junction) is.
bool IsLinkAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

bool IsLink(const char* path) { return IsLinkAttributes(AttributesOf(path)); }

bool IsFolder(const char* path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

DosError FindComponent(char (&dir)[HostPathCapacity], size_t dirLength, const char* name, size_t nameLength,
                       char (&found)[256], bool& nameFailed, const char*& reason, EntryFacts&, bool& told) {
  // The attributes a lookup sees tell too little: the callers look at the path.
  told = false;
  nameFailed = false;
  reason = "";
  return FindEntry(dir, dirLength, name, nameLength, found, nameFailed, reason);
}

bool IsAbsolutePath(const char* path) {
  const bool drive = IsAsciiLetter(path[0]) && path[1] == ':' &&
                     (path[2] == '\\' || path[2] == '/');
  const bool share = (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
  return drive || share;
}

// The drive letters are never links here (pathrules.h): a link's text is
// only ever asked for a drive link.
void ReadLinkText(const char*, char (&target)[HostPathCapacity]) { target[0] = '\0'; }

void CurrentFolder(char (&folder)[HostPathCapacity]) {
  wchar_t wide[WidePathCapacity];
  const DWORD length = Sys.WorkingFolder(WidePathCapacity, wide);
  if (length == 0 || length >= WidePathCapacity || !FromWide(wide, folder, sizeof folder)) std::memcpy(folder, ".", 2);
}

bool SysAnsiToUtf8(const char* text, size_t length, char* out, size_t capacity, size_t& outLength) {
  // The system's own ANSI code page: the program's may be UTF-8 (its manifest).
  UINT codePage = 0;
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t)) == 0 ||
      codePage == 0 || codePage == CP_UTF8 || length == 0 || length > 1 << 16) {
    return false;
  }
  static wchar_t wide[1 << 16];
  const int units = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), wide, 1 << 16);
  if (units <= 0) return false;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, out, static_cast<int>(capacity), nullptr, nullptr);
  if (bytes <= 0) return false;
  outLength = static_cast<size_t>(bytes);
  return true;
}

bool SysDosNameToHost(const char* name, size_t length, char* out, size_t capacity, size_t& outLength) {
  if (length >= capacity) return false;
  size_t ascii = 0;
  while (ascii < length && static_cast<unsigned char>(name[ascii]) < 0x80) ++ascii;
  if (ascii == length) {
    std::memcpy(out, name, length);
    out[length] = '\0';
    outLength = length;
    return true;
  }
  // Windows' own code page 437, the DOS letters in Unicode.
  wchar_t wide[256];
  const int units = MultiByteToWideChar(437, 0, name, static_cast<int>(length), wide, 256);
  if (units <= 0) return false;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, out, static_cast<int>(capacity) - 1, nullptr, nullptr);
  if (bytes <= 0) return false;
  out[bytes] = '\0';
  outLength = static_cast<size_t>(bytes);
  return true;
}
