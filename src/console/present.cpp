// Sending the grid to a terminal the program owns: the terminal is brought up
// to date from the grid, sending only the cells that differ from a front
// copy of what it shows, or a notice while it is too small for the program.
// Rows that moved up or down by a few go by the terminal's own scrolling
// within a region; the cursor goes by the shortest of its moves; a row's
// blank tail by an erase in any colours of its background (a blank shows
// only its background). The sequences are those of xterm's "ctlseqs": CUP
// (ESC [ r ; c H), CUU, CUD, CUF, CUB (ESC [ n A/B/C/D), CR, BS, LF, RI
// (ESC M), DECSTBM (ESC [ t ; b r), EL (ESC [ K) and ED (ESC [ 2 J). No
// scroll region is left set after a present.
#include <cstdio>
#include <cstring>

#include "consolestate.h"
#include "cp437.h"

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
  Console.ClearedColors = UnknownColors;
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

// True for a glyph that shows nothing but its cell's background.
bool IsBlank(uint8_t glyph) { return Cp437Utf8[glyph][0] == ' ' && Cp437Utf8[glyph][1] == '\0'; }

// A cell as the front copy keeps it. A blank keeps its foreground too: a
// terminal holds it with the cell, and a program that reads the screen back
// sees it, so only an erase treats blanks as their background alone.
uint16_t ShownCell(Cell cell) { return static_cast<uint16_t>(cell.Glyph | cell.Attribute << 8); }

// Background of colours in force (an attribute byte), or -1 when they are not one.
int BackgroundOf(int colors) { return colors >= 0 && colors < DefaultColors ? colors >> 4 & 7 : -1; }

// A cursor move or scroll being put together before it is sent.
struct Sequence {
  char Text[48];
  size_t Length = 0;
};

void Append(Sequence& sequence, const char* text) {
  const size_t length = std::strlen(text);
  if (sequence.Length + length > sizeof sequence.Text) return;
  std::memcpy(sequence.Text + sequence.Length, text, length);
  sequence.Length += length;
}

void AppendNumber(Sequence& sequence, int value) {
  char digits[12];
  std::snprintf(digits, sizeof digits, "%d", value);
  Append(sequence, digits);
}

// ESC [ n final, the count left out when it is 1.
void AppendCsi(Sequence& sequence, int count, const char* final) {
  Append(sequence, "\x1b[");
  if (count != 1) AppendNumber(sequence, count);
  Append(sequence, final);
}

// The cursor to a cell from anywhere.
Sequence AbsoluteMove(int column, int row) {
  Sequence move;
  Append(move, "\x1b[");
  if (row != 1 || column != 1) AppendNumber(move, row);
  if (column != 1) {
    Append(move, ";");
    AppendNumber(move, column);
  }
  Append(move, "H");
  return move;
}

// Along a row from one known column to another.
void AppendAcross(Sequence& move, int from, int to) {
  if (to == from) return;
  if (to == 1) {
    Append(move, "\r");
  } else if (to < from && from - to <= 3) {
    for (int c = to; c < from; ++c) Append(move, "\b");
  } else if (to < from) {
    AppendCsi(move, from - to, "D");
  } else {
    AppendCsi(move, to - from, "C");
  }
}

void Keep(Sequence& best, const Sequence& candidate) {
  if (candidate.Length < best.Length) best = candidate;
}

// Cells up to this many are crossed by sending them again rather than moving.
constexpr int LongestResend = 8;

// The bytes that cross cells [from, to) of a row by sending them again, or
// -1 when the terminal does not show them as they are sent now: each the same
// as the grid and in the colours in force.
int ResendLength(int row, int from, int to) {
  if (to - from > LongestResend) return -1;
  const Cell* cells = Console.Grid.Cells[row - 1];
  int bytes = 0;
  for (int c = from; c < to; ++c) {
    const Cell cell = cells[c - 1];
    if (Console.Front[row - 1][c - 1] != ShownCell(cell) || cell.Attribute != Console.SentColors) return -1;
    bytes += Console.GlyphLength[cell.Glyph];
  }
  return bytes;
}

// Moves the terminal cursor to a cell by the shortest way: absolute, or from
// where it is by relative moves, a carriage return and a line end, or across
// a few cells by sending them again. A cursor waiting to wrap in the last
// column, or one not known, is placed absolutely.
void SendCursorTo(int column, int row) {
  const int fromColumn = Console.SentColumn;
  const int fromRow = Console.SentRow;
  if (fromRow == row && fromColumn == column) return;
  Sequence best = AbsoluteMove(column, row);
  if (fromColumn > 0 && fromRow > 0) {
    Sequence relative;
    if (row > fromRow) AppendCsi(relative, row - fromRow, "B");
    if (row < fromRow) AppendCsi(relative, fromRow - row, "A");
    AppendAcross(relative, fromColumn, column);
    Keep(best, relative);
    if (column > 1 && column < fromColumn) {
      Sequence back;
      if (row > fromRow) AppendCsi(back, row - fromRow, "B");
      if (row < fromRow) AppendCsi(back, fromRow - row, "A");
      Append(back, "\r");
      AppendAcross(back, 1, column);
      Keep(best, back);
    }
    // A line end from above the terminal's last row never scrolls.
    if (row == fromRow + 1 && fromRow < Console.TerminalRows) {
      Sequence down;
      Append(down, "\r\n");
      AppendAcross(down, 1, column);
      Keep(best, down);
    }
    const int resend = row == fromRow && column > fromColumn ? ResendLength(row, fromColumn, column) : -1;
    if (resend >= 0 && static_cast<size_t>(resend) < best.Length) {
      const Cell* cells = Console.Grid.Cells[row - 1];
      for (int c = fromColumn; c < column; ++c) SendGlyph(cells[c - 1].Glyph);
      Console.SentColumn = column;
      return;
    }
  }
  SendBytes(best.Text, best.Length);
  Console.SentColumn = column;
  Console.SentRow = row;
}

// Rows of the grid that moved by this many at most go by scrolling.
constexpr int LongestScroll = 4;

// Where a row's blank tail starts: from this column index on, every cell is
// a blank on one background (ScreenColumns: no such tail).
int BlankTailStart(const Cell* cells) {
  int start = ScreenColumns;
  while (start > 0 && IsBlank(cells[start - 1].Glyph) &&
         (cells[start - 1].Attribute & 0x70) == (cells[ScreenColumns - 1].Attribute & 0x70)) {
    --start;
  }
  return start;
}

// Whether a grid row is what a front row shows.
bool SameRow(int gridRow, const uint16_t* front) {
  const Cell* cells = Console.Grid.Cells[gridRow];
  for (int c = 0; c < ScreenColumns; ++c) {
    if (ShownCell(cells[c]) != front[c]) return false;
  }
  return true;
}

// About the cells it takes to bring a front row to a grid row: those that
// differ, a blank tail that differs as one erase.
int RowCost(int gridRow, const uint16_t* front) {
  const Cell* cells = Console.Grid.Cells[gridRow];
  const int tail = BlankTailStart(cells);
  int cost = 0;
  bool tailDiffers = false;
  for (int c = 0; c < ScreenColumns; ++c) {
    const bool differs = ShownCell(cells[c]) != front[c];
    if (c < tail) cost += differs;
    tailDiffers = tailDiffers || (differs && c >= tail);
  }
  return cost + (tailDiffers ? 3 : 0);
}

// The cells a row the terminal does not know needs: all but its blank tail, and the erase.
int FreshRowCost(int gridRow) { return BlankTailStart(Console.Grid.Cells[gridRow]) + 3; }

// A scroll worth sending: rows top..bottom (0-based) move by shift (up when
// positive), and what it saves in cells sent.
struct Scroll {
  int Top;
  int Bottom;
  int Shift;
  int Saved;
};

// The best scroll for rows 0..rows-1: within the region each row the grid
// shows is one the terminal shows shift rows further down (up); the rows
// that come in fresh are counted in full.
Scroll FindScroll(int rows) {
  Scroll best = {0, 0, 0, 0};
  int without[MostScreenRows];
  int fresh[MostScreenRows];
  for (int r = 0; r < rows; ++r) {
    without[r] = RowCost(r, Console.Front[r]);
    fresh[r] = FreshRowCost(r);
  }
  for (int shift = -LongestScroll; shift <= LongestScroll; ++shift) {
    const int distance = shift < 0 ? -shift : shift;
    if (shift == 0 || distance >= rows) continue;
    // Runs of grid rows r that the terminal shows at r + shift.
    int runStart = -1;
    for (int r = 0; r <= rows; ++r) {
      const int from = r + shift;
      const bool moved = r < rows && from >= 0 && from < rows && SameRow(r, Console.Front[from]);
      if (moved && runStart < 0) runStart = r;
      if (moved || runStart < 0) continue;
      // The run is rows runStart..r-1; the region adds the rows coming in.
      const int top = shift > 0 ? runStart : runStart - distance;
      const int bottom = shift > 0 ? r - 1 + distance : r - 1;
      runStart = -1;
      if (top < 0 || bottom >= rows) continue;
      int saved = 0;
      for (int k = top; k <= bottom; ++k) saved += without[k];
      const int firstFresh = shift > 0 ? bottom - distance + 1 : top;
      for (int k = firstFresh; k < firstFresh + distance; ++k) saved -= fresh[k];
      // The region, the cursor to its edge, the scroll and the reset.
      saved -= 20 + 2 * distance;
      if (saved > best.Saved) best = {top, bottom, shift, saved};
    }
  }
  return best;
}

// Scrolls the terminal's rows when that saves sending them again: a scroll
// region around the rows that moved, line ends at its bottom (or reverse
// indexes at its top), and the region reset. The front copy moves with the
// rows; those that come in are not known. Only for a program on its own
// alternate screen and as wide as the terminal, or on a terminal cleared by
// the program: the cells beyond its columns move too, and they must be blanks
// in the colours of that clear.
void ScrollIfWorth(int rows) {
  if (!Console.AltScreen || Console.TerminalColumns < ScreenColumns) return;
  const bool wider = Console.TerminalColumns > ScreenColumns;
  if (wider && Console.ClearedColors == UnknownColors) return;
  const Scroll scroll = FindScroll(rows);
  if (scroll.Saved <= 0) return;
  // The rows coming in beyond the program's columns take the colours in force.
  if (wider) SendColors(Console.ClearedColors);
  const int distance = scroll.Shift > 0 ? scroll.Shift : -scroll.Shift;
  Sequence text;
  Append(text, "\x1b[");
  AppendNumber(text, scroll.Top + 1);
  Append(text, ";");
  AppendNumber(text, scroll.Bottom + 1);
  Append(text, "r");
  SendBytes(text.Text, text.Length);
  const Sequence edge = AbsoluteMove(1, scroll.Shift > 0 ? scroll.Bottom + 1 : scroll.Top + 1);
  SendBytes(edge.Text, edge.Length);
  for (int k = 0; k < distance; ++k) SendText(scroll.Shift > 0 ? "\n" : "\x1bM");
  SendText("\x1b[r");
  // Where the reset leaves the cursor differs between terminals.
  Console.SentColumn = 0;
  Console.SentRow = 0;
  auto& front = Console.Front;
  if (scroll.Shift > 0) {
    for (int r = scroll.Top; r + distance <= scroll.Bottom; ++r) std::memcpy(front[r], front[r + distance], sizeof front[r]);
    for (int r = scroll.Bottom - distance + 1; r <= scroll.Bottom; ++r) {
      for (uint16_t& cell : front[r]) cell = UnknownCell;
    }
  } else {
    for (int r = scroll.Bottom; r - distance >= scroll.Top; --r) std::memcpy(front[r], front[r - distance], sizeof front[r]);
    for (int r = scroll.Top; r < scroll.Top + distance; ++r) {
      for (uint16_t& cell : front[r]) cell = UnknownCell;
    }
  }
}

// Whether an erase to the end of the line may stand for cells c.. of a row's
// blank tail: it erases to the terminal's end, so on a wider terminal the
// cells beyond must already be blanks of that background. It is sent when
// it is shorter than sending the cells that differ.
bool ErasesTail(int row, int c, int background) {
  if (Console.TerminalColumns > ScreenColumns &&
      (Console.ClearedColors == UnknownColors || BackgroundOf(Console.ClearedColors) != background)) {
    return false;
  }
  const Cell* cells = Console.Grid.Cells[row];
  int differing = 0;
  int last = c;
  for (int k = c; k < ScreenColumns; ++k) {
    if (Console.Front[row][k] != ShownCell(cells[k])) {
      ++differing;
      last = k;
    }
  }
  return differing >= 3 || last - c + 1 > differing;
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
  ScrollIfWorth(rows);
  for (int r = 0; r < rows; ++r) {
    const int tail = columns == ScreenColumns ? BlankTailStart(grid.Cells[r]) : ScreenColumns;
    for (int c = 0; c < columns; ++c) {
      const Cell cell = grid.Cells[r][c];
      const uint16_t shown = ShownCell(cell);
      if (Console.Front[r][c] == shown) continue;
      const int background = cell.Attribute >> 4 & 7;
      if (c >= tail && ErasesTail(r, c, background)) {
        SendCursorTo(c + 1, r + 1);
        // A blank shows only its background: the colours in force do when theirs is that one.
        if (BackgroundOf(Console.SentColors) != background) SendColors(cell.Attribute);
        SendText("\x1b[K");
        for (int k = c; k < ScreenColumns; ++k) Console.Front[r][k] = ShownCell(grid.Cells[r][k]);
        break;
      }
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
  Console.ClearedColors = Console.SentColors;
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
