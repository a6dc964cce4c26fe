// Colour formatting: a PC attribute byte as the SGR sequence of xterm's
// "ctlseqs" (SGR 0 / 30-37 / 40-47 / 90-97), and colours put in force on the
// terminal only when they change.
#include <cstring>

#include "consolestate.h"

namespace {

// While the default attribute is in force, flowing text goes out in the
// terminal's own colours.
constexpr uint8_t InitialAttribute = DefaultAttribute;

}  // namespace

// The PC numbers colours blue-green-red from bit 0, ANSI red-green-blue.
int AnsiColor(int pcColor) { return (pcColor & 1) << 2 | (pcColor & 2) | (pcColor & 4) >> 2; }

size_t FormatColorChange(int sent, int colors, char (&text)[ColorChangeCapacity]) {
  if (colors == sent) return 0;
  if (colors == DefaultColors) {
    std::memcpy(text, "\x1b[0m", 4);
    return 4;
  }
  // Written byte by byte: a change goes out for nearly every run of text, and
  // both numbers are two digits.
  const int foreground = colors & 15;
  size_t length = 0;
  text[length++] = '\x1b';
  text[length++] = '[';
  if (sent == UnknownColors) {
    text[length++] = '0';
    text[length++] = ';';
  }
  text[length++] = foreground < 8 ? '3' : '9';
  text[length++] = static_cast<char>('0' + AnsiColor(foreground & 7));
  text[length++] = ';';
  text[length++] = '4';
  text[length++] = static_cast<char>('0' + AnsiColor(colors >> 4 & 7));
  text[length++] = 'm';
  return length;
}

void SendColors(int colors) {
  char text[ColorChangeCapacity];
  const size_t length = FormatColorChange(Console.SentColors, colors, text);
  if (length == 0) return;
  SendBytes(text, length);
  Console.SentColors = colors;
}

int FlowColors(uint8_t attribute) { return attribute == InitialAttribute ? DefaultColors : attribute; }
