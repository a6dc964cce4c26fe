// What the console's Windows back end offers the other parts' Windows files:
// UTF-8 text onto a console as UTF-16, so a glyph shows the same whatever
// code page the console window is set to.
#pragma once

#include <cstddef>

// Room for the UTF-16 form of one piece of output; text longer than this is
// written piece by piece, each cut where a character begins.
constexpr size_t WidePieceCapacity = 4096;

// The length of the first piece of count UTF-8 bytes that ends where a
// character ends and holds at most limit bytes: a character is never cut
// between two pieces (a cut that would fall inside one moves back before it).
size_t Utf8PieceLength(const char* bytes, size_t count, size_t limit);

// Writes all count UTF-8 bytes to handle (a HANDLE): onto a console as
// UTF-16 (WriteConsoleW), into anything else (a file, a pipe) as the bytes
// themselves. False when the handle took not all of them.
bool WriteUtf8ToHandle(void* handle, const char* bytes, size_t count);
