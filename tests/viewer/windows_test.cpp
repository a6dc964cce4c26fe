// The list file as the viewer holds it on Windows: read into memory of the
// viewer's own, neither mapped nor held open, so whatever another program
// does to the file meanwhile (musterly replacing it, a cut, a removal) goes
// through, the bytes shown stay whole, and a look takes the file again as it
// now is.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "listfiletesting.h"
#include "windowsprogram.h"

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

// A reader of standard output that leaves early (a pipe whose reading end is
// closed) ends the export as it ends on other systems: with 141 (128 + the
// closed pipe's signal) and no line.
TEST(WindowsViewer, AReaderOfStandardOutputThatGoesEndsTheRunWith141) {
  ScratchFolder folder;
  WriteFileBytes("LONG.MSG", Lines(20000));
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherited, 4096));
  // The reader is gone before the first write.
  CloseHandle(readEnd);
  const int code = RunBesideTests(VIEW_PROGRAM, L" --ansi LONG.MSG", writeEnd);
  CloseHandle(writeEnd);
  EXPECT_EQ(code, 141);
  EXPECT_EQ(ReadFileBytes("err.txt"), "");
}

}  // namespace
