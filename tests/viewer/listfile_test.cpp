// The list file as the viewer holds it: a file cut short under its mapping is
// a failed read, never a crash; a look at the file takes it again as it now is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "emulator.h"
#include "scratch.h"
#include "viewer.h"

namespace {

ListLayout TheLayout;

void LayItAll(void*) { CompleteLayout(TheLayout); }

ListSource SourceAt(const char* path) {
  ListSource source = {};
  std::snprintf(source.Path, sizeof source.Path, "%s", path);
  return source;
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
  char message[1024];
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
  EXPECT_EQ(std::string(message), "LIST.MSG: cut short to 10 bytes while it was read (" + std::to_string(bytes.size()) +
                                      " when it was opened)");

  // A fault on memory that is not the list's goes on as a crash.
  void* other = mmap(nullptr, 1 << 16, PROT_READ, MAP_PRIVATE, list.Fd, 0);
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
  char message[1024];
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
  EXPECT_STREQ(message, "LIST.MSG: is a folder");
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
  char message[1024];
  if (sizeof(size_t) < sizeof(int64_t)) {
    EXPECT_FALSE(MapListFile(source, list, message));
    EXPECT_STREQ(message, "LIST.MSG: too big for the memory of this machine (over 4 GiB)");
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
  char message[1024];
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

}  // namespace
