// The editor on a POSIX system: names that differ only in letter case are
// files of their own there.

#include <filesystem>
#include <string>

#include "editor_support.h"
#include "filesizelimit.h"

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
  int code = 0;
  {
    const FileSizeLimit limit(50);
    ASSERT_TRUE(limit.InForce);
    code = RunWithKeys("ANEW\rNQ");
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(ReadFileBytes(SettingsFileName), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

}  // namespace
