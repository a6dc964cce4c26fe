#include "host.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "internal/faults.h"

namespace fs = std::filesystem;

namespace {

int Map(const std::string& dosName, bool forCreate, std::string& hostPath) {
  char path[HostPathCapacity];
  const IoResult result = MapDosName(dosName.data(), dosName.size(), forCreate, path);
  hostPath = result == DosOk ? path : "";
  return result.Error;
}

}  // namespace

TEST(MapDosName, FindsEveryComponentWithoutRegardToCase) {
  ScratchFolder scratch;
  WriteFileBytes("Board/Data/USERS.DAT", "x");
  WriteFileBytes("Board/Text/list.msg", "x");
  fs::create_symlink(scratch.Path + "/Board", "c:");
  struct Case {
    std::string DosName;
    bool ForCreate;
    int Result;
    std::string HostPath;
  } cases[] = {
      {"board\\data\\users.dat", false, DosOk, "Board/Data/USERS.DAT"},
      {"BOARD/DATA/Users.Dat", false, DosOk, "Board/Data/USERS.DAT"},
      {"C:\\DATA\\USERS.DAT", false, DosOk, "c:/Data/USERS.DAT"},
      {"c:data\\users.dat", false, DosOk, "c:/Data/USERS.DAT"},
      {".\\board\\.\\text\\LIST.MSG", false, DosOk, "./Board/./Text/list.msg"},
      {scratch.Path + "\\BOARD\\TEXT\\LIST.MSG", false, DosOk, scratch.Path + "/Board/Text/list.msg"},
      {"board\\data\\missing.dat", false, DosFileNotFound, ""},
      {"board\\nothere\\users.dat", false, DosPathNotFound, ""},
      {"board\\data\\users.dat\\deeper", false, DosPathNotFound, ""},
      {"board\\text\\New.Msg", true, DosOk, "Board/Text/New.Msg"},
      {"board\\text\\LIST.MSG", true, DosOk, "Board/Text/list.msg"},
      {"board\\gone\\New.Msg", true, DosPathNotFound, ""},
      {"", false, DosFileNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.DosName);
    std::string hostPath;
    EXPECT_EQ(Map(c.DosName, c.ForCreate, hostPath), c.Result);
    EXPECT_EQ(hostPath, c.HostPath);
  }
}

TEST(MapDosName, ChoosesTheExactNameThenTheSameMatchEveryRun) {
  ScratchFolder scratch;
  WriteFileBytes("users.dat", "a");
  WriteFileBytes("Users.DAT", "b");
  WriteFileBytes("USERS.DAT", "c");
  std::string hostPath;
  ASSERT_EQ(Map("Users.DAT", false, hostPath), DosOk);
  EXPECT_EQ(hostPath, "Users.DAT");
  ASSERT_EQ(Map("uSERS.dat", false, hostPath), DosOk);
  EXPECT_EQ(hostPath, "USERS.DAT");  // the smallest in byte order
}

TEST(MapDosName, CutsTheNameTo79CharactersAndADriveWithoutLinkIsTheRoot) {
  ScratchFolder scratch;
  std::string folder(70, 'd');
  fs::create_directory(folder);
  std::string hostPath;
  // 70 + 1 + 8 = 79 characters: "users.da"; the "t" is cut off.
  WriteFileBytes(folder + "/users.da", "x");
  ASSERT_EQ(Map(folder + "\\users.dat", false, hostPath), DosOk);
  EXPECT_EQ(hostPath, folder + "/users.da");

  ASSERT_EQ(Map("Z:\\TMP", false, hostPath), DosOk);
  EXPECT_EQ(hostPath, "/tmp");
}

TEST(HostFiles, OpenFailuresCarryDosErrorNumbers) {
  ScratchFolder scratch;
  WriteFileBytes("plain.dat", "12345");
  WriteFileBytes("readonly.dat", "12345");
  chmod("readonly.dat", 0444);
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

  // A file whose size reads 0 though it has content. (Not /proc/self/maps:
  // qemu-user makes that one up for the program it runs, with a true size.)
  ASSERT_EQ(OpenReadBuffer("/proc/self/status", 17, buffer), DosOk);
  EXPECT_EQ(buffer.Size, 0);
  int64_t read = 0;
  while (!ReadBufferAtEnd(buffer)) {
    ASSERT_EQ(ReadBufferView(buffer, read, 1, bytes), DosOk);
    ++read;
  }
  EXPECT_GT(read, 100);
  CloseReadBuffer(buffer);
}

TEST(MapDosName, ALookupThatFailsSaysWhyNeverNoSuchFile) {
  ScratchFolder scratch;
  WriteFileBytes("Board/Data/USERS.DAT", "x");
  struct Case {
    const char* Name;
    const char* DosName;
    int Nth;  // the lookup call that fails: lstat of the exact name, then readdir
    int Errno;
    DosError Error;
  } cases[] = {
      {"lstat: a size the host cannot hold", "Board\\Data\\USERS.DAT", 1, EOVERFLOW, DosGeneralFailure},
      {"lstat: a device error", "Board\\Data\\USERS.DAT", 3, EIO, DosGeneralFailure},
      {"lstat: a folder that may not be searched", "Board\\Data\\USERS.DAT", 2, EACCES, DosAccessDenied},
      {"readdir: a device error", "board\\Data\\USERS.DAT", 2, EIO, DosGeneralFailure},
      {"readdir: a size the host cannot hold", "Board\\data\\users.dat", 3, EOVERFLOW, DosGeneralFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    InjectFault(CallLookup, c.Nth, c.Errno, 0);
    std::string hostPath;
    EXPECT_EQ(Map(c.DosName, false, hostPath), c.Error);
    ClearFault();
    EXPECT_EQ(std::string(LastFailure.Reason), HostReason(c.Errno));
  }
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
  chmod("LIST.MSG", 0640);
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
  EXPECT_EQ(fs::status("LIST.MSG").permissions(), fs::perms(0640));
  EXPECT_FALSE(FileExists("list.msg"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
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
  chmod("LIST.MSG", 0444);
  EXPECT_EQ(BeginReplace("list.msg", 8, file), DosAccessDenied);
  EXPECT_EQ(BeginReplace("nofolder\\list.msg", 17, file), DosPathNotFound);
}

namespace {

// The temporaries of LIST.MSG in the working folder.
std::vector<std::string> TempsOfList() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename();
    if (name.rfind(".LIST.MSG.", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A run that holds its named temporary, stopped at a known moment in another
// process, while a second run begins on the same list: the second run leaves
// the first's temporary alone (its lock is held), and the first then commits.
TEST(ReplaceFile, ALiveRunsTemporaryIsNeverTakenForAStaleOne) {
  struct Case {
    const char* Name;
    bool Unnamed;       // the first run's file starts unnamed and is named at the commit
    bool StopAtRename;  // stopped in the commit just before the rename: the file is closed, only its lock is held
  } cases[] = {
      {"named at once, stopped while writing", false, false},
      {"named at once, stopped before the rename", false, true},
      {"named in the commit, stopped before the rename", true, true},
  };
  const std::string list = "the first run's list";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Unnamed && !UnnamedTemporaries) continue;
    ScratchFolder scratch;
    WriteFileBytes("LIST.MSG", "old list");
    ClearFault();
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
      static ReplaceFile file;
      // Without unnamed files the new file gets its temporary name at once.
      if (!c.Unnamed && UnnamedTemporaries) InjectFault(CallCreate, 1, EOPNOTSUPP, 0);
      if (Failed(BeginReplace("LIST.MSG", 8, file)) || Failed(AppendReplace(file, list.data(), list.size()))) _exit(10);
      if (c.StopAtRename) {
        InjectFault(CallRename, 1, 0, SIGSTOP);  // SIGSTOP is never held back
      } else {
        raise(SIGSTOP);
      }
      _exit(Failed(CommitReplace(file)) ? 11 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the first run ended with " << status;
    const std::vector<std::string> held = TempsOfList();
    ASSERT_EQ(held.size(), 1u);

    static ReplaceFile second;
    if (UnnamedTemporaries) InjectFault(CallCreate, 1, EOPNOTSUPP, 0);
    const IoResult begun = BeginReplace("LIST.MSG", 8, second);
    ClearFault();
    const std::vector<std::string> during = TempsOfList();
    AbandonReplace(second);
    kill(first, SIGCONT);
    ASSERT_EQ(waitpid(first, &status, 0), first);

    EXPECT_EQ(begun, DosOk);
    EXPECT_EQ(during.size(), 2u);
    EXPECT_TRUE(std::find(during.begin(), during.end(), held[0]) != during.end()) << "the live temporary was removed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first run's commit failed: " << status;
    EXPECT_EQ(ReadFileBytes("LIST.MSG"), list);
    EXPECT_EQ(TempsOfList(), std::vector<std::string>{});
  }
}

TEST(RuntimeError, ReportIsThreeDigitsAndTwoHexGroups) {
  char text[40];
  size_t length = FormatRuntimeError(2, 0x00010ABC, text);
  EXPECT_EQ(std::string(text, length), "Runtime error 002 at 0001:0ABC.");
  length = FormatRuntimeError(101, 0x00040002, text);
  EXPECT_EQ(std::string(text, length), "Runtime error 101 at 0004:0002.");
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
