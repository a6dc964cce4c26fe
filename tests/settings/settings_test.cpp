/*
 * Checks how the 87-byte settings record is created, loaded and saved, by comparing real files in
 * a scratch folder byte for byte with an image built by hand. A second process holds the file for
 * the locking tests, and injected faults stand for a name that is taken or a file system without
 * links. LockWaitLimit, NotedSignal and the injected fault outlive a single call, so a test that
 * sets one must put it back before it ends.
 */
#include "settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <set>

#include "scratch.h"
#include "slowsaver.h"
#include "hostfaults.h"

namespace {

// The defaults as they lie on disk, built byte by byte.
std::string DefaultBytes() {
  // The layout adds up to 87: a path of 1 + 40 bytes, ten colours of 1 + 2 from 41, a file name of
  // 1 + 12 at 71, and single bytes at 84 to 86. Bytes behind a text are zero here, so only a
  // record zeroed before ResetToDefaults matches.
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

std::set<std::string> FilesHere() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace

TEST(Settings, ReadersWaitForASaveInProgressAndReadItWhole) {
  ScratchFolder scratch;
  SettingsRecord saved = {};
  ResetToDefaults(saved);
  StoreText(saved.ConfigPath, "D:\\NEWBOARD\\WITH\\A\\LONG\\PATH\\");
  const std::string newBytes(reinterpret_cast<const char*>(&saved), sizeof saved);
  for (int reader = 0; reader < 2; ++reader) {
    SCOPED_TRACE(reader == 0 ? "LoadSettings" : "ReadSettingsOnly");
    // The first round's saver left the new record in the file, so the old one is put back;
    // otherwise the second reader could pass without waiting.
    WriteFileBytes("MUSTERLY.CFG", DefaultBytes());
    // The constructor returns once the saver holds the file, so the read below starts in the
    // middle of the save.
    SlowSaver saver(newBytes, 300);
    ASSERT_NE(saver.Process, 0);
    SettingsRecord loaded;
    const IoResult result = reader == 0 ? LoadSettings("MUSTERLY.CFG", loaded) : ReadSettingsOnly("MUSTERLY.CFG", loaded);
    ASSERT_EQ(result, DosOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&loaded), sizeof loaded), newBytes);
    EXPECT_EQ(saver.Wait(), 0);
  }
}

TEST(Settings, ALockHeldPastTheWaitIsALockViolationAndASignalEndsTheWait) {
  ScratchFolder scratch;
  WriteFileBytes("MUSTERLY.CFG", DefaultBytes());
  const int saved = LockWaitLimit;
  // Far below the saver's hold of 1500 ms, so both the load and the save give up while the file is
  // still locked.
  LockWaitLimit = 200;
  SettingsRecord settings = {};
  {
    SlowSaver saver(DefaultBytes(), 1500);
    const IoResult load = LoadSettings("MUSTERLY.CFG", settings);
    EXPECT_EQ(load.Error, DosLockViolation);
    EXPECT_EQ(load.Place, PlaceSettingsRead);
    ResetToDefaults(settings);
    // A name unlike the default's, so the comparison at the end would show it if the refused save
    // had written anything.
    StoreText(settings.OutputFile, "OTHER.MSG");
    const IoResult save = SaveSettings("MUSTERLY.CFG", settings);
    EXPECT_EQ(save.Error, DosLockViolation);
    EXPECT_EQ(save.Place, PlaceSettingsSaveWrite);
    // A noted signal ends a wait at once.
    LockWaitLimit = 60000;
    // Set directly, with no signal raised. A wait that ignored it would outlast the saver and load
    // normally, leaving code at -1.
    NotedSignal = SIGTERM;
    int code = -1;
    try {
      (void)LoadSettings("MUSTERLY.CFG", settings);
    } catch (const ProgramEnded& ended) {
      code = ended.Code;
    }
    NotedSignal = 0;
    EXPECT_EQ(code, 128 + SIGTERM);
    saver.Wait();
  }
  // The checks above are EXPECT and not ASSERT, so a failed one still gets here and the limit is
  // restored.
  LockWaitLimit = saved;
  EXPECT_EQ(ReadFileBytes("MUSTERLY.CFG"), DefaultBytes());
}

TEST(Settings, CreationNeverReplacesAFileAndLeavesNoTemporary) {
  ScratchFolder scratch;
  SettingsRecord settings = {};
  ResetToDefaults(settings);
  // Someone else's file of that name, in any letter case, made before the creation.
  for (const char* name : {"MUSTERLY.CFG", "musterly.cfg"}) {
    SCOPED_TRACE(name);
    WriteFileBytes(name, "the sysop's own bytes");
    const IoResult result = CreateSettings("MUSTERLY.CFG", settings);
    EXPECT_EQ(result.Error, DosAccessDenied);
    EXPECT_EQ(result.Place, PlaceSettingsCreate);
    EXPECT_EQ(ReadFileBytes(name), "the sysop's own bytes");
    // One name in the folder, spelled as before, proves both that no temporary stayed and that the
    // file was not renamed.
    EXPECT_EQ(FilesHere(), std::set<std::string>{name});
    std::filesystem::remove(name);
  }
  // A file that appears while the new one is written is not replaced either.
  InjectFault(CallName, 1, EEXIST, 0);
  EXPECT_EQ(CreateSettings("MUSTERLY.CFG", settings).Error, DosAccessDenied);
  ClearFault();
  EXPECT_TRUE(FilesHere().empty());
  // Where the file system has no links, the file is made in place, whole.
  InjectFault(CallName, 1, EPERM, 0);
  EXPECT_EQ(CreateSettings("MUSTERLY.CFG", settings), DosOk);
  ClearFault();
  EXPECT_EQ(ReadFileBytes("MUSTERLY.CFG"), DefaultBytes());
  EXPECT_EQ(FilesHere(), std::set<std::string>{"MUSTERLY.CFG"});
}

TEST(Settings, DefaultsFileIsExactly87BytesAndReadsBack) {
  ScratchFolder scratch;
  SettingsRecord settings = {};
  ResetToDefaults(settings);
  ASSERT_EQ(CreateSettings("MUSTERLY.CFG", settings), DosOk);
  EXPECT_EQ(ReadFileBytes("MUSTERLY.CFG"), DefaultBytes());

  // Left unset on purpose: the comparison of the whole record holds only if the load fills every
  // byte.
  SettingsRecord loaded;
  ASSERT_EQ(LoadSettings("musterly.cfg", loaded), DosOk);
  EXPECT_EQ(std::memcmp(&loaded, &settings, sizeof settings), 0);
}

TEST(Settings, SaveWritesOverTheFirst87BytesOnly) {
  ScratchFolder scratch;
  WriteFileBytes("MUSTERLY.CFG", std::string(100, 'z'));
  SettingsRecord settings;
  // The filler marks each byte that ResetToDefaults does not write.
  std::memset(&settings, 0xEE, sizeof settings);
  ResetToDefaults(settings);
  ASSERT_EQ(SaveSettings("MUSTERLY.CFG", settings), DosOk);
  std::string bytes = ReadFileBytes("MUSTERLY.CFG");
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(87), std::string(13, 'z'));
  // Texts are stored, the bytes behind them are left as they were.
  EXPECT_EQ(bytes.substr(0, 13), DefaultBytes().substr(0, 13));
  // The path's length byte and 12 characters take bytes 0 to 12, so 13 is the first one behind the
  // text.
  EXPECT_EQ(static_cast<uint8_t>(bytes[13]), 0xEE);
}

TEST(Settings, FailuresOpeningAndReading) {
  ScratchFolder scratch;
  SettingsRecord settings;
  EXPECT_EQ(LoadSettings("musterly.cfg", settings).Place, PlaceSettingsOpen);

  WriteFileBytes("MUSTERLY.CFG", DefaultBytes());
  namespace fs = std::filesystem;
  fs::permissions("MUSTERLY.CFG", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Read-only counts as not openable.
  EXPECT_EQ(LoadSettings("musterly.cfg", settings).Place, PlaceSettingsOpen);
  // One byte short of a record, which must be a read fault and not a partly filled record.
  WriteFileBytes("SHORT.CFG", DefaultBytes().substr(0, 86));
  // Each failure carries its report's number and place.
  struct Case {
    // The calls run while the table is built, in the order written, and so before the loop checks
    // any of them.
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
  // Writable again, so the scratch folder can go (Windows removes no read-only file).
  fs::permissions("MUSTERLY.CFG", fs::perms::owner_write, fs::perm_options::add);
}

TEST(Settings, TextsAreCutToTheirCapacity) {
  SettingsRecord settings = {};
  StoreText(settings.OutputFile, "A-VERY-LONG-NAME.MSG");
  EXPECT_EQ(settings.OutputFile.Length, 12);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(settings.OutputFile.Chars), 12), "A-VERY-LONG-");
  // A length byte beyond the field reads as the field's capacity.
  settings.HeaderColor.Length = 200;
  // The length is limited on reading too, so a damaged length byte cannot lead a reader into the
  // next field.
  EXPECT_EQ(TextLength(settings.HeaderColor), 2u);
  settings.ConfigPath.Length = 41;
  EXPECT_EQ(TextLength(settings.ConfigPath), 40u);
}
