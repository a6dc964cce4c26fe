// The plain back end: with no terminal to draw on, the final grid is printed
// once at the end as UTF-8 text, with no control sequences at all.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "consolestate.h"

namespace {

bool BlankGlyph(uint8_t glyph) { return glyph == 0 || glyph == 32; }

// Cells of the row up to its last non-blank one, four at a time while they
// are blank (most rows are): a blank glyph is 0 or 32, so with bit 5 set in
// each of their glyph bytes four blank cells read as four spaces.
int UsedLength(const Cell (&row)[ScreenColumns]) {
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, Glyph) == 0 && ScreenColumns % 4 == 0);
  constexpr bool Little = std::endian::native == std::endian::little;
  constexpr uint64_t Glyphs = Little ? 0x00FF00FF00FF00FFull : 0xFF00FF00FF00FF00ull;
  constexpr uint64_t Spaces = Little ? 0x0020002000200020ull : 0x2000200020002000ull;
  int length = ScreenColumns;
  while (length > 0) {
    uint64_t group;
    std::memcpy(&group, &row[length - 4], sizeof group);
    if (((group | Spaces) & Glyphs) != Spaces) break;
    length -= 4;
  }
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
