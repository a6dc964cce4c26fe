// The text console every program talks through: one 80x25 grid of cells
// (code page 437 byte + PC colour), a cursor and the current colours are the
// single truth about the screen. A device sends the grid on (see
// internal/consoledevice.h): to a terminal, only the cells that changed; as a plain
// transcript at exit when there is no terminal. Keys are read through it too.
// The console knows no program: each passes its needs in ConsoleOptions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host.h"

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

// One screen cell: a code page 437 byte and its colours.
struct Cell {
  uint8_t Glyph;
  uint8_t Attribute;  // background << 4 | foreground, PC palette numbers
};

// The screen as the programs see it.
struct ConsoleGrid {
  Cell Cells[ScreenRows][ScreenColumns];
  int Column;          // cursor, 1-based
  int Row;             // cursor, 1-based
  uint8_t Foreground;  // 0..15
  uint8_t Background;  // 0..7
};

// Colour states of a terminal besides an attribute byte.
constexpr int UnknownColors = -1;   // anything may be in force
constexpr int DefaultColors = 256;  // the terminal's own colours (SGR 0)
// The ANSI number (0-7) of a PC palette colour (0-7).
int AnsiColor(int pcColor);
// Room for the longest colour change, "ESC [ 0 ; 97 ; 47 m".
constexpr size_t ColorChangeCapacity = 16;
// The SGR sequence the terminal back end sends to go from the colours in
// force (an attribute byte, UnknownColors or DefaultColors) to colors (an
// attribute byte or DefaultColors): light grey on black goes out as the
// terminal's own colours only when asked as DefaultColors, the bright
// foregrounds as 90-97. Returns its length, 0 when nothing changes.
size_t FormatColorChange(int sent, int colors, char (&text)[ColorChangeCapacity]);

// Exit code of a run the interrupt key (Ctrl-C) ends, unless a program asks
// for another; a termination signal n ends it with SignalExitBase + n.
constexpr int InterruptExitCode = 255;

// What a program asks of the console.
struct ConsoleOptions {
  // Keys are read raw from the terminal (Ctrl-Z then suspends the program
  // with the terminal restored); without a terminal OpenConsole refuses.
  bool RawKeys;
  // The program's screen goes on the terminal's alternate screen from its
  // first clear or cursor placement, so the shell's screen comes back at the end.
  bool AlternateScreen;
  // A terminal smaller than this shows only a notice, "TITLE needs CxR.",
  // until it is enlarged (0 x 0: any size; what fits is drawn).
  int LeastColumns;
  int LeastRows;
  const char* NoticeTitle;
  // Exit code of the interrupt key (the screen shows ^C).
  int InterruptCode = InterruptExitCode;
  // Exit code of termination signal n: SignalCodeBase + n.
  int SignalCodeBase = SignalExitBase;
  // The program's name, in front of the lines the console writes itself (a
  // terminal that refuses raw mode, or whose modes could not be put back).
  const char* Program = "";
};

// Opens the console on standard input and output and installs its signal
// handling, its exit step and its run-time error report writer. Returns false
// only when options ask for raw keys and there is no usable terminal
// (nothing is changed then); a terminal that refuses raw mode ends the run
// with a line and exit code 1. A run whose terminal's modes cannot be put
// back at the end is told so in a line, and one that was to end with 0 ends
// with 1.
bool OpenConsole(const ConsoleOptions& options);
// What a full-screen program needs of its standard input and output, in the
// words of the system it runs on (for the line that refuses a run without it).
extern const char ConsoleRequirement[];
// Sends what changed, restores the terminal; safe to call twice.
void CloseConsole();
// Sends the cells that changed to the terminal now.
void PresentConsole();
// Read access to the grid (tests, transcripts).
const ConsoleGrid& ScreenGrid();

// Colour operations: foreground 0..15, background 0..7.
void SetForeground(int color);
void SetBackground(int color);
// The whole screen becomes blanks in the current colours; cursor to 1,1.
void ClearScreen();
// From the cursor to column 80 becomes blanks; the cursor does not move.
void ClearToEndOfLine();
// 1-based; a position outside the screen is ignored.
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
// Shows a byte: 7 bell, 8 left without erasing, 10 down, 13 to column 1,
// every other byte its glyph; wraps at column 80 at once, scrolls at row 25.
void PutByte(uint8_t byte);
void PutText(const void* text, size_t length);
void PutText(const char* text);
// Cursor to column 1 of the next row (scrolling at row 25).
void NewLine();
// DOS scan codes of the extended keys (GetKey gives 0, then one of these).
constexpr uint8_t ScanF1 = 0x3B;
constexpr uint8_t ScanF2 = 0x3C;
constexpr uint8_t ScanF3 = 0x3D;
constexpr uint8_t ScanF4 = 0x3E;
constexpr uint8_t ScanF5 = 0x3F;
constexpr uint8_t ScanF6 = 0x40;
constexpr uint8_t ScanF7 = 0x41;
constexpr uint8_t ScanF8 = 0x42;
constexpr uint8_t ScanF9 = 0x43;
constexpr uint8_t ScanF10 = 0x44;
constexpr uint8_t ScanHome = 0x47;
constexpr uint8_t ScanUp = 0x48;
constexpr uint8_t ScanPageUp = 0x49;
constexpr uint8_t ScanLeft = 0x4B;
constexpr uint8_t ScanRight = 0x4D;
constexpr uint8_t ScanEnd = 0x4F;
constexpr uint8_t ScanDown = 0x50;
constexpr uint8_t ScanPageDown = 0x51;
constexpr uint8_t ScanInsert = 0x52;
constexpr uint8_t ScanDelete = 0x53;
constexpr uint8_t ScanF11 = 0x85;
constexpr uint8_t ScanF12 = 0x86;

// Waits for a key and returns one DOS key byte; extended keys arrive as 0
// then the scan code on the next call.
uint8_t GetKey();
// True when a key is there for GetKey without waiting: one read already but
// not yet taken (the rest of a sequence, an extended key's scan code), or
// bytes the terminal has sent. Never waits.
bool KeyWaiting();
// Waits the given milliseconds (the screen is brought up to date first).
void Pause(int milliseconds);
