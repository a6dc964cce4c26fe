// The list file as the viewer holds it on Windows: read into memory of the
// viewer's own, neither mapped nor held open, so whatever another program
// does to the file meanwhile (musterly replacing it, a cut, a removal) goes
// through, the bytes shown stay whole, and a look takes the file again as it
// now is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// windows.h after the host's face, whose ReplaceFile macro would rename the
// host's record of that name.
#include "host.h"
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef ReplaceFile
#include "listfiletesting.h"

namespace {

ReplaceFile Replacement;

// musterly's way: a new list written beside it and renamed over it.
void ReplaceTheList() {
  ASSERT_EQ(BeginReplace("LIST.MSG", 8, Replacement), DosOk);
  ASSERT_EQ(AppendReplace(Replacement, "fresh\r\n", 7), DosOk);
  EXPECT_EQ(CommitReplace(Replacement), DosOk);
  AbandonReplace(Replacement);
}

struct ReadAll {
  const MappedList* List;
  std::string Seen;
};

TEST(WindowsViewedList, AnotherProgramsChangeGoesThroughAndALookTakesItAgain) {
  const struct {
    const char* Name;
    void (*Change)();
    ListLook Look;
    const char* Then;  // the bytes after the look
  } cases[] = {
      {"replaced by musterly", ReplaceTheList, ListTakenAgain, "fresh\r\n"},
      {"cut short in place", [] { std::filesystem::resize_file("LIST.MSG", 14); }, ListTakenAgain, "line 0\r\nline 1"},
      {"written over in place", [] { WriteFileBytes("LIST.MSG", "other\r\n"); }, ListTakenAgain, "other\r\n"},
      // What was read is kept.
      {"removed", [] { ASSERT_TRUE(DeleteFileW(L"LIST.MSG")); }, ListAsBefore, nullptr},
  };
  const std::string old = Lines(40);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder folder;
    WriteFileBytes("LIST.MSG", old);
    const ListSource source = SourceAt("LIST.MSG");
    MappedList list;
    FailureText line;
    ASSERT_TRUE(MapListFile(source, list, line)) << line;
    c.Change();
    // What is shown is the file as it was opened, read whole.
    ReadAll reader = {&list, ""};
    EXPECT_TRUE(ReadMapping(list, [](void* context) {
      auto& r = *static_cast<ReadAll*>(context);
      r.Seen = Bytes(*r.List);
    }, &reader));
    EXPECT_EQ(reader.Seen, old);
    EXPECT_EQ(LookAtListFile(source, list, line), c.Look) << line;
    EXPECT_EQ(Bytes(list), c.Then != nullptr ? c.Then : old);
    EXPECT_EQ(LookAtListFile(source, list, line), ListAsBefore);
    UnmapListFile(list);
  }
}

}  // namespace
