// The host on every system: open failures as DOS error numbers, reads whole
// or error 100, the read buffer, the replaced list and the program's end.
// What only a POSIX system shows (drive links, names differing in case, the
// lookup's calls, a live run in another process) is in posix_test.cpp; the
// Windows forms are in windows_test.cpp.
#include "host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "keptmark.h"
#include "scratch.h"
#include "hostfaults.h"
#include "pathrules.h"

namespace fs = std::filesystem;

namespace {

// 0444: read-only for everyone (on Windows the read-only attribute).
constexpr fs::perms ReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// The names in the working folder, sorted.
std::vector<std::string> NamesHere() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(HostFiles, OpenFailuresCarryDosErrorNumbers) {
  ScratchFolder scratch;
  WriteFileBytes("plain.dat", "12345");
  WriteFileBytes("readonly.dat", "12345");
  fs::permissions("readonly.dat", ReadOnly);
  fs::create_directory("folder");
  struct Case {
    const char* Name;
    int Read;
    int ReadWrite;
    int Create;
  } cases[] = {
      // Creation never replaces: an existing file is refused, whatever it is.
      {"plain.dat", DosOk, DosOk, DosAccessDenied},
      {"readonly.dat", DosOk, DosAccessDenied, DosAccessDenied},
      {"folder", DosAccessDenied, DosAccessDenied, DosAccessDenied},
      {"missing.dat", DosFileNotFound, DosFileNotFound, DosOk},
      {"nofolder\\x.dat", DosPathNotFound, DosPathNotFound, DosPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HostFile file;
    EXPECT_EQ(OpenForReading(c.Name, std::strlen(c.Name), file), c.Read);
    CloseFile(file);
    EXPECT_EQ(OpenForReadWrite(c.Name, std::strlen(c.Name), file), c.ReadWrite);
    CloseFile(file);
    EXPECT_EQ(CreateForWriting(c.Name, std::strlen(c.Name), file), c.Create);
    CloseFile(file);
  }
  EXPECT_EQ(ReadFileBytes("plain.dat"), "12345");
  const struct {
    int Errno;
    DosError Dos;
  } errnos[] = {
      {EMFILE, DosTooManyOpenFiles}, {ENFILE, DosTooManyOpenFiles}, {EAGAIN, DosSharingViolation},
      {EBUSY, DosSharingViolation},  {EIO, DosGeneralFailure},      {EOVERFLOW, DosGeneralFailure},
      {ENOMEM, DosNotEnoughMemory},  {EACCES, DosAccessDenied},     {ENOSPC, DosWriteFault},
  };
  for (const auto& e : errnos) EXPECT_EQ(DosErrorFromErrno(e.Errno, false), e.Dos) << std::strerror(e.Errno);
  fs::permissions("readonly.dat", fs::perms::owner_write, fs::perm_options::add);
}

TEST(HostFiles, ShortReadsAreError100) {
  ScratchFolder scratch;
  WriteFileBytes("five.dat", "12345");
  HostFile file;
  ASSERT_EQ(OpenForReading("five.dat", 8, file), DosOk);
  char data[8];
  EXPECT_EQ(ReadAt(file, 0, data, 5), DosOk);
  EXPECT_EQ(ReadAt(file, 2, data, 4), DosReadFault);
  CloseFile(file);

  static ReadBuffer buffer;
  ASSERT_EQ(OpenReadBuffer("five.dat", 8, buffer), DosOk);
  EXPECT_FALSE(ReadBufferAtEnd(buffer));
  const uint8_t* bytes;
  EXPECT_EQ(ReadBufferView(buffer, 0, 2, bytes), DosOk);
  EXPECT_NE(bytes, nullptr);
  ASSERT_EQ(ReadBufferView(buffer, 2, 2, bytes), DosOk);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 2), "34");
  EXPECT_FALSE(ReadBufferAtEnd(buffer));
  EXPECT_EQ(ReadBufferView(buffer, 4, 2, bytes), DosReadFault);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_TRUE(ReadBufferAtEnd(buffer));
  CloseReadBuffer(buffer);
}

TEST(HostFiles, AFileThatGrowsOrWhoseSizeReadsShortIsReadToItsEnd) {
  ScratchFolder scratch;
  WriteFileBytes("users.dat", std::string(694, 'a'));
  static ReadBuffer buffer;
  ASSERT_EQ(OpenReadBuffer("users.dat", 9, buffer), DosOk);
  const uint8_t* bytes;
  ASSERT_EQ(ReadBufferView(buffer, 0, 694, bytes), DosOk);
  // Another record arrives while the run reads: it is read too.
  {
    std::ofstream more("users.dat", std::ios::binary | std::ios::app);
    more << std::string(694, 'b');
  }
  ASSERT_FALSE(ReadBufferAtEnd(buffer));
  ASSERT_EQ(ReadBufferView(buffer, 694, 694, bytes), DosOk);
  EXPECT_EQ(bytes[693], 'b');
  EXPECT_TRUE(ReadBufferAtEnd(buffer));
  CloseReadBuffer(buffer);
}

TEST(HostFiles, WholeRecordsComeABufferAtATime) {
  ScratchFolder scratch;
  // 1000 records of 694 bytes and half of one more: a buffer holds 188 whole
  // records; each batch begins where the one before ended.
  constexpr size_t Size = 694;
  std::string bytes;
  for (int k = 0; k < 1000; ++k) bytes += std::string(Size, static_cast<char>(k % 251));
  bytes += std::string(Size / 2, 'x');
  WriteFileBytes("users.dat", bytes);
  static ReadBuffer buffer;
  ASSERT_EQ(OpenReadBuffer("users.dat", 9, buffer), DosOk);
  int64_t k = 0;
  size_t count;
  const uint8_t* records;
  while (k < 1000) {
    ASSERT_FALSE(ReadBufferAtEnd(buffer));
    EXPECT_EQ(ReadBufferRecords(buffer, k * int64_t(Size), Size, count, records), DosOk);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(count, std::min<size_t>(188, size_t(1000 - k))) << "from record " << k;
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(records[i * Size + Size - 1], static_cast<uint8_t>((k + i) % 251));
    k += int64_t(count);
  }
  // The half record behind them is still data, and cannot be read whole.
  EXPECT_FALSE(ReadBufferAtEnd(buffer));
  EXPECT_EQ(ReadBufferRecords(buffer, k * int64_t(Size), Size, count, records), DosReadFault);
  EXPECT_EQ(records, nullptr);
  EXPECT_EQ(count, 0u);
  CloseReadBuffer(buffer);
}

TEST(ReplaceFile, TargetChangesOnlyWhenCommitted) {
  ScratchFolder scratch;
  WriteFileBytes("LIST.MSG", "old list");
  GiveKeptMark("LIST.MSG");
  static ReplaceFile file;
  ASSERT_EQ(BeginReplace("list.msg", 8, file), DosOk);
  std::string big(3 << 20, 'x');  // larger than the buffer: written straight through
  uint8_t* room;
  ASSERT_EQ(ReserveReplace(file, 16, room), DosOk);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "new and unused..", 16);
  ConfirmReplace(file, 4);  // only "new " is taken
  EXPECT_EQ(ReserveReplace(file, sizeof file.Data + 1, room), DosWriteFault);
  EXPECT_EQ(room, nullptr);
  ASSERT_EQ(AppendReplace(file, big.data(), big.size()), DosOk);
  EXPECT_EQ(ReadFileBytes("LIST.MSG"), "old list");
  ASSERT_EQ(CommitReplace(file), DosOk);
  EXPECT_EQ(ReadFileBytes("LIST.MSG"), "new " + big);
  EXPECT_TRUE(HasKeptMark("LIST.MSG"));
  // The one file, under the name it had.
  EXPECT_EQ(NamesHere(), std::vector<std::string>{"LIST.MSG"});
}

TEST(ReplaceFile, AnEarlyEndLeavesTheOldFileAndNoTemporary) {
  ScratchFolder scratch;
  WriteFileBytes("LIST.MSG", "old list");
  static ReplaceFile file;
  ASSERT_EQ(BeginReplace("LIST.MSG", 8, file), DosOk);
  ASSERT_EQ(AppendReplace(file, "half", 4), DosOk);
  EXPECT_THROW(EndProgram(100), ProgramEnded);
  EXPECT_EQ(ReadFileBytes("LIST.MSG"), "old list");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);

  fs::create_directory("FOLDER.MSG");
  EXPECT_EQ(BeginReplace("folder.msg", 10, file), DosAccessDenied);
  fs::permissions("LIST.MSG", ReadOnly);
  EXPECT_EQ(BeginReplace("list.msg", 8, file), DosAccessDenied);
  EXPECT_EQ(BeginReplace("nofolder\\list.msg", 17, file), DosPathNotFound);
  fs::permissions("LIST.MSG", fs::perms::owner_write, fs::perm_options::add);
}

// A name DOS or Windows keeps for a device (in any case, with any ending)
// or one with a colon can hold no list the board could show: refused before
// anything is made, with a reason that says so and no word of permissions.
TEST(ReplaceFile, ANameThatCanBeNoFileIsRefusedAndSaysWhy) {
  ScratchFolder scratch;
  fs::create_directory("TEXT");
  const struct {
    const char* Name;
    int Error;
    const char* Reason;  // a piece of it
  } cases[] = {
      {"TEXT\\CON", DosAccessDenied, "CON is the name of a device"},
      {"TEXT\\nul.msg", DosAccessDenied, "NUL is the name of a device"},
      {"TEXT\\Com1", DosAccessDenied, "COM1 is the name of a device"},
      {"TEXT\\AUX.", DosAccessDenied, "AUX is the name of a device"},
      {"TEXT\\LPT1.TXT", DosAccessDenied, "LPT1 is the name of a device"},
      {"TEXT\\PRN .MSG", DosAccessDenied, "PRN is the name of a device"},
      {"TEXT\\CONIN$", DosAccessDenied, "CONIN$ is the name of a device"},
      {"TEXT\\clock$", DosAccessDenied, "CLOCK$ is the name of a device"},
      {"TEXT\\A:B", DosPathNotFound, "has no colon"},
      {"TEXT\\CONSOLE.MSG", DosOk, ""},
      {"TEXT\\COM10", DosOk, ""},
      {"TEXT\\NULL", DosOk, ""},
      {"TEXT\\LPT", DosOk, ""},
  };
  static ReplaceFile file;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearFailure();
    EXPECT_EQ(BeginReplace(c.Name, std::strlen(c.Name), file).Error, c.Error);
    AbandonReplace(file);
    if (c.Error != DosOk) {
      EXPECT_NE(std::string(LastFailure.Reason).find(c.Reason), std::string::npos) << LastFailure.Reason;
      EXPECT_EQ(std::string(LastFailure.Hint).find("permission"), std::string::npos) << LastFailure.Hint;
    }
    EXPECT_TRUE(fs::is_empty("TEXT"));
  }
}

// The list may not be one of its inputs: said as such, with a hint that fits.
TEST(ReplaceFile, AListThatWouldReplaceAnInputIsNoMatterOfPermissions) {
  ScratchFolder scratch;
  WriteFileBytes("USERS.DAT", "the users");
  FileIdentity input;
  bool found = false;
  ASSERT_EQ(IdentifyFile("USERS.DAT", 9, input, found), DosOk);
  ASSERT_TRUE(found);
  static ReplaceFile file;
  EXPECT_EQ(BeginReplace("users.dat", 9, file, &input, 1), DosAccessDenied);
  AbandonReplace(file);
  EXPECT_STREQ(LastFailure.Reason, "the list would replace one of the files it is made from");
  EXPECT_EQ(std::string(LastFailure.Hint).find("permission"), std::string::npos) << LastFailure.Hint;
  EXPECT_EQ(ReadFileBytes("USERS.DAT"), "the users");
}

TEST(RuntimeError, ReportIsThreeDigitsAndTwoHexGroups) {
  char text[40];
  size_t length = FormatRuntimeError(2, 0x00010ABC, text);
  EXPECT_EQ(std::string(text, length), "Runtime error 002 at 0001:0ABC.");
  length = FormatRuntimeError(101, 0x00040002, text);
  EXPECT_EQ(std::string(text, length), "Runtime error 101 at 0004:0002.");
}

TEST(FailureLine, NamesTheFileItsPathAndReasonAndEndsItsTextAfterTheLineEnd) {
  // A buffer that held a longer line before: the shorter one is all it holds now.
  static char line[FailureLineCapacity];
  std::memset(line, 'x', sizeof line);
  (void)RecordFailure(DosFileNotFound, "c:\\telegard\\config.tg", 21, "/board/c:/TELEGARD/CONFIG.TG", "no such file");
  HintFailure("check it");
  size_t length = FormatFailureLine("musterly", line);
  // The host path as the host keeps it (made absolute the system's way).
  EXPECT_EQ(std::string(line), "musterly: CONFIG.TG: c:\\telegard\\config.tg -> " + std::string(LastFailure.HostPath) +
                                   ": no such file; check it\n");
  EXPECT_EQ(length, std::strlen(line));
  // A file named by a host path of the caller's own: that path and its last part as given.
  (void)RecordFailure(DosFileNotFound, "x", 1, "/lists/List.msg", "gone");
  HintFailure("run musterly first");
  length = FormatFailureLine("musterly-view", line, "List.msg", "../lists/List.msg");
  EXPECT_EQ(std::string(line), "musterly-view: List.msg: ../lists/List.msg -> " + std::string(LastFailure.HostPath) +
                                   ": gone; run musterly first\n");
  EXPECT_EQ(length, std::strlen(line));
}

TEST(FailureLine, AFoldersLettersShowAsTheSystemShowsThem) {
  static char line[FailureLineCapacity];
  // Letters of a folder's name, then what is no letter: a control, a
  // broken sequence, an overlong one and a C1 control spelt in UTF-8.
  const std::string letters = "Zo\xC3\xAB M\xC3\xBCller";
  const std::string path = "/board/" + letters + "/\x1B\xC3(\xC0\xAF\xC2\x85";
  (void)RecordFailure(DosPathNotFound, "x", 1, path.c_str(), "no such folder");
  FormatFailureLine("musterly", line);
  const std::string shown = std::string(line);
  // On Windows the folder's letters stand as they are; elsewhere every byte
  // beyond ASCII is escaped, as a terminal of any character set can take it.
  const std::string name = ShowsPathLetters ? letters : "Zo\\xC3\\xAB M\\xC3\\xBCller";
  EXPECT_NE(shown.find(name), std::string::npos) << shown;
  EXPECT_NE(shown.find("\\x1B\\xC3(\\xC0\\xAF\\xC2\\x85: no such folder"), std::string::npos) << shown;
}

TEST(EndProgram, RunsEachExitStepOnceLastFirst) {
  ScratchFolder scratch;
  static std::string order;
  order.clear();
  AddExitStep([] { order += "a"; });
  AddExitStep([] { order += "b"; });
  EXPECT_THROW(EndProgram(3), ProgramEnded);
  EXPECT_THROW(EndProgram(3), ProgramEnded);
  EXPECT_EQ(order, "ba");
}

// The sweep takes a dead run's temporary of the same target and nothing
// else: not another target's, not a name short of the mark or longer than it
// (a copy the sysop made of one), not a name without it.
TEST(ReplaceFile, TheSweepTakesOnlyTheSameTargetsDeadTemporaries) {
  ScratchFolder scratch;
  WriteFileBytes("MUSTERLY.MSG", "the old list\r\n");
  const struct {
    const char* Name;
    bool Goes;
  } cases[] = {
      {".MUSTERLY.MSG.musterly-tmp-Ab12Cd", true},
      {".MUSTERLY.MSG.musterly-tmp-Ab12Cd.bak", false},
      {".MUSTERLY.MSG.musterly-tmp-Ab12C", false},
      {".OTHER.MSG.musterly-tmp-Ab12Cd", false},
      {".MUSTERLY.MSG.backup", false},
      {"MUSTERLY.MSG.musterly-tmp-Ab12Cd", false},
  };
  std::vector<std::string> kept = {"MUSTERLY.MSG"};
  for (const auto& c : cases) {
    WriteFileBytes(c.Name, "half a list");
    if (!c.Goes) kept.push_back(c.Name);
  }
  std::sort(kept.begin(), kept.end());
  static ReplaceFile file;
  ASSERT_EQ(BeginReplace("MUSTERLY.MSG", 12, file), DosOk);
  AbandonReplace(file);
  EXPECT_EQ(NamesHere(), kept);
  for (const std::string& name : kept) {
    if (name != "MUSTERLY.MSG") {
      EXPECT_EQ(ReadFileBytes(name), "half a list") << name;
    }
  }
}

// A call interrupted by a signal that ends nothing is made again.
TEST(HostFiles, AnOpenInterruptedByASignalIsMadeAgain) {
  ScratchFolder scratch;
  WriteFileBytes("USERS.DAT", "12345");
  InjectFault(CallOpen, 1, EINTR, 0);
  HostFile file;
  EXPECT_EQ(OpenForReading("users.dat", 9, file), DosOk);
  ClearFault();
  char data[5];
  EXPECT_EQ(ReadAt(file, 0, data, 5), DosOk);
  CloseFile(file);
  EXPECT_EQ(std::string(data, 5), "12345");
}

// Where the file system keeps no permission bits (a FAT file system says so
// with ENOSYS, EPERM or EOPNOTSUPP), a new file is written with what it has;
// any other failure to give them refuses.
TEST(CreateWholeFile, AFileSystemWithoutPermissionBitsStillGetsTheFile) {
  const struct {
    int Errno;
    int Error;
  } cases[] = {{ENOSYS, DosOk}, {EPERM, DosOk}, {EOPNOTSUPP, DosOk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.Errno));
    ScratchFolder scratch;
    InjectFault(CallSetPermissions, 1, c.Errno, 0);
    EXPECT_EQ(CreateWholeFile("NEW.CFG", 7, "87 bytes", 8, 0x00050001, 0x00050002).Error, c.Error);
    ClearFault();
    EXPECT_EQ(ReadFileBytes("NEW.CFG"), "87 bytes");
    EXPECT_EQ(NamesHere(), std::vector<std::string>{"NEW.CFG"});
  }
}

// A target that cannot be looked at may be an input: the replacement is refused.
// (Spelled in mixed case, the target is found by reading the folder, and
// looked at by a call of its own.)
TEST(ReplaceFile, ATargetThatCannotBeLookedAtIsRefused) {
  ScratchFolder scratch;
  WriteFileBytes("List.Msg", "old list");
  static ReplaceFile file;
  InjectFault(CallIdentify, 1, EIO, 0);
  EXPECT_EQ(BeginReplace("LIST.MSG", 8, file), DosGeneralFailure);
  ClearFault();
  AbandonReplace(file);
  EXPECT_NE(std::string(LastFailure.Reason).find("telling whether it exists: "), std::string::npos) << LastFailure.Reason;
  EXPECT_EQ(ReadFileBytes("List.Msg"), "old list");
  EXPECT_EQ(NamesHere(), std::vector<std::string>{"List.Msg"});
}

// A file that exists on a disk that takes no writes (a read-only mount, a
// write-protected stick) is named as such, never as merely existing.
TEST(CreateWholeFile, AFileOnADiskThatTakesNoWritesSaysSo) {
  ScratchFolder scratch;
  WriteFileBytes("NEW.CFG", "the sysop's own bytes");
  InjectFault(CallOpen, 1, EROFS, 0);
  const IoResult result = CreateWholeFile("NEW.CFG", 7, "87 bytes", 8, 0x00050001, 0x00050002);
  ClearFault();
  EXPECT_EQ(result.Error, DosAccessDenied);
  EXPECT_EQ(std::string(LastFailure.Reason), FaultReason(EROFS));
  EXPECT_EQ(std::string(LastFailure.Hint), "its disk takes no writes: mount it for writing, or run where it can be written");
  EXPECT_EQ(ReadFileBytes("NEW.CFG"), "the sysop's own bytes");
}
