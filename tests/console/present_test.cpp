// What a present sends, acted on by a model terminal: after every present the
// terminal shows the grid cell for cell, whatever changed (rows moved by the
// terminal's scrolling, blank tails erased, the cursor moved the shortest
// way), on a terminal of the program's size and on a larger one, whose
// cells beyond the program's stay as its clear left them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "consolestate.h"
#include "consoletesting.h"
#include "terminalmodel.h"
#include "testconsole.h"

#define ESC "\x1b"

namespace {

std::string Sent() {
  static char bytes[1 << 18];
  return std::string(bytes, CapturedOutput(bytes, sizeof bytes));
}

// A console on a capture terminal of the size, with the model fed everything sent.
struct Screen {
  TerminalModel Terminal;
  std::string Last;  // the bytes of the last present

  Screen(const ConsoleOptions& options, int columns, int rows) : Terminal(columns, rows) {
    OpenCaptureConsole(options, columns, rows);
    ClearScreen();
    Present();
  }
  void Present() {
    PresentConsole();
    Last = Sent();
    ClearCapturedOutput();
    Terminal.Feed(Last);
  }
};

// Line n of a made-up list: text in a colour of its own, blanks, a second
// field, and some lines short enough to leave a blank tail.
void DrawListLine(int n) {
  SetBackground(n % 7 == 0 ? 1 : 0);
  SetForeground(9 + n % 6);
  char text[96];
  const int used = std::snprintf(text, sizeof text, "Caller %04d        %s", n, n % 3 == 0 ? "" : "Somewhere, ST");
  PutText(text, static_cast<size_t>(used));
  SetForeground(7);
  SetBackground(0);
  ClearToEndOfLine();
}

// The pager's screen: list lines from top on rows 1-24, a status line on 25.
void DrawPage(int top) {
  for (int r = 1; r <= 24; ++r) {
    MoveCursor(1, r);
    DrawListLine(top + r);
  }
  MoveCursor(1, 25);
  SetForeground(15);
  char status[40];
  std::snprintf(status, sizeof status, "Lines %d-%d", top + 1, top + 24);
  PutText(status);
  SetForeground(7);
  ClearToEndOfLine();
  MoveCursor(80, 25);
}

TEST_F(ConsoleTest, PagerMovesShowTheGridAndGoByScrolling) {
  struct Move {
    const char* Name;
    int Top;
    const char* Sends;  // a scroll this move goes by ("": none)
  };
  const Move moves[] = {
      {"first page", 0, ""},
      {"a line down", 1, ESC "[1;24r"},
      {"a line up", 0, ESC "M"},
      {"three lines down", 3, ESC "[1;24r"},
      {"two lines up", 1, ESC "M" ESC "M"},
      {"a page down", 25, ""},
      {"a line down from there", 26, ESC "[1;24r"},
  };
  struct Size {
    int Columns;
    int Rows;
  };
  for (const Size size : {Size{80, 25}, Size{100, 30}}) {
    Screen screen(FullScreen, size.Columns, size.Rows);
    for (const Move& move : moves) {
      SCOPED_TRACE(testing::Message() << size.Columns << "x" << size.Rows << ": " << move.Name);
      DrawPage(move.Top);
      screen.Present();
      screen.Terminal.ExpectShowsGrid();
      if (move.Sends[0] != '\0') {
        EXPECT_NE(screen.Last.find(move.Sends), std::string::npos) << screen.Last;
      }
      // The cells beyond the program's are as the clear left them.
      for (int r = 1; r <= size.Rows; ++r) {
        for (int c = ScreenColumns + 1; c <= size.Columns; ++c) ASSERT_EQ(screen.Terminal.At(c, r).Attribute & 0x70, 0);
      }
      for (int r = ScreenRows + 1; r <= size.Rows; ++r) {
        for (int c = 1; c <= ScreenColumns; ++c) ASSERT_EQ(screen.Terminal.At(c, r).Glyph, ' ');
      }
    }
  }
}

TEST_F(ConsoleTest, EditsNearTheCursorGoTheShortWay) {
  Screen screen(FullScreen, 80, 25);
  SetForeground(15);
  MoveCursor(1, 14);
  PutText("Enter new CONFIG.TG path: ");
  SetBackground(1);
  PutText("C:\\BBS");
  screen.Present();
  struct Edit {
    const char* Name;
    void (*Act)();
    const char* Bytes;
  };
  const Edit edits[] = {
      {"a typed character", [] { PutByte('X'); }, "X"},
      {"backspace: the cell blanked, the cursor one left", [] { PutText("\b \b"); }, "\b \b"},
      {"to column 1 of the row below", [] { MoveCursor(1, 15); }, "\r\n"},
      {"a blank tail in another background is erased", [] { SetBackground(2); ClearToEndOfLine(); },
       ESC "[97;42m" ESC "[K"},
      {"back up to the field", [] { MoveCursor(33, 14); }, ESC "[14;33H"},
      {"two columns left", [] { MoveCursor(31, 14); }, "\b\b"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.Name);
    edit.Act();
    screen.Present();
    screen.Terminal.ExpectShowsGrid();
    EXPECT_EQ(screen.Last, edit.Bytes);
  }
}

// Changes of every kind in a fixed pseudo-random order: after each present
// the terminal shows the grid, on the program's own screen and on one drawn
// without a clear first, at the program's size and larger.
TEST_F(ConsoleTest, AnyChangeShowsTheGridCellForCell) {
  struct Case {
    const ConsoleOptions& Options;
    int Columns;
    int Rows;
  };
  const Case cases[] = {{FullScreen, 80, 25}, {FullScreen, 100, 30}, {Flowing, 80, 25}, {Flowing, 90, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Columns << "x" << c.Rows << (c.Options.AlternateScreen ? " full screen" : ""));
    Screen screen(c.Options, c.Columns, c.Rows);
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % range;
    };
    int top = 0;
    for (int round = 0; round < 300; ++round) {
      const int changes = 1 + static_cast<int>(next(4));
      for (int k = 0; k < changes; ++k) {
        switch (next(5)) {
          case 0:
            top += static_cast<int>(next(9)) - 4;
            DrawPage(top < 0 ? top = 0 : top);
            break;
          case 1:
            SetForeground(static_cast<int>(next(16)));
            SetBackground(static_cast<int>(next(8)));
            MoveCursor(1 + static_cast<int>(next(80)), 1 + static_cast<int>(next(25)));
            PutText(next(2) == 0 ? "x" : "   ");
            break;
          case 2:
            SetBackground(static_cast<int>(next(3)));
            MoveCursor(1 + static_cast<int>(next(80)), 1 + static_cast<int>(next(25)));
            ClearToEndOfLine();
            break;
          case 3:
            SetForeground(static_cast<int>(next(16)));
            MoveCursor(80, 1 + static_cast<int>(next(24)));
            PutByte(static_cast<uint8_t>(next(256)) | 0x80);
            break;
          default: MoveCursor(1 + static_cast<int>(next(80)), 1 + static_cast<int>(next(25))); break;
        }
      }
      screen.Present();
      ASSERT_NO_FATAL_FAILURE(screen.Terminal.ExpectShowsGrid()) << "round " << round;
    }
  }
}

}  // namespace
