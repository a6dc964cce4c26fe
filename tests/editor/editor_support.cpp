/*
 * Turns a Look into the two things an editor test compares with: the full expected screen and the
 * settings file's bytes. EditorScreen starts from a blank grid and lays runs of coloured text over
 * it with Put, and LookBytes serializes the same values field by field. A test scripts its keys
 * through RunWithKeys, then ExpectScreen and ExpectCursor read the console state that the run left
 * behind. Rows and columns are counted from 1 in the calls and from 0 in the arrays.
 */
#include "editor_support.h"

#include <cstring>

Runs operator+(Runs a, const Runs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Screen BlankScreen(int attr) {
  Screen screen;
  std::memset(screen.Glyph, ' ', sizeof screen.Glyph);
  std::memset(screen.Attr, attr, sizeof screen.Attr);
  return screen;
}

void Put(Screen& screen, int column, int row, const Runs& runs) {
  int c = column - 1;
  for (const Run& run : runs) {
    for (char ch : run.Text) {
      // Column 80 itself may be filled; only a character after it fails the test, and the cells
      // written before it stay. The row is not checked, so it must be 1 to ScreenRows.
      if (c >= ScreenColumns) {
        ADD_FAILURE() << "expected text runs past column 80 on row " << row;
        return;
      }
      screen.Glyph[row - 1][c] = static_cast<uint8_t>(ch);
      screen.Attr[row - 1][c] = static_cast<uint8_t>(run.Attr);
      ++c;
    }
  }
}

void Recolor(Screen& screen, int column, int row, int count, int attr) {
  for (int c = column - 1; c < column - 1 + count; ++c) screen.Attr[row - 1][c] = static_cast<uint8_t>(attr);
}

namespace {

// Two hex digits per cell, background first: 0x1F gives "1F". In a failure message, the cell at
// column n therefore starts at character 2n - 1.
std::string HexRow(const uint8_t* attrs) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int c = 0; c < ScreenColumns; ++c) {
    text += digits[attrs[c] >> 4];
    text += digits[attrs[c] & 15];
  }
  return text;
}

}  // namespace

void ExpectScreen(const Screen& want) {
  const ConsoleGrid& grid = ScreenGrid();
  for (int r = 0; r < ScreenRows; ++r) {
    std::string gotText, gotAttr;
    uint8_t attrs[ScreenColumns];
    for (int c = 0; c < ScreenColumns; ++c) {
      gotText += static_cast<char>(grid.Cells[r][c].Glyph);
      attrs[c] = grid.Cells[r][c].Attribute;
    }
    // The length is passed because a screen row has no terminating zero.
    std::string wantText(reinterpret_cast<const char*>(want.Glyph[r]), ScreenColumns);
    EXPECT_EQ(gotText, wantText) << "glyphs of row " << r + 1;
    EXPECT_EQ(HexRow(attrs), HexRow(want.Attr[r])) << "attributes of row " << r + 1;
  }
}

void ExpectCursor(int column, int row) {
  EXPECT_EQ(CursorColumn(), column) << "cursor column";
  EXPECT_EQ(CursorRow(), row) << "cursor row";
}

std::string TwoDigits(int n) {
  // Each % 10 keeps one digit, so 9 gives "09" and 115 would give "15".
  char text[3] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), 0};
  return text;
}

namespace {

// A length byte, the text, then zeros up to capacity, so a field takes capacity + 1 bytes. The
// text must not be longer than capacity, or the unsigned subtraction wraps around.
void AppendShort(std::string& bytes, const std::string& text, size_t capacity) {
  bytes += static_cast<char>(text.size());
  bytes += text;
  bytes += std::string(capacity - text.size(), '\0');
}

}  // namespace

// Field order is the file layout: 41 bytes of path, ten colours of 3 bytes each, 13 bytes of
// output name and three single bytes make 87.
std::string LookBytes(const Look& look) {
  std::string bytes;
  AppendShort(bytes, look.Path, 40);
  for (int color : {look.Header, look.BbsName, look.Separator, look.UserName, look.Location, look.Gender,
                    look.LastOn, look.Footer1, look.Footer2, look.Total}) {
    AppendShort(bytes, TwoDigits(color), 2);
  }
  AppendShort(bytes, look.Output, 12);
  bytes += look.Mci;
  bytes += look.Codes;
  bytes += static_cast<char>(look.Sep);
  return bytes;
}

SettingsRecord LookRecord(const Look& look) {
  std::string bytes = LookBytes(look);
  SettingsRecord record;
  // Copies the bytes as they are, so LookBytes must yield at least sizeof record of them.
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

namespace {

// "<K> label" in the menu's colours.
Runs Item(const std::string& item) {
  // The first character of item is the key, the rest its label: "QQuit" becomes "<Q> Quit".
  std::string label = " ";
  label += item.substr(1);
  return {{"<", 1}, {item.substr(0, 1), 9}, {">", 1}, {label, 7}};
}

Runs Code(int color) { return {{TwoDigits(color), color}}; }

// The text must fit in width, since a longer one would wrap the unsigned count.
std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

}  // namespace

Screen EditorScreen(const Look& look, int blankAttr) {
  Screen s = BlankScreen(blankAttr);
  Put(s, 1, 1, {{"MUSTERLY Config v" MUSTERLY_VERSION " / 08/02/96", 9}});
  // Key and label take 25 columns, so values start at column 26. A 12-character output name on row
  // 4 ends at column 37, clear of the right half at column 40.
  Put(s, 1, 3, Item("APath to CONFIG.TG  : ") + Runs{{look.Path, 15}});
  Put(s, 1, 4, Item("BOutput File        : ") + Runs{{look.Output, 15}});
  Put(s, 1, 5, Item("CHeader Color       : ") + Code(look.Header));
  Put(s, 1, 6, Item("DBBS Name Color     : ") + Code(look.BbsName));
  // A bar as separator is taken for a colour code in the menu and not shown.
  Runs separator;
  if (look.Sep != '|') separator = {{std::string(1, static_cast<char>(look.Sep)), look.Separator}};
  Put(s, 1, 7, Item("ESeparator Character: ") + separator);
  Put(s, 1, 8, Item("FSeparator Color    : ") + Code(look.Separator));
  Put(s, 1, 9, Item("GUser Name Color    : ") + Code(look.UserName));
  Put(s, 1, 10, Item("HUser Location Color: ") + Code(look.Location));
  Put(s, 1, 11, Item("IUser Gender Color  : ") + Code(look.Gender));
  Put(s, 40, 4, Item("JUser Last On Color   : ") + Code(look.LastOn));
  Put(s, 40, 5, Item("KFooter 1 Color       : ") + Code(look.Footer1));
  Put(s, 40, 6, Item("LFooter 2 Color       : ") + Code(look.Footer2));
  Put(s, 40, 7, Item("MTotal Users Color    : ") + Code(look.Total));
  Put(s, 40, 8, Item("NClear Screen MCI     : ") + Runs{{std::string(1, look.Mci), 15}});
  Put(s, 40, 9, Item("OUse Color Codes      : ") + Runs{{std::string(1, look.Codes), 15}});
  Put(s, 40, 10, Item("PReset to Default Values"));
  Put(s, 40, 11, Item("QQuit MUSTERLY Config"));

  Put(s, 1, 18, {{"Complete Listing of Users on ", look.Header}, {"Your BBS", look.BbsName}});
  Put(s, 1, 20,
      {{Padded("User Name", 34), look.UserName},
       {Padded("Calling From", 30), look.Location},
       {"Sex   ", look.Gender},
       {"Last Call", look.LastOn}});
  // The sample list draws the separator even when it is a bar, unlike the menu line above.
  std::string line(79, static_cast<char>(look.Sep));
  Put(s, 1, 21, {{line, look.Separator}});
  // The widths 34, 30 and 7 put the date at column 72, one to the right of the "Last Call"
  // heading, which follows 34, 30 and 6.
  Put(s, 1, 22,
      {{Padded("Sample User", 34), look.UserName},
       {Padded("Anytown, ST", 30), look.Location},
       {" M     ", look.Gender},
       {"08/02/96", look.LastOn}});
  Put(s, 1, 23, {{line, look.Separator}});
  Put(s, 1, 24, {{"Total of ", look.Footer1}, {"1 ", look.Total}, {"users listed.", look.Footer1}});
  Put(s, 1, 25, {{std::string("Created by MUSTERLY v" MUSTERLY_VERSION " ") + CreditText, look.Footer2}});
  return s;
}

void EditorTest::SetUp() { OpenMemoryConsole(); }

int EditorTest::RunWithKeys(const std::string& keys) {
  Keys(keys);
  try {
    return RunEditor();
  } catch (const ProgramEnded& end) {
    // An end thrown from inside the editor becomes an ordinary return value, so tests check both
    // ways out alike.
    return end.Code;
  }
}
