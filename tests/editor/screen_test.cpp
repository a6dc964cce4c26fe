// The editor screen drawn whole, and the partial redraws after a colour change.
#include <string>
#include <vector>

#include "editor_support.h"

namespace {

std::string Repeat(char ch, int n) { return std::string(static_cast<size_t>(n), ch); }

TEST_F(EditorTest, DrawEditorScreenShowsMenuValuesAndPreview) {
  Look changed;
  changed.Path = "D:\\A\\" + Repeat('P', 35);  // 40 characters, as long as it can be
  changed.Output = "USERS.LST";
  changed.Header = 1, changed.BbsName = 2, changed.Separator = 5, changed.UserName = 6;
  changed.Location = 8, changed.Gender = 11, changed.LastOn = 12, changed.Footer1 = 13;
  changed.Footer2 = 14, changed.Total = 15;
  changed.Mci = 'X', changed.Codes = 'N';  // codes off: the preview stays coloured
  changed.Sep = '=';
  Look bar;
  bar.Sep = '|';  // no glyph at (26, 7), 79 bars in the preview
  Look zero;
  zero.Sep = 0;
  struct Case {
    const char* Name;
    Look Settings;
  } cases[] = {{"defaults", Look{}}, {"every field changed", changed}, {"bar separator", bar}, {"zero separator", zero}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenMemoryConsole();
    MoveCursor(10, 10);
    DrawEditorScreen(LookRecord(c.Settings));
    ExpectScreen(EditorScreen(c.Settings));
    ExpectCursor(27 + static_cast<int>(std::char_traits<char>::length(CreditText)), 25);
  }
}

TEST_F(EditorTest, DrawEditorScreenReadsOverlongLengthBytesAsTheCapacity) {
  Look look;
  look.Path = Repeat('P', 40);
  look.Output = Repeat('O', 12);
  SettingsRecord record = LookRecord(look);
  record.ConfigPath.Length = 255;
  record.OutputFile.Length = 13;
  record.HeaderColor.Length = 200;
  DrawEditorScreen(record);
  ExpectScreen(EditorScreen(look));
}

TEST_F(EditorTest, DrawEditorScreenClearsInTheCurrentColors) {
  SetForeground(14);
  SetBackground(1);
  PutText("old text");
  DrawEditorScreen(LookRecord(Look{}));
  Screen want = EditorScreen(Look{}, 0x1E);
  // Everything written in a colour of its own keeps the blue background.
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenColumns; ++c) want.Attr[r][c] |= 0x10;
  }
  ExpectScreen(want);
}

// Cells the redraw does not rewrite keep their old colour (the padding behind
// the rewritten titles and samples).
struct Kept {
  int Column, Row, Count;
};

TEST_F(EditorTest, RedrawAfterColorRewritesTheItemAndItsPreviewPieces) {
  struct Case {
    uint8_t Item;
    int Look::* Field;
    std::vector<Kept> Unchanged;
    int LastColor;  // the colour written last, in which rows 15 and 16 are cleared
  } cases[] = {
      {'C', &Look::Header, {{29, 18, 1}}, 5},
      {'D', &Look::BbsName, {}, 5},
      {'F', &Look::Separator, {}, 5},
      {'G', &Look::UserName, {{10, 20, 25}, {12, 22, 23}}, 5},
      {'H', &Look::Location, {{47, 20, 18}, {46, 22, 19}}, 5},
      {'I', &Look::Gender, {{68, 20, 3}, {65, 22, 1}, {67, 22, 5}}, 5},
      {'J', &Look::LastOn, {}, 5},
      {'K', &Look::Footer1, {}, 5},
      {'L', &Look::Footer2, {}, 5},
      {'M', &Look::Total, {}, 4},  // the total row ends in the footer 1 colour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("item ") + static_cast<char>(c.Item));
    OpenMemoryConsole();
    Look before;
    before.Sep = '#';
    DrawEditorScreen(LookRecord(before));
    // Input rows in use, as during the colour entry.
    MoveCursor(1, 15);
    PutText("Enter new color: 05");
    MoveCursor(1, 16);
    PutText("[palette]");

    Look after = before;
    after.*(c.Field) = 5;
    RedrawAfterColor(c.Item, LookRecord(after));

    Screen old = EditorScreen(before);
    Screen want = EditorScreen(after);
    for (const Kept& k : c.Unchanged) {
      for (int col = k.Column; col < k.Column + k.Count; ++col) {
        want.Attr[k.Row - 1][col - 1] = old.Attr[k.Row - 1][col - 1];
      }
    }
    Recolor(want, 1, 15, 80, c.LastColor);
    Recolor(want, 1, 16, 80, c.LastColor);
    ExpectScreen(want);
    ExpectCursor(1, 16);
  }
}

}  // namespace
