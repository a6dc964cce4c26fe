// The list file as the viewer holds it: found as musterly would write it, or
// each failure on the way a line naming the file, where it was looked for and
// what to do; a file cut short under its mapping is a failed read, never a
// crash; a look at the file takes it again as it now is; a list larger than
// the viewer holds whole is refused, never cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "emulator.h"
#include "list.h"
#include "scratch.h"
#include "settings.h"
#include "viewer.h"

namespace {

ListLayout TheLayout;

void LayItAll(void*) { CompleteLayout(TheLayout); }

ListSource SourceAt(const char* path) {
  ListSource source = {};
  EXPECT_TRUE(NameListFile(source, path));
  return source;
}

// The line musterly-view writes for a FILE named on the command line.
std::string FileLine(const ScratchFolder& folder, const std::string& name, const std::string& rest) {
  return "musterly-view: " + name + ": " + name + " -> " + folder.Path + "/" + name + ": " + rest + "\n";
}

std::string Bytes(const MappedList& list) {
  return std::string(reinterpret_cast<const char*>(list.Bytes), static_cast<size_t>(list.Size));
}

// Rows of "line" with CR LF over several pages.
std::string Lines(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  return bytes;
}

TEST(ViewedListTest, AFileCutShortUnderTheMappingIsAFailedRead) {
  if (UnderEmulator("qemu-s390x")) {
    GTEST_SKIP() << "qemu-s390x gives SIGBUS the fault's address with its two 32-bit halves swapped, so no "
                    "read of the list is recognised as one";
  }
  ScratchFolder folder;
  const std::string bytes = Lines(20000);
  WriteFileBytes("LIST.MSG", bytes);
  const ListSource source = SourceAt("LIST.MSG");
  MappedList list;
  FailureText message;
  ASSERT_TRUE(MapListFile(source, list, message)) << message;
  ASSERT_FALSE(list.Copied);
  struct sigaction before;
  sigaction(SIGBUS, nullptr, &before);

  ASSERT_EQ(truncate("LIST.MSG", 10), 0);
  StartLayout(TheLayout, list.Bytes, list.Size);
  EXPECT_FALSE(ReadMapping(list, LayItAll, nullptr));
  struct sigaction after;
  sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "the disposition outside the guard is back";
  DescribeReadFault(source, list, message);
  EXPECT_EQ(std::string(message),
            FileLine(folder, "LIST.MSG", "cut short to 10 bytes while it was read (" + std::to_string(bytes.size()) +
                                             " when it was opened); run musterly-view again once nothing changes the file"));

  // A fault on memory that is not the list's goes on as a crash.
  void* other = mmap(nullptr, 1 << 16, PROT_READ, MAP_PRIVATE, list.Handle, 0);
  ASSERT_NE(other, MAP_FAILED);
  static const volatile uint8_t* faulting;
  faulting = static_cast<const uint8_t*>(other) + 40000;
  EXPECT_DEATH(ReadMapping(list, [](void*) { (void)*faulting; }, nullptr), "");
  munmap(other, 1 << 16);
  UnmapListFile(list);
}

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
  ASSERT_EQ(truncate("LIST.MSG", 14), 0);
  EXPECT_FALSE(ListUnchanged(source, list, message));
  EXPECT_EQ(LookAtListFile(source, list, message), ListTakenAgain);
  EXPECT_EQ(Bytes(list), "line 0\r\nline 1");
  EXPECT_EQ(LookAtListFile(source, list, message), ListAsBefore);

  // Another file renamed over it, as musterly replaces the list.
  WriteFileBytes("NEW.MSG", "fresh\r\n");
  ASSERT_EQ(std::rename("NEW.MSG", "LIST.MSG"), 0);
  EXPECT_EQ(LookAtListFile(source, list, message), ListTakenAgain);
  EXPECT_EQ(Bytes(list), "fresh\r\n");

  // Removed: the file still open is kept. An empty file that then gets content is taken again.
  ASSERT_EQ(unlink("LIST.MSG"), 0);
  EXPECT_EQ(LookAtListFile(source, list, message), ListAsBefore);
  EXPECT_EQ(Bytes(list), "fresh\r\n");
  WriteFileBytes("LIST.MSG", "");
  EXPECT_EQ(LookAtListFile(source, list, message), ListTakenAgain);
  EXPECT_EQ(list.Size, 0);
  WriteFileBytes("LIST.MSG", "grown");
  EXPECT_EQ(LookAtListFile(source, list, message), ListTakenAgain);
  EXPECT_EQ(Bytes(list), "grown");

  // A folder in its place cannot be the list.
  ASSERT_EQ(unlink("LIST.MSG"), 0);
  std::filesystem::create_directory("LIST.MSG");
  EXPECT_EQ(LookAtListFile(source, list, message), ListLost);
  EXPECT_EQ(std::string(message), FileLine(folder, "LIST.MSG", "a folder is in the file's place; name the list file itself"));
  UnmapListFile(list);
}

TEST(ViewedListTest, AListOver4GiBIsHeldWholeOrRefusedNeverCut) {
  // Sparse: 4 GiB and one page of zeros, which a 32-bit size_t would cut to the page.
  ScratchFolder folder;
  constexpr int64_t size = (int64_t{1} << 32) + 4096;
  const int fd = open("LIST.MSG", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
  const ListSource source = SourceAt("LIST.MSG");
  MappedList list;
  FailureText message;
  if (sizeof(size_t) < sizeof(int64_t)) {
    EXPECT_FALSE(MapListFile(source, list, message));
    EXPECT_NE(std::string(message).find("LIST.MSG: too large to be shown here: 4294971392 bytes"), std::string::npos)
        << message;
  } else {
    ASSERT_TRUE(MapListFile(source, list, message)) << message;
    EXPECT_EQ(list.Size, size);
    EXPECT_EQ(static_cast<int64_t>(list.Length), size);
    EXPECT_EQ(list.Bytes[size - 1], 0);
  }
  UnmapListFile(list);
}

TEST(ViewedListTest, AFileWhoseSizeReadsZeroIsReadToItsEnd) {
  if (*Emulator() != '\0') {
    GTEST_SKIP() << Emulator() << " makes /proc/self/maps up for the program it runs: a file of its true size "
                 << "that maps the emulator's memory, not this test's";
  }
  // The kernel gives its files under /proc a size of 0. Two thousand small
  // mappings of alternating access make this process's map well over the
  // memory a read starts with; the last of them must be in what was read.
  static void* regions[2000];
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < 2000; ++i) {
    regions[i] = mmap(nullptr, page, i % 2 ? PROT_READ : PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(regions[i], MAP_FAILED);
  }
  const ListSource source = SourceAt("/proc/self/maps");
  MappedList list;
  FailureText message;
  ASSERT_TRUE(MapListFile(source, list, message)) << message;
  EXPECT_TRUE(list.Copied);
  EXPECT_GT(list.Size, 1 << 16);
  char last[32];
  std::snprintf(last, sizeof last, "%lx-", reinterpret_cast<unsigned long>(regions[1999]));
  EXPECT_NE(Bytes(list).find(last), std::string::npos) << last;
  EXPECT_NE(Bytes(list).find("[stack]"), std::string::npos);
  EXPECT_EQ(LookAtListFile(source, list, message), ListAsBefore);
  UnmapListFile(list);
  for (void* region : regions) munmap(region, page);
}

// A board as musterly-config and Telegard leave it: MUSTERLY.CFG naming the
// folder CFG\ of CONFIG.TG, whose list folder is TEXT\.
void WriteBoard() {
  SettingsRecord settings;
  ResetToDefaults(settings);
  StoreText(settings.ConfigPath, "CFG\\");
  WriteFileBytes("MUSTERLY.CFG", std::string(reinterpret_cast<const char*>(&settings), sizeof settings));
  std::string config(sizeof(BbsConfigRecord), '\0');
  const std::string listPath = "TEXT\\", board = "|14The Board";
  config[BbsConfigOffsets::ListPath] = static_cast<char>(listPath.size());
  config.replace(BbsConfigOffsets::ListPath + 1, listPath.size(), listPath);
  config[BbsConfigOffsets::BbsName] = static_cast<char>(board.size());
  config.replace(BbsConfigOffsets::BbsName + 1, board.size(), board);
  std::filesystem::create_directory("CFG");
  std::filesystem::create_directory("TEXT");
  WriteFileBytes("CFG/CONFIG.TG", config);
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
    WriteBoard();
    c.Spoil();
    ListSource source = {};
    MappedList list;
    FailureText line = "";
    const bool shown = FindListFile(source, line) && MapListFile(source, list, line);
    std::string expected = c.Line;
    for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, folder.Path);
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

TEST(ViewedListTest, AFileWhoseSizeReadsZeroIsReadUpToTheMappingLimitAndRefusedPastIt) {
  if (*Emulator() != '\0') {
    GTEST_SKIP() << Emulator() << " makes /proc/self/maps up for the program it runs: a file of its true size";
  }
  struct LimitLowered {
    LimitLowered() { Viewer.MappingLimit = 4096; }
    ~LimitLowered() { Viewer.MappingLimit = LargestMapping; }
  } lowered;
  MappedList list;
  FailureText line;
  const ListSource proc = SourceAt("/proc/self/maps");
  EXPECT_FALSE(MapListFile(proc, list, line));
  EXPECT_NE(std::string(line).find("/proc/self/maps: too large to be shown here: over the 4096 bytes this system "
                                   "holds at once; view it on a 64-bit system\n"),
            std::string::npos)
      << line;
  Viewer.MappingLimit = 1 << 20;
  ASSERT_TRUE(MapListFile(proc, list, line)) << line;
  EXPECT_NE(Bytes(list).find("[stack]"), std::string::npos);
  UnmapListFile(list);
}

}  // namespace
