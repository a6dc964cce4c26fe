// The pipe-code writer: shows a text that carries pipe colour codes the way
// the board shows it. The editor writes through it onto the console; the list
// viewer lays the list out through the very same function into its own rows.
#pragma once

#include <cstddef>

// Where WriteColoredTo sends the plain pieces of a text and the colour changes
// its codes make. Context is passed back to each call.
struct ColorTarget {
  void (*PutText)(void* context, const char* text, size_t length);
  void (*SetForeground)(void* context, int color);
  void (*SetBackground)(void* context, int color);
  void* Context;
};

// Sends text to target obeying its pipe colour codes: a bar and the (at most)
// two characters after it are never shown; |00-|15 set the foreground and
// |16-|23 the background (the number minus 16); any other code does nothing.
void WriteColoredTo(const ColorTarget& target, const char* text, size_t length);

// Writes text onto the console obeying its pipe colour codes; ends the line when asked.
void WriteColored(const char* text, size_t length, bool newline);
// Writes a zero-terminated text onto the console obeying its pipe colour codes.
void WriteColored(const char* text, bool newline);
