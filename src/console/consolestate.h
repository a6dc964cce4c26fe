// The console's program-wide state and the calls its files make to each
// other. Only the console's own files include this.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "console.h"
#include "host.h"

// Where the grid goes.
enum ConsoleBackEnd {
  BackEndMemory,    // nowhere (tests)
  BackEndPlain,     // a transcript on standard output at the end
  BackEndTerminal,  // escape sequences to standard output
  BackEndCapture,   // escape sequences into a memory buffer (tests)
};

constexpr size_t OutputCapacity = 1 << 16;
constexpr size_t CaptureCapacity = 1 << 18;
constexpr size_t ScriptCapacity = 1 << 12;
constexpr size_t PendingCapacity = 64;
// A front cell the terminal may show anything in (never equal to a grid cell).
constexpr uint16_t UnknownCell = 0xFFFF;
// Colour states of the terminal besides an attribute byte.
constexpr int UnknownColors = -1;   // anything may be in force
constexpr int DefaultColors = 256;  // the terminal's own colours (SGR 0)
// Grid writes between two looks at the clock.
constexpr uint32_t ChangesPerClockCheck = 256;
// Least time between two timed updates of the terminal.
constexpr int64_t PresentIntervalNs = 40 * 1000 * 1000;
// How long a lone Escape or a cut sequence waits for its next byte.
constexpr int KeyTimeoutMs = 50;

// Everything the console keeps.
struct ConsoleState {
  ConsoleGrid Grid;
  ConsoleBackEnd BackEnd;
  ConsoleKind Kind;
  bool Open;

  // Terminal back end (real or captured).
  bool Owned;          // the program has taken over the top-left 80x25 cells
  bool AltScreen;      // the alternate screen is in use
  bool RawMode;        // standard input is in raw mode
  bool OutputDead;     // a write failed; nothing more is sent
  bool RedrawPending;  // the terminal must be cleared and drawn whole
  bool NoticeShown;    // the too-small notice is what the terminal shows
  bool TimedPresents;  // grid writes bring the terminal up to date now and then
  bool Interrupted;    // the program ends for the interrupt key
  char Report[40];     // the run-time error report shown, repeated on the shell's screen
  size_t ReportLength;
  int TerminalColumns;
  int TerminalRows;
  int CaptureColumns;  // the size a capture console claims
  int CaptureRows;
  uint16_t Front[ScreenRows][ScreenColumns];  // glyph | attribute << 8 as shown
  int SentColumn;  // terminal cursor, 1-based; 0 when not known
  int SentRow;
  int SentColors;  // attribute in force, or UnknownColors / DefaultColors
  uint32_t ChangeCount;
  int64_t LastPresentNs;
  size_t OutputCount;
  size_t CapturedCount;

  // Key input.
  size_t ScriptCount;
  size_t ScriptNext;
  uint8_t Pending[PendingCapacity];  // terminal bytes not yet decoded
  size_t PendingCount;
  bool HeldKey;  // the scan code of an extended key is still to come
  uint8_t HeldScan;
  long PausedMs;
  struct termios SavedTermios;

  // The bulk buffers come last: a reset clears everything before them and
  // leaves their bytes (never read beyond their counts) untouched, so a
  // program that sends little touches few of their pages.
  char Output[OutputCapacity];
  char Captured[CaptureCapacity];
  uint8_t Script[ScriptCapacity];
};

// The one console of the program.
extern ConsoleState Console;

// Set by the signal handlers, read by the program's flow (the termination
// signal itself is noted in the host's NotedSignal).
extern volatile sig_atomic_t StopSignal;       // SIGTSTP noted (editor)
extern volatile sig_atomic_t ContinueSignal;   // SIGCONT noted
extern volatile sig_atomic_t ResizeSignal;     // SIGWINCH noted

// Signals (signals.cpp).
// Installs the handlers for a console on the real terminal or standard output.
void InstallSignalHandlers(bool terminal, bool stopHandling);
// Puts back the dispositions InstallSignalHandlers replaced.
void RemoveSignalHandlers();
// The read end of the pipe the handlers write to, or -1.
int SignalPipe();
// Empties the signal pipe.
void DrainSignalPipe();
// Sets the bytes a crash writes to undo the terminal changes now in force.
void UpdateEmergencyRestore();
// Ends the program for the noted interrupt or termination signal.
[[noreturn]] void EndForSignal();
// Ends the program when the key script runs out, as the interrupt key would.
[[noreturn]] void EndForExhaustedScript();
// Gives up the terminal, stops the program, and takes it up again on resume.
void SuspendConsole();

// The interrupt check every screen write and key read makes first. Once the
// run's outcome is settled a signal changes nothing.
inline void CheckInterrupt() {
  if (NotedSignal != 0 && !OutcomeSettled()) EndForSignal();
}

// Terminal back end (terminal.cpp).
// True while writes are sent as they happen (before the program owns the screen).
inline bool Flowing() {
  return (Console.BackEnd == BackEndTerminal || Console.BackEnd == BackEndCapture) && !Console.Owned;
}
// True for the back ends that speak escape sequences.
inline bool SpeaksTerminal() {
  return Console.BackEnd == BackEndTerminal || Console.BackEnd == BackEndCapture;
}
// Fills the glyph length table.
void PrepareGlyphs();
// Asks the terminal (or the capture console) for its size.
void QueryTerminalSize();
// Sends a glyph written while flowing; wrapped says the grid moved to the next row.
void FlowGlyph(uint8_t glyph, uint8_t attribute, bool wrapped);
// Sends a bell, backspace, carriage return or line feed while flowing.
void FlowControl(uint8_t byte, int column);
// Sends the end of a line while flowing.
void FlowNewLine();
// Sends a clear to the end of the line while flowing.
void FlowClearToEndOfLine(uint8_t attribute);
// Sends a bell (the terminal rings; the grid shows nothing).
void SendBell();
// The program takes over the screen: the alternate screen for the editor,
// a full clear when it starts with ClearScreen.
void TakeOwnership(bool cleared);
// Brings the terminal up to date when enough time has passed.
void PresentIfDue();
// Sends what undoes the terminal changes, for the end or a suspension.
void SendRestore();
// Appends bytes to the output buffer (written out when it fills or at a present).
void SendBytes(const void* bytes, size_t count);
// Appends the UTF-8 form of a code page 437 glyph.
void SendGlyph(uint8_t glyph);
// Writes the output buffer out (to standard output or the capture buffer).
void FlushOutput();
// Takes the screen up again after a suspension: alternate screen, full redraw.
void ResumeScreen();
// Starts the clock of the timed updates.
void StartPresentClock();

// Counts a grid write; now and then the terminal is brought up to date.
inline void NoteChange() {
  if (Console.TimedPresents && (++Console.ChangeCount % ChangesPerClockCheck) == 0) PresentIfDue();
}

// Input (input.cpp).
// Puts standard input into raw mode (and again after a resume).
void EnterRawMode();
// Undoes raw mode.
void LeaveRawMode();
// Throws away keys typed and not yet read.
void DiscardKeys();

// Plain back end (transcript.cpp).
// Prints the grid as plain text on standard output.
void WriteTranscript();
