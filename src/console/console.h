// The text console both programs talk through: one 80x25 grid of cells
// (code page 437 byte + PC colour), a cursor and the current colours are the
// single truth about the screen. Back ends send the grid to a terminal (only
// the cells that changed), print it as a plain transcript at exit, or keep it
// in memory for tests. The editor also reads keys through it.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Who the console is opened for.
enum ConsoleKind {
  ConsoleForGenerator,  // normal screen, no key input, works without a terminal
  ConsoleForEditor,     // alternate screen from the first clear, raw key input
  ConsoleForViewer,     // as the editor, its own name in the small-terminal notice
};

// Opens the console on standard input and output and installs its signal
// handling, its exit step and its run-time error report writer. Returns false
// only for the editor and the viewer when there is no usable terminal (nothing
// is changed).
bool OpenConsole(ConsoleKind kind);
// Opens an in-memory console for tests: a blank grid in light grey on black,
// cursor at 1,1, nothing sent anywhere, keys taken from the script.
void OpenMemoryConsole();
// Opens an in-memory terminal for tests: the console behaves as on a real
// terminal of the given size, but the bytes it would send are kept for
// CapturedOutput and the keys are taken from the script.
void OpenCaptureConsole(ConsoleKind kind, int columns, int rows);
// Copies up to cap of the bytes sent so far by a capture console into out;
// returns how many were copied.
size_t CapturedOutput(char* out, size_t cap);
// Forgets the bytes captured so far.
void ClearCapturedOutput();
// Gives a capture console a new size, as a window resize would.
void ResizeCaptureConsole(int columns, int rows);
// Appends bytes to the key script of a memory or capture console: DOS key
// bytes for a memory console, the bytes a terminal sends for a capture
// console. When the script runs out, GetKey ends the program as the
// interrupt key does.
void ScriptKeys(const void* keys, size_t count);
// Milliseconds a memory or capture console has been asked to pause since it
// was opened (they do not sleep).
long PausedMilliseconds();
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
// Waits for a key and returns one DOS key byte; extended keys arrive as 0
// then the scan code on the next call.
uint8_t GetKey();
// Waits the given milliseconds (the screen is brought up to date first).
void Pause(int milliseconds);

// Notes the interrupt key as the signal handler would (tests).
void RaiseInterrupt();
