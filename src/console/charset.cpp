// The character set the terminal takes, and each code page 437 glyph in it.
// A UTF-8 terminal gets the glyphs as they are. An 8-bit terminal (ISO 8859,
// KOI8 and the like) gets each glyph its set has as that byte and the nearest
// printable ASCII for the rest (box drawing as -, | and +), and its typed
// bytes are read as the characters of its set. A terminal set to code page
// 437 itself (the Linux console, PuTTY) gets the bytes. No 8-bit terminal is
// ever sent a byte from 0x80 to 0x9F, which it may take as a control (0x90
// starts a device control string, 0x9B a sequence).
#include <cstring>

#include "consolestate.h"
#include "cp437.h"

namespace {

// Upper case, with '-', '_' and blanks left out: "iso-8859-1", "ISO8859_1"
// and "ISO-8859-1" read the same.
void Normalize(const char* name, char (&out)[CharsetNameCapacity]) {
  size_t length = 0;
  for (const char* c = name; *c != 0 && length + 1 < sizeof out; ++c) {
    if (*c == '-' || *c == '_' || *c == ' ') continue;
    out[length++] = *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - ('a' - 'A')) : *c;
  }
  out[length] = 0;
}

template <size_t Count, size_t Capacity>
bool NameIs(const char* normalized, const char (&names)[Count][Capacity]) {
  for (const char* name : names) {
    if (std::strcmp(normalized, name) == 0) return true;
  }
  return false;
}

// Held as bytes, so a start-up has no addresses to fix in them.
constexpr char Utf8Names[][5] = {"UTF8"};
constexpr char AsciiNames[][13] = {"ASCII", "USASCII", "ANSIX3.41968", "646"};
constexpr char Cp437Names[][7] = {"CP437", "IBM437", "437"};

// The Unicode code point of a glyph (its UTF-8 text).
uint32_t GlyphCodePoint(const char* text) {
  const uint8_t lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return lead;
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  uint32_t codePoint = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) codePoint = codePoint << 6 | (static_cast<uint8_t>(text[i]) & 0x3F);
  return codePoint;
}

void SetGlyph(int glyph, const char* text, size_t length) {
  std::memcpy(Console.GlyphText[glyph], text, length);
  Console.GlyphLength[glyph] = static_cast<uint8_t>(length);
}

void SetGlyphByte(int glyph, uint8_t byte) {
  const char text = static_cast<char>(byte);
  SetGlyph(glyph, &text, 1);
}

// Every glyph as the byte from 0xA0 up of the set that shows it, else its
// ASCII stand-in; typed bytes as the glyphs of their characters.
// codePoints[b - 0x80] is the code point of byte b of the set.
void PrepareEightBit(const uint32_t (&codePoints)[128]) {
  for (int glyph = 0; glyph < 256; ++glyph) {
    SetGlyphByte(glyph, static_cast<uint8_t>(Cp437Ascii[glyph]));
    if (glyph >= 32 && glyph < 127) continue;
    const uint32_t wanted = GlyphCodePoint(Cp437Utf8[glyph]);
    for (int byte = 0xA0; byte <= 0xFF; ++byte) {
      if (codePoints[byte - 0x80] == wanted && wanted >= 0x80) {
        SetGlyphByte(glyph, static_cast<uint8_t>(byte));
        break;
      }
    }
  }
  Console.EightBitInput = true;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const uint32_t codePoint = codePoints[byte - 0x80];
    Console.TypedEightBit[byte - 0x80] =
        static_cast<int16_t>(codePoint == 0 ? -1 : Cp437FromCodePoint(codePoint));
  }
}

}  // namespace

void PrepareGlyphs() {
  static_assert(sizeof Console.GlyphText == sizeof Cp437Utf8 && sizeof Console.GlyphLength == sizeof Cp437Utf8Length);
  std::memcpy(Console.GlyphText, Cp437Utf8, sizeof Console.GlyphText);
  std::memcpy(Console.GlyphLength, Cp437Utf8Length.data(), sizeof Console.GlyphLength);
  Console.EightBitInput = false;
}

void UseCharset(TerminalCharset charset, const uint32_t (&codePoints)[128]) {
  PrepareGlyphs();
  Console.CharsetPending = false;
  switch (charset) {
    case CharsetUtf8: return;
    case CharsetAscii:
      for (int glyph = 0; glyph < 256; ++glyph) SetGlyphByte(glyph, static_cast<uint8_t>(Cp437Ascii[glyph]));
      return;
    case CharsetEightBit: PrepareEightBit(codePoints); return;
    case CharsetCp437: {
      // The set is code page 437 itself; its typed bytes are its glyphs.
      uint32_t own[128];
      for (int byte = 0x80; byte <= 0xFF; ++byte) own[byte - 0x80] = GlyphCodePoint(Cp437Utf8[byte]);
      PrepareEightBit(own);
      return;
    }
  }
}

TerminalCharset ChooseCharset(const char* name, bool fromSetting, uint32_t (&codePoints)[128]) {
  char normalized[CharsetNameCapacity];
  Normalize(name, normalized);
  if (normalized[0] == 0 || NameIs(normalized, Utf8Names)) return CharsetUtf8;
  // The C and POSIX locales name ASCII; their terminals are UTF-8 as a rule.
  if (NameIs(normalized, AsciiNames)) return fromSetting ? CharsetAscii : CharsetUtf8;
  if (NameIs(normalized, Cp437Names)) return CharsetCp437;
  if (!ReadEightBitSet(name, codePoints)) return CharsetAscii;
  return CharsetEightBit;
}

void TakeTerminalCharset() {
  char name[CharsetNameCapacity] = {};
  bool fromSetting = false;
  FindTerminalCharset(name, fromSetting);
  uint32_t codePoints[128] = {};
  UseCharset(ChooseCharset(name, fromSetting, codePoints), codePoints);
}
