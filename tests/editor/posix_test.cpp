// The editor on a POSIX system: names that differ only in letter case are
// files of their own there.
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

}  // namespace
