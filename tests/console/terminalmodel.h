// A model terminal for the console's tests: it acts on the bytes the console
// sends as an xterm-like terminal does (the sequences of xterm's "ctlseqs"
// the console uses: CUP, CUU, CUD, CUF, CUB, CR, LF, BS, SGR, EL, ED,
// DECSTBM, RI; private modes are taken and ignored), with a cursor that waits
// to wrap in the last column and erases in the colours in force. What a
// present sent is then compared with the grid cell for cell. Where terminals
// differ, the model takes the way a careless sender would trip on: the reset
// of the scroll region leaves the cursor where it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "cp437.h"

class TerminalModel {
 public:
  // A screen of the size, every cell a '?' in colours no program sends, so a
  // cell the console never drew shows.
  TerminalModel(int columns, int rows)
      : Columns(columns), Rows(rows), Cells(static_cast<size_t>(columns * rows), Cell{'?', 0xFF}) {}

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }

  const Cell& At(int column, int row) const { return Cells[static_cast<size_t>((row - 1) * Columns + column - 1)]; }
  int CursorColumn() const { return Column; }
  int CursorRow() const { return Row; }

  // A blank shows only its background; anything else its glyph and both colours.
  static bool ShowsAlike(Cell a, Cell b) {
    const auto blank = [](uint8_t glyph) { return glyph == ' ' || glyph == 0; };
    if (blank(a.Glyph) && blank(b.Glyph)) return (a.Attribute & 0x70) == (b.Attribute & 0x70);
    return a.Glyph == b.Glyph && a.Attribute == b.Attribute;
  }

  // Every cell of the grid shows on the model as it does in the grid, and the cursor is where the grid's is.
  void ExpectShowsGrid() const {
    const ConsoleGrid& grid = ScreenGrid();
    for (int r = 1; r <= grid.Rows && r <= Rows; ++r) {
      for (int c = 1; c <= ScreenColumns && c <= Columns; ++c) {
        const Cell want = grid.Cells[r - 1][c - 1];
        const Cell got = At(c, r);
        ASSERT_TRUE(ShowsAlike(want, got)) << "cell " << c << "," << r << ": want '" << char(want.Glyph) << "' "
                                           << int(want.Attribute) << ", the terminal shows '" << char(got.Glyph)
                                           << "' " << int(got.Attribute);
      }
    }
    EXPECT_EQ(Column, grid.Column);
    EXPECT_EQ(Row, grid.Row);
  }

 private:
  int Columns;
  int Rows;
  std::vector<Cell> Cells;
  int Column = 1;
  int Row = 1;
  bool WrapPending = false;
  uint8_t Attribute = 0x07;
  int Top = 1;
  int Bottom = 0;  // 0: the last row

  Cell& CellAt(int column, int row) { return Cells[static_cast<size_t>((row - 1) * Columns + column - 1)]; }
  int BottomRow() const { return Bottom == 0 ? Rows : Bottom; }

  void ScrollRegion(int top, int bottom, bool up) {
    if (up) {
      for (int r = top; r < bottom; ++r) {
        for (int c = 1; c <= Columns; ++c) CellAt(c, r) = CellAt(c, r + 1);
      }
    } else {
      for (int r = bottom; r > top; --r) {
        for (int c = 1; c <= Columns; ++c) CellAt(c, r) = CellAt(c, r - 1);
      }
    }
    for (int c = 1; c <= Columns; ++c) CellAt(c, up ? bottom : top) = {' ', Attribute};
  }

  void LineFeed() {
    WrapPending = false;
    if (Row == BottomRow()) {
      ScrollRegion(Top, BottomRow(), true);
    } else if (Row < Rows) {
      ++Row;
    }
  }

  void Put(uint8_t glyph) {
    if (WrapPending) {
      Column = 1;
      LineFeed();
    }
    CellAt(Column, Row) = {glyph, Attribute};
    if (Column == Columns) {
      WrapPending = true;
    } else {
      ++Column;
    }
  }

  void Sgr(const std::vector<int>& numbers) {
    for (int n : numbers) {
      if (n == 0) Attribute = 0x07;
      if (n >= 30 && n <= 37) Attribute = static_cast<uint8_t>((Attribute & 0x70) | AnsiColor(n - 30));
      if (n >= 90 && n <= 97) Attribute = static_cast<uint8_t>((Attribute & 0x70) | (AnsiColor(n - 90) + 8));
      if (n >= 40 && n <= 47) Attribute = static_cast<uint8_t>((Attribute & 0x0F) | AnsiColor(n - 40) << 4);
    }
  }

  static int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

  // One control sequence after ESC [; returns the index behind it.
  size_t Csi(const std::string& bytes, size_t i) {
    bool privateMode = i < bytes.size() && bytes[i] == '?';
    if (privateMode) ++i;
    std::vector<int> numbers;
    int number = -1;
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        number = (number < 0 ? 0 : number * 10) + (c - '0');
      } else if (c == ';') {
        numbers.push_back(number);
        number = -1;
      } else {
        break;
      }
    }
    numbers.push_back(number);
    EXPECT_LT(i, bytes.size()) << "a control sequence cut short";
    if (i >= bytes.size()) return i;
    const char final = bytes[i];
    const auto arg = [&](size_t k) { return k < numbers.size() && numbers[k] > 0 ? numbers[k] : 1; };
    if (privateMode) return i + 1;
    if (final != 'm') WrapPending = false;
    switch (final) {
      case 'H':
        Row = Clamp(arg(0), 1, Rows);
        Column = Clamp(arg(1), 1, Columns);
        break;
      case 'A': Row = Clamp(Row - arg(0), 1, Rows); break;
      case 'B': Row = Clamp(Row + arg(0), 1, Rows); break;
      case 'C': Column = Clamp(Column + arg(0), 1, Columns); break;
      case 'D': Column = Clamp(Column - arg(0), 1, Columns); break;
      case 'G': Column = Clamp(arg(0), 1, Columns); break;
      case 'K':
        for (int c = Column; c <= Columns; ++c) CellAt(c, Row) = {' ', Attribute};
        break;
      case 'J':
        EXPECT_EQ(numbers[0], 2) << "only the whole screen is erased";
        for (Cell& cell : Cells) cell = {' ', Attribute};
        break;
      case 'r':
        if (numbers.size() == 1 && numbers[0] < 0) {
          Top = 1;
          Bottom = 0;
        } else {
          Top = arg(0);
          Bottom = arg(1);
          EXPECT_LT(Top, Bottom);
          Row = 1;
          Column = 1;
        }
        break;
      case 'm': {
        std::vector<int> sgr;
        for (int n : numbers) sgr.push_back(n < 0 ? 0 : n);
        Sgr(sgr);
        break;
      }
      default: ADD_FAILURE() << "a control sequence the model does not know: " << final;
    }
    return i + 1;
  }

  size_t Step(const std::string& bytes, size_t i) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    switch (byte) {
      case 0x1B:
        if (i + 1 < bytes.size() && bytes[i + 1] == '[') return Csi(bytes, i + 2);
        if (i + 1 < bytes.size() && bytes[i + 1] == 'M') {
          WrapPending = false;
          if (Row == Top) {
            ScrollRegion(Top, BottomRow(), false);
          } else if (Row > 1) {
            --Row;
          }
          return i + 2;
        }
        ADD_FAILURE() << "an escape the model does not know";
        return i + 2;
      case '\r':
        WrapPending = false;
        Column = 1;
        return i + 1;
      case '\n': LineFeed(); return i + 1;
      case '\b':
        WrapPending = false;
        if (Column > 1) --Column;
        return i + 1;
      case '\a': return i + 1;
      default: break;
    }
    EXPECT_GE(byte, 0x20) << "a control byte sent as text";
    // A UTF-8 character, back to its code page 437 byte (a blank is a space).
    uint32_t point = byte;
    size_t length = 1;
    if (byte >= 0xF0) {
      point = byte & 0x07;
      length = 4;
    } else if (byte >= 0xE0) {
      point = byte & 0x0F;
      length = 3;
    } else if (byte >= 0xC0) {
      point = byte & 0x1F;
      length = 2;
    }
    for (size_t k = 1; k < length && i + k < bytes.size(); ++k) point = point << 6 | (bytes[i + k] & 0x3F);
    const int glyph = Cp437FromCodePoint(point);
    EXPECT_GE(glyph, 0) << "a character no code page 437 glyph is: " << point;
    Put(static_cast<uint8_t>(glyph < 0 ? '?' : glyph));
    return i + length;
  }
};
