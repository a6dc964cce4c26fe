// The list file as the viewer holds it on every system: found as musterly
// would write it, or each failure on the way a line naming the file, where it
// was looked for and what to do; a look at the file takes it again as it now
// is; a list larger than the viewer holds whole is refused, never cut. What
// only a mapping or /proc shows is in posix_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "listfiletesting.h"
#include "settings.h"
#include "testboard.h"

namespace {

TEST(ViewedListTest, ALookTakesTheFileAgainAsItNowIs) {
  ScratchFolder folder;
  WriteFileBytes("LIST.MSG", Lines(3000));
  const ListSource source = SourceAt("LIST.MSG");
  MappedList list;
  FailureText message;
  ASSERT_TRUE(MapListFile(source, list, message)) << message;
  EXPECT_EQ(LookAtListFile(source, list, message), ListAsBefore);
  EXPECT_TRUE(ListUnchanged(source, list, message));

  // Cut short in place: mapped again at its new size.
  std::filesystem::resize_file("LIST.MSG", 14);
  EXPECT_FALSE(ListUnchanged(source, list, message));
  EXPECT_EQ(LookAtListFile(source, list, message), ListTakenAgain);
  EXPECT_EQ(Bytes(list), "line 0\r\nline 1");
  EXPECT_EQ(LookAtListFile(source, list, message), ListAsBefore);

  // Another file renamed over it, as musterly replaces the list.
  WriteFileBytes("NEW.MSG", "fresh\r\n");
  std::filesystem::rename("NEW.MSG", "LIST.MSG");
  EXPECT_EQ(LookAtListFile(source, list, message), ListTakenAgain);
  EXPECT_EQ(Bytes(list), "fresh\r\n");

  // Removed: the file still open is kept. An empty file that then gets content is taken again.
  ASSERT_TRUE(std::filesystem::remove("LIST.MSG"));
  EXPECT_EQ(LookAtListFile(source, list, message), ListAsBefore);
  EXPECT_EQ(Bytes(list), "fresh\r\n");
  WriteFileBytes("LIST.MSG", "");
  EXPECT_EQ(LookAtListFile(source, list, message), ListTakenAgain);
  EXPECT_EQ(list.Size, 0);
  WriteFileBytes("LIST.MSG", "grown");
  EXPECT_EQ(LookAtListFile(source, list, message), ListTakenAgain);
  EXPECT_EQ(Bytes(list), "grown");

  // A folder in its place cannot be the list.
  ASSERT_TRUE(std::filesystem::remove("LIST.MSG"));
  std::filesystem::create_directory("LIST.MSG");
  EXPECT_EQ(LookAtListFile(source, list, message), ListLost);
  EXPECT_EQ(std::string(message), FileLine(folder, "LIST.MSG", "a folder is in the file's place; name the list file itself"));
  UnmapListFile(list);
}

// A board as musterly-config and Telegard leave it: MUSTERLY.CFG naming the
// folder CFG\ of CONFIG.TG, whose list folder is TEXT\.
void WriteViewedBoard() {
  WriteSettings(BoardSettings("CFG\\"));
  std::filesystem::create_directory("CFG");
  std::filesystem::create_directory("TEXT");
  WriteFileBytes("CFG/CONFIG.TG", ConfigBytes("", "TEXT\\", "|14The Board"));
  WriteFileBytes("TEXT/MUSTERLY.MSG", "the list\r\n");
}

TEST(ViewedListTest, EachStepToTheListEndsWithALineThatSaysWhereAndWhatToDo) {
  struct Case {
    const char* Name;
    void (*Spoil)();
    const char* Line;  // @ stands for the board's folder; "" for a list found and mapped
  };
  const Case cases[] = {
      {"found", [] {}, ""},
      {"no settings", [] { std::filesystem::remove("MUSTERLY.CFG"); },
       "musterly-view: MUSTERLY.CFG: MUSTERLY.CFG -> @/MUSTERLY.CFG: no such file; "
       "run musterly-view in the board's folder, or name the list file"},
      {"no CONFIG.TG", [] { std::filesystem::remove("CFG/CONFIG.TG"); },
       "musterly-view: CONFIG.TG: CFG\\config.tg -> @/CFG/config.tg: no such file; "
       "set the folder of CONFIG.TG with musterly-config (item A)"},
      {"CONFIG.TG cut short", [] { std::filesystem::resize_file("CFG/CONFIG.TG", 100); },
       "musterly-view: CONFIG.TG: CFG\\config.tg -> @/CFG/CONFIG.TG: the file is cut short: 7076 bytes needed at "
       "offset 0, 100 there; restore the file, or run again once it is written whole"},
      {"no list", [] { std::filesystem::remove("TEXT/MUSTERLY.MSG"); },
       "musterly-view: MUSTERLY.MSG: TEXT\\MUSTERLY.MSG -> @/TEXT/MUSTERLY.MSG: no such file; run musterly first"},
      {"no list folder", [] { std::filesystem::remove_all("TEXT"); },
       "musterly-view: MUSTERLY.MSG: TEXT\\MUSTERLY.MSG -> @/TEXT: no such folder; "
       "make the folder, or correct the path that names it"},
      {"a folder in the list's place",
       [] {
         std::filesystem::remove("TEXT/MUSTERLY.MSG");
         std::filesystem::create_directory("TEXT/MUSTERLY.MSG");
       },
       "musterly-view: MUSTERLY.MSG: TEXT\\MUSTERLY.MSG -> @/TEXT/MUSTERLY.MSG: a folder is in the file's place; "
       "move it away, then run musterly first"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    WriteViewedBoard();
    c.Spoil();
    ListSource source = {};
    MappedList list;
    FailureText line = "";
    const bool shown = FindListFile(source, line) && MapListFile(source, list, line);
    std::string expected = c.Line;
    // The host path runs from @ to the colon after it.
    for (size_t at; (at = expected.find('@')) != std::string::npos;) {
      const size_t end = expected.find(':', at);
      expected.replace(at, end - at, PathIn(folder, expected.substr(at + 2, end - at - 2)));
    }
    if (expected.empty()) {
      ASSERT_TRUE(shown) << c.Name << ": " << line;
      EXPECT_EQ(Bytes(list), "the list\r\n") << c.Name;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(source.BoardName), source.BoardNameLength), "The Board");
      EXPECT_STREQ(source.Shown, "MUSTERLY.MSG");
    } else {
      EXPECT_FALSE(shown) << c.Name;
      EXPECT_EQ(std::string(line), expected + "\n") << c.Name;
    }
    UnmapListFile(list);
  }
}

TEST(ViewedListTest, AListOverTheMappingLimitIsRefusedNeverCut) {
  // The limit of a 32-bit system, lowered to what a test can write: a list
  // of the limit's size is shown whole, one byte more is refused whole, on
  // every road a list takes into memory.
  ScratchFolder folder;
  struct LimitLowered {
    LimitLowered() { Viewer.MappingLimit = 4096; }
    ~LimitLowered() { Viewer.MappingLimit = LargestMapping; }
  } lowered;
  const std::string full(4096, 'x');
  WriteFileBytes("LIST.MSG", full);
  const ListSource source = SourceAt("LIST.MSG");
  MappedList list;
  FailureText line;
  ASSERT_TRUE(MapListFile(source, list, line)) << line;
  EXPECT_EQ(Bytes(list), full);

  // Grown past the limit while it is shown: lost, with its line.
  WriteFileBytes("LIST.MSG", full + "y");
  const std::string refused =
      FileLine(folder, "LIST.MSG", "too large to be shown here: 4097 bytes, and this system holds at most 4096 at once; "
                                   "view it on a 64-bit system");
  EXPECT_EQ(LookAtListFile(source, list, line), ListLost);
  EXPECT_EQ(std::string(line), refused);
  UnmapListFile(list);
  EXPECT_FALSE(MapListFile(source, list, line));
  EXPECT_EQ(std::string(line), refused);
  EXPECT_EQ(list.Bytes, nullptr);
}

}  // namespace
