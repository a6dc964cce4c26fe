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
// Most rows of a grid that follows the terminal's height (FollowRows).
constexpr int MostScreenRows = 200;

// One screen cell: a code page 437 byte and its colours.
struct Cell {
  uint8_t Glyph;
  uint8_t Attribute;  // background << 4 | foreground, PC palette numbers
};

// The screen as the programs see it.
struct ConsoleGrid {
  int Rows;            // 25, or the terminal's height for a program that follows it
  int Column;          // cursor, 1-based
  int Row;             // cursor, 1-based
  uint8_t Foreground;  // 0..15
  uint8_t Background;  // 0..7
  // Last, so that the rows in use share their pages with the fields above.
  Cell Cells[MostScreenRows][ScreenColumns];  // rows 1..Rows are the screen
};

// Light grey on black: the colours of a cleared screen, of text before its
// first colour change, and of a cell nothing was written to.
constexpr uint8_t DefaultAttribute = 0x07;
constexpr int DefaultForeground = DefaultAttribute & 15;

// The bytes PutByte acts on; every other byte shows as its glyph.
constexpr uint8_t BellByte = 7;             // rings, shows nothing
constexpr uint8_t BackspaceByte = 8;        // one column left, nothing erased
constexpr uint8_t LineFeedByte = 10;        // one row down
constexpr uint8_t CarriageReturnByte = 13;  // to column 1
constexpr bool IsControlByte(uint8_t byte) {
  return byte == BellByte || byte == BackspaceByte || byte == LineFeedByte || byte == CarriageReturnByte;
}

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

// Exit code of a full-screen program that finds no terminal to run on
// (OpenConsole refused).
constexpr int NoTerminalExitCode = 1;

// The signals whose numbers make exit codes (SignalExitBase + n), numbered as
// every POSIX system numbers them. Windows raises none of them but the
// interrupt: a console event or a write into a closed pipe is taken as the
// signal it stands for, so a run ends with the same code on every system.
constexpr int HangUpSignal = 1;        // the terminal went away; on Windows the console window closed
constexpr int InterruptSignal = 2;     // the interrupt key; Ctrl-C and Ctrl-Break on Windows
constexpr int BrokenPipeSignal = 13;   // a write into a pipe whose reader is gone
constexpr int TerminationSignal = 15;  // asked to end; on Windows a logoff or a shutdown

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
  // The grid has as many rows as the terminal (from LeastRows up to
  // MostScreenRows) instead of 25; a change arrives as the key 0, ScanResized.
  bool FollowRows = false;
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
// Rows of the grid: 25, or the terminal's for a program that follows them.
int ScreenRowCount();

// Colour operations: foreground 0..15, background 0..7.
void SetForeground(int color);
void SetBackground(int color);
// The whole screen becomes blanks in the current colours; cursor to 1,1.
void ClearScreen();
// From the cursor to column 80 becomes blanks; the cursor does not move.
void ClearToEndOfLine();
// 1-based; a position outside the screen (beyond ScreenRowCount) is ignored.
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
// Shows a byte: the control bytes above act, every other byte is its glyph;
// wraps at column 80 at once, scrolls at the last row.
void PutByte(uint8_t byte);
void PutText(const void* text, size_t length);
void PutText(const char* text);
// Cursor to column 1 of the next row (scrolling at the last row).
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
// No key: the grid's row count has changed (FollowRows); the screen is to be drawn anew.
constexpr uint8_t ScanResized = 0xFE;

// Waits for a key and returns one DOS key byte; extended keys arrive as 0
// then the scan code on the next call. While the terminal is too small for
// the program (its notice is up) keys are read and thrown away: nothing acts
// unseen; the interrupt key still ends the run.
uint8_t GetKey();
// Pastes arrive as typed text while on (bracketed paste): what a terminal
// marks as pasted gives only printable characters, never Enter, Escape or
// another control key. Turned on while a field is open, off when it closes.
void AcceptPastes(bool on);
// True when a key is there for GetKey without waiting: one read already but
// not yet taken (the rest of a sequence, an extended key's scan code), or
// bytes the terminal has sent. Never waits.
bool KeyWaiting();
// Waits the given milliseconds (the screen is brought up to date first).
void Pause(int milliseconds);

#ifdef _WIN32
// Writes all count UTF-8 bytes to handle (a Windows HANDLE): onto a console
// window as UTF-16 (WriteConsoleW), so a glyph shows the same whatever code
// page the window is set to; into anything else (a file, a pipe) as the
// bytes themselves. False when the handle took not all of them.
bool WriteUtf8ToHandle(void* handle, const char* bytes, size_t count);
#endif
