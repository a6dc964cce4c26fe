// The editor's preview against the list the generator writes for a board that
// holds the preview's sample values: shown through the editor's colour writer,
// the list's lines 2 to 9 fill rows 18 to 25 as the preview does, but for the
// differences the list layout names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "editor.h"
#include "generator.h"
#include "list.h"
#include "scratch.h"
#include "testboard.h"
#include "testconsole.h"

namespace {

// The afternoon of 2 August 1996, the sample user's last call.
constexpr int32_t SampleLastOn = 838999800;

// Ten different colours, so that a piece in another piece's colour shows.
SettingsRecord SampleBoardSettings() {
  SettingsRecord settings = BoardSettings();
  ColorCode SettingsRecord::* fields[] = {
      &SettingsRecord::HeaderColor,   &SettingsRecord::BbsNameColor, &SettingsRecord::SeparatorColor,
      &SettingsRecord::UserNameColor, &SettingsRecord::LocationColor, &SettingsRecord::GenderColor,
      &SettingsRecord::LastOnColor,   &SettingsRecord::Footer1Color, &SettingsRecord::Footer2Color,
      &SettingsRecord::TotalUsersColor};
  const char* codes[] = {"01", "02", "05", "06", "08", "11", "12", "13", "14", "15"};
  for (size_t i = 0; i < std::size(fields); ++i) StoreText(settings.*fields[i], codes[i]);
  return settings;
}

// The board named as the preview names it, with the preview's one user.
void WriteSampleBoard(const SettingsRecord& settings) {
  WriteBoard(settings, PreviewBbsName, {{SampleName, SampleLocation, SampleLastOn, SampleSex[0], 0}});
}

std::vector<std::string> ListLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "every line ends in CR LF";
  return lines;
}

// An attribute as two hexadecimal digits (background, foreground).
std::string Hex(uint8_t attribute) {
  const char* digits = "0123456789ABCDEF";
  return {digits[attribute >> 4], digits[attribute & 15]};
}

TEST(Preview, ShowsWhatTheListForItsSampleBoardShows) {
  ScratchFolder scratch;
  SettingsRecord settings = SampleBoardSettings();
  WriteSampleBoard(settings);
  OpenMemoryConsole();
  ASSERT_EQ(RunGenerator(), 0);
  std::vector<std::string> lines = ListLines(ReadFileBytes(ListFile));
  ASSERT_EQ(lines.size(), 9u);

  // The preview has no clear-screen line: list line k goes to row 16 + k.
  OpenMemoryConsole();
  for (size_t k = 2; k <= lines.size(); ++k) {
    MoveCursor(1, HeadingRow + static_cast<int>(k) - 2);
    WriteColored(lines[k - 1].data(), lines[k - 1].size(), false);
  }
  ConsoleGrid want = ScreenGrid();

  // The sample location is padded to its title's width only: the columns it
  // lacks take the sex's colour. The first characters of the total's tail
  // take the total's colour.
  Cell* sample = want.Cells[SampleRow - 1];
  for (int c = UserStart(ColumnLocation) + static_cast<int>(PreviewLocationWidth); c < UserStart(ColumnSex); ++c) {
    sample[c - 1].Attribute = sample[UserStart(ColumnSex) - 1].Attribute;
  }
  Cell* total = want.Cells[TotalRow - 1];
  int totalEnd = 1 + static_cast<int>(ConstantLength(TotalLead) + ConstantLength(PreviewTotal));
  for (int c = totalEnd; c < totalEnd + static_cast<int>(PreviewTotalSpill); ++c) {
    total[c - 1].Attribute = total[totalEnd - 2].Attribute;
  }

  OpenMemoryConsole();
  DrawEditorScreen(settings);
  const ConsoleGrid& got = ScreenGrid();
  for (int row = HeadingRow; row <= CreditRow; ++row) {
    std::string wantText, gotText, wantAttr, gotAttr;
    for (int c = 0; c < ScreenColumns; ++c) {
      wantText += static_cast<char>(want.Cells[row - 1][c].Glyph);
      gotText += static_cast<char>(got.Cells[row - 1][c].Glyph);
      wantAttr += Hex(want.Cells[row - 1][c].Attribute);
      gotAttr += Hex(got.Cells[row - 1][c].Attribute);
    }
    EXPECT_EQ(gotText, wantText) << "glyphs of row " << row;
    EXPECT_EQ(gotAttr, wantAttr) << "attributes of row " << row;
  }
}

}  // namespace
