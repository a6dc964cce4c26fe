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
#include <cstdio>
#include <cstring>

#include "cp437.h"
#include "viewer.h"
#include "viewerplatform.h"

namespace {

// Rows laid out at a time while exporting.
constexpr int ExportChunkRows = 64;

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

// Colours exactly as the console's terminal back end sends them.
void EmitConsoleColors(OutputStream& out, int& sent, int colors) {
  char text[ColorChangeCapacity];
  const size_t length = FormatColorChange(sent, colors, text);
  if (length == 0) return;
  Emit(out, text, length);
  sent = colors;
}

// Colours as an .ANS file carries them: bold for the bright foregrounds, the
// reset in front of every change (ANSI.SYS turns bold off no other way).
void EmitAnsiSysColors(OutputStream& out, int& sent, int colors) {
  if (colors == sent) return;
  if (colors == DefaultColors) {
    Emit(out, "\x1b[0m");
  } else {
    const int foreground = colors & 15;
    Emit(out, foreground < 8 ? "\x1b[0;" : "\x1b[0;1;");
    EmitNumber(out, 30 + AnsiColor(foreground & 7));
    Emit(out, ";");
    EmitNumber(out, 40 + AnsiColor(colors >> 4 & 7));
    Emit(out, "m");
  }
  sent = colors;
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

// The text every byte's glyph takes in the exports, made once: UTF-8 as the
// console sends it, and for HTML letters, digits and the space as they are,
// every other character as a numeric reference, so no byte can make markup.
struct GlyphTexts {
  bool Made;
  uint8_t Utf8Length[256];
  char Html[256][12];
  uint8_t HtmlLength[256];
};
GlyphTexts Glyphs;

void MakeGlyphTexts() {
  if (Glyphs.Made) return;
  for (int glyph = 0; glyph < 256; ++glyph) {
    Glyphs.Utf8Length[glyph] = static_cast<uint8_t>(std::strlen(Cp437Utf8[glyph]));
    const bool plain = glyph == ' ' || (glyph >= '0' && glyph <= '9') || (glyph >= 'A' && glyph <= 'Z') ||
                       (glyph >= 'a' && glyph <= 'z');
    const int length = plain ? std::snprintf(Glyphs.Html[glyph], sizeof Glyphs.Html[glyph], "%c", glyph)
                             : std::snprintf(Glyphs.Html[glyph], sizeof Glyphs.Html[glyph], "&#x%X;",
                                             CodePoint(Cp437Utf8[glyph]));
    Glyphs.HtmlLength[glyph] = static_cast<uint8_t>(length);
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
  if (cp437) {
    const int used = UsedCells(row);
    for (int c = 0; c < used; ++c) {
      if (row[c].Attribute != state.Sent) EmitAnsiSysColors(out, state.Sent, row[c].Attribute);
      const char byte = AnsFileByte(row[c].Glyph);
      Emit(out, &byte, 1);
    }
    if (used < ScreenColumns) {
      EmitAnsiSysColors(out, state.Sent, BlankAttribute);
      Emit(out, "\x1b[K\r\n");
    }
    state.RowSent = true;
    return;
  }
  if (state.RowSent) {
    if ((state.Sent >> 4 & 7) != 0) EmitConsoleColors(out, state.Sent, BlankAttribute);
    Emit(out, "\n");
  }
  state.RowSent = true;
  for (int c = 0; c < ScreenColumns; ++c) {
    const Cell cell = row[c];
    if (cell.Attribute != state.Sent) EmitConsoleColors(out, state.Sent, cell.Attribute);
    Emit(out, Cp437Utf8[cell.Glyph], glyphs.Utf8Length[cell.Glyph]);
  }
}

// The very end of an ANSI form: the one reset, then the last line end.
void EndAnsi(OutputStream& out, bool cp437, AnsiState& state) {
  if (!state.RowSent) return;
  if (cp437) {
    EmitAnsiSysColors(out, state.Sent, DefaultColors);
  } else {
    EmitConsoleColors(out, state.Sent, DefaultColors);
    Emit(out, "\n");
  }
}

void EmitHtmlRow(OutputStream& out, const Cell* row) {
  const int used = UsedCells(row);
  int c = 0;
  while (c < used) {
    const uint8_t attribute = row[c].Attribute;
    int end = c;
    while (end < used && row[end].Attribute == attribute) ++end;
    const bool span = attribute != BlankAttribute;
    if (span) {
      Emit(out, "<span class=\"f");
      EmitNumber(out, attribute & 15);
      if ((attribute >> 4) != 0) {
        Emit(out, " b");
        EmitNumber(out, attribute >> 4 & 7);
      }
      Emit(out, "\">");
    }
    for (; c < end; ++c) EmitHtmlGlyph(out, row[c].Glyph);
    if (span) Emit(out, "</span>");
  }
  Emit(out, "\n");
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
  if (out.Count > 0 && out.Error.Code == 0) out.Error = WriteViewedOutput(out.Handle, out.Data, out.Count);
  out.Count = 0;
  return out.Error.Code == 0;
}

void ExportList(ListLayout& layout, ExportForm form, const uint8_t* title, size_t titleLength,
                OutputStream& out) {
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
    if (count < ExportChunkRows || (layout.Complete && layout.TotalRows == first + ExportChunkRows)) break;
    if (out.Error.Code != 0) break;
  }
  if (form == ExportHtml) {
    Emit(out, "</pre>\n</body>\n</html>\n");
  } else {
    EndAnsi(out, form == ExportAnsiCp437, ansi);
  }
}
