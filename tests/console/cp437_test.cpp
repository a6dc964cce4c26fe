/*
 * Checks both directions of the code page: the table Cp437Utf8, from byte to glyph, and
 * Cp437FromCodePoint, from code point to byte or -1. Chosen bytes are compared with literal
 * glyphs, then the round trip decodes each glyph with a small UTF-8 reader and looks the result up
 * again.
 */
#include "cp437.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The code point of a string holding exactly one UTF-8 character, or -1.
long OnlyCodePoint(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t length = bytes[0] < 0x80 ? 1 : bytes[0] >= 0xF0 ? 4 : bytes[0] >= 0xE0 ? 3 : bytes[0] >= 0xC0 ? 2 : 0;
  if (length == 0 || std::strlen(text) != length) return -1;
  // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. For é (C3 A9) that is 3, then 3 << 6 | 0x29 = 0xE9.
  long codePoint = length == 1 ? bytes[0] : bytes[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return -1;
    codePoint = codePoint << 6 | (bytes[i] & 0x3F);
  }
  return codePoint;
}

TEST(Cp437, GlyphsOfChosenBytes) {
  struct Case {
    int Byte;
    const char* Glyph;
  };
  const Case cases[] = {
      {0x00, " "},  {0x01, "☺"}, {0x02, "☻"}, {0x0D, "♪"}, {0x1B, "←"}, {0x1F, "▼"},
      {0x20, " "},  {0x41, "A"}, {0x5C, "\\"}, {0x7E, "~"}, {0x7F, "⌂"},
      {0x80, "Ç"},  {0x82, "é"}, {0x9B, "¢"}, {0x9E, "₧"}, {0x9F, "ƒ"}, {0xA9, "⌐"},
      {0xB0, "░"},  {0xB3, "│"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDB, "█"},
      {0xE1, "ß"},  {0xE6, "µ"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(Cp437Utf8[c.Byte], c.Glyph) << "byte 0x" << std::hex << c.Byte;
  }
}

// Every glyph is one character, distinct from every other, and typing it
// gives its byte back (byte 0's blank is the space's).
TEST(Cp437, EveryGlyphRoundTrips) {
  // Starts at 1 because bytes 0 and 32 share the blank, and the lookup can return just one of
  // them.
  for (int byte = 1; byte < 256; ++byte) {
    const long codePoint = OnlyCodePoint(Cp437Utf8[byte]);
    ASSERT_GE(codePoint, 0) << "byte " << byte << " is not one UTF-8 character";
    EXPECT_EQ(Cp437FromCodePoint(static_cast<uint32_t>(codePoint)), byte) << "byte " << byte;
  }
  EXPECT_EQ(OnlyCodePoint(Cp437Utf8[0]), 0x20);
}

TEST(Cp437, CodePointsOutsideTheCodePage) {
  // Zero is missing too, although byte 0 has a glyph.
  const uint32_t missing[] = {0x0000, 0x20AC /* € */, 0x0101 /* ā */, 0x00A4 /* ¤ */, 0x1F600, 0x10FFFF};
  for (uint32_t codePoint : missing) {
    EXPECT_EQ(Cp437FromCodePoint(codePoint), -1) << "U+" << std::hex << codePoint;
  }
  EXPECT_EQ(Cp437FromCodePoint(0x00E9), 130);  // é
  EXPECT_EQ(Cp437FromCodePoint(0x00FC), 129);  // ü
}

}  // namespace
