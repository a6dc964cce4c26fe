// The layout pass in memory: list bytes against rows built here by hand, and
// pages laid out from checkpoints against the same rows laid out in one go.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "viewer.h"

namespace {

using Rows = std::vector<std::vector<Cell>>;

Rows BlankRows(int count) { return Rows(count, std::vector<Cell>(ScreenColumns, Cell{' ', BlankAttribute})); }

void Put(Rows& rows, int row, int column, const std::string& text, int attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    rows[row][column + i] = Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
  }
}

std::string Describe(const std::vector<Cell>& row) {
  std::string out;
  for (const Cell& cell : row) {
    char piece[16];
    std::snprintf(piece, sizeof piece, "%c%02X ", cell.Glyph >= 32 && cell.Glyph < 127 ? cell.Glyph : '.',
                  cell.Attribute);
    out += piece;
  }
  return out;
}

// Lays out the list and returns count rows from first, with the layout's total.
Rows Lay(ListLayout& layout, int64_t first, int count) {
  static Cell cells[256][ScreenColumns];
  LayRows(layout, first, count, cells);
  Rows rows;
  for (int r = 0; r < count; ++r) rows.emplace_back(cells[r], cells[r] + ScreenColumns);
  return rows;
}

void ExpectRows(const Rows& got, const Rows& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t r = 0; r < got.size(); ++r) EXPECT_EQ(Describe(got[r]), Describe(want[r])) << "row " << r;
}

struct LayoutCase {
  const char* Name;
  std::string Bytes;
  int64_t Total;
  void (*Build)(Rows& rows);
};

ListLayout TheLayout;

TEST(LayoutTest, RowsAsACallersScreenShowsThem) {
  const LayoutCase cases[] = {
      {"codes set colours and are not shown", "|14Hi|07 there|99!\r\n", 1,
       [](Rows& r) { Put(r, 0, 0, "Hi", 0x0E); Put(r, 0, 2, " there!", 0x07); }},
      {"background codes, and colours carried to the next line", "|17 X|12\r\nY|16Z\r\n", 2,
       [](Rows& r) { Put(r, 0, 0, " X", 0x17); Put(r, 1, 0, "Y", 0x1C); Put(r, 1, 1, "Z", 0x0C); }},
      {"85 columns wrap at 80 and keep their colour", "|12" + std::string(85, 'x') + "\r\ny\r\n", 3,
       [](Rows& r) { Put(r, 0, 0, std::string(80, 'x'), 0x0C); Put(r, 1, 0, "xxxxx", 0x0C); Put(r, 2, 0, "y", 0x0C); }},
      {"80 columns and a line end leave an empty row", std::string(80, 'a') + "\r\nz\r\n", 3,
       [](Rows& r) { Put(r, 0, 0, std::string(80, 'a'), 0x07); Put(r, 2, 0, "z", 0x07); }},
      {"the clear-screen line shows as an empty row", "~SC\r\n|09Head\r\n", 2,
       [](Rows& r) { Put(r, 1, 0, "Head", 0x09); }},
      {"a clear-screen code inside a line starts a fresh row", "ab~SCcd\r\n", 2,
       [](Rows& r) { Put(r, 0, 0, "ab", 0x07); Put(r, 1, 0, "cd", 0x07); }},
      {"CR, backspace and bell", "abcdef\rXY\r\nab\bZ\x07!\r\n", 2,
       [](Rows& r) { Put(r, 0, 0, "XYcdef", 0x07); Put(r, 1, 0, "aZ!", 0x07); }},
      {"a lone LF goes down in the same column", "ab\ncd", 2,
       [](Rows& r) { Put(r, 0, 0, "ab", 0x07); Put(r, 1, 2, "cd", 0x07); }},
      {"a bar at the end of a line swallows no line end", "a|\r\nb|1\r\nc", 3,
       [](Rows& r) { Put(r, 0, 0, "a", 0x07); Put(r, 1, 0, "b", 0x07); Put(r, 2, 0, "c", 0x07); }},
      {"control bytes other than 7, 8, 10, 13 are glyphs", std::string("\x00\x1b\x09\xc4", 4), 1,
       [](Rows& r) { Put(r, 0, 0, std::string("\x00\x1b\x09\xc4", 4), 0x07); }},
      {"empty", "", 0, [](Rows&) {}},
      {"no line end", std::string(170, 'q'), 3,
       [](Rows& r) {
         Put(r, 0, 0, std::string(80, 'q'), 0x07);
         Put(r, 1, 0, std::string(80, 'q'), 0x07);
         Put(r, 2, 0, std::string(10, 'q'), 0x07);
       }},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartLayout(TheLayout, reinterpret_cast<const uint8_t*>(c.Bytes.data()), static_cast<int64_t>(c.Bytes.size()));
    Rows want = BlankRows(4);
    c.Build(want);
    ExpectRows(Lay(TheLayout, 0, 4), want);
    EXPECT_EQ(CompleteLayout(TheLayout), c.Total);
  }
}

// A list of many rows of every kind: wraps, codes, CRs, clear-screen codes,
// random bytes, and now and then a line of several kilobytes whose codes,
// bars and clear-screen codes fall across the slices the layout cuts a line
// into; deterministic.
std::string MixedList(size_t size) {
  std::string bytes;
  uint32_t state = 12345;
  auto next = [&state] { state = state * 1103515245 + 12345; return state >> 16; };
  const char* pieces[] = {"|14", "|1", "|", "\r\n", "\n", "\r", "~SC", "|17", "|07", "\b", "\r\n", "\n", "\r\n"};
  const char longLine[] = "ab|||1|12~SC~S|";
  while (bytes.size() < size) {
    const uint32_t pick = next() % 256;
    if (pick < 208) {
      bytes += pieces[pick % 13];
    } else if (pick < 255) {
      const size_t run = next() % 200;
      for (size_t i = 0; i < run; ++i) bytes += static_cast<char>(next() & 0xFF);
    } else {
      const size_t run = next() % 8000;
      for (size_t i = 0; i < run; ++i) bytes += longLine[next() % (sizeof longLine - 1)];
    }
  }
  return bytes;
}

TEST(LayoutTest, AnyPageFromCheckpointsMatchesOneGo) {
  // Enough rows that the checkpoints fill up and their spacing doubles.
  const std::string bytes = MixedList(20 << 20);
  StartLayout(TheLayout, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
  // One sequential pass, kept in a strided sample of rows.
  static Cell chunk[200][ScreenColumns];
  LayoutPoint point = TheLayout.Checkpoints[0];
  std::vector<int64_t> tops = {0, 1, 63, 64, 65, 1000, 4095 * 64 + 7, 300001};
  std::vector<Rows> want(tops.size());
  for (int64_t first = 0; !TheLayout.Complete || first < TheLayout.TotalRows; first += 200) {
    point = LayRowsFrom(TheLayout, point, first, 200, chunk);
    for (size_t t = 0; t < tops.size(); ++t) {
      for (int r = 0; r < 30; ++r) {
        if (tops[t] + r >= first && tops[t] + r < first + 200) {
          if (want[t].empty()) want[t] = BlankRows(30);
          want[t][r].assign(chunk[tops[t] + r - first], chunk[tops[t] + r - first] + ScreenColumns);
        }
      }
    }
    if (TheLayout.Complete && first + 200 >= TheLayout.TotalRows) break;
  }
  const int64_t total = TheLayout.TotalRows;
  ASSERT_GT(total, tops.back() + 30);
  EXPECT_GT(TheLayout.Spacing, FirstCheckpointSpacing) << "the checkpoints never filled up";
  // The same pages, laid out from a fresh layout (lazily, last page first, so
  // searches run backwards too), from the full index, and from an index built
  // in small slices as the pager builds it between keys.
  for (int pass = 0; pass < 3; ++pass) {
    StartLayout(TheLayout, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    if (pass == 1) CompleteLayout(TheLayout);
    if (pass == 2) {
      while (!ExtendLayout(TheLayout, 5000)) {
      }
    }
    for (size_t i = 0; i < tops.size(); ++i) {
      const size_t t = pass == 0 ? tops.size() - 1 - i : i;
      SCOPED_TRACE("pass " + std::to_string(pass) + ", top " + std::to_string(tops[t]));
      ExpectRows(Lay(TheLayout, tops[t], 30), want[t]);
    }
    EXPECT_EQ(CompleteLayout(TheLayout), total);
  }
}

TEST(LayoutTest, IndexingAheadStopsInsideALongLine) {
  // One line of 4 MB: a slice of indexing stops at a row inside it, near its
  // budget, instead of laying out the whole line.
  const std::string bytes = "|14" + std::string(4 << 20, 'x') + "\r\n";
  StartLayout(TheLayout, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
  EXPECT_FALSE(ExtendLayout(TheLayout, 10000));
  EXPECT_GE(TheLayout.Frontier.Offset, 10000);
  EXPECT_LT(TheLayout.Frontier.Offset, 10000 + ScreenColumns + 3);
  EXPECT_EQ(TheLayout.Frontier.Attribute, 0x0E);
  EXPECT_EQ(CompleteLayout(TheLayout), (4 << 20) / ScreenColumns + 1);
}

}  // namespace
