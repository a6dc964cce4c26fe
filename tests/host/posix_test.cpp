// The host on a POSIX system: DOS names looked up among names that may
// differ in case, drive letters as links in the working folder, the calls of
// a lookup (lstat, then readdir) failing, files whose size reads 0 under
// /proc, and a live run's temporary in another process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
  fs::remove("USERS.DAT");
  ASSERT_EQ(Map("uSERS.dat", false, hostPath), DosOk);
  EXPECT_EQ(hostPath, "Users.DAT");  // with no name in capitals, still the smallest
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
    int Nth;  // the lookup call that fails: lstat of the exact name, of the name in capitals, then readdir
    int Errno;
    DosError Error;
  } cases[] = {
      {"lstat: a size the host cannot hold", "Board\\Data\\USERS.DAT", 1, EOVERFLOW, DosGeneralFailure},
      {"lstat: a device error", "Board\\Data\\USERS.DAT", 3, EIO, DosGeneralFailure},
      {"lstat: a folder that may not be searched", "Board\\Data\\USERS.DAT", 2, EACCES, DosAccessDenied},
      {"lstat in capitals: a device error", "Board\\data\\users.dat", 3, EIO, DosGeneralFailure},
      {"readdir: a device error", "board\\Data\\USERS.DAT", 3, EIO, DosGeneralFailure},
      {"readdir: a size the host cannot hold", "Board\\data\\users.dat", 4, EOVERFLOW, DosGeneralFailure},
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

namespace {

// Runs work in a child process (as the user nobody when the test runs as
// root, so permissions hold) and returns its exit code, 99 when it died.
template <typename Work>
int RunAsUser(Work work) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(98);
    _exit(work());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 99;
  return WEXITSTATUS(status);
}

}  // namespace

// No run ever waits on a lock another user can take: holding the folder's
// flock (as anyone who may read the folder can) leaves the list and a new
// file to be made at once.
TEST(ReplaceFile, ALockOnTheFolderKeepsNoRunWaiting) {
  ScratchFolder scratch;
  WriteFileBytes("LIST.MSG", "old list");
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(flock(folder, LOCK_EX), 0);
  alarm(20);  // a wait would end the test here, not hang the suite
  static ReplaceFile file;
  EXPECT_EQ(BeginReplace("LIST.MSG", 8, file), DosOk);
  EXPECT_EQ(AppendReplace(file, "new list", 8), DosOk);
  EXPECT_EQ(CommitReplace(file), DosOk);
  EXPECT_EQ(CreateWholeFile("NEW.CFG", 7, "87 bytes", 8, 0x00050001, 0x00050002), DosOk);
  alarm(0);
  close(folder);
  EXPECT_EQ(ReadFileBytes("LIST.MSG"), "new list");
  EXPECT_EQ(ReadFileBytes("NEW.CFG"), "87 bytes");
}

// The new list starts unnamed and is named at the commit from its descriptor;
// a kernel that names it only through /proc/self/fd is asked only then, and
// with neither way the file has its temporary name from the start. Each way
// the list is replaced and no temporary is left.
TEST(ReplaceFile, TheNewFileIsNamedEveryWayTheKernelAllows) {
  if (!UnnamedTemporaries) GTEST_SKIP() << "no unnamed files on this system";
  struct Case {
    const char* Name;
    bool ByDescriptor;  // the kernel names an unnamed file from its descriptor
    bool ProcThere;     // /proc/self/fd is there
    bool NamedAtOnce;   // a temporary name is seen while the list is written
  } cases[] = {
      {"from its descriptor", true, true, false},
      {"through /proc/self/fd", false, true, false},
      {"neither: named at once", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder scratch;
    WriteFileBytes("LIST.MSG", "old list");
    ClearFault();
    // The kernel's refusal of both is ENOENT, at the question and at the naming.
    if (!c.ByDescriptor) {
      AddFault(CallAskName, 1, ENOENT, 0);
      if (c.ProcThere) AddFault(CallName, 1, ENOENT, 0);
    }
    if (!c.ProcThere) AddFault(CallAskName, 2, ENOENT, 0);
    static ReplaceFile file;
    ASSERT_EQ(BeginReplace("LIST.MSG", 8, file), DosOk);
    EXPECT_EQ(!TempsOfList().empty(), c.NamedAtOnce);
    EXPECT_EQ(AppendReplace(file, "new list", 8), DosOk);
    EXPECT_EQ(CommitReplace(file), DosOk);
    ClearFault();
    EXPECT_EQ(ReadFileBytes("LIST.MSG"), "new list");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  }
}

// A temporary still without permission bits is being made by a live run
// (it gets them once it is locked): the sweep leaves it alone.
TEST(ReplaceFile, TheSweepLeavesATemporaryBeingMadeAlone) {
  ScratchFolder scratch;
  WriteFileBytes("LIST.MSG", "old list");
  WriteFileBytes(".LIST.MSG.musterly-tmp-Ab12Cd", "");
  fs::permissions(".LIST.MSG.musterly-tmp-Ab12Cd", fs::perms::none);
  static ReplaceFile file;
  ASSERT_EQ(BeginReplace("LIST.MSG", 8, file), DosOk);
  AbandonReplace(file);
  EXPECT_TRUE(fs::exists(".LIST.MSG.musterly-tmp-Ab12Cd"));
}

// A folder its user may write and search but not read is opened for its
// path alone, and a flush of such a folder (EBADF) is no failure: the list
// is replaced there, by a user who is not root.
TEST(ReplaceFile, AFolderOpenedForItsPathAloneIsFlushedAsFarAsItGoes) {
  if (!MUSTERLY_HAVE_O_PATH) GTEST_SKIP() << "no O_PATH here: such a folder is opened for searching";
  ScratchFolder scratch;
  fs::create_directory("text");
  WriteFileBytes("text/LIST.MSG", "old list");
  if (geteuid() == 0) {
    ASSERT_EQ(chown("text", 65534, 65534), 0);
    ASSERT_EQ(chown("text/LIST.MSG", 65534, 65534), 0);
  }
  ASSERT_EQ(chdir("text"), 0);
  ASSERT_EQ(chmod(".", 0300), 0);
  const int code = RunAsUser([] {
    static ReplaceFile file;
    if (Failed(BeginReplace("LIST.MSG", 8, file)) || Failed(AppendReplace(file, "new list", 8))) return 1;
    return Failed(CommitReplace(file)) ? 2 : 0;
  });
  ASSERT_EQ(chmod(".", 0700), 0);
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFileBytes("text/LIST.MSG"), "new list");
}

// A mapping file that is a link to nothing says so, and what to do.
TEST(DriveMapping, AMappingFileThatLinksNowhereSaysSo) {
  ScratchFolder scratch;
  fs::create_symlink("gone.drv", "MUSTERLY.DRV");
  std::string hostPath;
  EXPECT_EQ(Map("C:\\TELEGARD\\CONFIG.TG", false, hostPath), DosFileNotFound);
  const std::string hint =
      "point the link " + fs::current_path().string() + "/MUSTERLY.DRV at the mapping file, or remove it";
  EXPECT_EQ(std::string(LastFailure.Hint), hint);
  HintFailure("set the folder of CONFIG.TG");
  EXPECT_EQ(std::string(LastFailure.Hint), hint);
}

// A board on a FAT file system (an image shared with DOSBox): no permission
// bits, no links, no unnamed files; the list is replaced and a new file made.
TEST(ReplaceFile, OnAFatFileSystemTheListIsReplacedAndANewFileMade) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here to mount a FAT image";
  if (std::system("command -v fusefat >/dev/null && command -v mkfs.vfat >/dev/null") != 0) {
    GTEST_SKIP() << "fusefat or mkfs.vfat (dosfstools) missing";
  }
  ScratchFolder scratch;
  fs::create_directory("mnt");
  if (std::system("mkfs.vfat -C fat.img 2048 >/dev/null 2>&1 && fusefat -o rw+ fat.img mnt >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the FAT image cannot be mounted here";
  }
  ASSERT_EQ(chdir("mnt"), 0);
  WriteFileBytes("LIST.MSG", "old list");
  static ReplaceFile file;
  const IoResult begun = BeginReplace("list.msg", 8, file);
  IoResult committed = begun;
  if (!Failed(begun)) committed = AppendReplace(file, "new list", 8);
  if (!Failed(committed)) committed = CommitReplace(file);
  AbandonReplace(file);
  const std::string line = LastFailure.Recorded ? LastFailure.Reason : "";
  const IoResult created = CreateWholeFile("NEW.CFG", 7, "87 bytes", 8, 0x00050001, 0x00050002);
  const std::string list = ReadFileBytes("LIST.MSG");
  const std::string made = ReadFileBytes("NEW.CFG");
  std::vector<std::string> names;
  // FAT keeps short names in one case of its own.
  for (const auto& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename();
    for (char& c : name) c = UpperAscii(c);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_EQ(std::system("fusermount -u mnt >/dev/null 2>&1 || umount mnt >/dev/null 2>&1"), 0);
  EXPECT_EQ(committed, DosOk) << line;
  EXPECT_EQ(created, DosOk) << LastFailure.Reason;
  EXPECT_EQ(list, "new list");
  EXPECT_EQ(made, "87 bytes");
  EXPECT_EQ(names, (std::vector<std::string>{"LIST.MSG", "NEW.CFG"}));
}

namespace {

void IgnoreAlarm(int) {}

// Fills the pipe's write end until it takes nothing more, and returns the count.
size_t FillPipe(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  static char chunk[4096];
  size_t filled = 0;
  for (ssize_t put; (put = write(fd, chunk, sizeof chunk)) > 0;) filled += static_cast<size_t>(put);
  fcntl(fd, F_SETFL, flags);
  return filled;
}

}  // namespace

// A write a signal interrupts goes on to its last byte (the reader drains the
// full pipe only after the signal came), unless the caller stops for a noted
// termination signal: then it is Interrupted, and the line is given up.
TEST(WriteStream, GoesOnAfterAnInterruptedWriteUnlessStoppedForASignal) {
  struct sigaction alarm, kept;
  std::memset(&alarm, 0, sizeof alarm);
  alarm.sa_handler = IgnoreAlarm;  // no SA_RESTART: the blocked write ends with EINTR
  sigemptyset(&alarm.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &alarm, &kept), 0);
  static char payload[100000];
  for (const bool stop : {false, true}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const size_t filled = FillPipe(ends[1]);
    const pid_t reader = stop ? -1 : fork();
    if (reader == 0) {
      close(ends[1]);
      usleep(300000);
      size_t total = 0;
      char chunk[4096];
      for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) total += static_cast<size_t>(got);
      _exit(total == filled + sizeof payload ? 0 : 1);
    }
    NotedSignal = stop ? SignalTerminate : 0;
    ualarm(50000, 0);
    const HostError error = WriteStream(ends[1], payload, sizeof payload, stop);
    NotedSignal = 0;
    close(ends[1]);
    close(ends[0]);
    if (stop) {
      EXPECT_TRUE(IsKind(error, HostErrorKind::Interrupted)) << error.Code;
    } else {
      EXPECT_EQ(error.Code, 0u);
      int status = -1;
      ASSERT_EQ(waitpid(reader, &status, 0), reader);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader missed bytes";
    }
  }
  sigaction(SIGALRM, &kept, nullptr);
}

// What the callers tell apart: a pipe whose reader has gone, a descriptor not open.
TEST(WriteStream, TellsAGoneReaderFromAStreamNotOpen) {
  struct sigaction kept;
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &kept), 0);
  TakeWriteSignalsAsFailures();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_TRUE(IsKind(WriteStream(ends[1], "x", 1), HostErrorKind::ReaderGone));
  close(ends[1]);
  EXPECT_TRUE(IsKind(WriteStream(ends[1], "x", 1), HostErrorKind::NotOpen));
  sigaction(SIGPIPE, &kept, nullptr);
}
