// What the generator's tests share: boards written into the scratch folder
// (testboard.h), runs of the program as main does, and the screen and list read back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "generator.h"
#include "scratch.h"
#include "testboard.h"
#include "testconsole.h"

inline std::string Spaces(size_t n) { return std::string(n, ' '); }

// Runs the program as main does and returns its exit code.
inline int RunMusterly() {
  OpenMemoryConsole();
  try {
    EndProgram(RunGenerator());
  } catch (const ProgramEnded& ended) {
    return ended.Code;
  }
}

// The text of a screen row (1-based), trailing blanks removed.
inline std::string ScreenRow(int row) {
  const ConsoleGrid& grid = ScreenGrid();
  std::string text;
  for (int c = 0; c < ScreenColumns; ++c) text += static_cast<char>(grid.Cells[row - 1][c].Glyph);
  size_t end = text.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

inline int ForegroundAt(int column, int row) { return ScreenGrid().Cells[row - 1][column - 1].Attribute & 0x0F; }

inline std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

inline const std::string Credit = CreditText;
inline const std::string Sep = std::string(79, '\xC4');

// Runs the program as main does without a terminal (standard output to a
// file) and returns the transcript it prints at the end.
inline std::string RunMusterlyTranscript(int& code) {
  code = -1;
  {
    StdoutToFile out("transcript.txt");
    if (OpenConsole(GeneratorConsole)) {
      try {
        EndProgram(RunGenerator());
      } catch (const ProgramEnded& ended) {
        code = ended.Code;
      }
    }
  }
  return ReadFileBytes("transcript.txt");
}

inline void WriteWholeBoard() {
  WriteBoard(BoardSettings(), "B", {{"Ann", "Oslo", 0, 'F', 0}, {"Bob", "Rome", 0, 'M', 0}});
}

// One failure: how the board is damaged, and what the run must show and return.
struct FailureCase {
  const char* Name;
  void (*Damage)();
  int Code;
  std::vector<std::pair<int, std::string>> Rows;  // screen row and its text
};

// Runs each case on a whole board beside an old list: the run ends with the
// case's code and screen rows, and the old list is all the list folder holds.
template <size_t N>
void ExpectFailuresKeepTheOldList(const FailureCase (&cases)[N]) {
  const std::string oldList = "the old list\r\n";
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder scratch;
    WriteWholeBoard();
    WriteFileBytes(ListFile, oldList);
    c.Damage();

    EXPECT_EQ(RunMusterly(), c.Code);
    for (const auto& [row, text] : c.Rows) EXPECT_EQ(ScreenRow(row), text) << "row " << row;
    EXPECT_EQ(FilesIn("bbs/text"), std::set<std::string>{"MUSTERLY.MSG"});
    EXPECT_EQ(ReadFileBytes(ListFile), oldList);
  }
}
