// The coloured writers and the three keyboard readers, on the memory console.
#include <cstring>
#include <string>

#include "editor_support.h"

using namespace std::string_literals;

namespace {

// One call of WriteColored on a fresh console and all it may leave behind: cells outside Shown
// must stay blank, so a stray bar or code digit fails the case.
struct ColoredCase {
  const char* Name;
  std::string Text;
  // True moves the cursor to column 1 of the next row, so "line end" finishes at (1, 2) though it
  // shows two glyphs.
  bool Newline;
  Runs Shown;  // row 1 from column 1
  // Where the next glyph would go, counted from 1: "TITLE" fills columns 1 to 5 and leaves the
  // cursor at 6.
  int EndColumn, EndRow;
};

TEST_F(EditorTest, WriteColoredObeysOnlyTheTwentyFourCodes) {
  // A bar takes the next two characters with it, whatever they are. In "|1|09X" the second bar is
  // eaten as the code's second character, which leaves "09X" as text; in "x||15y" the bars and the
  // 1 go, which leaves "x5y". A bar with fewer than two characters behind it is dropped with what
  // follows. Codes 16 to 23 set the background: |17 turns 0x07 into 0x17.
  const ColoredCase cases[] = {
      {"foreground code", "|09TITLE", false, {{"TITLE", 0x09}}, 6, 1},
      {"unknown code swallowed", "a|99b", false, {{"ab", 0x07}}, 3, 1},
      {"bar at the end", "a|", false, {{"a", 0x07}}, 2, 1},
      {"bar and one character at the end", "a|5", false, {{"a", 0x07}}, 2, 1},
      {"background code keeps the foreground", "|17x|1614", false, {{"x", 0x17}, {"14", 0x07}}, 4, 1},
      {"highest codes", "|23|15hi|24!", false, {{"hi!", 0x7F}}, 4, 1},
      {"code 00 is black", "|00a|15b", false, {{"a", 0x00}, {"b", 0x0F}}, 3, 1},
      {"bar inside a code belongs to it", "|1|09X", false, {{"09X", 0x07}}, 4, 1},
      {"two bars", "x||15y", false, {{"x5y", 0x07}}, 4, 1},
      {"letters are no code", "|ab|c", false, {}, 1, 1},
      {"byte 0 is a glyph", "a\0|14b"s, false, {{"a\0"s, 0x07}, {"b", 0x0E}}, 4, 1},
      {"line end", "|12ab", true, {{"ab", 0x0C}}, 1, 2},
  };
  for (const ColoredCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenMemoryConsole();
    // The length goes along with the pointer because one case holds a byte 0 that must be drawn,
    // not end the text.
    WriteColored(c.Text.data(), c.Text.size(), c.Newline);
    Screen want = BlankScreen();
    Put(want, 1, 1, c.Shown);
    ExpectScreen(want);
    ExpectCursor(c.EndColumn, c.EndRow);
  }
}

TEST_F(EditorTest, WriteMenuItemColorsBracketsKeyAndLabel) {
  // The first character of the text is the key put between the brackets, and the other 21 are the
  // label. With three cells for "<A>" and one blank that makes 25, so the cursor stops at column
  // 26, where the editor screen shows the item's value.
  WriteMenuItem(1, 9, 7, "<>", 2, "APath to CONFIG.TG  : ", 22, false);
  ExpectCursor(26, 1);
  MoveCursor(1, 2);
  // Only the first two bracket characters are used.
  WriteMenuItem(4, 14, 2, "[]zz", 4, "Xab", 3, true);
  Screen want = BlankScreen();
  // The blank after the closing bracket is written in the label's colour, so it belongs to the
  // last run.
  Put(want, 1, 1, {{"<", 1}, {"A", 9}, {">", 1}, {" Path to CONFIG.TG  : ", 7}});
  Put(want, 1, 2, {{"[", 4}, {"X", 14}, {"]", 4}, {" ab", 2}});
  ExpectScreen(want);
  ExpectCursor(1, 3);
}

TEST_F(EditorTest, ShowColorCodeShowsTheFirstTwoCharactersInTheirColor) {
  struct Case {
    const char* Name;
    std::string Code;
    Runs Shown;
  } cases[] = {
      {"yellow", "14", {{"14", 0x0E}}},
      {"light grey", "07", {{"07", 0x07}}},
      {"empty code shows nothing", "", {}},
      {"one digit shows nothing", "5", {}},
      {"only two characters used", "1415", {{"14", 0x0E}}},
      {"no colour shows the digits unchanged", "99", {{"99", 0x07}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenMemoryConsole();
    ShowColorCode(reinterpret_cast<const uint8_t*>(c.Code.data()), c.Code.size());
    Screen want = BlankScreen();
    Put(want, 1, 1, c.Shown);
    ExpectScreen(want);
    // The line is ended even when the code is too short to show anything.
    ExpectCursor(1, 2);
  }
}

TEST_F(EditorTest, BlankFieldBlanksInCurrentColorsAndKeepsTheCursor) {
  MoveCursor(1, 3);
  // A full row of x makes a blank written too far to either side visible.
  PutText(std::string(80, 'x').c_str());
  SetForeground(14);
  SetBackground(1);
  MoveCursor(26, 3);
  BlankField(40);
  ExpectCursor(26, 3);
  Screen want = BlankScreen();
  // Columns 26 to 65 are blanked in yellow on blue (0x1E); the 25 cells before and the 15 behind
  // add up to the 80 of the row.
  Put(want, 1, 3, {{std::string(25, 'x'), 0x07}, {std::string(40, ' '), 0x1E}, {std::string(15, 'x'), 0x07}});
  ExpectScreen(want);
}

// ReadLine after a "> " prompt, so a stray erase would show on it.
TEST_F(EditorTest, ReadLineEchoesWithinTheLimit) {
  struct Case {
    const char* Name;
    int Limit;
    std::string Keys;
    // Built from the returned length. For "ABCDEFGHIJKLM\bXY" with limit 12 the M is dropped, the
    // backspace removes the L, X takes its place and Y is dropped again.
    std::string Result;
    // Can differ from Result: Escape returns nothing but leaves the echoed "abc" on the row, and
    // an erased letter leaves a blank.
    std::string Shown;  // row 1 from column 3
    int EndColumn;
  } cases[] = {
      {"plain text", 12, "abc\r", "abc", "abc", 6},
      {"13th key neither echoed nor stored", 12, "ABCDEFGHIJKLM\r", "ABCDEFGHIJKL", "ABCDEFGHIJKL", 15},
      {"backspace frees one place", 12, "ABCDEFGHIJKLM\bXY\r", "ABCDEFGHIJKX", "ABCDEFGHIJKX", 15},
      {"backspace erases", 12, "ab\b\r", "a", "a ", 4},
      {"backspace with nothing typed writes nothing", 12, "\b\bz\r", "z", "z", 4},
      {"Escape cancels what was typed", 12, "abc\x1b", "", "abc", 6},
      {"Enter at once", 12, "\r", "", "", 3},
      {"control keys ignored", 12, "\x01\x03\x1a" "a\r", "a", "a", 4},
      {"arrow keys add their scan codes", 12, "\0H\0K\0M\0P\r"s, "HKMP", "HKMP", 7},
      {"scan codes count against the limit", 1, "\0H\0P\r"s, "H", "H", 4},
      {"high bytes accepted", 1, "\xC4\r", "\xC4", "\xC4", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenMemoryConsole();
    PutText("> ");
    Keys(c.Keys);
    uint8_t text[LineLimit + 1];
    size_t length = ReadLine(c.Limit, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), length), c.Result);
    Screen want = BlankScreen();
    Put(want, 1, 1, {{"> " + c.Shown, 0x07}});
    ExpectScreen(want);
    ExpectCursor(c.EndColumn, 1);
  }
}

TEST_F(EditorTest, ReadColorCodeShowsPaletteAndPrompt) {
  // Starts away from rows 15 and 16 to show that the palette and prompt have fixed places.
  MoveCursor(5, 3);
  Keys("14\r");
  uint8_t code[2];
  ReadColorCode("user name", 9, code);
  Runs palette = {{"[", 7}};
  // Each number is drawn in the colour it stands for, so n serves as both text and attribute.
  for (int n = 1; n <= 15; ++n) palette.push_back({TwoDigits(n), n});
  palette.push_back({"]", 7});
  Screen want = BlankScreen();
  Put(want, 1, 16, palette);
  Put(want, 1, 15, {{"Enter new user name color: ", 9}, {"14", 15}});
  ExpectScreen(want);
  // The prompt is 27 characters and the digits take columns 28 and 29.
  ExpectCursor(30, 15);
}

TEST_F(EditorTest, ReadColorCodeAcceptsOnlyZeroOneToFifteen) {
  struct Case {
    const char* Name;
    // Each digit is judged as it arrives. In "0015" the second 0 would make 00 and is refused, 1
    // completes "01", and the 5 comes too late. Literals are split after \x1b because a hex escape
    // would swallow the digit behind it.
    std::string Keys;
    std::string Code;
  } cases[] = {
      {"07", "07\r", "07"},
      {"15", "15\r", "15"},
      {"00 refused", "0015\r", "01"},
      {"16 refused", "165\r", "15"},
      {"first digit 2 to 9 refused", "2910\r", "10"},
      {"backspace then retype", "1\b07\r", "07"},
      {"Enter short and Escape do nothing", "\r\x1b" "1\r\x1b" "2\r", "12"},
      {"third digit refused", "123\r", "12"},
      {"backspace with nothing typed writes nothing", "\b09\r", "09"},
      {"scan codes that are digits count", "\0001\0004\0H\r"s, "14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenMemoryConsole();
    Keys(c.Keys);
    // Filled with question marks so that a byte the reader never stores shows up in the
    // comparison.
    uint8_t code[2] = {'?', '?'};
    ReadColorCode("header", 6, code);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(code), 2), c.Code);
    // Row 15 holds the prompt and exactly the two digits, in white.
    Screen want = BlankScreen();
    Runs palette = {{"[", 7}};
    for (int n = 1; n <= 15; ++n) palette.push_back({TwoDigits(n), n});
    palette.push_back({"]", 7});
    Put(want, 1, 16, palette);
    // Refused keys must leave no trace, and a digit taken back must be overwritten by the one
    // typed next.
    Put(want, 1, 15, {{"Enter new header color: ", 9}, {c.Code, 15}});
    ExpectScreen(want);
  }
}

TEST_F(EditorTest, ReadCommandKeyTakesOnlyAllowedLetters) {
  struct Case {
    const char* Name;
    std::string Allowed;
    // An extended key is skipped as a pair: in "\0K" the K is an allowed letter, yet only the c
    // behind it counts. ReadLine, by contrast, takes such scan codes as typed characters.
    std::string Keys;
    uint8_t Key;
    std::string Shown;  // row 1 from column 3
  } cases[] = {
      {"lower case is upper-cased", "ABCDEFGHIJKLMNOPQ", "q", 'Q', "Q"},
      {"other keys ignored without echo", "ABCDEFGHIJKLMNOPQ", "xz1 \r\x1b" "B", 'B', "B"},
      {"extended keys are no command", "ABCDEFGHIJKLMNOPQ", "\0P\0Q\0O\0H\0Kc"s, 'C', "C"},
      {"control key returned without echo", "\x1b", "a\x1b", 27, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenMemoryConsole();
    PutText("> ");
    Keys(c.Keys);
    EXPECT_EQ(ReadCommandKey(c.Allowed.data(), c.Allowed.size()), c.Key);
    Screen want = BlankScreen();
    Put(want, 1, 1, {{"> " + c.Shown, 0x07}});
    ExpectScreen(want);
    // The cursor goes to the next row even for Escape, which is returned without an echo.
    ExpectCursor(1, 2);
  }
}

}  // namespace
