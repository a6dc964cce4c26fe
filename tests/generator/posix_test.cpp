// The generator on a POSIX system: FIFOs in an input's place, the file size
// limit, links and second names of the inputs, names that differ in case,
// the dead temporaries' locks and owners, and a linked list's permission
// bits and owner.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filesizelimit.h"
#include "generatortesting.h"

namespace {

void ReplaceWithFifo(const char* path) {
  std::filesystem::remove(path);
  ASSERT_EQ(mkfifo(path, 0644), 0);
}

TEST(Failures, AFifoInAnInputsPlaceIsRefusedNeverWaitedOn) {
  const FailureCase cases[] = {
      // A FIFO (or any file that is not regular) as an input is refused, never waited on.
      {"FIFO as MUSTERLY.CFG", [] { ReplaceWithFifo("MUSTERLY.CFG"); }, 1,
       {{2, "MUSTERLY v" MUSTERLY_VERSION " - Error"}, {3, "Error accessing MUSTERLY.CFG"}}},
      {"FIFO as CONFIG.TG", [] { ReplaceWithFifo("bbs/CONFIG.TG"); }, 2,
       {{2, "MUSTERLY v" MUSTERLY_VERSION " - Error"}, {3, "Error accessing CONFIG.TG"}}},
      {"FIFO as USERS.DAT", [] { ReplaceWithFifo("bbs/data/USERS.DAT"); }, 5,
       {{4, "Working on record #"}, {5, "Runtime error 005 at 0003:0001."}}},
  };
  ExpectFailuresKeepTheOldList(cases);
}

TEST(Failures, ListThatCannotBeWrittenLeavesTheOldList) {
  ScratchFolder scratch;
  // About 90 KiB of list: the first 64 KiB written out must fail, as on a full disk.
  WriteBoard(BoardSettings(), "B", std::vector<TestUser>(1000, TestUser{"Writer", "Fullton", 0, 'M', 0}));
  WriteFileBytes(ListFile, "the old list\r\n");

  int code = 0;
  {
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.InForce);
    code = RunMusterly();
  }

  EXPECT_EQ(code, 101);
  const std::string report = "Runtime error 101 at 0004:0002.";
  std::string row = ScreenRow(4);
  EXPECT_EQ(row.substr(0, 19), "Working on record #");
  ASSERT_GE(row.size(), report.size());
  EXPECT_EQ(row.substr(row.size() - report.size()), report);
  EXPECT_EQ(FilesIn("bbs/text"), std::set<std::string>{"MUSTERLY.MSG"});
  EXPECT_EQ(ReadFileBytes(ListFile), "the old list\r\n");
}

// The list's target may never be one of the run's own inputs, by whatever
// name or link it is reached.
TEST(Failures, TheListIsNeverOneOfTheInputs) {
  const struct {
    const char* Name;
    const char* ListPath;
    const char* OutputFile;
    const char* Input;
  } cases[] = {
      {"the list named USERS.DAT in the data folder", "BBS\\DATA\\", "USERS.DAT", "bbs/data/USERS.DAT"},
      {"the list named CONFIG.TG beside it", "BBS\\", "config.tg", "bbs/CONFIG.TG"},
      {"the list named MUSTERLY.CFG in the working folder", ".\\", "MUSTERLY.CFG", "MUSTERLY.CFG"},
      {"the list a link to USERS.DAT", "BBS\\TEXT\\", "USERS.LNK", "bbs/data/USERS.DAT"},
      {"the list a second name of CONFIG.TG", "BBS\\TEXT\\", "CONFIG.HRD", "bbs/CONFIG.TG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder scratch;
    SettingsRecord settings = BoardSettings();
    StoreText(settings.OutputFile, c.OutputFile);
    WriteBoard(settings, "B", {{"Ann", "Oslo", 0, 'F', 0}});
    WriteFileBytes("bbs/CONFIG.TG", ConfigBytes("BBS\\DATA\\", c.ListPath, "B"));
    std::filesystem::create_symlink("../data/USERS.DAT", "bbs/text/USERS.LNK");
    std::filesystem::create_hard_link("bbs/CONFIG.TG", "bbs/text/CONFIG.HRD");
    const std::string before = ReadFileBytes(c.Input);

    EXPECT_EQ(RunMusterly(), 5);
    EXPECT_EQ(ScreenRow(5), "Runtime error 005 at 0004:0001.");
    EXPECT_EQ(ReadFileBytes(c.Input), before);
    EXPECT_EQ(FilesIn("bbs/text"), (std::set<std::string>{"CONFIG.HRD", "USERS.LNK"}));
  }
}

TEST(ListFile, OnlyOurOwnDeadTemporariesGo) {
  ScratchFolder scratch;
  WriteWholeBoard();
  struct Case {
    const char* Name;
    bool Locked;   // a run still at work holds its lock
    bool Foreign;  // made by another user (root only)
    bool Goes;
  } cases[] = {
      {".MUSTERLY.MSG.musterly-tmp-Ab12Cd", false, false, true},
      {".MUSTERLY.MSG.musterly-tmp-Live99", true, false, false},
      {".MUSTERLY.MSG.musterly-tmp-Other1", false, true, false},
      // Names without the mark are the sysop's or another program's: a copy,
      // a dated backup, a file transfer's own temporary.
      {".MUSTERLY.MSG.backup", false, false, false},
      {".MUSTERLY.MSG.2024Q1", false, false, false},
      {".MUSTERLY.MSG.Ab12Cd", false, false, false},
      {".MUSTERLY.MSG.musterly-tmp-Ab12C", false, false, false},
      {".OTHER.MSG.musterly-tmp-Ab12Cd", false, false, false},
  };
  const bool root = geteuid() == 0;
  std::set<std::string> kept = {"MUSTERLY.MSG"};
  std::vector<int> held;
  for (const Case& c : cases) {
    if (c.Foreign && !root) continue;
    const std::string path = std::string("bbs/text/") + c.Name;
    WriteFileBytes(path, "half a list");
    if (c.Foreign) {
      ASSERT_EQ(chown(path.c_str(), 1234, 1234), 0);
    }
    if (c.Locked) {
      held.push_back(open(path.c_str(), O_RDONLY));
      ASSERT_EQ(flock(held.back(), LOCK_EX), 0);
    }
    if (!c.Goes) kept.insert(c.Name);
  }

  ASSERT_EQ(RunMusterly(), 0);
  for (int fd : held) close(fd);
  EXPECT_EQ(FilesIn("bbs/text"), kept);
  for (const std::string& name : kept) {
    if (name != "MUSTERLY.MSG") {
      EXPECT_EQ(ReadFileBytes("bbs/text/" + name), "half a list") << name;
    }
  }
}

TEST(ListFile, ALinkedListIsReplacedAtItsTargetWithTheOldPermissionBitsOnly) {
  ScratchFolder scratch;
  WriteWholeBoard();
  WriteFileBytes("bbs/real/list.msg", "the old list\r\n");
  std::filesystem::create_symlink("../real/list.msg", ListFile);
  ASSERT_EQ(chmod("bbs/real/list.msg", 06751), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown("bbs/real/list.msg", 1234, 5678), 0);
  }

  ASSERT_EQ(RunMusterly(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(ListFile));
  EXPECT_EQ(std::filesystem::read_symlink(ListFile), "../real/list.msg");
  EXPECT_NE(ReadFileBytes("bbs/real/list.msg").find("|14Bob"), std::string::npos);
  EXPECT_EQ(FilesIn("bbs/real"), std::set<std::string>{"list.msg"});
  struct stat info;
  ASSERT_EQ(stat("bbs/real/list.msg", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0751u);
  if (root) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
  }
}

TEST(ListFile, ALinkOwnedBySomeoneElseIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a link owned by someone else";
  ScratchFolder scratch;
  WriteWholeBoard();
  WriteFileBytes("bbs/real/list.msg", "the old list\r\n");
  std::filesystem::create_symlink("../real/list.msg", ListFile);
  ASSERT_EQ(lchown(ListFile, 1234, 1234), 0);
  EXPECT_EQ(RunMusterly(), 5);
  EXPECT_EQ(ScreenRow(5), "Runtime error 005 at 0004:0001.");
  EXPECT_EQ(ReadFileBytes("bbs/real/list.msg"), "the old list\r\n");
}

// Names that differ only in case are different files only where the file
// system keeps them apart.
TEST(ListFile, SettingsNamesDifferingInCaseResolveToOneFile) {
  // The exact name MUSTERLY.CFG first; without it, the first match in byte order.
  const struct {
    std::vector<std::string> Names;  // the first holds the output file FIRST.MSG
  } cases[] = {
      {{"MUSTERLY.CFG", "musterly.cfg", "Musterly.cfg"}},
      {{"Musterly.cfg", "musterly.cfg", "mUSTERLY.CFG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Names[0]);
    ScratchFolder scratch;
    WriteWholeBoard();
    std::filesystem::remove("MUSTERLY.CFG");
    SettingsRecord settings = BoardSettings();
    for (size_t i = 0; i < c.Names.size(); ++i) {
      StoreText(settings.OutputFile, i == 0 ? "FIRST.MSG" : "OTHER.MSG");
      WriteFileBytes(c.Names[i], std::string(reinterpret_cast<const char*>(&settings), sizeof settings));
    }
    ASSERT_EQ(RunMusterly(), 0);
    EXPECT_EQ(FilesIn("bbs/text"), std::set<std::string>{"FIRST.MSG"});
  }
}

}  // namespace
