// Code page 437: the glyph of every byte as UTF-8, and the way back for typed input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// UTF-8 text of the glyph the PC shows for each byte (0 is a blank, 1..31 and
// 127 their pictures: smileys, arrows, the house), zero-terminated. Held as
// bytes rather than pointers, so a start-up has no table of addresses to fix.
extern const char Cp437Utf8[256][4];
// The number of bytes of each (1 to 3).
extern const std::array<uint8_t, 256> Cp437Utf8Length;

// The CP437 byte whose glyph is the Unicode code point, or -1 when the code
// page has none. Bytes 32..126 map to themselves.
int Cp437FromCodePoint(uint32_t codePoint);

// The printable ASCII character nearest each glyph, for a terminal whose
// character set lacks it: the box drawing as -, | and +, shades and blocks as
// #, letters without their accents (256 characters, byte 0 a blank).
extern const char Cp437Ascii[257];
