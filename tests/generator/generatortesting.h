// What the generator's tests share: boards written into the scratch folder,
// runs of the program as main does, and the screen and list read back.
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
#include "testconsole.h"

// Board layout used by the fixtures: bbs/CONFIG.TG, bbs/data/USERS.DAT, bbs/text/.
inline constexpr const char* ListFile = "bbs/text/MUSTERLY.MSG";

inline std::string Spaces(size_t n) { return std::string(n, ' '); }

// Puts a short string (length byte + characters) into raw record bytes.
inline void PutShort(std::string& record, size_t offset, const std::string& text) {
  record[offset] = static_cast<char>(text.size());
  record.replace(offset + 1, text.size(), text);
}

inline SettingsRecord BoardSettings() {
  SettingsRecord settings;
  std::memset(&settings, 0, sizeof settings);
  ResetToDefaults(settings);
  StoreText(settings.ConfigPath, "BBS\\");
  return settings;
}

inline void WriteSettings(const SettingsRecord& settings) {
  WriteFileBytes("MUSTERLY.CFG", std::string(reinterpret_cast<const char*>(&settings), sizeof settings));
}

inline std::string ConfigBytes(const std::string& dataPath, const std::string& listPath, const std::string& bbsName) {
  std::string record(7076, '\xB1');  // bytes the generator must not look at
  PutShort(record, 2, dataPath);
  PutShort(record, 82, listPath);
  PutShort(record, 1004, bbsName);
  return record;
}

struct TestUser {
  std::string Name;
  std::string Location;
  int32_t LastOn;
  char Sex;
  uint8_t Flags;
};

inline std::string UserBytes(const TestUser& user) {
  // Bytes behind the texts must never be read: a stray code marker two bytes
  // behind each text would change its measured width.
  std::string record;
  while (record.size() < 694) record += "\xB1\xB1|";
  record.resize(694);
  PutShort(record, 0, user.Name);
  PutShort(record, 105, user.Location);
  for (int i = 0; i < 4; ++i) record[210 + i] = static_cast<char>(static_cast<uint32_t>(user.LastOn) >> (8 * i));
  record[241] = user.Sex;
  record[457] = static_cast<char>(user.Flags);
  return record;
}

inline std::string UsersBytes(const std::vector<TestUser>& users) {
  std::string bytes;
  for (const TestUser& user : users) bytes += UserBytes(user);
  return bytes;
}

// A complete board: settings, CONFIG.TG, USERS.DAT and an empty list folder.
inline void WriteBoard(const SettingsRecord& settings, const std::string& bbsName, const std::vector<TestUser>& users) {
  WriteSettings(settings);
  WriteFileBytes("bbs/CONFIG.TG", ConfigBytes("BBS\\DATA\\", "BBS\\TEXT\\", bbsName));
  WriteFileBytes("bbs/data/USERS.DAT", UsersBytes(users));
  std::filesystem::create_directories("bbs/text");
}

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
