// Output buffering and flow. Everything the terminal back end sends goes
// through one buffer, written out to the device when it fills and at each
// present. Until the program first clears the screen or places the cursor,
// its output flows at the terminal's own cursor like any command-line
// program's: each grid write is sent as it happens (xterm's "ctlseqs": EL
// ESC [ K, CHA ESC [ c G).
#include <cstdio>
#include <cstring>

#include "consolestate.h"
#include "cp437.h"

void SendBytes(const void* bytes, size_t count) {
  if (Console.OutputDead) return;
  if (Console.OutputCount + count > OutputCapacity) FlushOutput();
  if (count > OutputCapacity) return;
  std::memcpy(Console.Output + Console.OutputCount, bytes, count);
  Console.OutputCount += count;
}

void SendText(const char* text) { SendBytes(text, std::strlen(text)); }

void SendNumber(int value) {
  char digits[12];
  int length = std::snprintf(digits, sizeof digits, "%d", value);
  SendBytes(digits, static_cast<size_t>(length));
}

void SendGlyph(uint8_t glyph) {
  if (Console.CharsetPending && (glyph < 0x20 || glyph > 0x7E)) TakeTerminalCharset();
  SendBytes(Console.GlyphText[glyph], Console.GlyphLength[glyph]);
}

void FlushOutput() {
  const size_t count = Console.OutputCount;
  Console.OutputCount = 0;
  if (count == 0 || Console.OutputDead) return;
  const DeviceWrite result = Console.Device.Write(Console.Output, count);
  if (result == WriteDone) return;
  // Nothing more is sent for good; a termination signal ends the run now,
  // unless the console is closing already (its end restores the terminal).
  Console.OutputDead = true;
  if (result == WriteInterrupted && !Console.Closing) CheckInterrupt();
}

void SendPendingOutput() { FlushOutput(); }

void FlowGlyph(uint8_t glyph, uint8_t attribute, bool wrapped) {
  SendColors(FlowColors(attribute));
  SendGlyph(glyph);
  // The grid has moved to the next row already; so does the terminal,
  // whatever its width.
  if (wrapped) SendText("\r\n");
}

void FlowControl(uint8_t byte, int column) {
  switch (byte) {
    case 8: SendText("\b"); break;
    case 13: SendText("\r"); break;
    case 10:
      // The line discipline may add a carriage return: put the column back.
      SendText("\n");
      if (column > 1) {
        SendText("\x1b[");
        SendNumber(column);
        SendText("G");
      }
      break;
    default: break;
  }
}

void FlowNewLine() { SendText("\r\n"); }

void FlowClearToEndOfLine(uint8_t attribute) {
  SendColors(FlowColors(attribute));
  SendText("\x1b[K");
}

void SendBell() { SendText("\a"); }
