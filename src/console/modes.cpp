// The terminal's modes and size as the console tracks them: taking the
// screen over (the alternate screen with cursor save, ESC [ ? 1049 h/l, in
// xterm's "ctlseqs"), the notes of a resize and a continue, and a suspension
// with the terminal given back and taken up again.
#include "consolestate.h"

void QueryTerminalSize() {
  int columns = ScreenColumns;
  int rows = ScreenRows;
  Console.Device.Size(columns, rows);
  Console.TerminalColumns = columns < 1 ? 1 : columns;
  Console.TerminalRows = rows < 1 ? 1 : rows;
}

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
