// The editor on Windows, where a name in any letter case is the one file:
// the settings file is saved in place under the name it has.
#include <filesystem>
#include <set>
#include <string>

#include "editor_support.h"
#include "runprogram.h"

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

// A read-only settings file is left as it is, and the line says what
// clears it on Windows: its read-only attribute, never permissions.
TEST_F(EditorTest, AReadOnlySettingsFileNamesItsAttribute) {
  WriteFileBytes(SettingsFileName, LookBytes(Look{}));
  SetFileAttributesA(SettingsFileName, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(RunWithKeys("Q"), 5);
  SetFileAttributesA(SettingsFileName, FILE_ATTRIBUTE_NORMAL);
  EXPECT_STREQ(LastFailure.Reason, "read-only (the read-only attribute is set)");
  EXPECT_NE(std::string(LastFailure.Hint).find("attrib -r"), std::string::npos) << LastFailure.Hint;
  EXPECT_EQ(ReadFileBytes(SettingsFileName), LookBytes(Look{}));
}

}  // namespace
