#include "settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scratch.h"

namespace {

// The defaults as they lie on disk, built byte by byte.
std::string DefaultBytes() {
  std::string b(87, '\0');
  auto put = [&b](size_t offset, const std::string& text) {
    b[offset] = static_cast<char>(text.size());
    b.replace(offset + 1, text.size(), text);
  };
  put(0, "C:\\TELEGARD\\");
  const char* colors[] = {"09", "15", "09", "14", "13", "03", "10", "04", "07", "12"};
  for (int i = 0; i < 10; ++i) put(41 + 3 * static_cast<size_t>(i), colors[i]);
  put(71, "MUSTERLY.MSG");
  b[84] = 'N';
  b[85] = 'Y';
  b[86] = static_cast<char>(0xC4);
  return b;
}

}  // namespace

TEST(Settings, DefaultsFileIsExactly87BytesAndReadsBack) {
  ScratchFolder scratch;
  SettingsRecord settings = {};
  ResetToDefaults(settings);
  ASSERT_EQ(CreateSettings("MUSTERLY.CFG", settings), DosOk);
  EXPECT_EQ(ReadFileBytes("MUSTERLY.CFG"), DefaultBytes());

  SettingsRecord loaded;
  ASSERT_EQ(LoadSettings("musterly.cfg", loaded), DosOk);
  EXPECT_EQ(std::memcmp(&loaded, &settings, sizeof settings), 0);
}

TEST(Settings, SaveWritesOverTheFirst87BytesOnly) {
  ScratchFolder scratch;
  WriteFileBytes("MUSTERLY.CFG", std::string(100, 'z'));
  SettingsRecord settings;
  std::memset(&settings, 0xEE, sizeof settings);
  ResetToDefaults(settings);
  ASSERT_EQ(SaveSettings("MUSTERLY.CFG", settings), DosOk);
  std::string bytes = ReadFileBytes("MUSTERLY.CFG");
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(87), std::string(13, 'z'));
  // Texts are stored, the bytes behind them are left as they were.
  EXPECT_EQ(bytes.substr(0, 13), DefaultBytes().substr(0, 13));
  EXPECT_EQ(static_cast<uint8_t>(bytes[13]), 0xEE);
}

TEST(Settings, FailuresOpeningAndReading) {
  ScratchFolder scratch;
  SettingsRecord settings;
  EXPECT_EQ(LoadSettings("musterly.cfg", settings).Place, PlaceSettingsOpen);

  WriteFileBytes("MUSTERLY.CFG", DefaultBytes());
  chmod("MUSTERLY.CFG", 0444);
  // Read-only counts as not openable.
  EXPECT_EQ(LoadSettings("musterly.cfg", settings).Place, PlaceSettingsOpen);
  WriteFileBytes("SHORT.CFG", DefaultBytes().substr(0, 86));
  // Each failure carries its report's number and place.
  struct Case {
    IoResult Result;
    DosError Error;
    uint32_t Place;
  } cases[] = {
      {CreateSettings("MUSTERLY.CFG", settings), DosAccessDenied, PlaceSettingsCreate},
      {LoadSettings("short.cfg", settings), DosReadFault, PlaceSettingsRead},
      {SaveSettings("GONE.CFG", settings), DosFileNotFound, PlaceSettingsSaveOpen},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Result.Error, c.Error);
    EXPECT_EQ(c.Result.Place, c.Place);
  }
}

TEST(Settings, TextsAreCutToTheirCapacity) {
  SettingsRecord settings = {};
  StoreText(settings.OutputFile, "A-VERY-LONG-NAME.MSG");
  EXPECT_EQ(settings.OutputFile.Length, 12);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(settings.OutputFile.Chars), 12), "A-VERY-LONG-");
  // A length byte beyond the field reads as the field's capacity.
  settings.HeaderColor.Length = 200;
  EXPECT_EQ(TextLength(settings.HeaderColor), 2u);
  settings.ConfigPath.Length = 41;
  EXPECT_EQ(TextLength(settings.ConfigPath), 40u);
}
