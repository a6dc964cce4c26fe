// The editor on a POSIX system: names that differ only in letter case are
// files of their own there.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "editor_support.h"

namespace {

TEST_F(EditorTest, SavesTheSettingsFileTheGeneratorReads) {
  // No file named exactly MUSTERLY.CFG: the first case-insensitive match in
  // byte order is the one both programs use.
  Look mci;
  mci.Mci = 'Y';
  WriteFileBytes("musterly.cfg", LookBytes(Look{}));
  WriteFileBytes("Musterly.cfg", LookBytes(Look{}));
  EXPECT_EQ(RunWithKeys("NQ"), 0);
  EXPECT_EQ(ReadFileBytes("Musterly.cfg"), LookBytes(mci));
  EXPECT_EQ(ReadFileBytes("musterly.cfg"), LookBytes(Look{}));
  EXPECT_FALSE(FileExists(SettingsFileName));
}

TEST_F(EditorTest, ASaveCutShortByTheFileSizeLimitLeavesTheFileAsItWas) {
  // The limit lets the first 50 bytes of any write through and no more.
  const std::string old = LookBytes(Look{}) + "TAIL: bytes beyond the record";
  WriteFileBytes(SettingsFileName, old);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore = {};
  struct sigaction previous;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = saved;
  small.rlim_cur = 50;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int code = RunWithKeys("ANEW\rNQ");
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(ReadFileBytes(SettingsFileName), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

}  // namespace
