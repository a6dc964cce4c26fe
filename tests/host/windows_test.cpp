// What only the host's Windows back end does: a list another program holds
// open (for good, or for a moment), the sweep of dead temporaries told by
// their open, a new file that never replaces one, Windows' own error numbers
// for a failed open, DOS names looked up as Windows finds names (their code
// page 437 letters as Unicode), MUSTERLY.DRV in the ANSI code page, long
// paths in the system's long form, and the manifest each program carries.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host.h"
#include "scratch.h"
#include "windowsfiles.h"
#include "hostfaults.h"

namespace {

std::set<std::string> FilesHere() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

// Opens the file as another program would, sharing only what is given.
HANDLE HoldOpen(const char* path, DWORD share) {
  return CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

ReplaceFile List;

// Windows replaces no file another program holds open: the commit reports
// the hold (32), the old list stays whole and no temporary is left.
TEST(WindowsHost, AListAnotherProgramHoldsOpenIsASharingViolationAndStaysWhole) {
  ScratchFolder scratch;
  WriteFileBytes("LIST.MSG", "the old list\r\n");
  const struct {
    const char* Name;
    DWORD Share;
    int Error;
  } cases[] = {
      {"held sharing reading only", FILE_SHARE_READ, DosSharingViolation},
      {"held sharing reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, DosSharingViolation},
      {"held sharing deletion too", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, DosSharingViolation},
      {"held by nobody", 0, DosOk},
  };
  // The commit waits for a holder within the host's limit: a short one here.
  const int limit = LockWaitLimit;
  LockWaitLimit = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes("LIST.MSG", "the old list\r\n");
    const HANDLE other = c.Error == DosOk ? INVALID_HANDLE_VALUE : HoldOpen("LIST.MSG", c.Share);
    ASSERT_TRUE(c.Error == DosOk || other != INVALID_HANDLE_VALUE);
    ASSERT_EQ(BeginReplace("list.msg", 8, List), DosOk);
    ASSERT_EQ(AppendReplace(List, "the new list\r\n", 14), DosOk);
    EXPECT_EQ(CommitReplace(List).Error, c.Error);
    AbandonReplace(List);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    EXPECT_EQ(ReadFileBytes("LIST.MSG"), c.Error == DosOk ? "the new list\r\n" : "the old list\r\n");
    EXPECT_EQ(FilesHere(), std::set<std::string>{"LIST.MSG"});
  }
  LockWaitLimit = limit;
}

// Closes the handle it is given after a fifth of a second.
DWORD WINAPI LetGoSoon(void* handle) {
  Sleep(200);
  CloseHandle(static_cast<HANDLE>(handle));
  return 0;
}

// Another run renaming its own list over the old one holds it for a moment,
// as may a program that reads it: the commit waits within the host's limit
// and then replaces the list, never blaming the folder's permissions.
TEST(WindowsHost, AListHeldForAMomentIsReplacedOnceLetGo) {
  ScratchFolder scratch;
  const struct {
    const char* Name;
    DWORD Share;
  } cases[] = {
      {"held sharing everything, as a run renaming its new list",
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
      {"held sharing reading only", FILE_SHARE_READ},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes("LIST.MSG", "the old list\r\n");
    ASSERT_EQ(BeginReplace("LIST.MSG", 8, List), DosOk);
    ASSERT_EQ(AppendReplace(List, "the new list\r\n", 14), DosOk);
    const HANDLE other = HoldOpen("LIST.MSG", c.Share);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const HANDLE letGo = CreateThread(nullptr, 0, LetGoSoon, other, 0, nullptr);
    ASSERT_NE(letGo, nullptr);
    EXPECT_EQ(CommitReplace(List), DosOk) << LastFailure.Reason << "; " << LastFailure.Hint;
    WaitForSingleObject(letGo, INFINITE);
    CloseHandle(letGo);
    AbandonReplace(List);
    EXPECT_EQ(ReadFileBytes("LIST.MSG"), "the new list\r\n");
    EXPECT_EQ(FilesHere(), std::set<std::string>{"LIST.MSG"});
  }
}

TEST(WindowsHost, TheSweepTakesOnlyMarkedTemporariesNobodyHoldsOpen) {
  ScratchFolder scratch;
  WriteFileBytes("LIST.MSG", "the old list\r\n");
  const struct {
    const char* Name;
    bool Held;  // a live run (or anyone) holds it open
    bool Goes;
  } cases[] = {
      {".LIST.MSG.musterly-tmp-Ab12Cd", false, true},
      {".LIST.MSG.musterly-tmp-Live99", true, false},
      {".LIST.MSG.backup", false, false},
      {".LIST.MSG.musterly-tmp-Ab12C", false, false},
      {".OTHER.MSG.musterly-tmp-Ab12Cd", false, false},
  };
  std::set<std::string> kept = {"LIST.MSG"};
  HANDLE held[sizeof cases / sizeof cases[0]];
  int heldCount = 0;
  for (const auto& c : cases) {
    WriteFileBytes(c.Name, "half a list");
    // A live run's temporary is shared for reading and deleting only.
    if (c.Held) held[heldCount++] = HoldOpen(c.Name, FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (!c.Goes) kept.insert(c.Name);
  }
  ASSERT_EQ(BeginReplace("LIST.MSG", 8, List), DosOk);
  AbandonReplace(List);
  for (int i = 0; i < heldCount; ++i) CloseHandle(held[i]);
  EXPECT_EQ(FilesHere(), kept);
  for (const std::string& name : kept) {
    if (name != "LIST.MSG") {
      EXPECT_EQ(ReadFileBytes(name), "half a list") << name;
    }
  }
}

TEST(WindowsHost, CreateWholeFileNeverReplacesAFile) {
  ScratchFolder scratch;
  for (const char* existing : {"NEW.CFG", "new.cfg"}) {
    SCOPED_TRACE(existing);
    WriteFileBytes(existing, "the sysop's own bytes");
    const IoResult result = CreateWholeFile("NEW.CFG", 7, "87 bytes", 8, 0x00050001, 0x00050002);
    EXPECT_EQ(result.Error, DosAccessDenied);
    EXPECT_EQ(result.Place, 0x00050001u);
    EXPECT_EQ(ReadFileBytes(existing), "the sysop's own bytes");
    EXPECT_EQ(FilesHere(), std::set<std::string>{existing});
    std::filesystem::remove(existing);
  }
  EXPECT_EQ(CreateWholeFile("NEW.CFG", 7, "87 bytes", 8, 0x00050001, 0x00050002), DosOk);
  EXPECT_EQ(ReadFileBytes("NEW.CFG"), "87 bytes");
  EXPECT_EQ(FilesHere(), std::set<std::string>{"NEW.CFG"});
}

TEST(WindowsHost, AFailedOpenGivesWindowsOwnDosNumbers) {
  ScratchFolder scratch;
  WriteFileBytes("DATA\\USERS.DAT", "users");
  WriteFileBytes("READONLY.CFG", "settings");
  SetFileAttributesA("READONLY.CFG", FILE_ATTRIBUTE_READONLY);
  const struct {
    const char* Name;
    OpenMode Mode;
    int Error;
  } cases[] = {
      {"data\\users.dat", OpenMode::Read, DosOk},
      {"DATA\\MISSING.DAT", OpenMode::Read, DosFileNotFound},
      {"NOWHERE\\USERS.DAT", OpenMode::Read, DosPathNotFound},
      {"DATA", OpenMode::Read, DosAccessDenied},
      {"READONLY.CFG", OpenMode::ReadWrite, DosAccessDenied},
      {"READONLY.CFG", OpenMode::Read, DosOk},
      {"DATA\\USERS.DAT", OpenMode::Create, DosAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    HostFile file;
    EXPECT_EQ(OpenFile(c.Name, std::strlen(c.Name), c.Mode, file).Error, c.Error);
    CloseFile(file);
  }
  SetFileAttributesA("READONLY.CFG", FILE_ATTRIBUTE_NORMAL);
}


// A lock another program holds on the whole file (LockFileEx): a shared
// one lets other readers in and keeps a writer out, an exclusive one keeps
// everyone out; past the wait that is a lock violation (33), told from a file
// another program holds open without sharing, a sharing violation (32).
TEST(WindowsHost, ALockIsALockViolationAndAHoldASharingViolation) {
  ScratchFolder scratch;
  WriteFileBytes("MUSTERLY.CFG", std::string(87, 'x'));
  const int wait = LockWaitLimit;
  LockWaitLimit = 50;
  const struct {
    const char* Name;
    DWORD Held;  // the other program's lock
    LockKind Kind;
    int Error;
  } cases[] = {
      {"a reader beside a reader", 0, LockKind::Shared, DosOk},
      {"a save beside a reader", 0, LockKind::Exclusive, DosLockViolation},
      {"a reader beside a save", LOCKFILE_EXCLUSIVE_LOCK, LockKind::Shared, DosLockViolation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const HANDLE other = CreateFileA("MUSTERLY.CFG", GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED whole = {};
    ASSERT_TRUE(LockFileEx(other, c.Held | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole));
    HostFile file;
    ASSERT_EQ(OpenForReadWrite("MUSTERLY.CFG", 12, file), DosOk);
    EXPECT_EQ(LockFile(file, c.Kind).Error, c.Error);
    CloseFile(file);
    CloseHandle(other);
  }
  LockWaitLimit = wait;
  const HANDLE holder =
      CreateFileA("MUSTERLY.CFG", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  HostFile file;
  EXPECT_EQ(OpenForReading("MUSTERLY.CFG", 12, file).Error, DosSharingViolation);
  CloseFile(file);
  CloseHandle(holder);
}

int Map(const std::string& dosName, bool forCreate, std::string& hostPath) {
  char path[HostPathCapacity];
  const IoResult result = MapDosName(dosName.data(), dosName.size(), forCreate, path);
  hostPath = result == DosOk ? path : "";
  return result.Error;
}

// Windows finds a name in any letter case itself: the mapping takes each
// component as its folder spells it, and a drive letter nothing maps is
// that Windows drive.
TEST(WindowsHost, DosNamesFindEachComponentAsItsFolderSpellsIt) {
  ScratchFolder scratch;
  WriteFileBytes("Board\\Data\\USERS.DAT", "x");
  WriteFileBytes("Board\\Text\\list.msg", "x");
  const std::string folder(70, 'd');
  WriteFileBytes(folder + "\\users.da", "x");
  // The scratch folder by its drive, in capitals as DOS writes it.
  std::string drive = scratch.Path.substr(0, scratch.Path.find('\\', 3));
  std::string dosDrive = drive;
  for (char& c : dosDrive) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string DosName;
    bool ForCreate;
    int Result;
    std::string HostPath;
  } cases[] = {
      {"board\\data\\users.dat", false, DosOk, "Board\\Data\\USERS.DAT"},
      {"BOARD/DATA/Users.Dat", false, DosOk, "Board\\Data\\USERS.DAT"},
      {".\\board\\.\\text\\LIST.MSG", false, DosOk, ".\\Board\\.\\Text\\list.msg"},
      {dosDrive, false, DosOk, drive},
      {"board\\data\\missing.dat", false, DosFileNotFound, ""},
      {"board\\nothere\\users.dat", false, DosPathNotFound, ""},
      {"board\\data\\users.dat\\deeper", false, DosPathNotFound, ""},
      {"board\\text\\New.Msg", true, DosOk, "Board\\Text\\New.Msg"},
      {"board\\text\\LIST.MSG", true, DosOk, "Board\\Text\\list.msg"},
      {"board\\gone\\New.Msg", true, DosPathNotFound, ""},
      // 70 + 1 + 8 = 79 characters: "users.da"; the "t" is cut off.
      {folder + "\\users.dat", false, DosOk, folder + "\\users.da"},
      {"", false, DosFileNotFound, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DosName);
    std::string hostPath;
    EXPECT_EQ(Map(c.DosName, c.ForCreate, hostPath), c.Result);
    EXPECT_EQ(hostPath, c.HostPath);
  }
}

// A component whose lookup fails for another reason than its absence is
// that failure, with its reason, never "no such file".
TEST(WindowsHost, ALookupThatFailsSaysWhyNeverNoSuchFile) {
  ScratchFolder scratch;
  WriteFileBytes("Board\\Data\\USERS.DAT", "x");
  const struct {
    const char* Name;
    int Nth;  // the component whose lookup fails
    int Errno;
    DosError Error;
  } cases[] = {
      {"the first folder: a device error", 1, EIO, DosGeneralFailure},
      {"the second folder: one that may not be searched", 2, EACCES, DosAccessDenied},
      {"the file: a size the host cannot hold", 3, EOVERFLOW, DosGeneralFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    InjectFault(CallLookup, c.Nth, c.Errno, 0);
    std::string hostPath;
    EXPECT_EQ(Map("board\\data\\users.dat", false, hostPath), c.Error);
    ClearFault();
    EXPECT_EQ(std::string(LastFailure.Reason), FaultReason(c.Errno));
  }
}

// The folder of this test program, where the programs built here lie too.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"";
  std::wstring folder(path, length);
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

// The file at a path given in UTF-16, created with its folders.
void WriteWide(const std::wstring& path, const std::string& bytes) {
  const std::filesystem::path p(path);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every program tells Windows, in the manifest it carries, that it was made
// for Windows 10 and 11, takes paths past 260 characters, runs with UTF-8 as
// its code page (its command line included) and with the user's own rights.
TEST(WindowsPrograms, EachCarriesItsApplicationManifest) {
  for (const wchar_t* program : {L"musterly.exe", L"musterly-config.exe", L"musterly-view.exe", L"musterly-sample.exe"}) {
    SCOPED_TRACE(std::filesystem::path(program).string());
    const HMODULE module = LoadLibraryExW((ProgramFolder() + program).c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    // Resource 1 of type 24 (RT_MANIFEST): the one read as the program starts.
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(bytes, nullptr);
    const std::string manifest(bytes, SizeofResource(module, found));
    for (const char* setting : {
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
             "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
             "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>",
             "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
         }) {
      EXPECT_NE(manifest.find(setting), std::string::npos) << setting;
    }
    FreeLibrary(module);
  }
}

// A path at or past the old limit of 260 characters goes to the system in
// its long form, which a stock Windows 10 takes without long paths switched
// on; a shorter one as it stands.
TEST(WindowsHost, APathPastTheOldLimitTakesTheLongForm) {
  ScratchFolder scratch;
  std::string deep;
  while (deep.size() < 300) deep += std::string(40, 'd') + "\\";
  const std::wstring here = std::filesystem::current_path().wstring();
  const struct {
    std::string Path;
    std::wstring Wide;
  } cases[] = {
      {"TEXT\\LIST.MSG", L"TEXT\\LIST.MSG"},
      {"C:\\BBS\\LIST.MSG", L"C:\\BBS\\LIST.MSG"},
      {deep + "LIST.MSG", L"\\\\?\\" + here + L"\\" + std::filesystem::path(deep + "LIST.MSG").wstring()},
      {deep + "x\\.\\..\\LIST.MSG", L"\\\\?\\" + here + L"\\" + std::filesystem::path(deep + "LIST.MSG").wstring()},
      {"\\\\server\\share\\" + deep,
       L"\\\\?\\UNC\\server\\share\\" + std::filesystem::path(deep).wstring()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    wchar_t wide[WidePathCapacity];
    ASSERT_TRUE(ToWide(c.Path.c_str(), wide));
    EXPECT_TRUE(std::wstring(wide) == c.Wide) << std::filesystem::path(wide).string();
  }
}

// A DOS name's bytes are code page 437, as the board's DOS wrote them: each
// letter beyond ASCII is found as the Unicode letter it shows.
TEST(WindowsHost, CodePage437LettersInDosNamesAreTheirUnicodeLetters) {
  ScratchFolder scratch;
  WriteWide(L"T\u00E9XT\\LIST.MSG", "x");
  WriteWide(L"\u00C4\u00D6\u00DC \u2591\u00E7\\\u00DF.DAT", "x");
  const struct {
    std::string DosName;
    bool ForCreate;
    std::string HostPath;  // UTF-8
  } cases[] = {
      {"T\x82XT\\LIST.MSG", false, "T\xC3\xA9XT\\LIST.MSG"},
      {"t\x82xt\\list.msg", false, "T\xC3\xA9XT\\LIST.MSG"},
      {"\x8E\x99\x9A \xB0\x87\\\xE1.DAT", false, "\xC3\x84\xC3\x96\xC3\x9C \xE2\x96\x91\xC3\xA7\\\xC3\x9F.DAT"},
      {"T\x82XT\\N\x82W.MSG", true, "T\xC3\xA9XT\\N\xC3\xA9W.MSG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.HostPath);
    std::string hostPath;
    EXPECT_EQ(Map(c.DosName, c.ForCreate, hostPath), DosOk) << LastFailure.Reason;
    EXPECT_EQ(hostPath, c.HostPath);
  }
}

// A MUSTERLY.DRV that Notepad saved as "ANSI" (not UTF-8) is read in the
// system's ANSI code page: its folder is the one the sysop typed.
TEST(WindowsHost, ADriveMappingSavedInTheAnsiCodePageNamesItsFolder) {
  ScratchFolder scratch;
  const std::wstring folder = L"Zo\u00EB M\u00FCller";
  WriteWide(folder + L"\\TELEGARD\\CONFIG.TG", "x");
  // This test program carries no manifest: its code page is the system's.
  char ansi[64];
  const int length = WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
  ASSERT_GT(length, 0);
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the system's ANSI code page is UTF-8";
  WriteFileBytes("MUSTERLY.DRV", "; the board\r\nC: " + std::string(ansi) + "\r\n");
  std::string hostPath;
  EXPECT_EQ(Map("C:\\TELEGARD\\CONFIG.TG", false, hostPath), DosOk) << LastFailure.Reason;
  EXPECT_EQ(hostPath, "Zo\xC3\xAB M\xC3\xBCller\\TELEGARD\\CONFIG.TG");
}

}  // namespace

// WriteStream takes any other number than standard output's and error's as
// the kernel handle it carries, and tells a pipe whose reader has gone from a
// handle not open.
TEST(WindowsHost, WriteStreamWritesACarriedHandleAndTellsAGoneReader) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 1 << 16));
  const int carried = static_cast<int>(reinterpret_cast<intptr_t>(write));
  EXPECT_EQ(WriteStream(carried, "abc", 3).Code, 0u);
  char got[4] = {};
  DWORD count = 0;
  EXPECT_TRUE(ReadFile(read, got, sizeof got, &count, nullptr));
  EXPECT_EQ(std::string(got, count), "abc");
  CloseHandle(read);
  EXPECT_TRUE(IsKind(WriteStream(carried, "x", 1), HostErrorKind::ReaderGone));
  CloseHandle(write);
  EXPECT_TRUE(IsKind(WriteStream(carried, "x", 1), HostErrorKind::NotOpen));
}
