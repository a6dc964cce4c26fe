// The list written to standard output: as ANSI colour text (UTF-8 glyphs or
// CP437 bytes) or as one self-contained HTML page. Both are made from the
// layout's rows, so they show exactly the cells the viewer's screen shows.
//
// The ANSI forms give every one of a row's 80 cells its colours, light grey
// on black included, and reset the colours once, at the very end: the
// reader's own colours (a light-themed terminal's, say) show nowhere in the
// list. The UTF-8 form writes all 80 cells (less -R and pipes pass colour
// changes only); the CP437 form writes a row up to its last cell that is not
// a light grey on black blank and erases the rest of the row in light grey on
// black (ESC [ K, which an .ANS reader's screen fills with the colours in
// force). A cell shows its byte's glyph as the pager does; only the CP437
// form, whose bytes the reader's screen would act on, writes '?' for the
// glyphs of 1 to 31 and 127 (and a space for the blank of 0). The HTML page
// leaves out a row's trailing blanks in light grey on black: its block is
// black already.
#include <bit>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cp437.h"
#include "viewer.h"
#include "viewerplatform.h"

namespace {

// Rows laid out at a time while exporting: 64 rows of cells are 10 KiB, a
// fixed room whatever the list's length, and each pass lays out many rows.
constexpr int ExportChunkRows = 64;
// Bytes of the list passed before their pages are let go.
constexpr int64_t ForgetBytes = 1 << 20;

// A number from 0 up, in decimal.
void EmitNumber(OutputStream& out, int value) {
  char digits[12];
  size_t length = 0;
  unsigned rest = static_cast<unsigned>(value);
  do {
    digits[sizeof digits - ++length] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  Emit(out, digits + sizeof digits - length, length);
}

// Room a row of any form takes at most in the output buffer: 80 cells, each
// with a colour change and the longest text a glyph takes, and its line end.
constexpr size_t RowRoom = ScreenColumns * (ColorChangeCapacity + 16 + 16) + 64;

// The buffer with room for a row: written out first when it has less left.
char* ReserveRow(OutputStream& out) {
  if (sizeof out.Data - out.Count < RowRoom) FlushOutputStream(out);
  return out.Data + out.Count;
}

void CommitRow(OutputStream& out, const char* end) { out.Count = static_cast<size_t>(end - out.Data); }

// The console's colour change into each attribute from another one in force,
// made once (see MakeGlyphTexts).
struct ColorChanges {
  char Text[256][ColorChangeCapacity];
  uint8_t Length[256];
};
ColorChanges Changes;

// Colours exactly as the console's terminal back end sends them.
char* PutConsoleColors(char* at, int& sent, int colors) {
  if (sent >= 0 && sent < 256 && colors >= 0 && colors < 256 && colors != sent) {
    std::memcpy(at, Changes.Text[colors], ColorChangeCapacity);
    sent = colors;
    return at + Changes.Length[colors];
  }
  char text[ColorChangeCapacity];
  const size_t length = FormatColorChange(sent, colors, text);
  std::memcpy(at, text, sizeof text);
  sent = colors;
  return at + length;
}

// Colours as an .ANS file carries them: bold for the bright foregrounds, the
// reset in front of every change (ANSI.SYS turns bold off no other way).
char* PutAnsiSysColors(char* at, int& sent, int colors) {
  if (colors == sent) return at;
  sent = colors;
  if (colors == DefaultColors) {
    std::memcpy(at, "\x1b[0m", 4);
    return at + 4;
  }
  const int foreground = colors & 15;
  std::memcpy(at, "\x1b[0;1;", 6);
  at += foreground < 8 ? 4 : 6;
  at[0] = '3';
  at[1] = static_cast<char>('0' + AnsiColor(foreground & 7));
  at[2] = ';';
  at[3] = '4';
  at[4] = static_cast<char>('0' + AnsiColor(colors >> 4 & 7));
  at[5] = 'm';
  return at + 6;
}

// A row taken apart once before it is written: its glyph bytes and
// attributes packed, and bit masks of the cells where the attribute changes
// and of the glyphs each form writes as their own byte. The forms then copy
// whole runs of bytes and look at the cells one by one only where a colour
// changes or a glyph needs its own text.
struct RowFacts {
  char Glyphs[ScreenColumns + 32];         // the glyph bytes, room behind them for whole-block copies
  uint8_t Attributes[ScreenColumns + 16];  // [0]: no cell's; [c + 1]: cell c's
  uint64_t Changes[2];  // bit c: cell c's attribute is not cell c-1's (cell 0 always)
  uint64_t Own[2];      // bit c: a glyph the form writes as its own byte
};

#if defined(__SSE2__)
// Which of sixteen glyph bytes the form writes as their own byte, as a byte
// mask: printable ASCII (32 to 126) for UTF-8; all but 0 to 31 and 127 for
// CP437; letters, digits and the space for HTML. Bytes from 0x80 are
// negative to the signed compares: neither ASCII nor a letter.
template <ExportForm Form>
__m128i OwnBytes(__m128i glyphs) {
  const __m128i ascii = _mm_and_si128(_mm_cmpgt_epi8(glyphs, _mm_set1_epi8(0x1F)),
                                      _mm_cmplt_epi8(glyphs, _mm_set1_epi8(0x7F)));
  if constexpr (Form == ExportAnsiUtf8) return ascii;
  if constexpr (Form == ExportAnsiCp437) return _mm_or_si128(ascii, _mm_cmplt_epi8(glyphs, _mm_setzero_si128()));
  const __m128i lower = _mm_or_si128(glyphs, _mm_set1_epi8(0x20));
  const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                       _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(glyphs, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(glyphs, _mm_set1_epi8('9' + 1)));
  return _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(glyphs, _mm_set1_epi8(' ')));
}
#endif

#if !defined(__SSE2__)
// The glyphs each form writes as their own byte: printable ASCII (32 to 126)
// for UTF-8; all but 0 to 31 and 127 for CP437; letters, digits and the space
// for HTML.
bool WrittenAsByte(ExportForm form, uint8_t glyph) {
  const uint8_t lower = glyph | 0x20;
  switch (form) {
    case ExportAnsiUtf8: return glyph >= 0x20 && glyph < 0x7F;
    case ExportAnsiCp437: return glyph >= 0x20 && glyph != 0x7F;
    case ExportHtml: return glyph == ' ' || (glyph >= '0' && glyph <= '9') || (lower >= 'a' && lower <= 'z');
  }
  return false;
}

void SetBit(uint64_t (&mask)[2], int c) { mask[c >> 6] |= uint64_t(1) << (c & 63); }

#endif

template <ExportForm Form>
void TakeRowApart(const Cell* row, RowFacts& facts) {
  facts.Changes[0] = facts.Changes[1] = 0;
  facts.Own[0] = facts.Own[1] = 0;
  facts.Attributes[0] = static_cast<uint8_t>(~row[0].Attribute);
  int c = 0;
#if defined(__SSE2__)
  // Sixteen cells at a time: glyphs and attributes packed, the masks from byte compares.
  // Byte 15 holds the attribute before cell 0: no cell's.
  __m128i previous = _mm_slli_si128(_mm_cvtsi32_si128(static_cast<uint8_t>(~row[0].Attribute)), 15);
  for (; c + 16 <= ScreenColumns; c += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c + 8));
    const __m128i byteMask = _mm_set1_epi16(0xFF);
    const __m128i glyphs = _mm_packus_epi16(_mm_and_si128(low, byteMask), _mm_and_si128(high, byteMask));
    const __m128i attributes = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(facts.Glyphs + c), glyphs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(facts.Attributes + 1 + c), attributes);
    const uint64_t own = static_cast<uint32_t>(_mm_movemask_epi8(OwnBytes<Form>(glyphs)));
    facts.Own[c >> 6] |= own << (c & 63);
    // Each cell's attribute against the one before it, shifted in from the
    // registers: a load across two of the stores just made would wait for both.
    const __m128i before = _mm_or_si128(_mm_slli_si128(attributes, 1), _mm_srli_si128(previous, 15));
    const uint64_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(attributes, before)));
    facts.Changes[c >> 6] |= (~same & 0xFFFF) << (c & 63);
    previous = attributes;
  }
  static_assert(ScreenColumns % 16 == 0);
#else
  for (; c < ScreenColumns; ++c) {
    const uint8_t glyph = row[c].Glyph;
    facts.Glyphs[c] = static_cast<char>(glyph);
    facts.Attributes[c + 1] = row[c].Attribute;
    if (WrittenAsByte(Form, glyph)) SetBit(facts.Own, c);
    if (facts.Attributes[c + 1] != facts.Attributes[c]) SetBit(facts.Changes, c);
  }
#endif
}

// Copies glyph bytes [from, to) of the row, in whole blocks, two of them
// whatever the length (the room behind the output and the facts takes what
// they write past the end): most runs are no longer.
char* CopyGlyphs(char* at, const RowFacts& facts, int from, int to) {
  std::memcpy(at, facts.Glyphs + from, 32);
  for (int c = from + 32; c < to; c += 16) std::memcpy(at + (c - from), facts.Glyphs + c, 16);
  return at + (to - from);
}

// Cells of a row up to its last one that is not a light grey on black blank.
int UsedCells(const Cell* row) {
  int used = ScreenColumns;
  while (used > 0 && row[used - 1].Glyph == ' ' && row[used - 1].Attribute == BlankAttribute) --used;
  return used;
}

// The byte an .ANS file carries for a cell: the glyph's own byte, but for the
// bytes a reader's screen acts on (1 to 31 and 127, whose pictures no other
// CP437 byte shows) a '?', and for 0, whose glyph is a blank, a space.
char AnsFileByte(uint8_t glyph) {
  if (glyph == 0) return ' ';
  if (glyph < 32 || glyph == 127) return '?';
  return static_cast<char>(glyph);
}

// The Unicode code point of a UTF-8 text's first character.
uint32_t CodePoint(const char* utf8) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(utf8);
  if (b[0] < 0x80) return b[0];
  if (b[0] < 0xE0) return uint32_t(b[0] & 0x1F) << 6 | (b[1] & 0x3F);
  if (b[0] < 0xF0) return uint32_t(b[0] & 0x0F) << 12 | uint32_t(b[1] & 0x3F) << 6 | (b[2] & 0x3F);
  return uint32_t(b[0] & 0x07) << 18 | uint32_t(b[1] & 0x3F) << 12 | uint32_t(b[2] & 0x3F) << 6 | (b[3] & 0x3F);
}

// The text every byte's glyph takes in the exports, made once: for HTML
// letters, digits and the space as they are, every other character as a
// numeric reference, so no byte can make markup (UTF-8 is the code page's own
// table, Cp437Utf8, as the console sends it). Each text is kept in a slot of
// fixed room, so it is copied whole and the output moves on by its length.
struct GlyphTexts {
  bool Made;
  char Html[256][12];
  uint8_t HtmlLength[256];
  char AnsFile[256];
};
GlyphTexts Glyphs;

void MakeGlyphTexts() {
  if (Glyphs.Made) return;
  for (int glyph = 0; glyph < 256; ++glyph) {
    const bool plain = glyph == ' ' || (glyph >= '0' && glyph <= '9') || (glyph >= 'A' && glyph <= 'Z') ||
                       (glyph >= 'a' && glyph <= 'z');
    const int length = plain ? std::snprintf(Glyphs.Html[glyph], sizeof Glyphs.Html[glyph], "%c", glyph)
                             : std::snprintf(Glyphs.Html[glyph], sizeof Glyphs.Html[glyph], "&#x%X;",
                                             CodePoint(Cp437Utf8[glyph]));
    Glyphs.HtmlLength[glyph] = static_cast<uint8_t>(length);
    Glyphs.AnsFile[glyph] = AnsFileByte(static_cast<uint8_t>(glyph));
    // From the terminal's own colours, which no attribute is: a change without the reset.
    Changes.Length[glyph] = static_cast<uint8_t>(FormatColorChange(DefaultColors, glyph, Changes.Text[glyph]));
  }
  Glyphs.Made = true;
}

void EmitHtmlGlyph(OutputStream& out, uint8_t glyph) { Emit(out, Glyphs.Html[glyph], Glyphs.HtmlLength[glyph]); }

// How far the ANSI forms are: the colours in force and whether a row went out.
struct AnsiState {
  int Sent = UnknownColors;
  bool RowSent = false;
};

// A row, every cell with its colours. The UTF-8 form writes all 80 cells and
// ends the row before it with "\n" first, so the list's last line end comes
// after the reset; with a background other than black in force a line end
// goes out in light grey on black, since a terminal fills a line it scrolls
// in with the background in force. The CP437 form erases what is left of a
// row in light grey on black, then ends it with CR LF; a full row needs no
// line end, as its reader's screen wraps at column 80 at once.
// Cells [0, used) of a row: the glyphs the form writes as their own byte
// copied whole between the cells where something else happens, found from
// the facts' masks lowest first: where the colours change, recolor(at,
// attribute) writes the change (the run behind it is in that attribute), and
// a glyph of a text of its own is written as that text.
template <ExportForm Form, class Recolor>
char* PutCells(char* at, const RowFacts& facts, int used, Recolor&& recolor) {
  const GlyphTexts& glyphs = Glyphs;
  int c = 0;
  for (int word = 0; word < 2 && used > word * 64; ++word) {
    const int base = word * 64;
    const int count = used - base < 64 ? used - base : 64;
    const uint64_t inUse = count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
    const uint64_t changes = facts.Changes[word];
    const uint64_t own = facts.Own[word];
    for (uint64_t events = (changes | ~own) & inUse; events != 0; events &= events - 1) {
      const int bit = std::countr_zero(events);
      const int e = base + bit;
      at = CopyGlyphs(at, facts, c, e);
      if ((changes >> bit & 1) != 0) at = recolor(at, facts.Attributes[e + 1]);
      const uint8_t glyph = static_cast<uint8_t>(facts.Glyphs[e]);
      if ((own >> bit & 1) != 0) {
        *at++ = static_cast<char>(glyph);
      } else if constexpr (Form == ExportAnsiCp437) {
        *at++ = glyphs.AnsFile[glyph];
      } else if constexpr (Form == ExportAnsiUtf8) {
        std::memcpy(at, Cp437Utf8[glyph], 4);
        at += Cp437Utf8Length[glyph];
      } else {
        std::memcpy(at, glyphs.Html[glyph], sizeof glyphs.Html[0]);
        at += glyphs.HtmlLength[glyph];
      }
      c = e + 1;
    }
  }
  return CopyGlyphs(at, facts, c, used);
}

void EmitAnsiRow(OutputStream& out, const Cell* row, const RowFacts& facts, bool cp437, AnsiState& state) {
  char* at = ReserveRow(out);
  int sent = state.Sent;
  const int used = cp437 ? UsedCells(row) : ScreenColumns;
  if (!cp437 && state.RowSent) {
    if ((sent >> 4 & 7) != 0) at = PutConsoleColors(at, sent, BlankAttribute);
    *at++ = '\n';
  }
  if (cp437) {
    at = PutCells<ExportAnsiCp437>(at, facts, used, [&sent](char* to, uint8_t attribute) {
      return attribute != sent ? PutAnsiSysColors(to, sent, attribute) : to;
    });
  } else {
    at = PutCells<ExportAnsiUtf8>(at, facts, used, [&sent](char* to, uint8_t attribute) {
      return attribute != sent ? PutConsoleColors(to, sent, attribute) : to;
    });
  }
  if (cp437 && used < ScreenColumns) {
    at = PutAnsiSysColors(at, sent, BlankAttribute);
    std::memcpy(at, "\x1b[K\r\n", 5);
    at += 5;
  }
  state.Sent = sent;
  state.RowSent = true;
  CommitRow(out, at);
}

// The very end of an ANSI form: the one reset, then the last line end.
void EndAnsi(OutputStream& out, bool cp437, AnsiState& state) {
  if (!state.RowSent) return;
  char* at = ReserveRow(out);
  if (cp437) {
    at = PutAnsiSysColors(at, state.Sent, DefaultColors);
  } else {
    if (state.Sent != DefaultColors) at = PutConsoleColors(at, state.Sent, DefaultColors);
    *at++ = '\n';
  }
  CommitRow(out, at);
}

// A number from 0 to 15 in decimal.
char* PutSmallNumber(char* at, int value) {
  if (value >= 10) *at++ = '1';
  *at++ = static_cast<char>('0' + value % 10);
  return at;
}

void EmitHtmlRow(OutputStream& out, const Cell* row, const RowFacts& facts) {
  char* at = ReserveRow(out);
  // Each run in a colour other than light grey on black is a span.
  bool inSpan = false;
  at = PutCells<ExportHtml>(at, facts, UsedCells(row), [&inSpan](char* to, uint8_t attribute) {
    if (inSpan) {
      std::memcpy(to, "</span>", 7);
      to += 7;
    }
    inSpan = attribute != BlankAttribute;
    if (!inSpan) return to;
    std::memcpy(to, "<span class=\"f", 14);
    to = PutSmallNumber(to + 14, attribute & 15);
    if ((attribute >> 4) != 0) {
      to[0] = ' ';
      to[1] = 'b';
      to = PutSmallNumber(to + 2, attribute >> 4 & 7);
    }
    to[0] = '"';
    to[1] = '>';
    return to + 2;
  });
  if (inSpan) {
    std::memcpy(at, "</span>", 7);
    at += 7;
  }
  *at++ = '\n';
  CommitRow(out, at);
}

// The 16 colours of the PC text palette.
constexpr const char* Palette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                     "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                     "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

void EmitHtmlHead(OutputStream& out, const uint8_t* title, size_t titleLength) {
  Emit(out,
       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  for (size_t i = 0; i < titleLength; ++i) EmitHtmlGlyph(out, title[i]);
  Emit(out, "</title>\n<style>\n");
  // A line height of one em keeps the box-drawing glyphs of one row touching
  // those of the next; the block is 80 character cells wide.
  Emit(out,
       "html, body { margin: 0; padding: 0; background: #000000; }\n"
       "pre { margin: 0; padding: 8px; width: 80ch; overflow: hidden; white-space: pre;\n"
       "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Consolas, \"Courier New\", monospace;\n"
       "  font-size: 16px; line-height: 1; color: #aaaaaa; background: #000000; }\n");
  for (int i = 0; i < 16; ++i) {
    Emit(out, ".f");
    EmitNumber(out, i);
    Emit(out, " { color: ");
    Emit(out, Palette[i]);
    Emit(out, "; }\n");
  }
  for (int i = 1; i < 8; ++i) {
    Emit(out, ".b");
    EmitNumber(out, i);
    Emit(out, " { background: ");
    Emit(out, Palette[i]);
    Emit(out, "; }\n");
  }
  // The parser drops a line end straight after <pre>: this one, not the list's first row.
  Emit(out, "</style>\n</head>\n<body>\n<pre>\n");
}

}  // namespace

namespace {

// What does not fit the buffer: written out as it fills. Kept out of line so
// that Emit's common road stays small enough to go inline at every call.
[[gnu::noinline]] void EmitSpilling(OutputStream& out, const char* data, size_t length) {
  while (length > 0) {
    if (out.Count == sizeof out.Data) FlushOutputStream(out);
    size_t room = sizeof out.Data - out.Count;
    const size_t count = length < room ? length : room;
    std::memcpy(out.Data + out.Count, data, count);
    out.Count += count;
    data += count;
    length -= count;
  }
}

}  // namespace

void Emit(OutputStream& out, const void* bytes, size_t length) {
  const char* data = static_cast<const char*>(bytes);
  if (length <= sizeof out.Data - out.Count) {
    std::memcpy(out.Data + out.Count, data, length);
    out.Count += length;
    return;
  }
  EmitSpilling(out, data, length);
}

void Emit(OutputStream& out, const char* text) { Emit(out, text, std::strlen(text)); }

bool FlushOutputStream(OutputStream& out) {
  if (out.Count > 0 && out.Error.Code == 0 && !WriteViewedConsole(out.Handle, out.Data, out.Count, out.Error)) {
    out.Error = WriteStream(out.Handle, out.Data, out.Count);
  }
  out.Count = 0;
  return out.Error.Code == 0;
}

void ExportList(ListLayout& layout, ExportForm form, const uint8_t* title, size_t titleLength,
                OutputStream& out, const MappedList* mapping) {
  // Memory of the viewer's own holds the only copy: only a mapping's pages are let go.
  const bool letGo = mapping != nullptr && !mapping->Copied && mapping->Length > 0 && mapping->Bytes == layout.Bytes;
  int64_t keptFrom = 0;
  static Cell rows[ExportChunkRows][ScreenColumns];
  // A chunk's rows all taken apart before the first is written: the row
  // writers' loads then find the facts' bytes in the cache, no longer
  // waiting on the stores that made them.
  static RowFacts facts[ExportChunkRows];
  MakeGlyphTexts();
  if (form == ExportHtml) EmitHtmlHead(out, title, titleLength);
  AnsiState ansi;
  LayoutPoint point = layout.Checkpoints[0];
  for (int64_t first = 0;; first += ExportChunkRows) {
    point = LayRowsFrom(layout, point, first, ExportChunkRows, rows);
    int count = ExportChunkRows;
    if (layout.Complete && layout.TotalRows - first < count) count = static_cast<int>(layout.TotalRows - first);
    for (int r = 0; r < count; ++r) {
      switch (form) {
        case ExportAnsiUtf8: TakeRowApart<ExportAnsiUtf8>(rows[r], facts[r]); break;
        case ExportAnsiCp437: TakeRowApart<ExportAnsiCp437>(rows[r], facts[r]); break;
        case ExportHtml: TakeRowApart<ExportHtml>(rows[r], facts[r]); break;
      }
    }
    for (int r = 0; r < count; ++r) {
      if (form == ExportHtml) {
        EmitHtmlRow(out, rows[r], facts[r]);
      } else {
        EmitAnsiRow(out, rows[r], facts[r], form == ExportAnsiCp437, ansi);
      }
    }
    if (letGo && point.Offset - keptFrom >= ForgetBytes) {
      ForgetViewedPages(layout.Bytes + keptFrom, layout.Bytes + point.Offset);
      keptFrom = point.Offset;
    }
    if (count < ExportChunkRows || (layout.Complete && layout.TotalRows == first + ExportChunkRows)) break;
    if (out.Error.Code != 0) break;
  }
  if (form == ExportHtml) {
    Emit(out, "</pre>\n</body>\n</html>\n");
  } else {
    EndAnsi(out, form == ExportAnsiCp437, ansi);
  }
}
