// The editor on Windows, where a name in any letter case is the one file:
// the settings file is saved in place under the name it has.
#include <filesystem>
#include <set>
#include <string>

#include "editor_support.h"

namespace {

TEST_F(EditorTest, SavesTheSettingsFileUnderTheNameItHas) {
  Look mci;
  mci.Mci = 'Y';
  WriteFileBytes("Musterly.cfg", LookBytes(Look{}));
  EXPECT_EQ(RunWithKeys("NQ"), 0);
  EXPECT_EQ(ReadFileBytes("Musterly.cfg"), LookBytes(mci));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"Musterly.cfg"});
}

}  // namespace
