// The grid operations: the 80x25 cells, the cursor and the colours, with the
// PC's rules for control bytes, wrapping and scrolling. Each write tells the
// terminal back end what happened only while the output still flows.
#include <cstring>

#include "consolestate.h"

namespace {

constexpr uint8_t Blank = 32;

uint8_t CurrentAttribute() {
  return static_cast<uint8_t>(Console.Grid.Background << 4 | Console.Grid.Foreground);
}

void BlankCells(Cell* cells, int count) {
  const Cell blank = {Blank, CurrentAttribute()};
  for (int i = 0; i < count; ++i) cells[i] = blank;
}

// One row down; on the last row the screen scrolls up and the new bottom
// row is blank in the current colours.
void LineDown() {
  ConsoleGrid& grid = Console.Grid;
  if (grid.Row < grid.Rows) {
    ++grid.Row;
    return;
  }
  std::memmove(&grid.Cells[0][0], &grid.Cells[1][0], sizeof(Cell) * ScreenColumns * (grid.Rows - 1));
  BlankCells(grid.Cells[grid.Rows - 1], ScreenColumns);
}

}  // namespace

// The rows beyond those in use get the open's blank here, at the first look
// at the whole grid: the program never reads them, so a run that never looks
// never touches their pages.
const ConsoleGrid& ScreenGrid() {
  for (int r = Console.RowsOwedBlank; r < MostScreenRows; ++r) {
    for (Cell& cell : Console.Grid.Cells[r]) cell = {Blank, DefaultAttribute};
  }
  Console.RowsOwedBlank = MostScreenRows;
  return Console.Grid;
}

int ScreenRowCount() { return Console.Grid.Rows; }

void SetForeground(int color) { Console.Grid.Foreground = static_cast<uint8_t>(color & 15); }

void SetBackground(int color) { Console.Grid.Background = static_cast<uint8_t>(color & 7); }

void ClearScreen() {
  CheckInterrupt();
  BlankCells(&Console.Grid.Cells[0][0], ScreenColumns * Console.Grid.Rows);
  Console.Grid.Column = 1;
  Console.Grid.Row = 1;
  if (Flowing()) TakeOwnership(true);
  NoteChange();
}

void ClearToEndOfLine() {
  CheckInterrupt();
  ConsoleGrid& grid = Console.Grid;
  BlankCells(&grid.Cells[grid.Row - 1][grid.Column - 1], ScreenColumns - grid.Column + 1);
  if (Flowing()) FlowClearToEndOfLine(CurrentAttribute());
  NoteChange();
}

void MoveCursor(int column, int row) {
  CheckInterrupt();
  if (column < 1 || column > ScreenColumns || row < 1 || row > Console.Grid.Rows) return;
  Console.Grid.Column = column;
  Console.Grid.Row = row;
  if (Flowing()) TakeOwnership(false);
  NoteChange();
}

int CursorColumn() { return Console.Grid.Column; }

int CursorRow() { return Console.Grid.Row; }

void PutByte(uint8_t byte) {
  CheckInterrupt();
  ConsoleGrid& grid = Console.Grid;
  switch (byte) {
    case BellByte:
      if (Console.Device.Terminal) SendBell();
      return;
    case BackspaceByte:
      if (grid.Column > 1) {
        --grid.Column;
        if (Flowing()) FlowControl(byte, grid.Column);
      }
      break;
    case CarriageReturnByte:
      grid.Column = 1;
      if (Flowing()) FlowControl(byte, grid.Column);
      break;
    case LineFeedByte:
      LineDown();
      if (Flowing()) FlowControl(byte, grid.Column);
      break;
    default: {
      const uint8_t attribute = CurrentAttribute();
      grid.Cells[grid.Row - 1][grid.Column - 1] = {byte, attribute};
      const bool wrapped = grid.Column == ScreenColumns;
      if (wrapped) {
        grid.Column = 1;
        LineDown();
      } else {
        ++grid.Column;
      }
      if (Flowing()) FlowGlyph(byte, attribute, wrapped);
      break;
    }
  }
  NoteChange();
}

void PutText(const void* text, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(text);
  for (size_t i = 0; i < length; ++i) PutByte(bytes[i]);
}

void PutText(const char* text) { PutText(text, std::strlen(text)); }

void NewLine() {
  CheckInterrupt();
  Console.Grid.Column = 1;
  LineDown();
  if (Flowing()) FlowNewLine();
  NoteChange();
}
