// The layout pass: the list's bytes onto rows of 80 cells, as a caller's
// screen shows them. Each line (up to its CR LF or LF) goes through the
// editor's pipe-code writer, so a code never swallows a line end; the plain
// bytes it passes on follow the console's rules: 7 rings (nothing shown),
// 8 one column left, 13 to column 1, 10 one row down in the same column,
// every other byte its glyph, and column 80 wraps at once. The clear-screen
// code "~SC" shows nothing: the text after it starts a fresh row. A row
// never changes once the cursor has left it, so the layout can stop at any
// row and start again from a checkpoint.
//
// Every pass costs time in proportion to the bytes it lays out, whatever the
// length of a line: the searches for the line end and for "~SC" are
// remembered in the layout, and the pipe-code writer gets a line in slices of
// a bounded size, so a pass that stops after a few rows of a long line scans
// no further than one slice past its stop.
//
// Offsets are 64-bit. The list is held whole in memory, never larger than
// LargestMapping, so a distance between two of its bytes always fits a size_t.
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "list.h"
#include "viewer.h"

namespace {

// Bytes the pipe-code writer gets at a time, at most (a slice ends behind a
// whole code, so it may be two bytes longer): a pass reads no further than
// this past its stop, some 25 rows of a long line, about a screen.
constexpr int64_t SliceBytes = 2048;

// One pass of the layout machine.
struct LayoutRun {
  ListLayout* Layout;
  LayoutPoint Point;
  Cell (*Rows)[ScreenColumns];  // may be null: only indexing
  int64_t First;                // rows First .. StopRow-1 go into Rows
  int64_t StopRow;              // the pass ends when the cursor enters this row
  int64_t ByteLimit;            // ... or enters a row at or behind this byte
  bool Stopped;
  Cell* RowCells;               // the cells of the cursor's row, or null where the pass keeps none
  const uint8_t* LoadLimit;     // the last place a load of sixteen bytes stays inside the list
  bool AllGlyphs;               // the slice being laid out holds no byte below 14
};

// The cells of the row the cursor is on, where the pass keeps it.
Cell* RowCellsOf(const LayoutRun& run) {
  const int64_t row = run.Point.Row;
  return run.Rows != nullptr && row >= run.First && row < run.StopRow ? run.Rows[row - run.First] : nullptr;
}

// Checkpoint k is the cursor entering row k * Spacing: a row is one when it
// is the next checkpoint's (a product per row, not a division).
void RecordCheckpoint(ListLayout& layout, const LayoutPoint& point) {
  if (point.Row != layout.CheckpointCount * layout.Spacing) return;
  if (layout.CheckpointCount == CheckpointCapacity) {
    for (int k = 0; k < CheckpointCapacity / 2; ++k) layout.Checkpoints[k] = layout.Checkpoints[2 * k];
    layout.CheckpointCount = CheckpointCapacity / 2;
    layout.Spacing *= 2;
    if (point.Row != layout.CheckpointCount * layout.Spacing) return;
  }
  layout.Checkpoints[layout.CheckpointCount++] = point;
}

// The cursor moves down to a fresh row; next is the byte laid out after it.
void EnterRow(LayoutRun& run, int64_t next) {
  LayoutPoint& point = run.Point;
  ++point.Row;
  point.RowUsed = false;
  point.Offset = next;
  if (point.Row + 1 > run.Layout->RowsSeen) run.Layout->RowsSeen = point.Row + 1;
  RecordCheckpoint(*run.Layout, point);
  if (point.Row >= run.StopRow || next >= run.ByteLimit) run.Stopped = true;
  run.RowCells = RowCellsOf(run);
}

// True for the bytes the layout acts on rather than shows: 7, 8, 10 and 13.
constexpr uint32_t ActedOn = 1u << BellByte | 1u << BackspaceByte | 1u << LineFeedByte | 1u << CarriageReturnByte;
constexpr bool ActsOn(uint8_t byte) { return byte <= CarriageReturnByte && ((ActedOn >> byte) & 1) != 0; }

// Lays the glyph bytes text[0..count) into cells[0..count) in one
// attribute, in blocks that overlap at the end rather than byte by byte:
// nothing is read or written outside the run.
inline void LayCells(Cell* cells, const uint8_t* text, size_t count, uint8_t attribute) {
#if defined(__SSE2__)
  const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
  if (count >= 16) {
    auto block = [&](size_t at) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at), _mm_unpacklo_epi8(chunk, attributes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at + 8), _mm_unpackhi_epi8(chunk, attributes));
    };
    size_t at = 0;
    for (; at + 16 <= count; at += 16) block(at);
    if (at < count) block(count - 16);
    return;
  }
  if (count >= 8) {
    auto half = [&](size_t at) {
      const __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at), _mm_unpacklo_epi8(chunk, attributes));
    };
    half(0);
    half(count - 8);
    return;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Four bytes spread into four cells.
    auto four = [&](size_t at) {
      uint32_t bytes;
      std::memcpy(&bytes, text + at, 4);
      uint64_t spread = bytes;
      spread = (spread | spread << 16) & 0x0000FFFF0000FFFFu;
      spread = (spread | spread << 8) & 0x00FF00FF00FF00FFu;
      spread |= attribute * 0x0100010001000100u;
      std::memcpy(cells + at, &spread, 8);
    };
    if (count >= 4) {
      size_t at = 0;
      for (; at + 4 <= count; at += 4) four(at);
      if (at < count) four(count - 4);
      return;
    }
  }
  for (size_t c = 0; c < count; ++c) cells[c] = {text[c], attribute};
}

// The end of the run of glyphs that starts at bytes[from] (a glyph): the
// first byte acted on, or end. No load of sixteen bytes starts behind loadLimit.
inline size_t GlyphRunEnd(const uint8_t* bytes, size_t from, size_t end, const uint8_t* loadLimit) {
  size_t j = from + 1;
#if defined(__SSE2__)
  // Sixteen bytes at a time up to the first below 14 (7, 8, 10 and 13 end
  // the run; the others, glyphs rare in a list, are passed one by one).
  while (j < end && bytes + j <= loadLimit) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + j));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(CarriageReturnByte)), chunk);
    const uint32_t stops = static_cast<uint32_t>(_mm_movemask_epi8(low));
    if (stops == 0) {
      j += 16;
      continue;
    }
    j += static_cast<size_t>(std::countr_zero(stops));
    if (j >= end) return end;
    if (ActsOn(bytes[j])) return j;
    ++j;
  }
#else
  (void)loadLimit;
  // Four bytes at a time while none is below 14.
  constexpr uint32_t Ones = 0x01010101u;
  constexpr uint32_t Highs = 0x80808080u;
  for (uint32_t four; j + 4 <= end; j += 4) {
    std::memcpy(&four, bytes + j, 4);
    if (((four - 14 * Ones) & ~four & Highs) != 0) break;
  }
#endif
  while (j < end && !ActsOn(bytes[j])) ++j;
  return j < end ? j : end;
}

// True when no byte of bytes[from..to) is below 14, so every one is a glyph.
inline bool AllGlyphs(const uint8_t* bytes, int64_t from, int64_t to) {
  int64_t i = from;
#if defined(__SSE2__)
  __m128i low = _mm_setzero_si128();
  for (; i + 16 <= to; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    low = _mm_or_si128(low, _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(CarriageReturnByte)), chunk));
  }
  // The last block read ending at the slice's end, over bytes looked at already.
  if (i < to && to - from >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + to - 16));
    low = _mm_or_si128(low, _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(CarriageReturnByte)), chunk));
    i = to;
  }
  if (_mm_movemask_epi8(low) != 0) return false;
#endif
  for (; i < to; ++i) {
    if (bytes[i] <= CarriageReturnByte) return false;
  }
  return true;
}

inline void PutPlain(LayoutRun& run, const char* text, size_t length) {
  LayoutPoint& point = run.Point;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  // The list's offset of text[at].
  auto behind = [&run, bytes](size_t at) { return bytes - run.Layout->Bytes + static_cast<int64_t>(at); };
  size_t i = 0;
  if (run.AllGlyphs) {
    // Nothing to act on: the text fills rows as it comes.
    while (i < length && !run.Stopped) {
      const size_t room = static_cast<size_t>(ScreenColumns - point.Column);
      const size_t count = length - i < room ? length - i : room;
      if (run.RowCells != nullptr) LayCells(run.RowCells + point.Column, bytes + i, count, point.Attribute);
      point.RowUsed = true;
      point.Column += static_cast<int>(count);
      i += count;
      if (point.Column == ScreenColumns) {
        point.Column = 0;
        EnterRow(run, behind(i));
      }
    }
    return;
  }
  while (i < length && !run.Stopped) {
    const uint8_t byte = bytes[i];
    if (ActsOn(byte)) {
      switch (byte) {
        case BackspaceByte:
          if (point.Column > 0) --point.Column;
          break;
        case CarriageReturnByte: point.Column = 0; break;
        case LineFeedByte: EnterRow(run, behind(i + 1)); break;
        default: break;  // the bell shows nothing
      }
      ++i;
      continue;
    }
    // A run of glyphs, up to the row's end or the next byte acted on, laid
    // into its cells (the cursor's first).
    const size_t room = static_cast<size_t>(ScreenColumns - point.Column);
    const size_t end = length - i < room ? length : i + room;
    const size_t j = GlyphRunEnd(bytes, i, end, run.LoadLimit);
    if (run.RowCells != nullptr) LayCells(run.RowCells + point.Column, bytes + i, j - i, point.Attribute);
    point.RowUsed = true;
    point.Column += static_cast<int>(j - i);
    i = j;
    if (point.Column == ScreenColumns) {
      point.Column = 0;
      EnterRow(run, behind(i));
    }
  }
}

// A colour code's number (00-15 the foreground, 16-23 the background). Colour
// changes after the stop belong to rows not asked for: the stop point keeps its colours.
inline void SetRunColor(LayoutRun& run, int number) {
  if (run.Stopped) return;
  LayoutPoint& point = run.Point;
  if (number <= 15) {
    point.Attribute = static_cast<uint8_t>((point.Attribute & 0x70) | number);
  } else {
    point.Attribute = static_cast<uint8_t>((number - 16) << 4 | (point.Attribute & 15));
  }
}

// The next "~SC" in bytes[from..end) (all three bytes in it), or end.
int64_t FindClearCode(const uint8_t* bytes, int64_t from, int64_t end) {
  while (from + 3 <= end) {
    const void* tilde = std::memchr(bytes + from, '~', static_cast<size_t>(end - from));
    if (tilde == nullptr) return end;
    const int64_t at = static_cast<const uint8_t*>(tilde) - bytes;
    if (at + 3 <= end && bytes[at + 1] == 'S' && bytes[at + 2] == 'C') return at;
    from = at + 1;
  }
  return end;
}

// The first LF at or behind from, or the list's size.
int64_t NextLineFeed(ListLayout& layout, int64_t from) {
  SearchMemo& memo = layout.LineEnd;
  const uint8_t* bytes = layout.Bytes;
  if (from >= memo.From && from <= memo.Found) return memo.Found;
  if (from < memo.From && memo.From <= memo.Found) {
    // Only the bytes before those searched already are new.
    const void* feed = std::memchr(bytes + from, LineFeedByte, static_cast<size_t>(memo.From - from));
    if (feed != nullptr) memo.Found = static_cast<const uint8_t*>(feed) - bytes;
  } else {
    const void* feed = std::memchr(bytes + from, LineFeedByte, static_cast<size_t>(layout.Size - from));
    memo.Found = feed != nullptr ? static_cast<const uint8_t*>(feed) - bytes : layout.Size;
  }
  memo.From = from;
  memo.End = layout.Size;
  return memo.Found;
}

// The next "~SC" at or behind from in a line's text that ends at end, or end.
int64_t NextClearCode(ListLayout& layout, int64_t from, int64_t end) {
  SearchMemo& memo = layout.ClearCode;
  if (memo.End == end && from >= memo.From && from <= memo.Found) return memo.Found;
  if (memo.End == end && from < memo.From) {
    // A code that starts before the bytes searched already may reach two bytes into them.
    const int64_t bound = memo.From + 2 < end ? memo.From + 2 : end;
    const int64_t at = FindClearCode(layout.Bytes, from, bound);
    if (at < bound) memo.Found = at;
  } else {
    memo.Found = FindClearCode(layout.Bytes, from, end);
  }
  memo.From = from;
  memo.End = end;
  return memo.Found;
}

// Where the slice of bytes[from..end) for the pipe-code writer ends: near
// from + SliceBytes, behind a whole code (from is where a code may start).
int64_t SliceEnd(const uint8_t* bytes, int64_t from, int64_t end) {
  const int64_t limit = from + SliceBytes;
  if (limit >= end) return end;
  // The bars of each 64 bytes as a bit mask, walked lowest first: the bar and
  // the two bytes after it are one code, whatever they are.
  int64_t at = from;
  for (int64_t base = from; base < limit; base += 64) {
    const int64_t count = limit - base < 64 ? limit - base : 64;
    uint64_t found = BarMask(reinterpret_cast<const char*>(bytes + base), static_cast<size_t>(count));
    if (at > base) found &= at - base >= 64 ? 0 : ~uint64_t(0) << (at - base);
    while (found != 0) {
      at = base + std::countr_zero(found) + 3;
      if (at >= limit) return at < end ? at : end;
      found &= at - base >= 64 ? 0 : ~uint64_t(0) << (at - base);
    }
  }
  return at > limit ? (at < end ? at : end) : limit;
}

// Lays out from run.Point until the stop row is entered, the end of the list,
// or the first row entered at or behind the run's byte limit.
void Lay(LayoutRun& run) {
  ListLayout& layout = *run.Layout;
  const uint8_t* bytes = layout.Bytes;
  LayoutPoint& point = run.Point;
  run.RowCells = RowCellsOf(run);
  // A list of fewer than 16 bytes takes no load: a run's bytes from its
  // second on lie behind the first byte of the list.
  run.LoadLimit = layout.Size >= 16 ? bytes + layout.Size - 16 : bytes;
  while (!run.Stopped && point.Offset < layout.Size) {
    const int64_t offset = point.Offset;
    const int64_t lineEnd = NextLineFeed(layout, offset);
    const bool feed = lineEnd < layout.Size;
    // A CR before the LF belongs to the line end, never to a colour code.
    const bool crlf = feed && lineEnd > offset && bytes[lineEnd - 1] == CarriageReturnByte;
    const int64_t textEnd = crlf ? lineEnd - 1 : lineEnd;
    int64_t position = offset;
    while (position < textEnd && !run.Stopped) {
      const int64_t code = NextClearCode(layout, position, textEnd);
      while (position < code && !run.Stopped) {
        const int64_t cut = SliceEnd(bytes, position, code);
        run.AllGlyphs = AllGlyphs(bytes, position, cut);
        // The pipe-code writer's own walk, its pieces laid out here.
        ForEachColoredPiece(
            reinterpret_cast<const char*>(bytes + position), static_cast<size_t>(cut - position),
            [&run](const char* piece, size_t count) {
              PutPlain(run, piece, count);
              return !run.Stopped;
            },
            [&run](int number) {
              SetRunColor(run, number);
              return !run.Stopped;
            });
        position = cut;
      }
      if (run.Stopped || code == textEnd) break;
      position = code + 3;
      point.Column = 0;
      if (point.RowUsed) {
        EnterRow(run, position);
      } else {
        point.Offset = position;
      }
    }
    if (run.Stopped) break;
    if (!feed) {
      point.Offset = layout.Size;
      break;
    }
    if (crlf) point.Column = 0;
    EnterRow(run, lineEnd + 1);
  }
  if (!run.Stopped && point.Offset >= layout.Size && !layout.Complete) {
    layout.Complete = true;
    layout.TotalRows = point.Row + (point.RowUsed ? 1 : 0);
    layout.RowsSeen = layout.TotalRows;
  }
}

}  // namespace

void StartLayout(ListLayout& layout, const uint8_t* bytes, int64_t size) {
  layout.Bytes = bytes;
  layout.Size = size;
  layout.Spacing = FirstCheckpointSpacing;
  layout.Checkpoints[0] = LayoutPoint{0, 0, 0, BlankAttribute, false};
  layout.CheckpointCount = 1;
  layout.Frontier = layout.Checkpoints[0];
  layout.RowsSeen = size > 0 ? 1 : 0;
  layout.Complete = false;
  layout.TotalRows = 0;
  layout.LineEnd = SearchMemo{0, -1, -1};
  layout.ClearCode = SearchMemo{0, -1, -1};
  if (size == 0) {
    layout.Complete = true;
  }
}

LayoutPoint LayRowsFrom(ListLayout& layout, const LayoutPoint& from, int64_t first, int count,
                        Cell (*rows)[ScreenColumns]) {
  for (int r = 0; r < count; ++r) {
    for (Cell& cell : rows[r]) cell = {' ', BlankAttribute};
  }
  LayoutRun run = {&layout, from, rows, first, first + count, INT64_MAX, false, nullptr, nullptr, false};
  if (run.Point.Row >= run.StopRow) run.Stopped = true;
  Lay(run);
  return run.Point;
}

void LayRows(ListLayout& layout, int64_t first, int count, Cell (*rows)[ScreenColumns]) {
  int64_t k = first / layout.Spacing;
  if (k >= layout.CheckpointCount) k = layout.CheckpointCount - 1;
  const LayoutPoint from = layout.Checkpoints[k];
  LayRowsFrom(layout, from, first, count, rows);
}

bool ExtendLayout(ListLayout& layout, int64_t budget) {
  if (layout.Complete) return true;
  LayoutRun run = {&layout, layout.Frontier, nullptr, 0, INT64_MAX, layout.Frontier.Offset + budget, false, nullptr, nullptr, false};
  Lay(run);
  layout.Frontier = run.Point;
  return layout.Complete;
}

int64_t CompleteLayout(ListLayout& layout) {
  while (!ExtendLayout(layout, int64_t(1) << 40)) {
  }
  return layout.TotalRows;
}
