#include "console.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "consolestate.h"
#include "consoletesting.h"
#include "terminalmodel.h"

#define ESC "\x1b"

namespace {

// Text of a grid row (glyph bytes), trailing blanks cut.
std::string RowText(int row) {
  const ConsoleGrid& grid = ScreenGrid();
  std::string text;
  for (const Cell& cell : grid.Cells[row - 1]) text += static_cast<char>(cell.Glyph);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Every byte a capture console has sent so far.
std::string Sent() {
  static char bytes[1 << 18];
  return std::string(bytes, CapturedOutput(bytes, sizeof bytes));
}

// A capture console whose program already owns a cleared screen, with the
// bytes of that first draw forgotten.
void OwnScreen(const ConsoleOptions& kind) {
  OpenCaptureConsole(kind, 80, 25);
  ClearScreen();
  PresentConsole();
  ClearCapturedOutput();
}

TEST_F(ConsoleTest, StartsBlankInLightGreyOnBlack) {
  OpenMemoryConsole();
  const ConsoleGrid& grid = ScreenGrid();
  EXPECT_EQ(grid.Column, 1);
  EXPECT_EQ(grid.Row, 1);
  EXPECT_EQ(grid.Foreground, 7);
  EXPECT_EQ(grid.Background, 0);
  for (const auto& row : grid.Cells) {
    for (const Cell& cell : row) {
      ASSERT_EQ(cell.Glyph, 32);
      ASSERT_EQ(cell.Attribute, 0x07);
    }
  }
}

TEST_F(ConsoleTest, GridRules) {
  struct Case {
    const char* Name;
    void (*Act)();
    int Column, Row;
    int FirstRow;                    // the rows below are compared from here on
    std::vector<std::string> Rows;
  };
  static const std::string Eighty(80, 'a');
  const Case cases[] = {
      {"writing in column 80 wraps at once", [] { PutText(Eighty.c_str()); }, 1, 2, 1, {Eighty, ""}},
      {"80 glyphs and a line end leave an empty row",
       [] {
         PutText(Eighty.c_str());
         NewLine();
         PutText("b");
       },
       2, 3, 1, {Eighty, "", "b"}},
      {"bell shows nothing and keeps the cursor", [] { PutText("ab\ac"); }, 4, 1, 1, {"abc"}},
      {"backspace moves left without erasing", [] { PutText("abc\b\bX"); }, 3, 1, 1, {"aXc"}},
      {"backspace stops at column 1", [] { PutText("\b\bA"); }, 2, 1, 1, {"A"}},
      {"carriage return goes to column 1", [] { PutText("abc\rX"); }, 2, 1, 1, {"Xbc"}},
      {"line feed goes down in the same column", [] { PutText("ab\ncd"); }, 5, 2, 1, {"ab", "  cd"}},
      {"byte 0 is a glyph and advances", [] { PutText("\0x", 2); }, 3, 1, 1, {std::string("\0x", 2)}},
      {"a position outside the screen is ignored",
       [] {
         MoveCursor(10, 5);
         MoveCursor(0, 5);
         MoveCursor(81, 5);
         MoveCursor(10, 0);
         MoveCursor(10, 26);
       },
       10, 5, 1, {""}},
      {"clear to end of line keeps the cursor",
       [] {
         PutText("abcdef");
         MoveCursor(3, 1);
         ClearToEndOfLine();
       },
       3, 1, 1, {"ab"}},
      {"a line end on row 25 scrolls",
       [] {
         PutText("top");
         MoveCursor(1, 2);
         PutText("second");
         MoveCursor(1, 25);
         PutText("last");
         NewLine();
       },
       1, 25, 1, {"second"}},
      {"a line feed on row 25 scrolls and keeps the column",
       [] {
         MoveCursor(1, 25);
         PutText("last\n");
       },
       5, 25, 24, {"last", ""}},
      {"a wrap on row 25 scrolls",
       [] {
         MoveCursor(79, 25);
         PutText("yz");
       },
       1, 25, 24, {std::string(78, ' ') + "yz", ""}},
      {"column 80 is a place of its own: a glyph there wraps at once",
       [] {
         MoveCursor(80, 3);
         PutByte('z');
       },
       1, 4, 3, {std::string(79, ' ') + "z", ""}},
      {"column 81 is ignored, on any row",
       [] {
         MoveCursor(80, 3);
         MoveCursor(81, 7);
       },
       80, 3, 3, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenMemoryConsole();
    c.Act();
    EXPECT_EQ(CursorColumn(), c.Column);
    EXPECT_EQ(CursorRow(), c.Row);
    for (size_t i = 0; i < c.Rows.size(); ++i) EXPECT_EQ(RowText(c.FirstRow + static_cast<int>(i)), c.Rows[i]);
  }
}

TEST_F(ConsoleTest, CellsTakeTheCurrentColours) {
  struct Case {
    const char* Name;
    void (*Act)();
    int Column, Row;  // a cell that must be a blank (or 'x') in the attribute
    uint8_t Glyph, Attribute;
  };
  const Case cases[] = {
      {"a glyph", [] { SetForeground(12); SetBackground(2); PutByte('x'); }, 1, 1, 'x', 0x2C},
      {"clear screen, last cell", [] { SetForeground(14); SetBackground(1); PutByte('x'); ClearScreen(); }, 80, 25, ' ', 0x1E},
      {"clear to end of line, last cell", [] { PutText("xyz"); SetBackground(5); MoveCursor(2, 1); ClearToEndOfLine(); }, 80, 1, ' ', 0x57},
      {"clear to end of line, cell before the cursor", [] { PutText("xyz"); SetBackground(5); MoveCursor(2, 1); ClearToEndOfLine(); }, 1, 1, 'x', 0x07},
      {"row scrolled in", [] { SetBackground(4); MoveCursor(1, 25); NewLine(); }, 40, 25, ' ', 0x47},
      {"row scrolled up keeps its colours", [] { MoveCursor(1, 25); PutByte('x'); SetBackground(4); NewLine(); }, 1, 24, 'x', 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenMemoryConsole();
    c.Act();
    const Cell cell = ScreenGrid().Cells[c.Row - 1][c.Column - 1];
    EXPECT_EQ(cell.Glyph, c.Glyph);
    EXPECT_EQ(cell.Attribute, c.Attribute);
  }
  OpenMemoryConsole();
  SetBackground(3);
  ClearScreen();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleTest, ColoursMapOntoAnsiWithRedAndBlueSwapped) {
  struct Case {
    int Foreground, Background;
    const char* Sgr;
  };
  const Case cases[] = {
      {0, 7, ESC "[30;47m"},  {1, 0, ESC "[34;40m"},  {2, 0, ESC "[32;40m"},  {3, 0, ESC "[36;40m"},
      {4, 0, ESC "[31;40m"},  {5, 0, ESC "[35;40m"},  {6, 0, ESC "[33;40m"},  {8, 6, ESC "[90;43m"},
      {9, 0, ESC "[94;40m"},  {11, 3, ESC "[96;46m"}, {12, 0, ESC "[91;40m"}, {14, 1, ESC "[93;44m"},
      {15, 4, ESC "[97;41m"}, {7, 2, ESC "[37;42m"},  {13, 5, ESC "[95;45m"}, {10, 0, ESC "[92;40m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "foreground " << c.Foreground << " background " << c.Background);
    OwnScreen(Flowing);
    SetForeground(c.Foreground);
    SetBackground(c.Background);
    PutByte('x');
    PresentConsole();
    EXPECT_EQ(Sent(), std::string(c.Sgr) + "x");
  }
}

TEST_F(ConsoleTest, GlyphsGoOutAsUtf8NeverAsControlBytes) {
  struct Case {
    uint8_t Byte;
    const char* Utf8;
  };
  const Case cases[] = {
      {0xC4, "\u2500"}, {0x01, "\u263A"}, {0x1B, "\u2190"}, {0x7F, "\u2302"}, {0x00, " "},
      {0x09, "\u25CB"}, {0x0C, "\u2640"}, {0x9B, "\u00A2"}, {0xFF, "\u00A0"}, {'A', "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << static_cast<int>(c.Byte));
    OwnScreen(FullScreen);
    PutByte(c.Byte);
    PresentConsole();
    EXPECT_EQ(Sent(), c.Utf8);
  }
}

TEST_F(ConsoleTest, OnlyChangedCellsAreSent) {
  OwnScreen(FullScreen);
  SetForeground(9);
  PutText("MUSTERLY Config");
  MoveCursor(1, 15);
  SetForeground(15);
  PutText("Enter new CONFIG.TG path: ");
  PresentConsole();
  ClearCapturedOutput();
  struct Step {
    const char* Name;
    void (*Act)();
    const char* Bytes;
  };
  const Step steps[] = {
      {"an echoed key is its cell alone", [] { PutByte('c'); }, "c"},
      {"nothing changed sends nothing", [] {}, ""},
      {"a cell rewritten as it was sends nothing", [] { MoveCursor(27, 15); PutByte('c'); }, ""},
      {"a moved cursor is placed", [] { MoveCursor(1, 13); }, ESC "[13H"},
      {"a change elsewhere in another colour",
       [] {
         SetForeground(14);
         MoveCursor(10, 5);
         PutByte('Z');
         MoveCursor(28, 15);
       },
       ESC "[5;10H" ESC "[93;40mZ" ESC "[15;28H"},
      {"two cells apart on one row: \"MUSTERLY\" becomes \"MUmTtRLY\"",
       [] {
         MoveCursor(3, 1);
         PutByte('m');
         MoveCursor(5, 1);
         PutByte('t');
       },
       ESC "[1;3Hm" ESC "[Ct"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Act();
    PresentConsole();
    EXPECT_EQ(Sent(), s.Bytes);
    ClearCapturedOutput();
  }
  EXPECT_EQ(RowText(1), "MUmTtRLY Config");
}

TEST_F(ConsoleTest, BellRingsWithoutShowingAnything) {
  OwnScreen(Flowing);
  PutByte(7);
  PresentConsole();
  EXPECT_EQ(Sent(), "\a");
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, OutputFlowsUntilTheFirstClear) {
  OpenCaptureConsole(Flowing, 80, 25);
  struct Step {
    const char* Name;
    void (*Act)();
    std::string Bytes;
  };
  const Step steps[] = {
      {"initial colours are the terminal's own", [] { PutText("Hi"); }, ESC "[0mHi"},
      {"a line end", [] { NewLine(); }, "\r\n"},
      {"other colours are explicit", [] { SetForeground(14); PutText("Y"); }, ESC "[93;40mY"},
      {"back to the terminal's colours", [] { SetForeground(7); PutText("z"); }, ESC "[0mz"},
      {"backspace and carriage return", [] { PutText("ab\b\rX"); }, "ab\b\rX"},
      {"line feed keeps the column", [] { PutText("\n"); }, "\n" ESC "[2G"},
      {"backspace at column 1 sends nothing", [] { PutText("\r\b"); }, "\r"},
      {"a full row wraps at once", [] { PutText(std::string(80, 'x').c_str()); NewLine(); },
       std::string(80, 'x') + "\r\n\r\n"},
      {"clear to end of line", [] { SetBackground(1); ClearToEndOfLine(); }, ESC "[37;44m" ESC "[K"},
      {"the bell", [] { PutByte(7); }, "\a"},
      {"the first clear takes the screen", [] { ClearScreen(); }, ESC "[H" ESC "[2J"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Act();
    EXPECT_EQ(Sent(), s.Bytes);
    ClearCapturedOutput();
  }
}

TEST_F(ConsoleTest, PlacingTheCursorTakesTheScreenWithoutClearing) {
  OpenCaptureConsole(Flowing, 80, 25);
  PutText("ab");
  ClearCapturedOutput();
  MoveCursor(1, 2);
  PresentConsole();
  const std::string sent = Sent();
  EXPECT_EQ(sent.find(ESC "[2J"), std::string::npos);
  // The whole grid is drawn, "ab" included, then the cursor is placed.
  EXPECT_EQ(sent.substr(0, 13), ESC "[H" ESC "[37;40mab");
  EXPECT_EQ(sent.substr(sent.size() - 4), ESC "[2H");
}

TEST_F(ConsoleTest, EditorUsesTheAlternateScreenFromItsFirstClear) {
  OpenCaptureConsole(FullScreen, 80, 25);
  PutText("notice");
  NewLine();
  ClearScreen();
  EXPECT_EQ(Sent(), ESC "[0mnotice\r\n" ESC "[?1049h" ESC "[37;40m" ESC "[H" ESC "[2J");
}

TEST_F(ConsoleTest, CloseLeavesTheCursorAndRestoresTheTerminal) {
  struct Case {
    const ConsoleOptions& Kind;
    const char* Bytes;
  };
  const Case cases[] = {
      {Flowing, "done\r\n" ESC "[0m" ESC "[?25h"},
      // A line end on the last row before the alternate screen is left: the
      // prompt's own line where the terminal has no alternate screen.
      {FullScreen, "done\r\n" ESC "[0m" ESC "[999H\r\n" ESC "[?1049l" ESC "[0m" ESC "[?25h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind.AlternateScreen ? "full screen" : "flowing");
    OwnScreen(c.Kind);
    PutText("done");
    NewLine();
    CloseConsole();
    EXPECT_EQ(Sent(), c.Bytes);
    ClearCapturedOutput();
    CloseConsole();
    EXPECT_EQ(Sent(), "");
  }
}

TEST_F(ConsoleTest, TooSmallTerminalShowsOnlyANotice) {
  OpenCaptureConsole(FullScreen, 60, 20);
  ClearScreen();
  PutText("hello");
  PresentConsole();
  std::string sent = Sent();
  EXPECT_NE(sent.find("Terminal is 60x20;"), std::string::npos) << sent;
  EXPECT_NE(sent.find("MUSTERLY Config needs 80x25."), std::string::npos) << sent;
  EXPECT_NE(sent.find("Please enlarge the window."), std::string::npos) << sent;
  EXPECT_EQ(sent.find("hello"), std::string::npos);

  // Keys still change the grid, but the notice stays alone.
  ClearCapturedOutput();
  PutText("more");
  PresentConsole();
  EXPECT_EQ(Sent(), "");

  ResizeCaptureConsole(100, 20);
  PresentConsole();
  EXPECT_NE(Sent().find("Terminal is 100x20; MUSTERLY Config needs 80x25. Please enlarge the window."),
            std::string::npos);

  ClearCapturedOutput();
  ResizeCaptureConsole(80, 25);
  PresentConsole();
  sent = Sent();
  EXPECT_NE(sent.find(ESC "[2J"), std::string::npos);
  EXPECT_NE(sent.find("hellomore"), std::string::npos);
  EXPECT_EQ(RowText(1), "hellomore");
}

TEST_F(ConsoleTest, ResizeRedrawsTheWholeGrid) {
  OwnScreen(Flowing);
  PutText("abc");
  PresentConsole();
  ClearCapturedOutput();
  ResizeCaptureConsole(100, 30);
  PresentConsole();
  const std::string sent = Sent();
  EXPECT_EQ(sent.substr(0, 7), ESC "[H" ESC "[2J");
  EXPECT_EQ(sent.substr(7, 3), "abc");
  // Every cell is drawn again on a terminal that showed anything.
  TerminalModel terminal(100, 30);
  terminal.Feed(sent);
  terminal.ExpectShowsGrid();
}

TEST_F(ConsoleTest, GeneratorDrawsWhatFitsASmallTerminal) {
  OpenCaptureConsole(Flowing, 40, 10);
  ClearScreen();
  MoveCursor(38, 1);
  PutText("abcd");
  MoveCursor(1, 12);
  PutText("below");
  PresentConsole();
  const std::string sent = Sent();
  EXPECT_NE(sent.find("abc"), std::string::npos);
  EXPECT_EQ(sent.find("abcd"), std::string::npos);
  EXPECT_EQ(sent.find("below"), std::string::npos);
}

TEST_F(ConsoleTest, TerminalKeysArriveAsDosKeys) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<int> Keys;
  };
  const Case cases[] = {
      {"printable", "a", {'a'}},
      {"Enter", "\r", {13}},
      {"arrow as 0 then its scan code", ESC "[A", {0, 72}},
      {"a key behind an extended one", ESC "[Bq", {0, 80, 'q'}},
      {"a lone Escape once no more bytes come", ESC, {27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenCaptureConsole(FullScreen, 80, 25);
    ScriptKeys(c.Bytes.data(), c.Bytes.size());
    std::vector<int> keys;
    for (size_t i = 0; i < c.Keys.size(); ++i) keys.push_back(GetKey());
    EXPECT_EQ(keys, c.Keys);
    EXPECT_EQ(EndCode([] { GetKey(); }), 255);
  }
}

// The keys GetKey gives for the bytes scripted so far, until the script runs
// out (which ends the run as the interrupt key does, with 255).
std::vector<int> KeysUntilTheEnd() {
  std::vector<int> keys;
  EXPECT_EQ(EndCode([&keys] {
              for (;;) keys.push_back(GetKey());
            }),
            255);
  return keys;
}

TEST_F(ConsoleTest, KeysActNotWhileTheTooSmallNoticeIsUp) {
  // At 80x24 every key is read and thrown away, an extended one whole; the
  // interrupt still ends the run.
  OpenCaptureConsole(FullScreen, 80, 24);
  ClearScreen();
  ScriptKeys("g01\r" ESC "[Aq", 8);
  EXPECT_EQ(KeysUntilTheEnd(), std::vector<int>{});
  EXPECT_NE(Sent().find("Terminal is 80x24; MUSTERLY Config needs 80x25. Please enlarge the window."),
            std::string::npos);
  // At 80x25 the same keys act.
  OpenCaptureConsole(FullScreen, 80, 25);
  ClearScreen();
  ScriptKeys("g" ESC "[A", 4);
  EXPECT_EQ(KeysUntilTheEnd(), (std::vector<int>{'g', 0, ScanUp}));
}

// The rows a grid gains come in blank in light grey on black, even those an
// earlier console of the run wrote on.
TEST_F(ConsoleTest, RowsTheGridGainsComeInBlank) {
  ConsoleOptions pager = {true, true, 80, 2, "MUSTERLY View"};
  pager.FollowRows = true;
  OpenCaptureConsole(pager, 80, 43);
  SetBackground(1);
  ClearScreen();
  MoveCursor(1, 43);
  PutText("old");
  EXPECT_EQ(RowText(43), "old");
  OpenCaptureConsole(pager, 80, 24);
  EXPECT_EQ(ScreenRowCount(), 24);
  ResizeCaptureConsole(80, 43);
  ScriptKeys("q", 1);
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), ScanResized);
  ASSERT_EQ(ScreenRowCount(), 43);
  for (int row = 1; row <= 43; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(RowText(row), "");
    for (const Cell& cell : ScreenGrid().Cells[row - 1]) EXPECT_EQ(cell.Attribute, DefaultAttribute);
  }
}

TEST_F(ConsoleTest, AGridThatFollowsTheTerminalTakesItsHeight) {
  ConsoleOptions pager = {true, true, 80, 2, "MUSTERLY View"};
  pager.FollowRows = true;
  OpenCaptureConsole(pager, 80, 24);
  EXPECT_EQ(ScreenRowCount(), 24);
  ClearScreen();
  MoveCursor(1, 24);
  PutText("last");
  MoveCursor(1, 25);  // beyond the screen: ignored
  EXPECT_EQ(CursorRow(), 24);
  NewLine();  // scrolls at row 24
  EXPECT_EQ(RowText(23), "last");
  PresentConsole();
  // The terminal of 24 rows shows the grid of 24, "last" on row 23.
  TerminalModel shown(80, 24);
  shown.Feed(Sent());
  shown.ExpectShowsGrid();

  // A new height reaches the program as a key of its own, the grid already as high.
  ResizeCaptureConsole(132, 43);
  ScriptKeys("q", 1);
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), ScanResized);
  EXPECT_EQ(GetKey(), 'q');
  EXPECT_EQ(ScreenRowCount(), 43);
  EXPECT_EQ(RowText(23), "last");
  EXPECT_EQ(RowText(43), "");

  // Too narrow: the notice names the width alone.
  ClearCapturedOutput();
  ResizeCaptureConsole(60, 43);
  PresentConsole();
  EXPECT_NE(Sent().find("MUSTERLY View needs 80 columns."), std::string::npos) << Sent();

  // The editor's grid is 25 rows on any terminal.
  OpenCaptureConsole(FullScreen, 132, 43);
  EXPECT_EQ(ScreenRowCount(), 25);
}

TEST_F(ConsoleTest, APasteGivesTheFieldItsCharactersOnly) {
  OwnScreen(FullScreen);
  AcceptPastes(true);
  EXPECT_EQ(Sent(), ESC "[?2004h");
  // Line ends, a tab, Escape and what follows it, an arrow and a control byte
  // inside the marks give nothing; Enter after the paste is a key.
  const std::string bytes = ESC "[200~C:\\BBS\\\r\nQ\t" ESC "x" ESC "[A\x01" ESC "[201~\r";
  ScriptKeys(bytes.data(), bytes.size());
  std::string typed;
  for (int key = GetKey(); key != 13; key = GetKey()) typed += static_cast<char>(key);
  EXPECT_EQ(typed, "C:\\BBS\\Qx");
  ClearCapturedOutput();
  AcceptPastes(false);
  EXPECT_EQ(Sent(), ESC "[?2004l");
  // The end puts paste mode back when a field is still open.
  AcceptPastes(true);
  ClearCapturedOutput();
  CloseConsole();
  EXPECT_EQ(Sent().substr(0, 8), ESC "[?2004l");
}

TEST_F(ConsoleTest, TheRestOfASequenceTheWaitGaveUpOnIsNoKey) {
  struct Case {
    const char* Name;
    std::string Before;  // then the terminal pauses beyond the wait
    std::string After;
    std::vector<int> Keys;
  };
  const Case cases[] = {
      {"after a lone Escape", ESC, "[Bq", {27, 'q'}},
      {"SS3 after a lone Escape", ESC, "OAq", {27, 'q'}},
      {"a cut start", ESC "[", "Bq", {'q'}},
      {"a cut start with a number", ESC "[1", "5~q", {'q'}},
      {"the introducer alone is a key", ESC, "O", {27, 'O'}},
      {"a key of its own", ESC, "x", {27, 'x'}},
      {"read whole, it is its key", ESC "[B", "q", {0, ScanDown, 'q'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenCaptureConsole(FullScreen, 80, 25);
    ScriptKeys(c.Before.data(), c.Before.size());
    ScriptGap();
    ScriptKeys(c.After.data(), c.After.size());
    EXPECT_EQ(KeysUntilTheEnd(), c.Keys);
  }
}

// Latin-1: each byte from 0x80 up its own code point.
void Latin1(uint32_t (&codePoints)[128]) {
  for (int i = 0; i < 128; ++i) codePoints[i] = static_cast<uint32_t>(0x80 + i);
}

TEST_F(ConsoleTest, EachCharacterSetGetsTheGlyphsItCanShow) {
  uint32_t latin1[128];
  Latin1(latin1);
  struct Case {
    const char* Name;
    TerminalCharset Charset;
    std::string Shown;  // of ═ ü │ ┼ ☺ é ░ a
  };
  const Case cases[] = {
      {"UTF-8", CharsetUtf8, "═ü│┼☺é░a"},
      {"Latin-1", CharsetEightBit, "-\xfc|+o\xe9#a"},
      {"ASCII", CharsetAscii, "-u|+oe#a"},
      {"code page 437", CharsetCp437, "\xcdu\xb3\xc5oe\xb0" "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OwnScreen(FullScreen);
    UseCharset(c.Charset, latin1);
    PutText("\xcd\x81\xb3\xc5\x01\x82\xb0" "a");
    PresentConsole();
    EXPECT_EQ(Sent(), c.Shown);
    if (c.Charset == CharsetUtf8) continue;
    // Every glyph, on a whole screen: no byte from 0x80 to 0x9F, no control byte but the sequences' Escape.
    ClearCapturedOutput();
    for (int byte = 0; byte < 256; ++byte) {
      PutByte(byte == 7 || byte == 8 || byte == 10 || byte == 13 ? 32 : static_cast<uint8_t>(byte));
    }
    PresentConsole();
    for (unsigned char b : Sent()) {
      ASSERT_FALSE((b >= 0x80 && b <= 0x9F) || (b < 32 && b != 27)) << "byte 0x" << std::hex << int(b);
    }
  }
}

TEST_F(ConsoleTest, AnEightBitTerminalsTypedBytesAreItsCharacters) {
  uint32_t latin1[128];
  Latin1(latin1);
  OpenCaptureConsole(FullScreen, 80, 25);
  UseCharset(CharsetEightBit, latin1);
  // é and ü as their code page 437 bytes; an 8-bit CSI and ¤ (no glyph) give nothing.
  ScriptKeys("\xe9\xfc\x9b" "A\xa4", 5);
  EXPECT_EQ(KeysUntilTheEnd(), (std::vector<int>{0x82, 0x81, 'A'}));
  // A code page 437 terminal types the bytes themselves.
  OpenCaptureConsole(FullScreen, 80, 25);
  UseCharset(CharsetCp437, latin1);
  ScriptKeys("\x82\xe1", 2);
  EXPECT_EQ(KeysUntilTheEnd(), (std::vector<int>{0x82, 0xE1}));
}

TEST_F(ConsoleTest, CharacterSetNames) {
  struct Case {
    const char* Name;
    bool FromSetting;
    TerminalCharset Charset;
  };
  const Case cases[] = {
      {"", false, CharsetUtf8},
      {"UTF-8", false, CharsetUtf8},
      {"utf8", true, CharsetUtf8},
      {"ANSI_X3.4-1968", false, CharsetUtf8},  // the C and POSIX locales
      {"ASCII", true, CharsetAscii},
      {"ANSI_X3.4-1968", true, CharsetAscii},
      {"IBM437", true, CharsetCp437},
      {"cp437", false, CharsetCp437},
      {"NO-SUCH-SET", true, CharsetAscii},  // never a byte the terminal may misread
  };
  for (const Case& c : cases) {
    uint32_t codePoints[128] = {};
    EXPECT_EQ(ChooseCharset(c.Name, c.FromSetting, codePoints), c.Charset) << c.Name << " " << c.FromSetting;
  }
}

TEST_F(ConsoleTest, KeyWaitingSeesKeysReadButNotYetTaken) {
  OpenCaptureConsole(FullScreen, 80, 25);
  EXPECT_FALSE(KeyWaiting());
  // Two keys in one read: the second waits in the console, not in the terminal.
  ScriptKeys(ESC "[Aq", 4);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(GetKey(), 0);
  EXPECT_TRUE(KeyWaiting());  // the scan code
  EXPECT_EQ(GetKey(), 72);
  EXPECT_TRUE(KeyWaiting());  // the q behind it
  EXPECT_EQ(GetKey(), 'q');
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(ConsoleTest, GetKeyBringsTheScreenUpToDateFirst) {
  OwnScreen(FullScreen);
  PutText("Command (A-Q): ");
  ScriptKeys("a", 1);
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(Sent(), "Command (A-Q): ");
}

TEST_F(ConsoleTest, MemoryConsoleKeysAreDosKeys) {
  OpenMemoryConsole();
  const uint8_t keys[] = {0, 72, 'q'};
  ScriptKeys(keys, sizeof keys);
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), 72);
  EXPECT_EQ(GetKey(), 'q');
  Pause(1000);
  EXPECT_EQ(PausedMilliseconds(), 1000);
  // The script has run out: the program ends as with the interrupt key.
  EXPECT_EQ(EndCode([] { GetKey(); }), 255);
  EXPECT_EQ(RowText(1), "^C");
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(ConsoleTest, InterruptEndsAtTheNextWriteOrKeyRead) {
  struct Case {
    const char* Name;
    void (*Act)();
  };
  const Case cases[] = {
      {"PutByte", [] { PutByte('x'); }},
      {"PutText", [] { PutText("xyz"); }},
      {"NewLine", [] { NewLine(); }},
      {"ClearScreen", [] { ClearScreen(); }},
      {"ClearToEndOfLine", [] { ClearToEndOfLine(); }},
      {"MoveCursor", [] { MoveCursor(5, 5); }},
      {"GetKey", [] { GetKey(); }},
      {"Pause", [] { Pause(1000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenMemoryConsole();
    ScriptKeys("q", 1);
    PutText("abc");
    RaiseInterrupt();
    EXPECT_EQ(EndCode(c.Act), 255);
    EXPECT_EQ(RowText(1), "abc^C");
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(PausedMilliseconds(), 0);
    // The waiting key was thrown away with the interrupt.
    OpenMemoryConsole();
  }
}

TEST_F(ConsoleTest, RuntimeErrorReportGoesThroughTheGrid) {
  OpenMemoryConsole();
  MoveCursor(20, 4);
  PutText("12");
  EXPECT_EQ(EndCode([] { ReportRuntimeError(100, 0x00030002); }), 100);
  EXPECT_EQ(RowText(4), std::string(19, ' ') + "12Runtime error 100 at 0003:0002.");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 5);
}

TEST_F(ConsoleTest, TheEditorsReportIsRepeatedOnTheShellsScreen) {
  OwnScreen(FullScreen);
  EXPECT_EQ(EndCode([] { ReportRuntimeError(2, 0x00010004); }), 2);
  const std::string sent = Sent();
  const std::string tail = "\x1b[?1049l\x1b[0m\x1b[?25hRuntime error 002 at 0001:0004.\r\n";
  ASSERT_GE(sent.size(), tail.size());
  EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail);
}

TEST_F(ConsoleTest, WithoutATerminalTheGridIsPrintedAtTheEnd) {
  StdoutInScratch out;
  ASSERT_TRUE(OpenConsole(Flowing));
  NewLine();
  PutText("MUSTERLY v1.02 - Error   ");
  NewLine();
  SetForeground(14);
  SetBackground(1);
  const uint8_t row3[] = {0xC4, 0x00, 'x', ' ', 0x00};
  PutText(row3, sizeof row3);
  NewLine();
  ClearToEndOfLine();
  NewLine();
  CloseConsole();
  EXPECT_EQ(out.Text(), "\nMUSTERLY v1.02 - Error\n\u2500 x\n");
}

// Each row goes out up to its last glyph that is not a blank (0 or 32),
// wherever that lies among the row's 80 cells.
TEST_F(ConsoleTest, ThePrintedGridKeepsEachRowUpToItsLastGlyph) {
  StdoutInScratch out;
  ASSERT_TRUE(OpenConsole(Flowing));
  std::string want;
  int row = 0;
  for (int column : {1, 3, 4, 5, 8, 9, 77, 79, 80}) {
    // A 0 glyph before the last shows as a blank; blanks behind it are no text.
    std::string cells(static_cast<size_t>(column - 1), ' ');
    if (column > 2) cells[1] = '\0';
    cells += '#';
    cells += std::string("\0 \0", 3).substr(0, static_cast<size_t>(std::min(3, 80 - column)));
    MoveCursor(1, ++row);
    PutText(cells.data(), cells.size());
    std::string shown(static_cast<size_t>(column - 1), ' ');
    want += shown + "#\n";
  }
  CloseConsole();
  EXPECT_EQ(out.Text(), want);
}

TEST_F(ConsoleTest, EditorWithoutATerminalChangesNothing) {
  OpenMemoryConsole();
  PutText("kept");
  StdoutInScratch out;
  EXPECT_FALSE(OpenConsole(FullScreen));
  EXPECT_EQ(RowText(1), "kept");
  // The memory console's report writer is still the one in force.
  EXPECT_EQ(EndCode([] { ReportRuntimeError(2, 0x00010001); }), 2);
  EXPECT_EQ(RowText(1), "keptRuntime error 002 at 0001:0001.");
  EXPECT_EQ(out.Text(), "");
}

// A write that a signal interrupts without ending the run (a resize, the
// continue after Ctrl-Z) is written again: every byte arrives, in order.
TEST_F(ConsoleTest, AWriteInterruptedByASignalThatEndsNothingGoesOn) {
  StdoutInScratch out;
  AttachConsole(TerminalDevice, Flowing);
  PutText("abc");
  NewLine();
  InjectOutputFault(1, EINTR);
  PresentConsole();
  PutText("d");
  CloseConsole();
  InjectOutputFault(0, 0);
  EXPECT_EQ(out.Text(), ESC "[0mabc\r\nd" ESC "[0m" ESC "[?25h");
}

}  // namespace
