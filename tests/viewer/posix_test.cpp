// The list file as the viewer holds it on a POSIX system: mapped, so a
// file cut short under the mapping is a failed read, never a crash; a sparse
// list over 4 GiB mapped whole; files whose size reads 0 (as under /proc)
// read to their end, up to the limit the viewer holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "emulator.h"
#include "listfiletesting.h"

namespace {

ListLayout TheLayout;

void LayItAll(void*) { CompleteLayout(TheLayout); }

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

TEST(ViewedListTest, AFileWhoseSizeReadsZeroIsReadUpToTheMappingLimit) {
  if (*Emulator() != '\0') {
    GTEST_SKIP() << Emulator() << " makes /proc/self/maps up for the program it runs: a file of its true size";
  }
  struct LimitLowered {
    LimitLowered() { Viewer.MappingLimit = 4096; }
    ~LimitLowered() { Viewer.MappingLimit = LargestMapping; }
  } lowered;
  MappedList list;
  FailureText line;
  // Read up to the limit, and refused past it.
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
