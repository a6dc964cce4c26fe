// Colour formatting: a PC attribute byte as the SGR sequence of xterm's
// "ctlseqs" (SGR 0 / 30-37 / 40-47 / 90-97), and colours put in force on the
// terminal only when they change.
#include <cstdio>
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
  const int foreground = colors & 15;
  const int background = colors >> 4 & 7;
  const int length = std::snprintf(text, sizeof text, "%s%d;%dm", sent == UnknownColors ? "\x1b[0;" : "\x1b[",
                                   (foreground < 8 ? 30 : 90) + AnsiColor(foreground & 7), 40 + AnsiColor(background));
  return static_cast<size_t>(length);
}

void SendColors(int colors) {
  char text[ColorChangeCapacity];
  const size_t length = FormatColorChange(Console.SentColors, colors, text);
  if (length == 0) return;
  SendBytes(text, length);
  Console.SentColors = colors;
}

int FlowColors(uint8_t attribute) { return attribute == InitialAttribute ? DefaultColors : attribute; }
