// Turns the bytes a terminal sends for keys into DOS key bytes. A pure
// function fed bytes: the Escape timeout is the caller's, passed as a flag.
#pragma once

#include <cstddef>
#include <cstdint>

// The marks a terminal puts around pasted text (bracketed paste,
// ESC [ 200 ~ and ESC [ 201 ~).
enum PasteMark : uint8_t { NoPasteMark, PasteStarts, PasteEnds };

// What the front of a byte buffer decodes to.
struct KeyDecode {
  size_t Consumed;   // bytes used; 0 means more bytes are needed
  int KeyCount;      // 0 (dropped, not a key), 1 (a plain key) or 2 (0 + scan code)
  uint8_t Keys[2];
  PasteMark Paste;   // with KeyCount 0: a paste's start or end
};

// The code page 437 byte of each byte 0x80..0xFF an 8-bit terminal sends,
// or -1 for none (see TypedEightBit in the console's state).
using EightBitKeys = int16_t[128];

// Decodes the first key in bytes[0..count). Printable ASCII as is, Enter 13,
// Backspace (127 or 8) as 8, Escape alone 27 (only once timedOut says no more
// bytes are coming), cursor and function keys as 0 + PC scan code in their
// xterm, VT220, SS3 and Linux console forms with modifiers ignored, a UTF-8
// character that code page 437 holds as its byte; anything else is consumed
// whole and dropped. With eightBit, a byte from 0x80 up is one character of
// the terminal's 8-bit set instead of a piece of UTF-8, taken through the
// table. With count 0 nothing is consumed.
KeyDecode DecodeKey(const uint8_t* bytes, size_t count, bool timedOut, const EightBitKeys* eightBit = nullptr);
