// Sending the grid to a terminal the program owns: the terminal is brought up
// to date from the grid, sending only the cells that differ from a front copy
// of what it shows, or a notice while it is too small for the program. The
// sequences are those of xterm's "ctlseqs": CUP (ESC [ r ; c H) and ED
// (ESC [ 2 J).
#include <cstdio>
#include <cstring>

#include "consolestate.h"

namespace {

void SendCursor(int column, int row) {
  if (column == 1 && row == 1) {
    SendText("\x1b[H");
  } else {
    SendText("\x1b[");
    SendNumber(row);
    SendText(";");
    SendNumber(column);
    SendText("H");
  }
  Console.SentColumn = column;
  Console.SentRow = row;
}

// Sends one line of the notice centred on the given row, cut to the width.
void SendCentred(const char* text, int row) {
  int length = static_cast<int>(std::strlen(text));
  if (length > Console.TerminalColumns) length = Console.TerminalColumns;
  const int column = (Console.TerminalColumns - length) / 2 + 1;
  SendCursor(column, row < 1 ? 1 : row);
  SendBytes(text, static_cast<size_t>(length));
  Console.SentColumn = 0;
}

// The program's screen does not fit: the terminal shows only a notice until it does.
void ShowSizeNotice() {
  if (Console.NoticeShown && !Console.RedrawPending) return;
  Console.NoticeShown = true;
  Console.RedrawPending = false;
  SendColors(DefaultColors);
  SendText("\x1b[H\x1b[2J");
  ForgetFront();
  char size[40];
  std::snprintf(size, sizeof size, "Terminal is %dx%d;", Console.TerminalColumns, Console.TerminalRows);
  char need[80];
  const ConsoleOptions& options = Console.Options;
  const char* title = options.NoticeTitle != nullptr ? options.NoticeTitle : "";
  // A program that takes any height from its least rows names only the width it lacks.
  if (options.FollowRows && Console.TerminalRows >= options.LeastRows) {
    std::snprintf(need, sizeof need, "%s needs %d columns.", title, options.LeastColumns);
  } else {
    std::snprintf(need, sizeof need, "%s needs %dx%d.", title, options.LeastColumns, options.LeastRows);
  }
  const char* please = "Please enlarge the window.";
  char whole[200];
  std::snprintf(whole, sizeof whole, "%s %s %s", size, need, please);
  const int rows = Console.TerminalRows;
  if (static_cast<int>(std::strlen(whole)) <= Console.TerminalColumns) {
    SendCentred(whole, (rows + 1) / 2);
  } else {
    const int top = (rows - 3) / 2 + 1;
    SendCentred(size, top);
    SendCentred(need, top + 1);
    SendCentred(please, top + 2);
  }
}

// Gaps up to this many cells are crossed by sending the cells again rather
// than a cursor sequence.
constexpr int LongestResend = 4;

// Moves the terminal cursor to a cell. A short gap to the right on the same
// row, of cells the terminal already shows in the colours in force, is
// crossed by sending those cells again: cheaper than a cursor sequence.
void SendCursorTo(int column, int row) {
  if (Console.SentRow == row && Console.SentColumn == column) return;
  const Cell* cells = Console.Grid.Cells[row - 1];
  const int from = Console.SentColumn;
  bool resend = Console.SentRow == row && from > 0 && from < column && column - from <= LongestResend;
  for (int c = from; resend && c < column; ++c) {
    const Cell cell = cells[c - 1];
    resend = cell.Attribute == Console.SentColors &&
             Console.Front[row - 1][c - 1] == static_cast<uint16_t>(cell.Glyph | cell.Attribute << 8);
  }
  if (!resend) {
    SendCursor(column, row);
    return;
  }
  for (int c = from; c < column; ++c) SendGlyph(cells[c - 1].Glyph);
  Console.SentColumn = column;
}

// Sends the cells that differ from the front copy, then places the cursor.
void PresentOwned() {
  if (TerminalTooSmall()) {
    ShowSizeNotice();
    return;
  }
  if (Console.NoticeShown || Console.RedrawPending) {
    Console.NoticeShown = false;
    Console.RedrawPending = false;
    SendFullClear();
  }
  const ConsoleGrid& grid = Console.Grid;
  const int rows = Console.TerminalRows < grid.Rows ? Console.TerminalRows : grid.Rows;
  const int columns = Console.TerminalColumns < ScreenColumns ? Console.TerminalColumns : ScreenColumns;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Cell cell = grid.Cells[r][c];
      const uint16_t shown = static_cast<uint16_t>(cell.Glyph | cell.Attribute << 8);
      if (Console.Front[r][c] == shown) continue;
      SendCursorTo(c + 1, r + 1);
      SendColors(cell.Attribute);
      SendGlyph(cell.Glyph);
      Console.Front[r][c] = shown;
      // In the terminal's last column the cursor waits to wrap: its place is unsure.
      Console.SentColumn = c + 2 > Console.TerminalColumns ? 0 : c + 2;
    }
  }
  if (grid.Column <= Console.TerminalColumns && grid.Row <= Console.TerminalRows) {
    SendCursorTo(grid.Column, grid.Row);
  }
}

}  // namespace

void ForgetFront() {
  for (auto& row : Console.Front) {
    for (uint16_t& cell : row) cell = UnknownCell;
  }
}

void SendFullClear() {
  const ConsoleGrid& grid = Console.Grid;
  SendColors(grid.Background << 4 | grid.Foreground);
  SendText("\x1b[H\x1b[2J");
  Console.SentColumn = 1;
  Console.SentRow = 1;
  ForgetFront();
}

void PresentConsole() {
  if (!Console.Open || !Console.Device.Terminal) return;
  TakeTerminalNotes();
  if (Console.Owned) PresentOwned();
  FlushOutput();
  if (Console.TimedPresents) Console.LastPresentNs = MonotonicNanoseconds();
}

void PresentIfDue() {
  if (Console.Open && Console.TimedPresents && MonotonicNanoseconds() - Console.LastPresentNs >= PresentIntervalNs) {
    PresentConsole();
  }
}

void StartPresentClock() { Console.LastPresentNs = MonotonicNanoseconds(); }
