// The character set on Windows: the console takes its text as UTF-16
// (WriteConsoleW) and gives its keys as characters, so every glyph shows
// as it is and no 8-bit set is ever needed.
#include "windowsstate.h"

void FindTerminalCharset(char (&name)[CharsetNameCapacity], bool& fromSetting) {
  fromSetting = false;
  name[0] = 0;
}

bool ReadEightBitSet(const char*, uint32_t (&)[128]) { return false; }
