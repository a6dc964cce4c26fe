// The plain back end: with no terminal to draw on, the final grid is printed
// once at the end as UTF-8 text, with no control sequences at all.
#include "consolestate.h"

namespace {

bool BlankGlyph(uint8_t glyph) { return glyph == 0 || glyph == 32; }

// Cells of the row up to its last non-blank one.
int UsedLength(const Cell (&row)[ScreenColumns]) {
  int length = ScreenColumns;
  while (length > 0 && BlankGlyph(row[length - 1].Glyph)) --length;
  return length;
}

}  // namespace

void WriteTranscript() {
  const ConsoleGrid& grid = Console.Grid;
  int rows = grid.Rows;
  while (rows > 0 && UsedLength(grid.Cells[rows - 1]) == 0) --rows;
  for (int r = 0; r < rows; ++r) {
    const int length = UsedLength(grid.Cells[r]);
    for (int c = 0; c < length; ++c) {
      const uint8_t glyph = grid.Cells[r][c].Glyph;
      SendGlyph(glyph == 0 ? 32 : glyph);
    }
    SendBytes("\n", 1);
  }
  FlushOutput();
}
