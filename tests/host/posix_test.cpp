// The host on a POSIX system: DOS names looked up among names that may
// differ in case, drive letters as links in the working folder, the calls of
// a lookup (lstat, then readdir) failing, files whose size reads 0 under
// /proc, and a live run's temporary in another process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host.h"
#include "scratch.h"
#include "hostfaults.h"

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
    EXPECT_EQ(std::string(LastFailure.Reason), FaultReason(c.Errno));
  }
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

TEST(HostFiles, AFileWhoseSizeReadsZeroIsReadToItsEnd) {
  // A file whose size reads 0 though it has content. (Not /proc/self/maps:
  // qemu-user makes that one up for the program it runs, with a true size.)
  static ReadBuffer buffer;
  const uint8_t* bytes;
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
