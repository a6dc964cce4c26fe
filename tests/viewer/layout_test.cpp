// The layout pass in memory: list bytes against rows built here by hand, and
// pages laid out from checkpoints against the same rows laid out in one go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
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

// The console's rules for a list, byte by byte, written plainly: the rows a
// caller's screen ends up with. Each line's text (up to a CR LF or LF) is cut
// at its "~SC" codes; a bar and the two bytes after it within a piece are one
// code; 7 rings, 8 goes left, 13 to column 1, 10 down in the same column,
// every other byte is its glyph, and column 80 wraps at once.
Rows ModelRows(const std::string& b, int64_t& total) {
  Rows rows;
  size_t row = 0;
  int column = 0;
  uint8_t attribute = BlankAttribute;
  bool used = false;
  auto enter = [&] {
    ++row;
    used = false;
  };
  auto glyph = [&](uint8_t g) {
    while (rows.size() <= row) rows.push_back(BlankRows(1)[0]);
    rows[row][column] = Cell{g, attribute};
    used = true;
    if (++column == ScreenColumns) {
      column = 0;
      enter();
    }
  };
  auto plain = [&](uint8_t c) {
    switch (c) {
      case 7: break;
      case 8: column = column > 0 ? column - 1 : 0; break;
      case 13: column = 0; break;
      case 10: enter(); break;
      default: glyph(c);
    }
  };
  size_t at = 0;
  while (at < b.size()) {
    const size_t feed = b.find('\n', at);
    const size_t lineEnd = feed == std::string::npos ? b.size() : feed;
    const bool crlf = feed != std::string::npos && lineEnd > at && b[lineEnd - 1] == '\r';
    const size_t textEnd = crlf ? lineEnd - 1 : lineEnd;
    for (size_t piece = at;;) {
      size_t code = b.find("~SC", piece);
      if (code == std::string::npos || code + 3 > textEnd) code = textEnd;
      for (size_t k = piece; k < code;) {
        if (b[k] != '|') {
          plain(static_cast<uint8_t>(b[k++]));
          continue;
        }
        const size_t taken = std::min<size_t>(2, code - (k + 1));
        if (taken == 2 && b[k + 1] >= '0' && b[k + 1] <= '9' && b[k + 2] >= '0' && b[k + 2] <= '9') {
          const int number = (b[k + 1] - '0') * 10 + (b[k + 2] - '0');
          if (number <= 15) attribute = static_cast<uint8_t>((attribute & 0x70) | number);
          if (number >= 16 && number <= 23) attribute = static_cast<uint8_t>((number - 16) << 4 | (attribute & 15));
        }
        k += 1 + taken;
      }
      if (code == textEnd) break;
      column = 0;
      if (used) enter();
      piece = code + 3;
    }
    if (feed == std::string::npos) break;
    if (crlf) column = 0;
    enter();
    at = feed + 1;
  }
  total = static_cast<int64_t>(row) + (used ? 1 : 0);
  rows.resize(static_cast<size_t>(total), BlankRows(1)[0]);
  return rows;
}

TEST(LayoutTest, RowsFollowThePlainRulesByteForByte) {
  // Mixed lists cut at many lengths, each held in memory of exactly its size
  // (so a look past the list's last byte is a fault the sanitizers catch),
  // and runs of glyphs of every length behind every column, each ended by
  // each byte the layout acts on.
  std::vector<std::string> lists;
  const std::string mixed = MixedList(1 << 20);
  for (size_t cut : {size_t(1) << 20, size_t(1000003), size_t(4099), size_t(17), size_t(3)}) {
    lists.push_back(mixed.substr(0, cut));
  }
  std::string runs;
  for (int column = 0; column < ScreenColumns; column += 7) {
    for (int length = 0; length <= 40; ++length) {
      for (char end : {'\a', '\b', '\r', '\n', '|'}) {
        runs += std::string(static_cast<size_t>(column), '.') + "|1" + std::to_string(length % 6) +
                std::string(static_cast<size_t>(length), static_cast<char>('A' + length % 26)) + end + "z\r\n";
      }
    }
  }
  lists.push_back(runs);
  for (const std::string& list : lists) {
    SCOPED_TRACE("a list of " + std::to_string(list.size()) + " bytes");
    int64_t total = 0;
    const Rows want = ModelRows(list, total);
    const std::unique_ptr<uint8_t[]> held(new uint8_t[list.size()]);
    std::copy(list.begin(), list.end(), held.get());
    StartLayout(TheLayout, held.get(), static_cast<int64_t>(list.size()));
    static Cell chunk[64][ScreenColumns];
    LayoutPoint point = TheLayout.Checkpoints[0];
    int64_t differing = 0;
    for (int64_t first = 0; first < total; first += 64) {
      point = LayRowsFrom(TheLayout, point, first, 64, chunk);
      for (int64_t r = first; r < std::min<int64_t>(total, first + 64); ++r) {
        const std::vector<Cell> got(chunk[r - first], chunk[r - first] + ScreenColumns);
        const std::vector<Cell>& wanted = want[static_cast<size_t>(r)];
        const bool same = std::equal(got.begin(), got.end(), wanted.begin(), [](const Cell& a, const Cell& b) {
          return a.Glyph == b.Glyph && a.Attribute == b.Attribute;
        });
        if (!same && ++differing <= 3) {
          ADD_FAILURE() << "row " << r << "\n got: " << Describe(got) << "\nwant: " << Describe(wanted);
        }
      }
    }
    EXPECT_EQ(differing, 0);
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
