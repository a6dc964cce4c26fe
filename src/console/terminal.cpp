// Drawing on a terminal device. Until the program first clears the screen or
// places the cursor, its output flows at the terminal's own cursor like any
// command-line program's; from then on it owns the top-left 80x25 cells and
// the terminal is brought up to date from the grid, sending only the cells
// that differ from a front copy of what the terminal shows. Sequences are
// those of xterm's "ctlseqs": CUP (ESC [ r ; c H), ED (ESC [ 2 J), EL
// (ESC [ K), CHA (ESC [ c G), SGR 0 / 30-37 / 40-47 / 90-97, DECTCEM
// (ESC [ ? 25 h) and the alternate screen with cursor save (ESC [ ? 1049 h/l).
#include <cstdio>
#include <cstring>

#include "consolestate.h"
#include "cp437.h"

namespace {

// Attribute light grey on black: while it is in force, flowing text goes out
// in the terminal's own colours.
constexpr uint8_t InitialAttribute = 0x07;

void SendText(const char* text) { SendBytes(text, std::strlen(text)); }

void SendNumber(int value) {
  char digits[12];
  int length = std::snprintf(digits, sizeof digits, "%d", value);
  SendBytes(digits, static_cast<size_t>(length));
}

// Puts colours in force: an attribute byte or DefaultColors.
void SendColors(int colors) {
  char text[ColorChangeCapacity];
  const size_t length = FormatColorChange(Console.SentColors, colors, text);
  if (length == 0) return;
  SendBytes(text, length);
  Console.SentColors = colors;
}

int FlowColors(uint8_t attribute) { return attribute == InitialAttribute ? DefaultColors : attribute; }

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

void ForgetFront() {
  for (auto& row : Console.Front) {
    for (uint16_t& cell : row) cell = UnknownCell;
  }
}

// Clears the whole terminal screen in the current colours and forgets what it showed.
void SendFullClear() {
  const ConsoleGrid& grid = Console.Grid;
  SendColors(grid.Background << 4 | grid.Foreground);
  SendText("\x1b[H\x1b[2J");
  Console.SentColumn = 1;
  Console.SentRow = 1;
  ForgetFront();
}

bool TerminalTooSmall() {
  return Console.TerminalColumns < Console.Options.LeastColumns || Console.TerminalRows < Console.Options.LeastRows;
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
  std::snprintf(need, sizeof need, "%s needs %dx%d.", options.NoticeTitle != nullptr ? options.NoticeTitle : "",
                options.LeastColumns, options.LeastRows);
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
  const int rows = Console.TerminalRows < ScreenRows ? Console.TerminalRows : ScreenRows;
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

// The PC numbers colours blue-green-red from bit 0, ANSI red-green-blue.
int AnsiColor(int pcColor) { return (pcColor & 1) << 2 | (pcColor & 2) | (pcColor & 4) >> 2; }

size_t FormatColorChange(int sent, int colors, char (&text)[ColorChangeCapacity]) {
  if (colors == sent) return 0;
  if (colors == DefaultColors) {
    std::memcpy(text, "\x1b[0m", 4);
    return 4;
  }
  const int foreground = colors & 15;
  const int background = colors >> 4 & 7;
  const int length = std::snprintf(text, sizeof text, "%s%d;%dm", sent == UnknownColors ? "\x1b[0;" : "\x1b[",
                                   (foreground < 8 ? 30 : 90) + AnsiColor(foreground & 7), 40 + AnsiColor(background));
  return static_cast<size_t>(length);
}

void PrepareGlyphs() {
  for (int i = 0; i < 256; ++i) Console.GlyphLength[i] = static_cast<uint8_t>(std::strlen(Cp437Utf8[i]));
}

void SendBytes(const void* bytes, size_t count) {
  if (Console.OutputDead) return;
  if (Console.OutputCount + count > OutputCapacity) FlushOutput();
  if (count > OutputCapacity) return;
  std::memcpy(Console.Output + Console.OutputCount, bytes, count);
  Console.OutputCount += count;
}

void SendGlyph(uint8_t glyph) { SendBytes(Cp437Utf8[glyph], Console.GlyphLength[glyph]); }

void FlushOutput() {
  const size_t count = Console.OutputCount;
  Console.OutputCount = 0;
  if (count == 0 || Console.OutputDead) return;
  const DeviceWrite result = Console.Device.Write(Console.Output, count);
  if (result == WriteDone) return;
  // Nothing more is sent for good; a termination signal ends the run now,
  // unless the console is closing already (its end restores the terminal).
  Console.OutputDead = true;
  if (result == WriteInterrupted && !Console.Closing) CheckInterrupt();
}

void QueryTerminalSize() {
  int columns = ScreenColumns;
  int rows = ScreenRows;
  Console.Device.Size(columns, rows);
  Console.TerminalColumns = columns < 1 ? 1 : columns;
  Console.TerminalRows = rows < 1 ? 1 : rows;
}

void FlowGlyph(uint8_t glyph, uint8_t attribute, bool wrapped) {
  SendColors(FlowColors(attribute));
  SendGlyph(glyph);
  // The grid has moved to the next row already; so does the terminal,
  // whatever its width.
  if (wrapped) SendText("\r\n");
}

void FlowControl(uint8_t byte, int column) {
  switch (byte) {
    case 8: SendText("\b"); break;
    case 13: SendText("\r"); break;
    case 10:
      // The line discipline may add a carriage return: put the column back.
      SendText("\n");
      if (column > 1) {
        SendText("\x1b[");
        SendNumber(column);
        SendText("G");
      }
      break;
    default: break;
  }
}

void FlowNewLine() { SendText("\r\n"); }

void FlowClearToEndOfLine(uint8_t attribute) {
  SendColors(FlowColors(attribute));
  SendText("\x1b[K");
}

void SendBell() { SendText("\a"); }

void TakeOwnership(bool cleared) {
  Console.Owned = true;
  Console.RedrawPending = false;
  if (Console.Options.AlternateScreen) {
    SendText("\x1b[?1049h");
    PushUndoBytes("\x1b[?1049h", "\x1b[?1049l");
    Console.AltScreen = true;
  }
  ForgetFront();
  if (cleared) {
    SendFullClear();
  } else {
    Console.SentColumn = 0;
    Console.SentRow = 0;
  }
}

void PresentConsole() {
  if (!Console.Open || !Console.Device.Terminal) return;
  if (Console.ContinueSignal != 0) {
    Console.ContinueSignal = 0;
    RedoTerminalModes();
    Console.RedrawPending = true;
  }
  if (Console.ResizeSignal != 0) {
    Console.ResizeSignal = 0;
    QueryTerminalSize();
    Console.RedrawPending = true;
  }
  if (Console.Owned) PresentOwned();
  FlushOutput();
  if (Console.TimedPresents) Console.LastPresentNs = MonotonicNanoseconds();
}

void PresentIfDue() {
  if (Console.Open && Console.TimedPresents && MonotonicNanoseconds() - Console.LastPresentNs >= PresentIntervalNs) {
    PresentConsole();
  }
}

void ResumeScreen() {
  RedoTerminal();
  QueryTerminalSize();
  Console.RedrawPending = true;
}

void StartPresentClock() { Console.LastPresentNs = MonotonicNanoseconds(); }

void NoteConsoleResized() { Console.ResizeSignal = 1; }

void SendPendingOutput() { FlushOutput(); }

void SuspendConsole() {
  UndoTerminal();
  FlushOutput();
  StopProgram();
  Console.ContinueSignal = 0;
  ResumeScreen();
  PresentConsole();
}
