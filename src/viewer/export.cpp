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

// Rows laid out at a time while exporting.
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

// Four cells of one attribute whose glyphs are all printable ASCII (shown as
// their own bytes in every form but HTML): true with their four bytes.
inline bool PlainFour(const Cell* cells, uint8_t attribute, uint32_t& text) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    constexpr uint64_t Lanes = 0x0001000100010001u;
    uint64_t four;
    std::memcpy(&four, cells, 8);
    if ((four & 0xFF00FF00FF00FF00u) != attribute * (Lanes << 8)) return false;
    const uint64_t glyphs = four & 0x00FF00FF00FF00FFu;
    // Bit 7 of a lane: set in glyph + 0x60 from 0x20 on, in glyph + 1 from 0x7F on.
    if ((((glyphs + 0x60 * Lanes) & ~(glyphs + Lanes)) & 0x80 * Lanes) != 0x80 * Lanes) return false;
    uint64_t packed = (glyphs | glyphs >> 8) & 0x0000FFFF0000FFFFu;
    packed |= packed >> 16;
    text = static_cast<uint32_t>(packed);
    return true;
  }
}

#if defined(__SSE2__)
// How many of the eight cells at cells, from the first, have the attribute
// and a printable ASCII glyph (shown as its own byte in every form but
// HTML); their bytes go to text (eight bytes are written whatever the count).
inline int PlainOfEight(const Cell* cells, uint8_t attribute, char* text) {
  const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
  const __m128i glyphs = _mm_and_si128(eight, _mm_set1_epi16(0xFF));
  const __m128i same = _mm_cmpeq_epi16(_mm_srli_epi16(eight, 8), _mm_set1_epi16(attribute));
  const __m128i ascii = _mm_and_si128(_mm_cmpgt_epi16(glyphs, _mm_set1_epi16(0x1F)),
                                      _mm_cmplt_epi16(glyphs, _mm_set1_epi16(0x7F)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(text), _mm_packus_epi16(glyphs, glyphs));
  const uint32_t plain = static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(same, ascii)));
  return std::countr_one(plain) / 2;
}

// How many of the eight cells at cells, from the first, have a glyph HTML
// shows as it is (a letter, a digit, the space); their bytes go to text
// (eight bytes are written whatever the count). Colours are not looked at.
inline int HtmlPlainOfEight(const Cell* cells, char* text) {
  const __m128i glyphs = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)), _mm_set1_epi16(0xFF));
  const __m128i lower = _mm_or_si128(glyphs, _mm_set1_epi16(0x20));
  const __m128i letter = _mm_and_si128(_mm_cmpgt_epi16(lower, _mm_set1_epi16('a' - 1)),
                                       _mm_cmplt_epi16(lower, _mm_set1_epi16('z' + 1)));
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi16(glyphs, _mm_set1_epi16('0' - 1)),
                                      _mm_cmplt_epi16(glyphs, _mm_set1_epi16('9' + 1)));
  const __m128i space = _mm_cmpeq_epi16(glyphs, _mm_set1_epi16(' '));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(text), _mm_packus_epi16(glyphs, glyphs));
  const uint32_t plain = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), space)));
  return std::countr_one(plain) / 2;
}
#else
inline int PlainOfEight(const Cell*, uint8_t, char*) { return 0; }
inline int HtmlPlainOfEight(const Cell*, char*) { return 0; }
#endif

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

// The text every byte's glyph takes in the exports, made once: UTF-8 as the
// console sends it, and for HTML letters, digits and the space as they are,
// every other character as a numeric reference, so no byte can make markup.
// Each text is kept in a slot of fixed room, so it is copied whole and the
// output moves on by its length.
struct GlyphTexts {
  bool Made;
  char Utf8[256][4];
  uint8_t Utf8Length[256];
  char Html[256][12];
  uint8_t HtmlLength[256];
  char AnsFile[256];
};
GlyphTexts Glyphs;

void MakeGlyphTexts() {
  if (Glyphs.Made) return;
  for (int glyph = 0; glyph < 256; ++glyph) {
    const size_t utf8Length = std::strlen(Cp437Utf8[glyph]);
    std::memcpy(Glyphs.Utf8[glyph], Cp437Utf8[glyph], utf8Length);
    Glyphs.Utf8Length[glyph] = static_cast<uint8_t>(utf8Length);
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
void EmitAnsiRow(OutputStream& out, const Cell* row, bool cp437, AnsiState& state) {
  const GlyphTexts& glyphs = Glyphs;
  char* at = ReserveRow(out);
  int sent = state.Sent;
  if (cp437) {
    const int used = UsedCells(row);
    for (int c = 0; c < used;) {
      if (row[c].Attribute != sent) at = PutAnsiSysColors(at, sent, row[c].Attribute);
      if (c + 8 <= used) {
        const int plain = PlainOfEight(row + c, static_cast<uint8_t>(sent), at);
        at += plain;
        c += plain;
        if (plain > 0) continue;
      }
      uint32_t four;
      if (c + 4 <= used && PlainFour(row + c, static_cast<uint8_t>(sent), four)) {
        std::memcpy(at, &four, 4);
        at += 4;
        c += 4;
        continue;
      }
      *at++ = glyphs.AnsFile[row[c].Glyph];
      ++c;
    }
    if (used < ScreenColumns) {
      at = PutAnsiSysColors(at, sent, BlankAttribute);
      std::memcpy(at, "\x1b[K\r\n", 5);
      at += 5;
    }
  } else {
    if (state.RowSent) {
      if ((sent >> 4 & 7) != 0) at = PutConsoleColors(at, sent, BlankAttribute);
      *at++ = '\n';
    }
    for (int c = 0; c < ScreenColumns;) {
      const Cell cell = row[c];
      if (cell.Attribute != sent) at = PutConsoleColors(at, sent, cell.Attribute);
      if (c + 8 <= ScreenColumns) {
        const int plain = PlainOfEight(row + c, cell.Attribute, at);
        at += plain;
        c += plain;
        if (plain > 0) continue;
      }
      uint32_t four;
      if (c + 4 <= ScreenColumns && PlainFour(row + c, cell.Attribute, four)) {
        std::memcpy(at, &four, 4);
        at += 4;
        c += 4;
        continue;
      }
      std::memcpy(at, glyphs.Utf8[cell.Glyph], 4);
      at += glyphs.Utf8Length[cell.Glyph];
      ++c;
    }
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

void EmitHtmlRow(OutputStream& out, const Cell* row) {
  const GlyphTexts& glyphs = Glyphs;
  char* at = ReserveRow(out);
  const int used = UsedCells(row);
  int c = 0;
  while (c < used) {
    const uint8_t attribute = row[c].Attribute;
    const bool span = attribute != BlankAttribute;
    if (span) {
      std::memcpy(at, "<span class=\"f", 14);
      at = PutSmallNumber(at + 14, attribute & 15);
      if ((attribute >> 4) != 0) {
        at[0] = ' ';
        at[1] = 'b';
        at = PutSmallNumber(at + 2, attribute >> 4 & 7);
      }
      at[0] = '"';
      at[1] = '>';
      at += 2;
    }
    // The run of cells in these colours, in one pass.
    int runEnd = c + 1;
    while (runEnd < used && row[runEnd].Attribute == attribute) ++runEnd;
    for (int plain = 8; plain == 8 && c + 8 <= runEnd;) {
      plain = HtmlPlainOfEight(row + c, at);
      at += plain;
      c += plain;
    }
    for (; c < runEnd; ++c) {
      const uint8_t glyph = row[c].Glyph;
      if (glyphs.HtmlLength[glyph] == 1) {
        *at++ = static_cast<char>(glyph);
      } else {
        std::memcpy(at, glyphs.Html[glyph], sizeof glyphs.Html[0]);
        at += glyphs.HtmlLength[glyph];
      }
    }
    if (span) {
      std::memcpy(at, "</span>", 7);
      at += 7;
    }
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
  if (out.Count > 0 && out.Error == 0) out.Error = WriteViewedOutput(out.Handle, out.Data, out.Count);
  out.Count = 0;
  return out.Error == 0;
}

void ExportList(ListLayout& layout, ExportForm form, const uint8_t* title, size_t titleLength,
                OutputStream& out, const MappedList* mapping) {
  // Memory of the viewer's own holds the only copy: only a mapping's pages are let go.
  const bool letGo = mapping != nullptr && !mapping->Copied && mapping->Length > 0 && mapping->Bytes == layout.Bytes;
  int64_t keptFrom = 0;
  static Cell rows[ExportChunkRows][ScreenColumns];
  MakeGlyphTexts();
  if (form == ExportHtml) EmitHtmlHead(out, title, titleLength);
  AnsiState ansi;
  LayoutPoint point = layout.Checkpoints[0];
  for (int64_t first = 0;; first += ExportChunkRows) {
    point = LayRowsFrom(layout, point, first, ExportChunkRows, rows);
    int count = ExportChunkRows;
    if (layout.Complete && layout.TotalRows - first < count) count = static_cast<int>(layout.TotalRows - first);
    for (int r = 0; r < count; ++r) {
      if (form == ExportHtml) {
        EmitHtmlRow(out, rows[r]);
      } else {
        EmitAnsiRow(out, rows[r], form == ExportAnsiCp437, ansi);
      }
    }
    if (letGo && point.Offset - keptFrom >= ForgetBytes) {
      ForgetViewedPages(layout.Bytes + keptFrom, layout.Bytes + point.Offset);
      keptFrom = point.Offset;
    }
    if (count < ExportChunkRows || (layout.Complete && layout.TotalRows == first + ExportChunkRows)) break;
    if (out.Error != 0) break;
  }
  if (form == ExportHtml) {
    Emit(out, "</pre>\n</body>\n</html>\n");
  } else {
    EndAnsi(out, form == ExportAnsiCp437, ansi);
  }
}
