// The editor's small layout writers built on the pipe-code writer, plus the
// text buffer the editor composes its texts in.
#include <cstring>

#include "console.h"
#include "editor.h"

// Texts are gathered in a fixed TextBuffer, where Length marks the bytes in use, so ClearText
// comes before the first append. The other writers put their output at the console's cursor.
void ClearText(TextBuffer& text) { text.Length = 0; }

void AppendText(TextBuffer& text, const void* bytes, size_t length) {
  // A text longer than the room left is cut without notice, so Length never passes the size of
  // Data.
  size_t room = sizeof(text.Data) - text.Length;
  if (length > room) length = room;
  if (length > 0) std::memcpy(text.Data + text.Length, bytes, length);
  text.Length += length;
}

void AppendText(TextBuffer& text, const char* bytes) { AppendText(text, bytes, std::strlen(bytes)); }

void AppendByte(TextBuffer& text, uint8_t byte) { AppendText(text, &byte, 1); }

// The width is the total length to reach, not a number of blanks: Length 5 and width 8 add three.
void PadText(TextBuffer& text, size_t width) {
  while (text.Length < width && text.Length < sizeof(text.Data)) text.Data[text.Length++] = ' ';
}

// The item's first byte is its key: "<>" with "AName" shows as "<A> Name".
void WriteMenuItem(int bracketColor, int keyColor, int labelColor, const char* brackets,
                   size_t bracketsLength, const char* item, size_t itemLength, bool newline) {
  SetForeground(bracketColor);
  if (bracketsLength > 0) PutByte(static_cast<uint8_t>(brackets[0]));
  SetForeground(keyColor);
  if (itemLength > 0) PutByte(static_cast<uint8_t>(item[0]));
  SetForeground(bracketColor);
  if (bracketsLength > 1) PutByte(static_cast<uint8_t>(brackets[1]));
  SetForeground(labelColor);
  PutByte(' ');
  if (itemLength > 1) PutText(item + 1, itemLength - 1);
  if (newline) NewLine();
}

void WritePrompt(int colorBefore, int colorAfter, const char* text, size_t length) {
  SetForeground(colorBefore);
  PutText(text, length);
  SetForeground(colorAfter);
}

// The code goes in twice: 09 becomes "|0909", so the first pair sets the colour and the second
// shows in it.
void ShowColorCode(const uint8_t* code, size_t length) {
  if (length > 2) length = 2;
  TextBuffer text;
  ClearText(text);
  AppendByte(text, '|');
  AppendText(text, code, length);
  AppendText(text, code, length);
  WriteColored(text.Data, text.Length, true);
}

void BlankField(int n) {
  // The position is taken before the blanks move the cursor, so input can start at the field's
  // first cell.
  int column = CursorColumn();
  int row = CursorRow();
  for (int i = 0; i < n; ++i) PutByte(' ');
  MoveCursor(column, row);
}
