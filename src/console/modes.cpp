// The terminal's modes and size as the console tracks them: taking the
// screen over (the alternate screen with cursor save, ESC [ ? 1049 h/l, in
// xterm's "ctlseqs"), the notes of a resize and a continue, and a suspension
// with the terminal given back and taken up again.
#include "consolestate.h"

namespace {

// A grid that follows the terminal takes its height, from the program's
// least rows to the most the grid holds. Rows it gains are blank; the
// cursor stays on the screen.
void FitGridRows() {
  ConsoleGrid& grid = Console.Grid;
  int rows = Console.TerminalRows < MostScreenRows ? Console.TerminalRows : MostScreenRows;
  if (rows < Console.Options.LeastRows) rows = Console.Options.LeastRows;
  if (rows < 1) rows = 1;
  if (rows == grid.Rows) return;
  for (int r = grid.Rows; r < rows; ++r) {
    for (Cell& cell : grid.Cells[r]) cell = {32, 0x07};
  }
  if (rows > Console.RowsOwedBlank) Console.RowsOwedBlank = rows;
  grid.Rows = rows;
  if (grid.Row > rows) grid.Row = rows;
  Console.RowsChanged = true;
}

}  // namespace

void QueryTerminalSize() {
  int columns = ScreenColumns;
  int rows = ScreenRows;
  Console.Device.Size(columns, rows);
  Console.TerminalColumns = columns < 1 ? 1 : columns;
  Console.TerminalRows = rows < 1 ? 1 : rows;
  if (Console.Options.FollowRows) FitGridRows();
}

void TakeOwnership(bool cleared) {
  Console.Owned = true;
  Console.RedrawPending = false;
  if (Console.Options.AlternateScreen) {
    SendText("\x1b[?1049h");
    PushUndoBytes("\x1b[?1049h", "\x1b[?1049l");
    // Where the alternate screen does not take (GNU screen with altscreen
    // off, the Linux console) the program drew on the shell's own screen:
    // the end leaves the cursor on a line of its own below it, so the shell's
    // prompt never lands on the program's last row. Where it does take, this
    // line end scrolls only the alternate screen, which is left right after.
    PushUndoBytes("", "\x1b[0m\x1b[999H\r\n");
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

void TakeTerminalNotes() {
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
}

void NoteConsoleResized() { Console.ResizeSignal = 1; }

void ResumeScreen() {
  RedoTerminal();
  QueryTerminalSize();
  Console.RedrawPending = true;
}

void SuspendConsole() {
  UndoTerminal();
  FlushOutput();
  StopProgram();
  Console.ContinueSignal = 0;
  ResumeScreen();
  PresentConsole();
}
